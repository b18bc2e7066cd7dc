// Frame rendering: geometry, colour conversions and the hardware cursor.
#include <gtest/gtest.h>

#include <cstring>

#include "wabtest.h"

namespace {

// Each test writes registers, palette and video memory directly, calls cirrusvga_drawGraphic and
// checks single pixels of the window buffer through image(). The fixture paints that buffer with
// 0x5a and zeroes video memory, so 5a,5a,5a means the renderer wrote nothing there and black means
// it drew a zero. mode() programs the geometry and raises cirrusvga_updated; direct writes do not
// raise it, so a test that changes state by hand must do so before it expects another frame.
struct Px {
    UINT8 r, g, b;
    bool operator==(const Px &o) const { return r == o.r && g == o.g && b == o.b; }
};

std::ostream &operator<<(std::ostream &os, const Px &p)
{
    return os << (int)p.r << "," << (int)p.g << "," << (int)p.b;
}

Px image(int x, int y)
{
    const UINT8 *p = vq7wabwnd.pPixbuf + (size_t)y * WAB_IMAGE_STRIDE + (size_t)x * 3;
    return Px{p[0], p[1], p[2]};
}

class WabDraw : public ::testing::Test {
protected:
    void SetUp() override
    {
        wab_boot(0x5b);
        s = &cirrusvga;
        std::memset(vq7wabwnd.pPixbuf, 0x5a, (size_t)WAB_IMAGE_STRIDE * WAB_IMAGE_SIZE);
        std::memset(s->vram_ptr, 0, 0x400000);
    }
    // width x height with the line offset in 8-byte units
    void mode(int width, int height, UINT8 sr07, UINT line_offset)
    {
        s->sr[0x07] = sr07;
        // Sizes are stored less one. 640 x 480 gives CR01 = 79 and v = 0x1df, so CR12 gets 0xdf
        // and bit 8 lands in CR07 bit 1; 768 lines give v = 0x2ff, whose bit 9 lands in CR07 bit
        // 6.
        s->cr[0x01] = (UINT8)(width / 8 - 1);
        const int v = height - 1;
        s->cr[0x12] = (UINT8)v;
        s->cr[0x07] = (UINT8)(((v >> 8) & 1) << 1 | ((v >> 9) & 1) << 6);
        s->cr[0x13] = (UINT8)line_offset;
        // Bit 8 of the offset: 400 units (0x190) put 0x90 in CR13 and 0x10 here, a pitch of 3200
        // bytes.
        s->cr[0x1b] = (UINT8)(((line_offset >> 8) & 1) << 4);
        cirrusvga_updated = 1;
    }
    CirrusVGAState *s;
};

TEST_F(WabDraw, NothingChangedDrawsNothing)
{
    mode(640, 480, 0x01, 0x50);
    EXPECT_EQ(cirrusvga_drawGraphic(), 1);
    EXPECT_EQ(cirrusvga_drawGraphic(), 0);
    s->vram_ptr[0] = 1;     // behind the renderer's back: no redraw
    // Red of colour 1, the value just put in pixel (0, 0): a redraw would turn the pixel to
    // fc,0,0.
    s->palette[3] = 0x3f;
    EXPECT_EQ(cirrusvga_drawGraphic(), 0);
    EXPECT_EQ(image(0, 0), (Px{0, 0, 0}));
}

TEST_F(WabDraw, EightBitsThroughTheDac)
{
    mode(640, 480, 0x01, 0x50);
    s->palette[7 * 3 + 0] = 0x3f;
    s->palette[7 * 3 + 1] = 0x20;
    s->palette[7 * 3 + 2] = 0x01;
    s->vram_ptr[479 * 640 + 639] = 7;
    EXPECT_EQ(cirrusvga_drawGraphic(), 1);
    EXPECT_EQ(vq7wab.realWidth, 640);
    EXPECT_EQ(vq7wab.realHeight, 480);
    EXPECT_EQ(vq7wab.paletteChanged, 0);
    // The 6-bit DAC values are shifted left by 2: 0x3f to 0xfc, 0x20 to 0x80, 0x01 to 0x04.
    EXPECT_EQ(image(639, 479), (Px{0xfc, 0x80, 0x04}));
    EXPECT_EQ(image(640, 479), (Px{0x5a, 0x5a, 0x5a}));
}

struct Conversion {
    const char *name;
    UINT8 sr07, hidden;
    UINT line_offset;   // 8-byte units
    UINT8 bytes[4];
    Px want;
};

TEST_F(WabDraw, DepthConversions)
{
    // A 5-bit channel is shifted left by 3, so red 31 of 0xf800 becomes 0xf8. Green of 16 bits
    // also ends at 0xf8, not 0xfc: its lowest bit does not show. 24 and 32-bit pixels are stored
    // blue first, and a fourth byte is ignored. The unpacked rows are longer than their pixels,
    // 2048 against 1920 bytes and 3200 against 2560.
    const Conversion cases[] = {
        {"16 bits", 0x07, 0x01, 640 * 2 / 8, {0x00, 0xf8}, {0xf8, 0, 0}},
        {"16 bits green", 0x07, 0x01, 640 * 2 / 8, {0xe0, 0x07}, {0, 0xf8, 0}},
        {"16 bits blue", 0x03, 0x01, 640 * 2 / 8, {0x1f, 0x00}, {0, 0, 0xf8}},
        {"15 bits", 0x07, 0x00, 640 * 2 / 8, {0x00, 0x7c}, {0xf8, 0, 0}},
        {"15 bits green", 0x07, 0x00, 640 * 2 / 8, {0xe0, 0x03}, {0, 0xf8, 0}},
        {"24 bits", 0x05, 0x00, 640 * 3 / 8, {0x11, 0x22, 0x33}, {0x33, 0x22, 0x11}},
        {"24 bits unpacked", 0x05, 0x00, 256, {0x11, 0x22, 0x33}, {0x33, 0x22, 0x11}},
        {"32 bits", 0x09, 0x00, 640 * 4 / 8, {0x11, 0x22, 0x33, 0x44}, {0x33, 0x22, 0x11}},
        {"32 bits unpacked", 0x09, 0x00, 400, {0x11, 0x22, 0x33, 0x44}, {0x33, 0x22, 0x11}},
    };
    for (const Conversion &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        mode(640, 480, c.sr07, c.line_offset);
        s->cirrus_hidden_dac_data = c.hidden;
        const int bpp = (c.sr07 == 0x05) ? 3 : (c.sr07 == 0x09) ? 4 : 2;
        // For 24 bits unpacked: 3 * 256 * 8 + 5 * 3 = 6159.
        const size_t at = (size_t)3 * c.line_offset * 8 + 5 * bpp;  // pixel (5, 3)
        std::memcpy(s->vram_ptr + at, c.bytes, bpp);
        EXPECT_EQ(cirrusvga_drawGraphic(), 1);
        EXPECT_EQ(image(5, 3), c.want);
        EXPECT_EQ(image(4, 3), (Px{0, 0, 0}));
    }
}

// The return value separates the cases: a frame whose pitch cannot be shown still counts as drawn
// (1), while depth 0 gives 0 although mode() asked for a redraw.
TEST_F(WabDraw, FramesWithoutAPicture)
{
    // 8 bits with a pitch other than the width
    mode(640, 480, 0x01, 0x60);
    s->sr[0x12] = 0x01;
    EXPECT_EQ(cirrusvga_drawGraphic(), 1);
    EXPECT_EQ(vq7wab.realWidth, 640);
    EXPECT_EQ(image(0, 0), (Px{0x5a, 0x5a, 0x5a}));
    // a packed 15-bit frame
    mode(640, 480, 0x07, 150);
    // 150 units are 1200 bytes a row, fewer than the 1280 that 640 two-byte pixels take.
    s->cirrus_hidden_dac_data = 0x00;
    EXPECT_EQ(cirrusvga_drawGraphic(), 1);
    EXPECT_EQ(image(0, 0), (Px{0x5a, 0x5a, 0x5a}));
    // depth 0: nothing at all
    mode(640, 480, 0x00, 0x50);
    EXPECT_EQ(cirrusvga_drawGraphic(), 0);
    EXPECT_EQ(image(0, 0), (Px{0x5a, 0x5a, 0x5a}));
    // rows past the end of video memory are not read
    mode(1024, 768, 0x09, 0x200);
    vq7wab.vramoffs = 0x7f0000;
    EXPECT_EQ(cirrusvga_drawGraphic(), 1);
    EXPECT_EQ(image(0, 0), (Px{0x5a, 0x5a, 0x5a}));
    vq7wab.vramoffs = 0;
}

TEST_F(WabDraw, CursorClippedAtTheScreenEdge)
{
    mode(640, 480, 0x01, 0x50);
    s->sr[0x12] = 0x01;
    s->sr[0x13] = 0x02;
    s->hw_cursor_x = 630;
    s->hw_cursor_y = 470;
    // Hidden colour 15 paints cursor value 3, hidden colour 0 paints value 2.
    std::memcpy(s->cirrus_hidden_palette + 15 * 3, "\x3f\x00\x21", 3);
    std::memcpy(s->cirrus_hidden_palette, "\x01\x02\x03", 3);
    // SR13 selects pattern 2, at 256 bytes each: 128 bytes of plane 0, four per line, then 128 of
    // plane 1.
    UINT8 *pat = s->vram_ptr + 0xfc000 + 2 * 256;
    for (int i = 0; i < 32; i++) {
        std::memset(pat + i * 4, 0xff, 4);          // plane 0
        std::memset(pat + 128 + i * 4, 0xff, 4);    // plane 1: value 3
    }
    pat[0] = 0x7f;              // line 0, pixel 0: value 2
    pat[128 + 4] = 0x7f;        // line 1, pixel 0: value 1 (inverted)
    // Background red becomes 0x10 << 2 = 0x40, which the inverted cursor pixel turns into 0xbf.
    s->palette[0] = 0x10;
    EXPECT_EQ(cirrusvga_drawGraphic(), 1);
    int drawn = 0;
    for (int y = 460; y < 480; y++) {
        for (int x = 620; x < 640; x++) {
            const bool in = x >= 630 && y >= 470;
            const Px p = image(x, y);
            if (!in) {
                EXPECT_EQ(p, (Px{0x40, 0, 0})) << x << "," << y;
                continue;
            }
            drawn++;
            if (x == 630 && y == 470) {
                EXPECT_EQ(p, (Px{0x07, 0x08, 0x0f}));   // (v << 2) | 3 when odd
            } else if (x == 630 && y == 471) {
                EXPECT_EQ(p, (Px{0xbf, 0xff, 0xff}));
            } else {
                EXPECT_EQ(p, (Px{0xff, 0x00, 0x87})) << x << "," << y;
            }
        }
    }
    EXPECT_EQ(drawn, 100);
    EXPECT_EQ(image(640, 470), (Px{0x5a, 0x5a, 0x5a}));
    EXPECT_EQ(image(630, 480), (Px{0x5a, 0x5a, 0x5a}));
}

TEST_F(WabDraw, BuiltInArrow)
{
    mode(640, 480, 0x01, 0x50);
    s->sr[0x12] = 0x01;
    s->hw_cursor_x = 100;
    s->hw_cursor_y = 200;
    // Video memory holds no cursor pattern here, so the white pixels must come from the built-in
    // shape, where 1 is black and 2 is white.
    vq7cfg.gd5430fakecur = 1;
    EXPECT_EQ(cirrusvga_drawGraphic(), 1);
    vq7cfg.gd5430fakecur = 0;
    EXPECT_EQ(image(100, 200), (Px{0, 0, 0}));          // row 0: 1
    EXPECT_EQ(image(101, 202), (Px{0xff, 0xff, 0xff})); // row 2: 1 2 1
    EXPECT_EQ(image(102, 202), (Px{0, 0, 0}));
    EXPECT_EQ(image(109, 209), (Px{0, 0, 0}));          // row 9 ends in 1
    EXPECT_EQ(image(108, 209), (Px{0xff, 0xff, 0xff}));
}

struct Resolution {
    UINT16 type;
    UINT8 cr01;
    int lines;
    int width, height;
};

// Width is (CR01 + 1) * 8: 0x31 gives 400, and 600 lines are exactly 1.5 times that, so they halve
// to 300. The type matters too: 0x9f with 800 lines is 1024 high on 0x100 and 800 on 0x5b.
TEST_F(WabDraw, Resolutions)
{
    const Resolution cases[] = {
        {0x5b, 0x27, 400, 320, 200},
        {0x5b, 0x31, 600, 400, 300},
        {0x5b, 0x3f, 768, 512, 384},
        {0x5b, 0x4f, 480, 640, 480},
        {0x5b, 0x4f, 960, 640, 480},    // 1.5 x the width or more: halved
        {0x100, 0x9f, 800, 1280, 1024},
        {0x5b, 0x9f, 800, 1280, 800},
    };
    for (const Resolution &c : cases) {
        vq7clvga.gd54xxtype = c.type;
        s->cr[0x01] = c.cr01;
        const int v = c.lines - 1;
        s->cr[0x12] = (UINT8)v;
        s->cr[0x07] = (UINT8)(((v >> 8) & 1) << 1 | ((v >> 9) & 1) << 6);
        s->cr[0x1a] = 0;
        int w, h;
        cirrus_get_resolution(s, &w, &h);
        EXPECT_EQ(w, c.width) << std::hex << (int)c.cr01;
        EXPECT_EQ(h, c.height) << std::hex << (int)c.cr01;
    }
    vq7clvga.gd54xxtype = 0x5b;
    // interlace doubles the lines
    s->cr[0x01] = 0x7f;
    // With bit 8 from CR07 this is 0x17f, so 384 lines before doubling.
    s->cr[0x12] = 0x7f;
    s->cr[0x07] = 0x02;
    s->cr[0x1a] = 0x01;
    int w, h;
    cirrus_get_resolution(s, &w, &h);
    EXPECT_EQ(h, 768);
}

TEST_F(WabDraw, ModeXOfTheBuiltInModels)
{
    mode(640, 480, 0x01, 0x50);
    // Overrides the size just programmed: 320 x 240 at 320 bytes a row puts the last pixel at 239
    // * 320 + 319 = 76799.
    vq7clvga.modex = 1;
    s->vram_ptr[239 * 320 + 319] = 9;
    s->palette[9 * 3] = 0x3f;
    EXPECT_EQ(cirrusvga_drawGraphic(), 1);
    EXPECT_EQ(vq7wab.realWidth, 320);
    EXPECT_EQ(vq7wab.realHeight, 240);
    EXPECT_EQ(image(319, 239), (Px{0xfc, 0, 0}));
    EXPECT_EQ(s->sr[0x07] & 1, 0);      // the standard VGA mode while mode X lasts
    // the doubled geometry keeps the 320-byte pitch: no picture
    s->cirrus_hidden_dac_data = 0x4a;
    cirrusvga_updated = 1;
    std::memset(vq7wabwnd.pPixbuf, 0x5a, WAB_IMAGE_STRIDE);
    EXPECT_EQ(cirrusvga_drawGraphic(), 1);
    EXPECT_EQ(vq7wab.realWidth, 640);
    EXPECT_EQ(image(0, 0), (Px{0x5a, 0x5a, 0x5a}));
    // leaving mode X brings the extended mode back
    vq7clvga.modex = 0;
    s->cirrus_hidden_dac_data = 0x01;
    cirrusvga_updated = 1;
    EXPECT_EQ(cirrusvga_drawGraphic(), 1);
    // The renderer puts back the bit it cleared for mode X, so this check depends on the earlier
    // frames.
    EXPECT_EQ(s->sr[0x07] & 1, 1);
    EXPECT_EQ(vq7wab.realWidth, 640);
    EXPECT_EQ(vq7wab.realHeight, 480);
}

TEST_F(WabDraw, GaNbLargeFrame)
{
    wab_boot(0x200);
    s = &cirrusvga;
    // On this type a programmed 640 x 512 with zero pitch and a two-byte depth is shown as 1280 x
    // 1024, one palette byte per pixel and 1280 bytes a row.
    mode(640, 512, 0x07, 0);
    s->cirrus_hidden_dac_data = 0x00;
    s->vram_ptr[1023 * 1280 + 1279] = 3;
    s->palette[3 * 3 + 1] = 0x3f;
    EXPECT_EQ(cirrusvga_drawGraphic(), 1);
    EXPECT_EQ(vq7wab.realWidth, 1280);
    EXPECT_EQ(vq7wab.realHeight, 1024);
    EXPECT_EQ(image(1279, 1023), (Px{0, 0xfc, 0}));
}

}  // namespace
