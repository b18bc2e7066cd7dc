// Screen geometry: scale, border, extend column, rotation and full screen;
// 16-bit colours of a visual.
#include <gtest/gtest.h>

#include "x/drawmng.h"
#include "x/scrngeom.h"

namespace {

// Checks scrngeom_calc, which works out picture size, offset, scale and total area from a request,
// and the packing of colours into 16 bits. window() builds a 640x400 request that asks for one
// extend column, the tests alter what they need, and calc() returns the result. The scale is given
// in eighths, so multiple 8 is 1:1 and 12 is 1.5.
SCRNGEOMIN window(int multiple, int padx, int pady, BOOL rotate = FALSE)
{
    SCRNGEOMIN in = {};
    in.rotate = rotate;
    in.width = 640;
    in.height = 400;
    in.extend = 1;
    in.multiple = multiple;
    in.fitwidth = 640;
    in.fitheight = 480;
    in.fitextend = 1;
    in.paddingx = padx;
    in.paddingy = pady;
    return in;
}

SCRNGEOM calc(const SCRNGEOMIN &in)
{
    SCRNGEOM g;
    scrngeom_calc(&in, &g);
    return g;
}

TEST(ScreenGeometry, WindowWithoutBorder)
{
    // With no border there is no room for the extend column, so extend comes back 0 although the
    // request asks for 1.
    const SCRNGEOM g = calc(window(8, 0, 0));
    EXPECT_EQ(g.rectwidth, 640);
    EXPECT_EQ(g.rectheight, 400);
    EXPECT_EQ(g.scrn.left, 0);
    EXPECT_EQ(g.scrn.top, 0);
    EXPECT_EQ(g.extend, 0);
    EXPECT_EQ(g.areawidth, 640);
    EXPECT_EQ(g.areaheight, 400);
}

TEST(ScreenGeometry, BorderKeepsTheExtendColumn)
{
    // The extend column is taken out of the left border: the picture starts at 7 instead of 8 and
    // is 641 wide, ending at 648, which leaves 8 of the 656 pixels on the right.
    const SCRNGEOM g = calc(window(8, 8, 8));
    EXPECT_EQ(g.areawidth, 656);
    EXPECT_EQ(g.areaheight, 416);
    EXPECT_EQ(g.scrn.left, 7);
    EXPECT_EQ(g.scrn.top, 8);
    EXPECT_EQ(g.extend, 1);
    EXPECT_EQ(g.rectwidth, 641);
}

TEST(ScreenGeometry, ScaledWindowDropsTheExtendColumn)
{
    const SCRNGEOM g = calc(window(12, 8, 8));
    EXPECT_EQ(g.rectwidth, 960);
    EXPECT_EQ(g.rectheight, 600);
    EXPECT_DOUBLE_EQ(g.ratio_w, 1.5);
    EXPECT_DOUBLE_EQ(g.ratio_h, 1.5);
    EXPECT_EQ(g.extend, 0);
}

TEST(ScreenGeometry, RotatedWindow)
{
    const SCRNGEOM g = calc(window(8, 0, 0, TRUE));
    EXPECT_EQ(g.areawidth, 400);
    EXPECT_EQ(g.areaheight, 640);
    EXPECT_EQ(g.rectwidth, 400);
    EXPECT_EQ(g.rectheight, 640);
}

TEST(ScreenGeometry, FullScreenFitsTheMonitor)
{
    struct Case {
        int w, h;
        int rw, rh, left, top;
        double ratio;
    };
    // The smaller of w/640 and h/400 wins and the rest is split evenly. For 1920x1080 that is 2.7
    // rather than 3.0, so the width is 1728 and left is (1920 - 1728) / 2 = 96.
    const Case cases[] = {
        {1920, 1080, 1728, 1080, 96, 0, 2.7},
        {1920, 1200, 1920, 1200, 0, 0, 3.0},
        {1280, 1024, 1280, 800, 0, 112, 2.0},
    };
    for (const Case &c : cases) {
        // The border of 8 must have no effect in full screen: the 1920x1200 case expects offsets
        // of 0.
        SCRNGEOMIN in = window(8, 8, 8);
        in.fullscreen = TRUE;
        in.fitwidth = c.w;
        in.fitheight = c.h;
        in.fitextend = 0;
        const SCRNGEOM g = calc(in);
        EXPECT_EQ(g.rectwidth, c.rw) << c.w << "x" << c.h;
        EXPECT_EQ(g.rectheight, c.rh);
        EXPECT_EQ(g.scrn.left, c.left);
        EXPECT_EQ(g.scrn.top, c.top);
        EXPECT_DOUBLE_EQ(g.ratio_w, c.ratio);
        EXPECT_DOUBLE_EQ(g.ratio_h, c.ratio);
        EXPECT_EQ(g.extend, 0);
    }
}

TEST(ScreenGeometry, AnEmptyPictureDividesByNothing)
{
    SCRNGEOMIN in = window(8, 0, 0);
    in.width = 0;
    in.height = 0;
    in.fullscreen = TRUE;
    const SCRNGEOM g = calc(in);
    EXPECT_GT(g.rectwidth, 0);
    EXPECT_GT(g.rectheight, 0);
}

TEST(Colours, Masks565)
{
    PAL16MASK m;
    // The masks go in as blue, red, green. Red 0xff moves up 8, green 0x80 up 3 to 0x400 and blue
    // 0x08 down 3 to 1, so the colour below becomes 0xfc01.
    drawmng_make16mask(&m, 0x001f, 0xf800, 0x07e0);
    EXPECT_EQ(m.l16r, 8);
    EXPECT_EQ(m.l16g, 3);
    EXPECT_EQ(m.r16b, 3);
    RGB32 c;
    c.d = 0;
    c.p.r = 0xff;
    c.p.g = 0x80;
    c.p.b = 0x08;
    EXPECT_EQ(drawmng_makepal16(&m, c), 0xf800 | (0x80 >> 2) << 5 | (0x08 >> 3));
    // Passing no mask structure must simply return; there is no result to compare.
    drawmng_make16mask(nullptr, 0x1f, 0xf800, 0x7e0);
}

}  // namespace
