// Frame composer and line blitters: which lines are drawn, with which
// palette entries, in every line mode, and the raster palette split.
#include "display_fixture.h"

#include <vector>

#include "vram/sdraw.h"
#include "wab/wab.h"
#include "vram/videofilter.h"

namespace {

class ComposeTest : public DisplayTest {
protected:
    // The base class has to run first, since it resets the devices and rebuilds the palettes that
    // are overwritten here.
    void SetUp() override {
        DisplayTest::SetUp();
        scrnmng_setextend(0);
        scrnmng_setwidth(0, 640);
        scrnmng_setheight(0, 400);
        gdc.mode1 = 0x88;    // display on, 400 lines
        gdcs.grphdisp = 0x80;
        gdcs.textdisp = 0x80;
        gdcs.disp = 0;
        // distinct colours in every entry
        for (int i = 0; i < VQ7PAL_MAX; i++) {
            // shown() finds an entry by its colour, so no two may be equal. The multiplier is odd,
            // so its products cut to 24 bits do not repeat over the table: entry 0 is 0x010203 and
            // entry 2 is 0x030609.
            vq7_pal32[i].d = 0x010203u * (UINT32)(i + 1) & 0xffffff;
        }
        std::memset(renewal_line, 0, sizeof(renewal_line));
        int w, h, ya;
        surf = headless_surface(&w, &h, &ya);
        yalign = ya;
        // The whole surface is filled with a marker byte, so a line the composer skipped can be
        // told from one it drew, black ones included.
        std::memset(const_cast<UINT8 *>(surf), 0xee, (size_t)ya * 480);
    }

    // The palette entry shown at host pixel (x, y), or -1 when it matches none.
    int shown(int x, int y) const {
        // The surface has three bytes per pixel in the order red, green, blue. If two entries
        // share a colour, the lower index is returned.
        const UINT8 *p = surf + (size_t)y * yalign + x * 3;
        for (int i = 0; i < VQ7PAL_MAX; i++) {
            if (p[0] == vq7_pal32[i].p.r && p[1] == vq7_pal32[i].p.g && p[2] == vq7_pal32[i].p.b) {
                return i;
            }
        }
        return -1;
    }

    bool untouched(int x, int y) const {
        const UINT8 *p = surf + (size_t)y * yalign + x * 3;
        return p[0] == 0xee && p[1] == 0xee && p[2] == 0xee;
    }

    // In these flags 0x01 and 0x02 mark a change in page 0 or 1, and 0x80 asks for the line to be
    // drawn whatever page is shown.
    static void alllines(UINT8 bits) { std::memset(renewal_line, bits, sizeof(renewal_line)); }

    const UINT8 *surf = nullptr;
    int yalign = 0;
};

// A text dot is added to the graphic index, so 7 under 0x30 gives entry VQ7PAL_GRPH + 55, while
// the dot without text keeps its plain 9. Drawing clears the line's flag.
TEST_F(ComposeTest, TextOverGraphics) {
    vq7_vram[0][5] = 7;
    vq7_tram[5] = 0x30;
    vq7_vram[0][6] = 9;
    alllines(0x80);
    EXPECT_EQ(scrndraw_draw(0), 0);
    EXPECT_EQ(shown(5, 0), VQ7PAL_GRPH + 7 + 0x30) << "text colour 2 whatever the graphic";
    EXPECT_EQ(shown(6, 0), VQ7PAL_GRPH + 9);
    EXPECT_EQ(renewal_line[0], 0);
}

// With page 1 on display only bit 0x02 counts. The flag of page 0 must survive, or its change
// would be lost when that page is shown again.
TEST_F(ComposeTest, OnlyFlaggedLinesAndOnlyTheirShownBits) {
    renewal_line[3] = 0x01;    // page 0 changed
    renewal_line[4] = 0x02;    // page 1 changed
    gdcs.disp = 1;
    scrndraw_draw(0);
    EXPECT_TRUE(untouched(0, 3)) << "page 0 is not shown";
    EXPECT_EQ(renewal_line[3], 0x01) << "its bit stays for later";
    EXPECT_FALSE(untouched(0, 4));
    EXPECT_EQ(renewal_line[4], 0x00);
}

TEST_F(ComposeTest, DisplayOffDrawsTheBackgroundOnRedrawLines) {
    gdc.mode1 &= ~0x80;
    renewal_line[1] = 0x07;
    renewal_line[2] = 0x87;
    scrndraw_draw(0);
    EXPECT_TRUE(untouched(0, 1));
    EXPECT_EQ(shown(0, 2), VQ7PAL_TEXT2);
    EXPECT_EQ(renewal_line[1], 0x07);
}

TEST_F(ComposeTest, FifteenKilohertzDoublesLines) {
    gdc.crt15khz = 2;
    vq7_vram[0][640 * 10 + 3] = 4;
    alllines(0x80);
    scrndraw_draw(0);
    EXPECT_EQ(shown(3, 20), VQ7PAL_GRPH + 4);
    EXPECT_EQ(shown(3, 21), VQ7PAL_GRPH + 4);
    EXPECT_TRUE(untouched(0, 400)) << "200 source lines fill 400 host lines";
}

TEST_F(ComposeTest, TwoHundredLineModes) {
    gdc.mode1 |= 0x10;
    vq7_vram[0][640 * 10 + 3] = 4;
    vq7_tram[640 * 11 + 4] = 0x50;
    vq7cfg.skipline = 1;
    renewal_line[10] = 0x80;
    scrndraw_draw(0);
    EXPECT_EQ(shown(3, 11), VQ7PAL_SKIP + 4) << "dimmed graphic colour of the line above";
    EXPECT_EQ(shown(4, 11), 0x50 / 16) << "text on the skip line";
    vq7cfg.skipline = 0;
    std::memset(const_cast<UINT8 *>(surf), 0xee, (size_t)yalign * 480);
    renewal_line[10] = 0x80;
    scrndraw_draw(0);
    EXPECT_TRUE(untouched(3, 11)) << "dark skip lines are drawn only on their own flag";
    renewal_line[11] = 0x80;
    scrndraw_draw(0);
    EXPECT_EQ(shown(3, 11), 0) << "blank skip line";
}

// The extend column makes the picture 641 pixels wide and moves the graphics one pixel right of
// the text. Graphic pixel 0 therefore lands at x = 1 and pixel 639 at x = 640, and x = 0 shows
// text alone.
TEST_F(ComposeTest, ExtendColumn) {
    scrnmng_setextend(1);
    vq7_tram[0] = 0x20;
    vq7_tram[1] = 0x30;
    vq7_vram[0][0] = 3;
    alllines(0x80);
    scrndraw_draw(0);
    EXPECT_EQ(shown(0, 0), VQ7PAL_TEXT3 + 2) << "text pixel 0 alone in the extend column";
    EXPECT_EQ(shown(1, 0), VQ7PAL_GRPH + 3 + 0x30) << "text pixel 1 over graphic pixel 0";
    EXPECT_EQ(shown(640, 0), VQ7PAL_GRPH + vq7_vram[0][639]);

    // Without graphics the last column has no graphic pixel to show, so its colour depends on the
    // mode and, with 200 lines, on whether the line is even or odd.
    gdcs.grphdisp = 0;
    alllines(0x80);
    scrndraw_draw(0);
    EXPECT_EQ(shown(640, 0), VQ7PAL_TEXT2) << "text only: the last pixel is text colour 0";
    gdc.mode1 |= 0x10;
    alllines(0x80);
    scrndraw_draw(0);
    EXPECT_EQ(shown(640, 0), VQ7PAL_GRPH) << "on the even lines of the 200-line modes graphic colour 0";
    EXPECT_EQ(shown(640, 1), VQ7PAL_TEXT);
}

// Calls the line functions directly on a small buffer instead of going through the composer. Four
// lines of four pixels of up to 4 bytes leave room for the two pixels and the extend column.
TEST_F(ComposeTest, BlittersByDepth) {
    UINT8 buf[4 * 4 * 4] = {};
    SCRNSURF s = {};
    s.width = 2;
    s.height = 2;
    s.extend = 1;
    _SDRAW sd = {};
    // The dot 0x80 is text colour 8, which the extend column looks up at entry 170 + 8 = 178 in
    // each depth below.
    vq7_tram[0] = 0x80;
    struct Case {
        UINT bpp;
        int bytes;
    };
    const Case cases[] = {{8, 1}, {16, 2}, {24, 3}, {32, 4}};
    for (const Case &c : cases) {
        s.bpp = c.bpp;
        const SDRAWFN *fns = sdraw_getproctbl(&s);
        std::memset(buf, 0, sizeof(buf));
        std::memset(sd.dirty, 0, sizeof(sd.dirty));
        sd.dirty[0] = 1;
        sd.src = vq7_tram;
        sd.src2 = vq7_tram;
        sd.dst = buf;
        sd.width = 2;
        sd.xalign = c.bytes;
        sd.yalign = c.bytes * 4;
        sd.y = 0;
        fns[1](&sd, 2);    // text, extend column
        EXPECT_EQ(sd.y, 2);
        EXPECT_EQ(sd.dst, buf + 2 * sd.yalign);
        switch (c.bpp) {
        case 8:
            EXPECT_EQ(buf[0], 194) << "index 170 + 8, plus 16";
            break;
        case 16:
            EXPECT_EQ(buf[0] | (buf[1] << 8), vq7_pal16[178]);
            break;
        // The 24-bit format stores red first, the 32-bit format blue first.
        case 24:
            EXPECT_EQ(buf[0], vq7_pal32[178].p.r);
            EXPECT_EQ(buf[2], vq7_pal32[178].p.b);
            break;
        default:
            EXPECT_EQ(buf[0], vq7_pal32[178].p.b);
            break;
        }
        EXPECT_EQ(buf[c.bytes * 4], 0) << "line 1 not dirty";
    }
    s.bpp = 8;
    EXPECT_EQ(sdraw_getproctblex(&s), nullptr) << "no 256-colour blitters for 8 bits";
    const SDRAWFN *eight = sdraw_getproctbl(&s);
    // 40 / 8 - 1 is 4, and 4 AND 3 is 0, the slot of the 8-bit functions.
    s.bpp = 40;
    EXPECT_EQ(sdraw_getproctbl(&s), eight) << "an unsupported depth still indexes ((40 / 8) - 1) AND 3";
}

// The end line equals the start line, 5, so a function that tested its loop only after drawing
// would write one line. All lines are marked dirty so that such a write would show in the buffer.
TEST_F(ComposeTest, ZeroLinesDrawNone) {
    UINT8 buf[16] = {};
    SCRNSURF s = {};
    s.bpp = 24;
    _SDRAW sd = {};
    std::memset(sd.dirty, 1, sizeof(sd.dirty));
    sd.src = sd.src2 = vq7_tram;
    sd.dst = buf;
    sd.width = 1;
    sd.xalign = 3;
    sd.yalign = 3;
    sd.y = 5;
    const SDRAWFN *fns = sdraw_getproctbl(&s);
    for (int e = 0; e < 16; e++) {
        fns[e](&sd, 5);
        EXPECT_EQ(sd.y, 5) << e;
        EXPECT_EQ(sd.dst, buf) << e;
    }
    for (UINT8 b : buf) {
        EXPECT_EQ(b, 0);
    }
}

// Bit 0x02 of analog selects the 256-colour mode, where graphics use their own palette range and
// text in the extend column has different entries with and without graphics.
TEST_F(ComposeTest, TwoFiftySixColourExtendColumn) {
    gdc.analog = 0x02;
    scrnmng_setextend(1);
    vq7_tram[0] = 0x40;
    vq7_vram[0][0] = 0x77;
    alllines(0x80);
    scrndraw_draw(0);
    EXPECT_EQ(shown(0, 0), VQ7PAL_TEXT3 + 4) << "both planes: entries 170-178";
    EXPECT_EQ(shown(1, 0), VQ7PAL_GRPHEX + 0x77);
    gdcs.grphdisp = 0;
    alllines(0x80);
    scrndraw_draw(0);
    EXPECT_EQ(shown(0, 0), VQ7PAL_TEXTEX3 + 4) << "text only: entries 190-198";
}

TEST_F(ComposeTest, RasterSplitDrawsBandsWithTheirColours) {
    gdc.analog = 0x01;
    gdcs.textdisp = 0;
    vq7cfg.realpal = 32;
    vq7cfg.RASTER = 1;
    gdc.m.para[5] = 0;
    gdc.rasterclock = 100;
    for (UINT y = 0; y < 400; y++) {
        vq7_vram[0][y * 640] = 1;
    }
    // palevent.pal holds the colours at the top of the frame, here red 15 for colour 1, and the
    // recorded event takes that red away further down.
    gdc.anapal[1].p.g = 15;
    pcstat.drawframe = 1;
    pal_eventclear();
    palevent.pal[1].p.g = 0;
    palevent.pal[1].p.r = 15;
    // the change happened when 100 lines' worth of clocks were left
    const SINT32 clk0 = 100 * (400 + 32 - 30);
    palevent.events = 1;
    palevent.event[0].clock = clk0 - 100 * 100;
    // Each colour has four slots and red is number 2, so colour 1 gives 6.
    palevent.event[0].color = 1 * 4 + 2;    // red of colour 1
    palevent.event[0].value = 0;
    alllines(0x80);
    EXPECT_EQ(scrndraw_draw(0), 1);
    const UINT8 *top = surf;
    const UINT8 *bottom = surf + (size_t)399 * yalign;
    EXPECT_EQ(top[0], 255) << "red before the change";
    EXPECT_EQ(bottom[0], 0) << "no red after it";
    // The upper band was drawn with colours that no longer hold at the end of the frame, so its
    // lines stay flagged, while those of the last band are done.
    EXPECT_EQ(renewal_line[0] & 0x80, 0x80) << "the upper band is drawn again next frame";
    EXPECT_EQ(renewal_line[399] & 0x80, 0);

    palevent.vsyncpal = 1;
    alllines(0x80);
    EXPECT_EQ(scrndraw_draw(0), 2);
    palevent.vsyncpal = 0;
    palevent.events = PALEVENT_MAX;
    alllines(0x80);
    EXPECT_EQ(scrndraw_draw(0), 0) << "a full event list draws without a split";
}

TEST_F(ComposeTest, RedrawAndFilterSwitchDrawEveryLine) {
    scrndraw_redraw();
    EXPECT_EQ(pcstat.screenupdate, 1);
    scrndraw_draw(0);
    EXPECT_FALSE(untouched(0, 399));
    // The marker is put back so that the next check sees only what the filter switch draws.
    std::memset(const_cast<UINT8 *>(surf), 0xee, (size_t)yalign * 480);
    h_VideoFilterMng h = VideoFilter_Init(640, 480, 25, 10);
    ASSERT_NE(h, nullptr);
    hVFMng1 = h;
    VideoFilterMng_LoadSetting(h, TRUE, 1, 0);
    VideoFilter_LoadProfile(h, 0, 1, 0);
    scrndraw_draw(0);
    EXPECT_FALSE(untouched(0, 200)) << "switching the filter on redraws every line once";
    // With the filter unchanged since the last frame and no line flagged, nothing may be drawn.
    std::memset(const_cast<UINT8 *>(surf), 0xee, (size_t)yalign * 480);
    scrndraw_draw(0);
    EXPECT_TRUE(untouched(0, 200));
    // The composer reads this global, so it is cleared before the manager is freed. bPreEnable is
    // reset too, because it would otherwise carry the filter state into later tests.
    hVFMng1 = nullptr;
    VideoFilter_Deinit(h);
    bPreEnable = FALSE;
}

}  // namespace

namespace {

// The first call leaves the flags at 0x80, so the second one, with multiwindow set, can draw the
// lines without marking them again.
TEST_F(ComposeTest, AcceleratorRelayTakesTheMainWindow) {
    vq7wab.relay = 1;
    vq7wabwnd.multiwindow = 0;
    alllines(0x80);
    EXPECT_EQ(scrndraw_draw(0), 1);
    EXPECT_EQ(renewal_line[0], 0x80) << "no PC-98 line flag is consumed";
    EXPECT_TRUE(untouched(0, 0));
    vq7wabwnd.multiwindow = 1;
    EXPECT_EQ(scrndraw_draw(0), 0);
    EXPECT_FALSE(untouched(0, 0)) << "with its own window the PC-98 picture is drawn too";
    // Both settings are globals, and a relay left on would keep later tests from drawing to the
    // main window.
    vq7wab.relay = 0;
    vq7wabwnd.multiwindow = 0;
}

}  // namespace
