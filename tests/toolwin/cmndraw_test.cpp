// The tool-window drawing primitives: pixel formats, 1-bit blits, the mini
// font, gradients and 4-bit BMP pictures.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/byteorder.h"
#include "generic/cmndraw.h"
#include "surface.h"
#include "x/drawmng.h"

namespace {

// Fills a 3 x 2 rectangle at (1, 1) of a 6 x 4 surface at each depth, then compares every pixel:
// those inside with the expected bytes, those outside with a snapshot taken before the fill.
TEST(CmnDraw, FillWritesEachDepthsPixelFormat)
{
    struct Case {
        int bpp;
        CMNPAL colour;
        // The order in memory matters: 16-bit 0x1234 is stored low byte first, and 24-bit pixels
        // run red, green, blue while 32-bit ones start with blue.
        std::vector<UINT8> bytes;   // as stored at one pixel
    };
    CMNPAL c8 = pal32(0);
    c8.pal8 = 0x5a;
    CMNPAL c16 = pal32(0);
    c16.pal16 = 0x1234;
    const Case cases[] = {
        {8, c8, {0x5a}},
        {16, c16, {0x34, 0x12}},
        {24, pal32(0x00112233), {0x11, 0x22, 0x33}},   // red, green, blue
        {32, pal32(0x00112233), {0x33, 0x22, 0x11, 0x00}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bpp);
        Surface s(6, 4, c.bpp);
        const std::vector<UINT8> before = s.mem;
        cmndraw_fill(&s.vram, 1, 1, 3, 2, c.colour);
        for (int y = 0; y < 4; y++) {
            for (int x = 0; x < 6; x++) {
                // The far edges are exclusive: x 1 to 3 and y 1 to 2 are filled.
                const bool inside = x >= 1 && x < 4 && y >= 1 && y < 3;
                const UINT8 *p = s.at(x, y);
                // Turns the pixel's address into an offset, so the same bytes can be found in the
                // snapshot.
                const size_t off = (size_t)(p - s.mem.data());
                const std::vector<UINT8> got(p, p + c.bytes.size());
                const std::vector<UINT8> old(before.begin() + off, before.begin() + off + c.bytes.size());
                EXPECT_EQ(got, inside ? c.bytes : old) << x << "," << y;
            }
        }
        // a zero width or height draws nothing
        const std::vector<UINT8> now = s.mem;
        cmndraw_fill(&s.vram, 0, 0, 0, 3, c.colour);
        cmndraw_fill(&s.vram, 0, 0, 3, 0, c.colour);
        EXPECT_EQ(s.mem, now);
    }
    // There is nothing to compare for a null surface; the test passes if the call returns.
    cmndraw_fill(nullptr, 0, 0, 1, 1, c8);
}

// Draws the same bitmap with both blits. cmndraw_setfg leaves clear bits untouched, while
// cmndraw_setpat paints them in the background colour.
TEST(CmnDraw, OneBitBlitsHonourWidthAndBackground)
{
    // 9 pixels wide: two bytes per row, bits 10 to 16 of a row set but unused
    const UINT8 bitmap[] = {9, 2, 0xa5, 0xff, 0x00, 0x80};
    // The bitmap written out by hand. 0xa5 is 10100101 and supplies the first eight pixels of the
    // upper row; the ninth is the top bit of 0xff. In the lower row only the top bit of 0x80 is
    // set.
    const bool ink[2][9] = {{1, 0, 1, 0, 0, 1, 0, 1, 1}, {0, 0, 0, 0, 0, 0, 0, 0, 1}};
    // Each byte starts as 0x77, so an untouched pixel reads 0x77777777 and differs from both
    // colours.
    Surface s(12, 4, 32, 0x77);
    cmndraw_setfg(&s.vram, bitmap, 1, 1, pal32(0x00ff0000));
    Surface t(12, 4, 32, 0x77);
    // The background colour comes before the ink colour.
    cmndraw_setpat(&t.vram, bitmap, 1, 1, pal32(0x000000ff), pal32(0x00ff0000));
    for (int y = 0; y < 4; y++) {
        for (int x = 0; x < 12; x++) {
            const bool in = y >= 1 && y < 3 && x >= 1 && x < 10;
            // Testing in first keeps the index into ink within its bounds.
            const bool set = in && ink[y - 1][x - 1];
            EXPECT_EQ(s.pixel(x, y), set ? 0x00ff0000u : 0x77777777u) << x << "," << y;
            EXPECT_EQ(t.pixel(x, y), set ? 0x00ff0000u : in ? 0x000000ffu : 0x77777777u) << x << "," << y;
        }
    }
}

// Widths of the mini font as listed for 20h..7Fh and A0h..DFh.
const char widths_ascii[] =
    "3135555133552525" "5255555555224545" "5555555551555555" "5555555555525235"
    "3555554551442555" "5545455555531357";
// Continues the numbering: entry 96 is A0h and entry 159 is DFh.
const char widths_kana[] =
    "6333235545555545" "5555555555555555" "5555355553555555" "4555555545555543";

// An entry is eight bytes, the width followed by seven rows of ink aligned to the high bit.
TEST(CmnDraw, MiniFontWidthsAndInk)
{
    for (int i = 0; i < 160; i++) {
        const int want = (i < 96) ? widths_ascii[i] - '0' : widths_kana[i - 96] - '0';
        EXPECT_EQ(minifont[i][0], want) << "entry " << i;
        for (int r = 1; r < 8; r++) {
            // Width 5 gives the mask 0x07, so the low three bits of each row must be clear.
            EXPECT_EQ(minifont[i][r] & (0xff >> want), 0) << "ink beyond the width, entry " << i;
        }
    }
    // Read as five columns, 0x70 is a bar across the middle three and 0x88 is the two outer ones.
    const UINT8 zero[] = {0x70, 0x88, 0x88, 0x88, 0x88, 0x88, 0x70};
    const UINT8 capa[] = {0x70, 0x88, 0x88, 0xf8, 0x88, 0x88, 0x88};
    const UINT8 smalla[] = {0x00, 0x00, 0x70, 0x08, 0x78, 0x88, 0x78};
    // The table starts at 20h, which makes '0' entry 16, 'A' entry 33 and 'a' entry 65.
    EXPECT_EQ(std::memcmp(minifont['0' - 0x20] + 1, zero, 7), 0);
    EXPECT_EQ(std::memcmp(minifont['A' - 0x20] + 1, capa, 7), 0);
    EXPECT_EQ(std::memcmp(minifont['a' - 0x20] + 1, smalla, 7), 0);
}

// The literal is split before the 0, because a hex escape would otherwise take that digit as part
// of itself.
TEST(CmnDraw, TextAdvancesByWidthAndSkipsOtherBytes)
{
    const UINT8 capa[] = {0x70, 0x88, 0x88, 0xf8, 0x88, 0x88, 0x88};
    const UINT8 zero[] = {0x70, 0x88, 0x88, 0x88, 0x88, 0x88, 0x70};
    Surface s(20, 9, 32, 0);
    // 80h and 1Fh are skipped without a gap
    cmddraw_text8(&s.vram, 2, 1, "A\x80\x1f" "0", pal32(0x00ffffff));
    for (int y = 0; y < 9; y++) {
        for (int x = 0; x < 20; x++) {
            bool set = false;
            // The A covers columns 2 to 6. One blank column follows its width of 5, so the 0
            // starts at 2 + 5 + 1 = 8. The two skipped bytes add nothing to that.
            if (y >= 1 && y < 8 && x >= 2 && x < 7) {
                set = (capa[y - 1] & (0x80 >> (x - 2))) != 0;
            } else if (y >= 1 && y < 8 && x >= 8 && x < 13) {
                set = (zero[y - 1] & (0x80 >> (x - 8))) != 0;
            }
            EXPECT_EQ(s.pixel(x, y), set ? 0x00ffffffu : 0u) << x << "," << y;
        }
    }
    const std::vector<UINT8> before = s.mem;
    // Null text must leave the surface as it is.
    cmddraw_text8(&s.vram, 0, 0, nullptr, pal32(1));
    EXPECT_EQ(s.mem, before);
}

// The first entry is the background and the last the foreground, with each colour channel
// interpolated on its own.
TEST(CmnDraw, Gradients)
{
    RGB32 bg, fg;
    bg.d = 0x00000000;
    fg.d = 0x000000ff;
    RGB32 pal[6];
    cmndraw_makegrad(pal, 5, bg, fg);
    // Five entries make four steps: 255 x 1 / 4 is 63.75 and is stored as 63, and 255 x 3 / 4 is
    // 191.25 and is stored as 191.
    const UINT8 blue[] = {0, 63, 127, 191, 255};
    for (int i = 0; i < 5; i++) {
        EXPECT_EQ(pal[i].d, (UINT32)blue[i]) << i;
    }
    // downward steps truncate toward zero
    bg.d = 0x00ff0010;
    fg.d = 0x00000000;
    cmndraw_makegrad(pal, 4, bg, fg);
    // The blue step is 16 / 3 = 5.33, cut to 5, which leaves 11 or 0x0b. Rounding the negative
    // step downward would give 10.
    EXPECT_EQ(pal[1].d, 0x00aa000bu);   // 255 - 85, 16 - 5
    EXPECT_EQ(pal[3].d, 0u);
    // A marker value that shows whether a count of 0 writes anything.
    pal[0].d = 0x12345678;
    cmndraw_makegrad(pal, 0, bg, fg);
    EXPECT_EQ(pal[0].d, 0x12345678u);
    cmndraw_makegrad(pal, 1, bg, fg);
    // A gradient of one entry holds the foreground, not the background.
    EXPECT_EQ(pal[0].d, fg.d);
}

// A 4-bit BMP file of w x h pixels, index (x + 2y) mod 16 at (x, y).
std::vector<UINT8> bmp4(int w, int h, bool topdown, UINT8 bits = 4)
{
    // Rows are padded to four bytes: 7 pixels take 28 bits, which round up to 32 bits or 4 bytes.
    const int stride = ((w * 4 + 31) / 32) * 4;
    // File header, info header and 16 palette entries make 118 bytes, so a 7 x 5 picture takes 118
    // + 20 = 138. The zero fill matters, since the pixels are merged in with OR.
    std::vector<UINT8> f(14 + 40 + 64 + (size_t)stride * h, 0);
    f[0] = 'B';
    f[1] = 'M';
    storele32(&f[2], (UINT32)f.size());
    storele32(&f[10], 14 + 40 + 64);
    storele32(&f[14], 40);
    storele32(&f[18], (UINT32)w);
    // A negative height marks a picture whose rows are stored from the top.
    storele32(&f[22], (UINT32)(topdown ? -h : h));
    storele16(&f[26], 1);
    // Changes the header field only; the pixel data and the palette stay those of a 4-bit picture.
    storele16(&f[28], bits);
    storele32(&f[46], 16);
    for (int i = 0; i < 16; i++) {
        f[54 + 4 * i] = (UINT8)(i * 16);        // blue
        f[54 + 4 * i + 1] = (UINT8)(i * 3);     // green
        f[54 + 4 * i + 2] = (UINT8)(255 - i);   // red
    }
    for (int y = 0; y < h; y++) {
        // Stored from the bottom, the top line y = 0 lands in the last row, h - 1.
        const int row = topdown ? y : h - 1 - y;
        for (int x = 0; x < w; x++) {
            const UINT8 v = (UINT8)((x + 2 * y) & 15);
            // The even pixel takes the high half of the byte: (3, 1) has index 5 and goes into the
            // low half of byte 1 of its row.
            f[118 + (size_t)row * stride + x / 2] |= (x & 1) ? v : (UINT8)(v << 4);
        }
    }
    return f;
}

// The colour bmp4 gives the pixel at (x, y), and it has to follow that function's index and
// palette formulas. Index 2 gives red 253, green 6 and blue 32, or 0x00fd0620.
UINT32 bmpcolour(int x, int y)
{
    const int i = (x + 2 * y) & 15;
    return ((UINT32)(255 - i) << 16) | ((UINT32)(i * 3) << 8) | (UINT32)(i * 16);
}

// The palette callback for cmndraw_bmp16. It also checks that the depth handed to it is that of
// the 32-bit surface.
void cnv32(CMNPAL *dst, const RGB32 *src, UINT pals, UINT bpp)
{
    EXPECT_EQ(bpp, 32u);
    for (UINT i = 0; i < pals; i++) {
        dst[i].pal32 = src[i];
    }
}

TEST(CmnDraw, BmpParseAndPlacement)
{
    const std::vector<UINT8> up = bmp4(7, 5, false);
    const std::vector<UINT8> down = bmp4(7, 5, true);
    CMNBMP bmp;
    ASSERT_EQ(cmndraw_bmp4inf(&bmp, up.data()), (UINT)SUCCESS);
    EXPECT_EQ(bmp.width, 7);
    EXPECT_EQ(bmp.height, 5);
    // The size is the 4-byte row, and the sign is negative because the rows are stored from the
    // bottom up.
    EXPECT_EQ(bmp.align, -4);
    EXPECT_EQ(bmp.pals, 16u);
    EXPECT_EQ(bmp.paltbl[2].d, 0x00fd0620u);

    // A flag and the top left corner it should give. In the cases below 1 centres across, 2 moves
    // right, 4 centres down and 8 moves to the bottom. Flag 5 is 1 | 4 and halves the spare 5
    // columns and 4 rows to (2, 2).
    struct Place {
        UINT flag;
        int x;
        int y;
    };
    // a 12 x 9 surface: 5 columns and 4 rows to spare
    const Place places[] = {{0, 0, 0}, {5, 2, 2}, {2 | 8, 5, 4}, {1 | 8, 2, 4}, {2, 5, 0}};
    for (const Place &p : places) {
        SCOPED_TRACE(p.flag);
        Surface a(12, 9, 32, 0x11);
        Surface b(12, 9, 32, 0x11);
        cmndraw_bmp16(&a.vram, up.data(), cnv32, p.flag);
        cmndraw_bmp16(&b.vram, down.data(), cnv32, p.flag);
        EXPECT_EQ(a.mem, b.mem) << "bottom-up and top-down draw alike";
        for (int y = 0; y < 9; y++) {
            for (int x = 0; x < 12; x++) {
                const bool in = x >= p.x && x < p.x + 7 && y >= p.y && y < p.y + 5;
                EXPECT_EQ(a.pixel(x, y), in ? bmpcolour(x - p.x, y - p.y) : 0x11111111u) << x << "," << y;
            }
        }
    }
}

// Each rejected picture has to leave the surface wholly unchanged, not partly drawn.
TEST(CmnDraw, BmpThatDoesNotParseOrFitIsNotDrawn)
{
    const std::vector<UINT8> good = bmp4(7, 5, false);
    std::vector<UINT8> notbm = good;
    notbm[0] = 'X';
    // Differs from the good picture only in the depth its header states.
    const std::vector<UINT8> eightbit = bmp4(7, 5, false, 8);
    CMNBMP bmp;
    EXPECT_EQ(cmndraw_bmp4inf(&bmp, notbm.data()), (UINT)FAILURE);
    EXPECT_EQ(cmndraw_bmp4inf(&bmp, eightbit.data()), (UINT)FAILURE);
    EXPECT_EQ(cmndraw_bmp4inf(&bmp, nullptr), (UINT)FAILURE);
    EXPECT_EQ(cmndraw_bmp4inf(nullptr, good.data()), (UINT)FAILURE);

    const std::vector<UINT8> *images[] = {&notbm, &eightbit, &good};
    for (const std::vector<UINT8> *img : images) {
        Surface s(6, 9, 32, 0x11);   // one column too narrow for the good one
        cmndraw_bmp16(&s.vram, img->data(), cnv32, 0);
        EXPECT_EQ(s.mem, std::vector<UINT8>(s.mem.size(), 0x11));
    }
    Surface s(12, 9, 32, 0x11);
    // The picture fits here, so the missing palette callback alone keeps it from being drawn.
    cmndraw_bmp16(&s.vram, good.data(), nullptr, 0);
    EXPECT_EQ(s.mem, std::vector<UINT8>(s.mem.size(), 0x11));
}

// The result is in pixels and must also fill whole padding units. At 24 bits 301 pixels take 7224
// bits, which is no multiple of 32; neither are the sizes for 302 and 303, while 304 pixels take
// 7296 = 228 x 32.
TEST(DrawMng, SurfaceRowsFillWholePaddingUnits)
{
    struct Case {
        int width, bpp, pad, want;
    };
    const Case cases[] = {
        {301, 32, 32, 301}, {301, 8, 32, 304}, {301, 16, 32, 302}, {301, 24, 32, 304},
        {304, 8, 32, 304}, {301, 8, 8, 301},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(drawmng_padwidth(c.width, c.bpp, c.pad), c.want) << c.bpp << " " << c.pad;
    }
}

}  // namespace
