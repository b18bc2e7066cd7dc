// LIO services called through their traps: work area, planes and results.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "bios/bios.h"
#include "cpucore.h"
#include "io/gdc.h"
#include "lio/lio.h"
#include "lio_fixture.h"
#include "nevent.h"

namespace {

enum : UINT { GINIT = 0, GSCREEN, GVIEW, GCOLOR1, GCOLOR2, GCLS, GPSET, GLINE, GCIRCLE,
              GGET = 11, GPUT1, GPUT2, GPOINT2 = 15 };

constexpr UINT16 IMAGE = 0x0400;  // image buffer in the caller's segment

}  // namespace

using Lio = LioTest;

TEST_F(Lio, GinitSetsTheDefaultWorkArea)
{
    std::memset(mem + WORK, 0xAA, 24);
    mem[(DSEG << 4) + 0x0A08] = 2;
    EXPECT_EQ(call(GINIT), LIO_SUCCESS);
    const std::vector<UINT8> expect = {0, 0, 1, 7, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7,
                                       0, 0, 0, 0, lo(639), hi(639), lo(399), hi(399), 0, 0};
    EXPECT_EQ(work(), expect);
    EXPECT_EQ(mem[(DSEG << 4) + 0x0A08], 0);
}

TEST_F(Lio, PsetAndPoint2)
{
    auto pset = [](int x, int y, UINT8 pal, UINT8 ah = 1) {
        return call(GPSET, {lo(x), hi(x), lo(y), hi(y), pal}, ah);
    };
    auto point = [](int x, int y) {
        EXPECT_EQ(call(GPOINT2, {lo(x), hi(x), lo(y), hi(y)}), 0);
        return CPU_AL;
    };
    EXPECT_EQ(pset(10, 20, 5), 0);
    EXPECT_EQ(color(10, 20), 5);
    EXPECT_EQ(point(10, 20), 5);
    EXPECT_EQ(point(11, 20), 0);
    // FFh: the foreground colour for AH 1, the background otherwise
    pset(12, 20, 0xFF, 1);
    EXPECT_EQ(color(12, 20), 7);
    pset(12, 20, 0xFF, 0);
    EXPECT_EQ(color(12, 20), 0);
    // outside the view (mode 0 ends at line 199): nothing drawn, FFh read
    pset(10, 250, 7);
    EXPECT_EQ(color(10, 250), 0);
    EXPECT_EQ(point(10, 250), 0xFF);
    EXPECT_EQ(point(-1, 0), 0xFF);
}

TEST_F(Lio, LineClippedAtTheViewsLeftEdge)
{
    EXPECT_EQ(call(GLINE, {lo(-100), hi(-100), 50, 0, 100, 0, 50, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0}), 0);
    for (int x = 0; x <= 100; x++) {
        ASSERT_EQ(color(x, 50), 2) << x;
    }
    EXPECT_EQ(color(101, 50), 0);
    EXPECT_EQ(color(0, 49), 0);
    EXPECT_EQ(color(0, 51), 0);
}

TEST_F(Lio, LineClippingMovesTheOtherAxis)
{
    auto line = [](int x1, int y1, int x2, int y2, UINT8 s0 = 0, UINT8 s1 = 0) {
        return call(GLINE, {lo(x1), hi(x1), lo(y1), hi(y1), lo(x2), hi(x2), lo(y2), hi(y2), 1, 0,
                            (UINT8)(s0 || s1), s0, s1, 0, 0, 0, 0, 0});
    };
    // (-10,0)-(10,20) enters the view at (0,10)
    line(-10, 0, 10, 20);
    EXPECT_EQ(color(0, 10), 1);
    EXPECT_EQ(color(0, 9), 0);
    EXPECT_EQ(color(10, 20), 1);
    // mode 0 ends at line 199
    line(50, -10, 50, 250);
    EXPECT_EQ(color(50, 0), 1);
    EXPECT_EQ(color(50, 199), 1);
    EXPECT_EQ(color(50, 200), 0);
    // the style stays aligned with the caller's first point at x -8
    line(-8, 60, 23, 60, 0xF0, 0x00);
    for (int x = 0; x < 16; x++) {
        EXPECT_EQ(color(x, 60), x < 4 ? 1 : 0) << x;
    }
}

TEST_F(Lio, LineStyleAndBoxOutline)
{
    // style 0Fh 0Fh: bits taken leftmost first after reversal
    call(GLINE, {0, 0, 10, 0, 15, 0, 10, 0, 1, 0, 1, 0xF0, 0xF0, 0, 0, 0, 0, 0});
    for (int x = 0; x < 16; x++) {
        EXPECT_EQ(color(x, 10), (x & 4) ? 0 : 1) << x;
    }
    std::memset(mem + 0xA8000, 0, 0x8000);
    call(GLINE, {20, 0, 30, 0, 40, 0, 50, 0, 4, 1, 0, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(color(20, 30), 4);
    EXPECT_EQ(color(40, 50), 4);
    EXPECT_EQ(color(30, 30), 4);
    EXPECT_EQ(color(20, 40), 4);
    EXPECT_EQ(color(30, 40), 0);  // hollow
}

TEST_F(Lio, FilledBoxesAndGcls)
{
    call(GLINE, {10, 0, 10, 0, 17, 0, 13, 0, 3, 2, 0, 0, 0, 0, 0, 0, 0, 0});
    for (int y = 10; y <= 13; y++) {
        for (int x = 10; x <= 17; x++) {
            ASSERT_EQ(color(x, y), 3) << x << "," << y;
        }
    }
    EXPECT_EQ(color(9, 10), 0);
    EXPECT_EQ(color(18, 10), 0);
    // sw 1: fill in the first style byte's colour, outline in pal
    call(GLINE, {40, 0, 40, 0, 44, 0, 44, 0, 1, 2, 1, 6, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(color(42, 42), 6);
    EXPECT_EQ(color(40, 42), 1);
    // tile: one byte per plane and line, most significant bit leftmost
    const UINT8 tile[3] = {0x80, 0x01, 0x80};
    memr_writes(DSEG, 0x0300, tile, 3);
    call(GLINE, {0, 1, 100, 0, lo(271), hi(271), 100, 0, 7, 2, 2, 0, 0, 3, 0x00, 0x03, lo(DSEG), hi(DSEG)});
    // line 100: index (100 x 3) mod 3 = 0: blue 80h, red 01h, green 80h
    for (int x : {256, 264}) {
        EXPECT_EQ(color(x, 100), 5) << x;
        EXPECT_EQ(color(x + 7, 100), 2) << x;
        EXPECT_EQ(color(x + 3, 100), 0) << x;
    }
    // GCLS paints the view in the background colour
    call(GCOLOR1, {0, 4, 0xFF, 0xFF, 0xFF});
    EXPECT_EQ(call(GCLS), 0);
    EXPECT_EQ(color(0, 0), 4);
    EXPECT_EQ(color(639, 199), 4);
    EXPECT_EQ(color(639, 200), 0);
}

TEST_F(Lio, LineRefusals)
{
    const auto before = work();
    struct Case {
        const char *what;
        UINT8 pal, type, sw, patleng;
    };
    for (const Case &c : {Case{"colour 8", 8, 0, 0, 1}, Case{"type 3", 1, 3, 0, 1}, Case{"empty tile", 1, 2, 2, 0}}) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(call(GLINE, {0, 0, 0, 0, 10, 0, 10, 0, c.pal, c.type, c.sw, 0, 0, c.patleng, 0, 0, 0, 0}),
                  LIO_ILLEGALFUNC);
        EXPECT_EQ(color(5, 5), 0);
    }
    EXPECT_EQ(work(), before);
}

TEST_F(Lio, CircleOnlyWhenRadiiAgree)
{
    EXPECT_EQ(call(GCIRCLE, {100, 0, 100, 0, 10, 0, 20, 0, 7}), 0);
    for (int y = 70; y <= 130; y++) {
        for (int x = 80; x <= 120; x++) {
            ASSERT_EQ(color(x, y), 0);
        }
    }
    EXPECT_FALSE(nevent_iswork(NEVENT_GDCSLAVE));
    EXPECT_EQ(call(GCIRCLE, {100, 0, 100, 0, 10, 0, 10, 0, 2}), 0);
    for (auto [x, y] : {std::pair{110, 100}, {90, 100}, {100, 110}, {100, 90}}) {
        EXPECT_EQ(color(x, y), 2) << x << "," << y;
    }
    EXPECT_EQ(color(100, 100), 0);
    EXPECT_EQ(color(107, 107), 2);  // the diagonal at r / sqrt 2
    // the drawing time keeps the service's exit busy
    EXPECT_TRUE(nevent_iswork(NEVENT_GDCSLAVE));
    CPU_IP = 0x95;
    EXPECT_EQ(biosfunc(BIOS_TRAP_GDCSLAVE), 1u);
    EXPECT_EQ(CPU_IP, 0x94);
}

TEST_F(Lio, GgetLengthAndContents)
{
    // 10x2 dots from x 3: w = 2 bytes, 3 planes: 12 bytes of data
    call(GPSET, {3, 0, 0, 0, 1});
    call(GPSET, {12, 0, 1, 0, 6});
    const UINT8 blk[] = {3, 0, 0, 0, 12, 0, 1, 0, lo(IMAGE), hi(IMAGE), lo(DSEG), hi(DSEG)};
    std::memset(mem + (DSEG << 4) + IMAGE, 0xEE, 32);
    EXPECT_EQ(call(GGET, {blk[0], blk[1], blk[2], blk[3], blk[4], blk[5], blk[6], blk[7], blk[8], blk[9],
                          blk[10], blk[11], 15, 0}),
              LIO_ILLEGALFUNC);
    EXPECT_EQ(mem[(DSEG << 4) + IMAGE], 0xEE);
    EXPECT_EQ(call(GGET, {blk[0], blk[1], blk[2], blk[3], blk[4], blk[5], blk[6], blk[7], blk[8], blk[9],
                          blk[10], blk[11], 16, 0}),
              0);
    const UINT8 *img = mem + (DSEG << 4) + IMAGE;
    const std::vector<UINT8> expect = {10, 0, 2, 0,
                                       0x80, 0x00, 0x00, 0x00, 0x00, 0x00,   // row 0: B, R, G
                                       0x00, 0x00, 0x00, 0x40, 0x00, 0x40,   // row 1
                                       0xEE};
    EXPECT_EQ(std::vector<UINT8>(img, img + expect.size()), expect);
    // outside the view
    EXPECT_EQ(call(GGET, {0, 0, 190, 0, 10, 0, 200, 0, blk[8], blk[9], blk[10], blk[11], 0xFF, 0xFF}),
              LIO_ILLEGALFUNC);
}

TEST_F(Lio, Gput1ModesOnANarrowImage)
{
    // a 3-dot image at x 2 changes dots 2-4 only
    auto put = [](UINT8 mode, UINT8 bits, UINT8 fg, UINT8 bg) {
        const UINT8 img[] = {3, 0, 1, 0, bits};
        memr_writes(DSEG, IMAGE, img, sizeof(img));
        return call(GPUT1, {2, 0, 0, 0, lo(IMAGE), hi(IMAGE), lo(DSEG), hi(DSEG), 5, 0, mode, 1, fg, bg});
    };
    struct Case {
        const char *what;
        UINT8 mode, bits, fg, bg, before, after;  // blue plane byte of row 0
    };
    const Case cases[] = {
        {"pset", 0, 0xA0, 1, 0, 0x00, 0x28},   // 101 -> dots 2, 4
        {"not", 1, 0xA0, 1, 0, 0xFF, 0xD7},    // inverted: dot 3 only... of 2-4
        {"or", 2, 0xA0, 1, 0, 0x01, 0x29},
        {"and", 3, 0x40, 0, 0, 0xFF, 0xC7},    // fb 0 and bb 0: dots 2-4 cleared
        {"and keeps", 3, 0xE0, 1, 0, 0xFF, 0xFF},
        {"xor", 4, 0xE0, 1, 0, 0xFF, 0xC7},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        mem[0xA8000] = c.before;
        EXPECT_EQ(put(c.mode, c.bits, c.fg, c.bg), 0);
        EXPECT_EQ(mem[0xA8000], c.after);
    }
}

TEST_F(Lio, Gput1RoundTripsGget)
{
    call(GLINE, {0, 0, 0, 0, 20, 0, 3, 0, 5, 2, 0, 0, 0, 0, 0, 0, 0, 0});
    call(GPSET, {7, 0, 1, 0, 2});
    const UINT16 leng = 4 + 3 * 4 * 3;
    ASSERT_EQ(call(GGET, {0, 0, 0, 0, 20, 0, 3, 0, lo(IMAGE), hi(IMAGE), lo(DSEG), hi(DSEG), lo(leng), hi(leng)}),
              0);
    // put it at x 301, y 50: each plane its own data
    ASSERT_EQ(call(GPUT1, {lo(301), hi(301), 50, 0, lo(IMAGE), hi(IMAGE), lo(DSEG), hi(DSEG), lo(leng), hi(leng), 0,
                           0, 0, 0}),
              0);
    for (int y = 0; y < 4; y++) {
        for (int x = 0; x <= 20; x++) {
            ASSERT_EQ(color(301 + x, 50 + y), color(x, y)) << x << "," << y;
        }
    }
    EXPECT_EQ(color(322, 50), 0);
    // an image reaching past the view is refused
    EXPECT_EQ(call(GPUT1, {lo(630), hi(630), 0, 0, lo(IMAGE), hi(IMAGE), lo(DSEG), hi(DSEG), lo(leng), hi(leng), 0,
                           0, 0, 0}),
              LIO_ILLEGALFUNC);
    EXPECT_EQ(color(630, 0), 0);
    // a length short of the data
    EXPECT_EQ(call(GPUT1, {0, 1, 100, 0, lo(IMAGE), hi(IMAGE), lo(DSEG), hi(DSEG), 15, 0, 0, 0, 0, 0}),
              LIO_ILLEGALFUNC);
}

TEST_F(Lio, Gput2DrawsTheStubsGlyph)
{
    EXPECT_EQ(call(GPUT2, {16, 0, 40, 0, 0x87, 0, 0, 1, 3, 0}), 0);  // solid block
    for (int y = 40; y < 56; y++) {
        for (int x = 16; x < 24; x++) {
            ASSERT_EQ(color(x, y), 3);
        }
    }
    EXPECT_EQ(color(24, 40), 0);
    EXPECT_EQ(color(16, 56), 0);
    const UINT8 *pat = mem + (DSEG << 4) + 0x104E;
    for (int y = 0; y < 16; y++) {
        EXPECT_EQ(pat[y], 0xFF);
    }
}

TEST_F(Lio, GviewAndColours)
{
    const auto before = work();
    EXPECT_EQ(call(GVIEW, {10, 0, 10, 0, 10, 0, 20, 0, 0, 0}), LIO_ILLEGALFUNC);
    EXPECT_EQ(work(), before);
    EXPECT_EQ(call(GVIEW, {10, 0, 10, 0, 20, 0, 20, 0, 0, 0}), 0);
    call(GPSET, {9, 0, 15, 0, 7});
    call(GPSET, {15, 0, 15, 0, 7});
    EXPECT_EQ(color(9, 15), 0);
    EXPECT_EQ(color(15, 15), 7);

    // GCOLOR1: FFh keeps the stored colour
    EXPECT_EQ(call(GCOLOR1, {0, 0xFF, 0, 0xFF, 0xFF}), 0);
    EXPECT_EQ(work()[3], 7);
    EXPECT_EQ(call(GCOLOR1, {0, 2, 0, 5, 0xFF}), 0);
    EXPECT_EQ(work()[3], 5);
    EXPECT_EQ(work()[4], 2);
    // analog palette asked for on a machine that has no 16 colours
    const UINT8 flag = mem[0x054C];
    mem[0x054C] = (UINT8)((flag | 0x01) & ~0x04);
    const auto kept = work();
    EXPECT_EQ(call(GCOLOR1, {0, 1, 0, 1, 2}), LIO_ILLEGALFUNC);
    EXPECT_EQ(work(), kept);
    mem[0x054C] = flag;

    // GCOLOR2, digital: table entry and palette register
    EXPECT_EQ(call(GCOLOR2, {3, 0x0C, 0}), 0);
    EXPECT_EQ(work()[6 + 3], 4);
    EXPECT_EQ(call(GCOLOR2, {8, 1, 0}), LIO_ILLEGALFUNC);
}

TEST_F(Lio, GscreenAllDefaultsRewritesThePageRegisters)
{
    mem[WORK + 22] = 1;  // display page 1
    mem[WORK + 23] = 1;  // access page 1
    const auto before = work();
    EXPECT_EQ(call(GSCREEN, {0xFF, 0xFF, 0xFF, 0xFF}), 0);
    EXPECT_EQ(work(), before);
    EXPECT_EQ(gdcs.access, 1);
    EXPECT_EQ(gdcs.disp, 1);
    EXPECT_EQ(gdc.mode1 & 0x02, 0);  // still the colour mode 0
    // mode 4 does not exist
    EXPECT_EQ(call(GSCREEN, {4, 0xFF, 0xFF, 0xFF}), LIO_ILLEGALFUNC);
    EXPECT_EQ(work(), before);
    // mode 0, page 0, lower half: act 1
    EXPECT_EQ(call(GSCREEN, {0, 0xFF, 1, 0xFF}), 0);
    EXPECT_EQ(work()[1], 1);
    EXPECT_EQ(work()[23], 0);
    EXPECT_EQ(gdcs.access, 0);
    // drawing now lands 16000 bytes further in
    call(GPSET, {0, 0, 0, 0, 1});
    EXPECT_TRUE(mem[0xA8000 + 16000] & 0x80);
    EXPECT_FALSE(mem[0xA8000] & 0x80);
    EXPECT_EQ(call(GSCREEN, {0, 0xFF, 4, 0xFF}), LIO_ILLEGALFUNC);  // page 2
    // mode 1 (one plane of 200 lines): mono screen, plane picked by pos
    EXPECT_EQ(call(GSCREEN, {1, 0xFF, 2, 0xFF}), 0);
    EXPECT_EQ(work()[0], 1);
    EXPECT_EQ(work()[1], 2);
    EXPECT_EQ(gdc.mode1 & 0x02, 0x02);
    std::memset(mem + 0xB8000, 0, 0x8000);
    call(GPSET, {0, 0, 0, 0, 1});
    EXPECT_TRUE(mem[0xB8000] & 0x80);  // green plane only
    EXPECT_EQ(color(0, 0) & 3, 0);
    // a display page above 1
    EXPECT_EQ(call(GSCREEN, {0, 0xFF, 0, 0x20}), LIO_ILLEGALFUNC);
}
