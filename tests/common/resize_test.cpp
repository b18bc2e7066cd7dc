/*
 * Builds a resize handle for one pair of sizes, destination first, and calls its func to convert
 * pixel rows between formats. The type argument picks the formats at the call, so one handle
 * serves several of them, and both buffers have their own stride. Equal sizes copy pixels, exact
 * halving averages them and doubling repeats them, so these cases are tested apart from uneven
 * factors.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/resize.h"

namespace {

// Owns one handle and frees it when the test ends, also when an ASSERT returns early; free accepts
// the null of a refused resize.
struct Handle {
    explicit Handle(RSZHDL h) : hdl(h) {}
    ~Handle() { free(hdl); }
    RSZHDL hdl;
};

TEST(Resize, GetType) {
    struct {
        int d, s;
        UINT type;
    } cases[] = {
        {8, 8, RSZFN_8BPP},    {16, 16, RSZFN_16BPP},  {16, 24, RSZFN_16BY24},
        {24, 24, RSZFN_24BPP}, {24, 16, RSZFN_24BY16}, {32, 32, RSZFN_32BPP},
        {32, 16, RSZFN_32BY16}, {32, 24, RSZFN_32BY24}, {16, 32, RSZFNMAX},
        {8, 24, RSZFNMAX},     {24, 32, RSZFNMAX},     {15, 15, RSZFNMAX},
    };
    // The first argument is the destination depth. 16 from 32 yields RSZFNMAX, although
    // RSZFN_16BY32 exists and is driven directly further down.
    for (const auto &c : cases) {
        EXPECT_EQ(resize_gettype(c.d, c.s), c.type) << c.d << "/" << c.s;
    }
}

TEST(Resize, RefusesEmptySizes) {
    EXPECT_EQ(resize(640, 0, 640, 400), nullptr);
    EXPECT_EQ(resize(0, 400, 640, 400), nullptr);
    EXPECT_EQ(resize(640, 400, -1, 400), nullptr);
    EXPECT_EQ(resize(640, 400, 640, 0), nullptr);
}

TEST(Resize, EqualSizesCopyRows) {
    Handle h(resize(640, 400, 640, 400));
    ASSERT_NE(h.hdl, nullptr);
    // 640 pixels of 3 bytes fill 1920, leaving 80 bytes of padding per destination row.
    const int sstride = 1920, dstride = 2000;
    std::vector<UINT8> src(sstride * 400), dst(dstride * 400, 0xee);
    for (size_t i = 0; i < src.size(); i++) {
        src[i] = static_cast<UINT8>(i * 13);
    }
    h.hdl->func(h.hdl, RSZFN_24BPP, dst.data(), dstride, src.data(), sstride);
    for (int y = 0; y < 400; y++) {
        ASSERT_EQ(memcmp(&dst[y * dstride], &src[y * sstride], 1920), 0) << y;
        ASSERT_EQ(dst[y * dstride + 1920], 0xee) << y;     // padding untouched
    }
    std::vector<UINT8> before = dst;
    // With type 9 the call must leave the destination as it was.
    h.hdl->func(h.hdl, 9, dst.data(), dstride, src.data(), sstride);
    EXPECT_EQ(dst, before);
}

TEST(Resize, CopyConvertsPixels) {
    Handle h(resize(2, 1, 2, 1));
    ASSERT_NE(h.hdl, nullptr);
    // 24 to 16: top bits of each byte
    const UINT8 rgb[6] = {0xff, 0x80, 0x08, 0x00, 0xfc, 0xf8};    // B G R, B G R
    UINT8 out16[4];
    h.hdl->func(h.hdl, RSZFN_16BY24, out16, 4, rgb, 6);
    // FFh >> 3 = 31, 80h >> 2 = 32 and 08h >> 3 = 1, placed as blue, green and red from the low
    // bits up.
    EXPECT_EQ(out16[0] | (out16[1] << 8), (0x01 << 11) | (0x20 << 5) | 0x1f);
    EXPECT_EQ(out16[2] | (out16[3] << 8), (0x1f << 11) | (0x3f << 5) | 0x00);
    // 16 to 24 widens by repeating the top bits
    const UINT8 p565[4] = {0x1f, 0x00, 0xe0, 0x07};   // blue 31, then green 63
    UINT8 out24[6];
    h.hdl->func(h.hdl, RSZFN_24BY16, out24, 6, p565, 4);
    // 31 widens to (31 << 3) | (31 >> 2) = 255; a bare shift would stop at 248.
    const UINT8 want24[6] = {0xff, 0x00, 0x00, 0x00, 0xff, 0x00};
    EXPECT_EQ(memcmp(out24, want24, 6), 0);
    // 32 from 24 keeps the fourth byte
    UINT8 out32[8];
    memset(out32, 0x5a, sizeof(out32));
    h.hdl->func(h.hdl, RSZFN_32BY24, out32, 8, rgb, 6);
    const UINT8 want32[8] = {0xff, 0x80, 0x08, 0x5a, 0x00, 0xfc, 0xf8, 0x5a};
    EXPECT_EQ(memcmp(out32, want32, 8), 0);
}

TEST(Resize, HalvingAveragesBlocks) {
    Handle h(resize(2, 2, 4, 4));
    ASSERT_NE(h.hdl, nullptr);
    UINT8 src[4 * 12];
    for (int y = 0; y < 4; y++) {
        for (int x = 0; x < 4; x++) {
            for (int c = 0; c < 3; c++) {
                // The x & 1 term gives sums that 4 does not divide: the first block holds 0 + 11 +
                // 40 + 51 = 102, which must round down to 25.
                src[y * 12 + x * 3 + c] = static_cast<UINT8>(x * 10 + y * 40 + c + (x & 1));
            }
        }
    }
    UINT8 dst[2 * 6];
    h.hdl->func(h.hdl, RSZFN_24BPP, dst, 6, src, 12);
    for (int y = 0; y < 2; y++) {
        for (int x = 0; x < 2; x++) {
            for (int c = 0; c < 3; c++) {
                int sum = 0;
                for (int k = 0; k < 4; k++) {
                    // k / 2 picks the row and k % 2 the column of the 2 x 2 block.
                    sum += src[(y * 2 + k / 2) * 12 + (x * 2 + k % 2) * 3 + c];
                }
                EXPECT_EQ(dst[y * 6 + x * 3 + c], sum / 4) << x << "," << y << "," << c;
            }
        }
    }
}

TEST(Resize, DoublingRepeatsPixels) {
    Handle h(resize(4, 1, 2, 1));
    ASSERT_NE(h.hdl, nullptr);
    const UINT8 src[2] = {10, 20};
    UINT8 dst[4] = {};
    // Enlarging must not blend: a value between 10 and 20 would fail.
    h.hdl->func(h.hdl, RSZFN_8BPP, dst, 4, src, 2);
    EXPECT_EQ(dst[0], 10);
    EXPECT_EQ(dst[1], 10);
    EXPECT_EQ(dst[2], 20);
    EXPECT_EQ(dst[3], 20);
}

TEST(Resize, ResamplesEveryFormatWithinBounds) {
    // uneven factors both ways; a flat colour must come out flat
    const int sizes[][4] = {{5, 3, 3, 7}, {3, 7, 5, 3}, {1, 1, 9, 9}, {9, 9, 1, 1}};
    // Indexed by type: bytes per pixel of the destination, then of the source.
    const int bytes[RSZFNMAX][2] = {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {2, 3},
                                    {2, 4}, {3, 2}, {4, 2}, {4, 3}};
    for (const auto &sz : sizes) {
        Handle h(resize(sz[0], sz[1], sz[2], sz[3]));
        ASSERT_NE(h.hdl, nullptr);
        for (UINT type = 0; type < RSZFNMAX; type++) {
            const int db = bytes[type][0], sb = bytes[type][1];
            std::vector<UINT8> src(sz[2] * sb * sz[3]);
            for (size_t i = 0; i < src.size(); i += sb) {
                const UINT8 px[4] = {0x84, 0x10, 0x42, 0x99};
                if (sb == 2) {
                    src[i] = 0x10;      // RGB565 blue 16, green 32, red 8
                    src[i + 1] = 0x44;
                } else {
                    memcpy(&src[i], px, sb);
                }
            }
            std::vector<UINT8> dst(sz[0] * db * sz[1], 0x77);
            // The strides equal the row sizes and the buffers have no spare bytes, so there is no
            // slack for an extra row or column.
            h.hdl->func(h.hdl, type, dst.data(), sz[0] * db, src.data(), sz[2] * sb);
            for (size_t i = 0; i < dst.size(); i += db) {
                // Comparing with the first pixel catches weights that do not add up evenly,
                // whatever the exact colour is.
                ASSERT_EQ(memcmp(&dst[i], &dst[0], db), 0) << "type " << type;
            }
            if (type == RSZFN_8BPP) {
                EXPECT_EQ(dst[0], 0x84);
            } else if (type == RSZFN_32BPP) {
                // 32 to 32 clears the fourth byte: the source holds 0x99 there and the buffer
                // began as 0x77.
                EXPECT_EQ(dst[3], 0);
            } else if (type == RSZFN_32BY24 || type == RSZFN_32BY16) {
                // These sources have no fourth byte, so the old one stays.
                EXPECT_EQ(dst[3], 0x77);
            } else if (type == RSZFN_16BPP) {
                EXPECT_EQ(dst[0] | (dst[1] << 8), 0x4410);
            } else if (type == RSZFN_24BY16) {
                // Resampling widens by a bare shift, 16 << 3 = 128, where the copy's repeated top
                // bits would give 132.
                EXPECT_EQ(dst[0], 16 << 3);
                EXPECT_EQ(dst[1], 32 << 2);
                EXPECT_EQ(dst[2], 8 << 3);
            } else if (type == RSZFN_16BY32) {
                // Red is 42h >> 3 = 8, green 10h >> 2 = 4 and blue 84h >> 3 = 16.
                EXPECT_EQ(dst[0] | (dst[1] << 8), (0x42 >> 3) << 11 | (0x10 >> 2) << 5 | 0x84 >> 3);
            }
        }
    }
}

}  // namespace
