// Palette registers on A8h-AEh, the host palette built from them, and the
// raster palette event list.
#include "display_fixture.h"

namespace {

// Tests write the palette ports, then check the stored registers, the change flag, the event list
// or the host palette that pal_change builds from them.
class PaletteTest : public DisplayTest {
protected:
    static UINT32 host(int i) { return vq7_pal32[i].d & 0xffffff; }
};

TEST_F(PaletteTest, DigitalChangeTestIgnoresBits3And7) {
    gdcs.palchange = 0;
    out(0xa8, 0x37);
    EXPECT_EQ(gdcs.palchange, 0) << "same value";
    // BFh is 37h with bits 3 and 7 added, so no colour changes although the byte does.
    out(0xa8, 0xbf);
    EXPECT_EQ(gdcs.palchange, 0) << "bits 3 and 7 are not colour";
    EXPECT_EQ(in(0xa8), 0xbf) << "but are stored";
    out(0xa8, 0x36);
    EXPECT_EQ(gdcs.palchange, 1);
}

TEST_F(PaletteTest, DigitalPortsAndSetDegitalPal) {
    const struct {
        UINT port;
        int element;
    } ports[] = {{0xa8, 3}, {0xaa, 1}, {0xac, 2}, {0xae, 0}};
    for (const auto &p : ports) {
        out(p.port, 0x52);
        EXPECT_EQ(gdc.degpal[p.element], 0x52) << p.port;
        EXPECT_EQ(in(p.port), 0x52) << p.port;
    }
    // The low two bits of the colour number choose the element and bit 2 the digit: colours 5 and
    // 1 share element 1, with 5 in the low digit and 1 in the high one. Each call must leave the
    // other digit alone, so 52h becomes 5Eh and then 3Eh.
    gdc_setdegitalpal(5, 0x0e);
    EXPECT_EQ(gdc.degpal[1], 0x5e);
    gdc_setdegitalpal(1, 0x03);
    EXPECT_EQ(gdc.degpal[1], 0x3e);
}

// In analog mode A8h holds the palette number and AAh, ACh and AEh write green, red and blue of
// that colour. Real changes are also logged, so that the drawing can apply them partway down the
// screen.
TEST_F(PaletteTest, AnalogWritesRecordEventsOnlyForChanges) {
    out(0x6a, 0x01);
    // Starts the list empty after the mode switch, so the counts below come from this test's
    // writes alone.
    palevent.events = 0;
    out(0xa8, 5);
    out(0xaa, 0x09);
    out(0xaa, 0x09);
    EXPECT_EQ(palevent.events, 1u) << "the same green twice makes one event";
    // An event names one byte of the palette: 4 bytes a colour, with green at offset 1, gives 21
    // for colour 5.
    EXPECT_EQ(palevent.event[0].color, 5 * 4 + 1);
    EXPECT_EQ(palevent.event[0].value, 9);
    EXPECT_EQ(gdc.anapal[5].p.g, 9);
    EXPECT_EQ(in(0xaa), 9);
    out(0xac, 0x03);
    out(0xae, 0x0c);
    EXPECT_EQ(gdc.anapal[5].p.r, 3);
    EXPECT_EQ(gdc.anapal[5].p.b, 12);
    EXPECT_EQ(palevent.events, 3u);

    gdc.vsync = 0x20;
    out(0xaa, 0x01);
    EXPECT_EQ(palevent.vsyncpal, 1u);
    EXPECT_EQ(palevent.events, 3u) << "changes in vertical sync set vsyncpal instead";

    // FFFFFFFFh in the counter means that recording is off. It must not be counted up, since
    // adding one would wrap it to 0 and turn recording on.
    palevent.events = 0xffffffff;
    gdc.vsync = 0;
    out(0xaa, 0x02);
    EXPECT_EQ(gdc.anapal[5].p.g, 2) << "applied while recording is off";
    EXPECT_EQ(palevent.events, 0xffffffffu);
}

// Just the low four bits pick the colour that is shown, so 15h changes colour 5. The register copy
// is kept under the full number, 3 bytes each with green first, and reads return that copy.
TEST_F(PaletteTest, AnalogIndexAbove15KeepsItsCopy) {
    out(0x6a, 0x01);
    out(0xa8, 0x15);
    out(0xaa, 0x0a);
    EXPECT_EQ(gdc.anapal[5].p.g, 0x0a);
    EXPECT_EQ(gdc.anareg[0x15 * 3], 0x0a);
    EXPECT_EQ(in(0xaa), 0x0a);
    out(0xa8, 0x05);
    EXPECT_NE(in(0xaa), 0x0a) << "index 5 has its own copy";
}

TEST_F(PaletteTest, Mode256AlwaysFlagsAChange) {
    out(0x6a, 0x07);
    out(0x6a, 0x21);
    out(0xa8, 200);
    // The 256-colour copies begin at byte 48 with 4 bytes a colour, green first and red next.
    // Writing back the value already there proves that this mode raises palchange without
    // comparing.
    const UINT8 old = gdc.anareg[48 + 200 * 4];
    gdcs.palchange = 0;
    out(0xaa, old);
    EXPECT_EQ(gdcs.palchange, 1);
    out(0xac, 0x80);
    EXPECT_EQ(gdc.anareg[48 + 200 * 4 + 1], 0x80);
    EXPECT_EQ(in(0xac), 0x80);
}

// gdc_paletteinit resets the colours in use but not the copies that port reads return, so the 6
// written to colour 3 can still be read while its green is back to 0.
TEST_F(PaletteTest, PaletteInitLeavesRegisterCopies) {
    out(0x6a, 0x01);
    out(0xa8, 3);
    out(0xaa, 0x06);
    gdc_paletteinit();
    EXPECT_EQ(in(0xaa), 0x06);
    EXPECT_EQ(gdc.anapal[3].p.g, 0);
    EXPECT_EQ(gdc.anapal[3].p.b, 15);
    EXPECT_EQ(gdc.anapal[3].p.r, 15);
    EXPECT_EQ(gdc.anapal[8].p.g, 7);
    EXPECT_EQ(gdc.anapal[12].p.g, 10);
    EXPECT_EQ(gdc.anapal[12].p.r, 0);
}

// In each register the high digit is colour n and the low digit colour n + 4: 37h in element 0
// gives colour 0 the code 3 and colour 4 the code 7. Entries 8 to 15 repeat the first eight.
TEST_F(PaletteTest, DigitalRendition) {
    gdc.degpal[0] = 0x37;
    gdc.degpal[1] = 0x15;
    gdc.degpal[2] = 0x26;
    gdc.degpal[3] = 0x04;
    pal_change(FALSE);
    const UINT32 code[8] = {0x000000, 0x0000ff, 0xff0000, 0xff00ff, 0x00ff00, 0x00ffff, 0xffff00, 0xffffff};
    EXPECT_EQ(host(VQ7PAL_GRPH + 0), code[3]);
    EXPECT_EQ(host(VQ7PAL_GRPH + 4), code[7]);
    EXPECT_EQ(host(VQ7PAL_GRPH + 1), code[1]);
    EXPECT_EQ(host(VQ7PAL_GRPH + 5), code[5]);
    for (int i = 0; i < 8; i++) {
        EXPECT_EQ(host(VQ7PAL_GRPH + 8 + i), host(VQ7PAL_GRPH + i)) << i;
    }
    for (int c = 0; c < 8; c++) {
        EXPECT_EQ(host(VQ7PAL_TEXT + 1 + c), code[c]);
        EXPECT_EQ(host(VQ7PAL_TEXT2 + 16 * c + 9), code[c]);
    }
}

TEST_F(PaletteTest, SkipTablesAndSkipColours) {
    vq7cfg.skiplight = 64;
    vq7cfg.skipline = 1;
    // The dimming table is computed from skiplight, so it is built after the level is set and
    // before pal_change uses it.
    pal_makeskiptable();
    out(0x6a, 0x01);
    gdc_setanalogpalall(defanapal);
    pal_change(TRUE);
    EXPECT_EQ(host(VQ7PAL_SKIP + 15), 0x404040u) << "analog FFF dimmed: 255 * 64 / 255";
    EXPECT_EQ(host(VQ7PAL_GRPH + 15), 0xffffffu);
    EXPECT_EQ(host(VQ7PAL_SKIP + 9), 0x000040u) << "00Fh: blue only";
    // Offset 0 is blue. Level 1 is widened to 17 before dimming, and 17 * 64 / 255 is cut down to
    // 4.
    gdc_setanalogpal(1, 0, 1);
    pal_change(FALSE);
    EXPECT_EQ(host(VQ7PAL_SKIP + 1), 0x000004u) << "level 1: 17 * 64 / 255";
    EXPECT_EQ(host(VQ7PAL_TEXT), host(VQ7PAL_SKIP)) << "blank skip lines show the dimmed background";
    out(0x6a, 0x00);
    pal_change(FALSE);
    EXPECT_EQ(host(VQ7PAL_SKIP + 7), 0x404040u) << "digital white dimmed";
}

TEST_F(PaletteTest, LcdShades) {
    vq7cfg.BG_COLOR = 0x000000;
    vq7cfg.FG_COLOR = 0xffffff;
    vq7cfg.LCD_MODE = 1;
    // The shade table depends on the two colours and the mode, so each change of these needs this
    // call first and pal_change after it.
    pal_makelcdpal();
    pal_change(TRUE);
    EXPECT_EQ(host(VQ7PAL_TEXT + 1 + 7), 0xffffffu) << "text colour 7 is shade 14";
    EXPECT_EQ(host(VQ7PAL_TEXT + 1 + 3), 0x6d6d6du) << "shade 6: 6 * 255 / 14";
    EXPECT_EQ(host(VQ7PAL_TEXTEX + 1 + 3), 0xff00ffu) << "256-colour text entries stay digital";
    vq7cfg.LCD_MODE = 3;
    pal_makelcdpal();
    pal_change(TRUE);
    EXPECT_EQ(host(VQ7PAL_TEXT + 1), 0xffffffu) << "reversed: shade 0 is the foreground";

    // lcdtbl through the analog LCD rendition: 000h -> 0, FFFh -> 14, 00Fh -> 2, F00h -> 8
    vq7cfg.LCD_MODE = 1;
    pal_makelcdpal();
    RGB32 ana[16] = {};
    ana[1].p.b = 15;
    ana[2].p.g = 15;
    ana[3].p.b = ana[3].p.g = ana[3].p.r = 15;
    // The shades come from 15 steps between background and foreground: blue is shade 2, 2 * 255 /
    // 14 = 36 or 24h, and green is shade 8, 8 * 255 / 14 = 145 or 91h.
    pal_makeanalog_lcd(ana, 0x000f);
    EXPECT_EQ(host(VQ7PAL_GRPH + 0), 0x000000u);
    EXPECT_EQ(host(VQ7PAL_GRPH + 1), 0x242424u);
    EXPECT_EQ(host(VQ7PAL_GRPH + 2), 0x919191u);
    EXPECT_EQ(host(VQ7PAL_GRPH + 3), 0xffffffu);
}

TEST_F(PaletteTest, Mode256LeavesEntryZeroWithSkipLines) {
    vq7cfg.skipline = 1;
    // A marker colour that the rebuild would replace if it wrote entry 0.
    vq7_pal32[0].d = 0x123456;
    out(0x6a, 0x07);
    out(0x6a, 0x21);
    pal_change(FALSE);
    EXPECT_EQ(host(0), 0x123456u);
    EXPECT_EQ(host(VQ7PAL_GRPHEX + 15), 0x0f0f0fu);
    EXPECT_EQ(host(VQ7PAL_TEXTEX3), host(VQ7PAL_GRPHEX));
}

TEST_F(PaletteTest, EventListOffWithoutRasterOrOnAnEightBitHost) {
    pcstat.drawframe = 1;
    vq7cfg.RASTER = 1;
    pal_eventclear();
    EXPECT_EQ(palevent.events, 0u);
    vq7cfg.RASTER = 0;
    pal_eventclear();
    EXPECT_EQ(palevent.events, 0xffffffffu);
    vq7cfg.RASTER = 1;
    scrnmngp->bpp = 8;
    pal_eventclear();
    EXPECT_EQ(palevent.events, 0xffffffffu);
    // The screen manager is reached through a pointer and outlives the test, so the depth is put
    // back for the tests that follow.
    scrnmngp->bpp = 24;
}

TEST_F(PaletteTest, Gradient) {
    RGB32 pal[5];
    pal_makegrad(pal, 5, 0xff0010, 0x0000f0);
    EXPECT_EQ(pal[0].d, 0xff0010u);
    // Entry 2 is halfway through 4 steps: red falls from 255 to 127 and blue rises from 16 to 128.
    EXPECT_EQ(pal[2].d, 0x7f0080u);
    EXPECT_EQ(pal[4].d, 0x0000f0u);
    pal[0].d = 1;
    pal_makegrad(pal, 1, 0, 0xffffff);
    EXPECT_EQ(pal[0].d, 1u) << "fewer than 2 entries: nothing";
}

}  // namespace
