/*
 * Checks how a leading byte order mark sets the width, byte order, header size and converter
 * pointers of a TCINF, and that the byte swaps work in place on exactly the given number of
 * elements.
 */
#include <gtest/gtest.h>

#include "codecnv/codecnv.h"
#include "codecnv/textcnv.h"

namespace {

TEST(TextCnv, ByteOrderMarks) {
    struct {
        const char *why;
        std::string hdr;
        UINT8 caps, xendian, width, hdrsize;
        bool converters;
    } cases[] = {
        {"utf-8", "\xef\xbb\xbfx", 3, 0, 1, 3, false},
        {"utf-8 cut", "\xef\xbb", 0, 0, 1, 0, false},
        {"ucs-2 le", "\xff\xfe", 3, 0, 2, 2, true},
        {"ucs-2 be", "\xfe\xff" "ab", 3, 1, 2, 2, true},
        {"plain", "abcd", 0, 0, 1, 0, false},
        {"empty", "", 0, 0, 1, 0, false},
    };
    for (const auto &c : cases) {
        // inf starts uninitialised, so the call must fill in the checked fields even for empty
        // input.
        TCINF inf;
        const UINT caps = textcnv_getinfo(&inf, reinterpret_cast<const UINT8 *>(c.hdr.data()),
                                          static_cast<UINT>(c.hdr.size()));
        EXPECT_EQ(caps, c.caps) << c.why;
        EXPECT_EQ(inf.caps, c.caps) << c.why;
        EXPECT_EQ(inf.xendian, c.xendian) << c.why;
        EXPECT_EQ(inf.width, c.width) << c.why;
        EXPECT_EQ(inf.hdrsize, c.hdrsize) << c.why;
        EXPECT_EQ(inf.tooem == codecnv_ucs2toutf8, c.converters) << c.why;
        EXPECT_EQ(inf.fromoem == codecnv_utf8toucs2, c.converters) << c.why;
        // The two comparisons above would let a wrong converter pass in the cases without one;
        // this requires a null pointer there.
        EXPECT_EQ(inf.tooem == nullptr, !c.converters) << c.why;
    }
    // The info pointer may be null; the caps value is still returned.
    EXPECT_EQ(textcnv_getinfo(nullptr, reinterpret_cast<const UINT8 *>("\xff\xfe"), 2), 3u);
}

TEST(TextCnv, SwapEndian) {
    UINT16 w[2] = {0x1234, 0xabcd};
    textcnv_swapendian16(w, 2);
    EXPECT_EQ(w[0], 0x3412);
    EXPECT_EQ(w[1], 0xcdab);
    UINT32 d[2] = {0x12345678, 0x9abcdef0};
    // The count is 1, so the second element must keep its value.
    textcnv_swapendian32(d, 1);
    EXPECT_EQ(d[0], 0x78563412u);
    EXPECT_EQ(d[1], 0x9abcdef0u);
}

}  // namespace
