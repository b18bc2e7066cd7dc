/*
 * Pins number helpers to fixed results: the random sequence for a known seed, BCD conversion,
 * Shift-JIS to JIS mapping in both directions, and clamping of 32-bit samples to 16 bits. The
 * random generator carries state between calls, so its seed is set first and the order of the
 * calls matters.
 */
#include <gtest/gtest.h>

#include "common/parts.h"

namespace {

TEST(Parts, RandomSequenceFromSeedOne) {
    rand_setseed(1);
    EXPECT_EQ(rand_get(), 41);
    EXPECT_EQ(rand_get(), -14301);
    EXPECT_EQ(rand_get(), 6334);
}

// Each decimal digit fills four bits: 59 becomes 5 * 16 + 9 = 0x59.
TEST(Parts, Bcd) {
    struct {
        UINT bin;
        UINT8 bcd;
    } cases[] = {{0, 0x00}, {9, 0x09}, {10, 0x10}, {59, 0x59}, {99, 0x99}};
    for (const auto &c : cases) {
        EXPECT_EQ(AdjustAfterMultiply(c.bin), c.bcd) << c.bin;
        EXPECT_EQ(AdjustBeforeDivision(c.bcd), c.bin) << c.bin;
    }
}

TEST(Parts, SjisJisRoundTrip) {
    struct {
        UINT sjis;
        UINT jis;
    } cases[] = {
        {0x82a0, 0x2422},   // odd row, second byte above 9Eh
        {0x8140, 0x2121},   // first cell
        {0x817e, 0x215f},   // last cell before 7Fh is skipped
        {0x8180, 0x2160},
        {0x819e, 0x217e},
        {0x889f, 0x3021},
        {0x9ffc, 0x5e7e},
        {0xe040, 0x5f21},   // first lead byte of the upper range
        {0xeaa4, 0x7426},
        {0x8740, 0x2d21},
    };
    // E040h, for example, gives row (E0h - C1h) * 2 + 21h = 5Fh and cell 40h - 1Fh = 21h.
    for (const auto &c : cases) {
        EXPECT_EQ(sjis2jis(c.sjis), c.jis) << std::hex << c.sjis;
        EXPECT_EQ(jis2sjis(c.jis), c.sjis) << std::hex << c.jis;
    }
}

TEST(Parts, Saturation) {
    const SINT32 src[] = {40000, -40000, 32767, -32768, 0, 123};
    SINT16 dst[6] = {};
    // The size is in bytes, so 12 covers six samples; 40000 is clamped to 32767.
    satuation_s16(dst, src, sizeof(dst));
    const SINT16 want[] = {32767, -32768, 32767, -32768, 0, 123};
    for (int i = 0; i < 6; i++) {
        EXPECT_EQ(dst[i], want[i]) << i;
    }
    SINT16 swapped[6] = {};
    // The x variant swaps the two samples of a pair, so the clamped -40000 comes first.
    satuation_s16x(swapped, src, sizeof(swapped));
    EXPECT_EQ(swapped[0], -32768);
    EXPECT_EQ(swapped[1], 32767);
    EXPECT_EQ(swapped[4], 123);
    EXPECT_EQ(swapped[5], 0);

    SINT16 odd[2] = {7, 7};
    satuation_s16(odd, src, 3);     // one whole sample only
    EXPECT_EQ(odd[0], 32767);
    EXPECT_EQ(odd[1], 7);
}

}  // namespace
