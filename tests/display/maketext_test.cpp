// Text plane maker: glyphs, attributes, two-cell characters, cursor, blink,
// row shaping and scrolling.
#include "display_fixture.h"

#include "vram/le.h"

namespace {

// Tests fill text cells and font memory, run maketext and read the plane back as 8-pixel patterns.
// Glyph lines carry their own line number, so a wrong raster line shows up as a wrong value and
// not just as a missing dot.
class MakeTextTest : public DisplayTest {
protected:
    void SetUp() override {
        DisplayTest::SetUp();
        std::memset(gdc.m.para + GDC_SCROLL, 0, 16);
        gdc.m.para[GDC_PITCH] = 80;
        gdc.m.para[GDC_CSRFORM] = 0x0f;    // 16 lines a row, no cursor
        gdc.mode1 |= 0x08;                 // 16-line ANK
        gdc.bitac = 0xff;
        // Parks the cursor on cell 0FFFh, far beyond the cells that the tests fill.
        le16_store(gdc.m.para + GDC_CSRW, 0x0fff);
        // glyph lines: ANK 41h line l = l + 1; kanji 3021h left l | 0x80, right l | 0x40
        for (UINT l = 0; l < 16; l++) {
            mem[FONTMEMORY + FONTADR_ANK16 + 0x41 * 16 + l] = (UINT8)(l + 1);
            // A full-width cell such as 2110h finds its glyph from both bytes: 21h picks a 1000h
            // block and 10h a 16-byte slot in it. The right half lies 800h further on.
            mem[FONTMEMORY + 0x21 * 0x1000 + 0x10 * 16 + l] = (UINT8)(0x80 | l);
            mem[FONTMEMORY + 0x21 * 0x1000 + 0x800 + 0x10 * 16 + l] = (UINT8)(0x40 | l);
            // 560h is slot 56h and D60h its right half, so cells with code 2156h show F0h on the
            // left and 0Fh on the right.
            mem[FONTMEMORY + 0x21 * 0x1000 + 0x560 + l] = 0xf0;           // user character 7621h
            mem[FONTMEMORY + 0x21 * 0x1000 + 0xd60 + l] = 0x0f;
        }
        // Puts blinking cells in their visible phase; with 0 they are drawn blank.
        tramflag.blinkdisp = 1;
    }

    // Cells are numbered across rows, 80 to a row, so cell 80 opens row 1. Code and attribute sit
    // in separate areas with the same 2-byte step. In the attribute, bits 5-7 are the colour, bit
    // 0 shows the cell, and bits 1 to 4 are blink, reverse, underline and vertical line.
    static void cell(UINT n, UINT16 code, UINT8 attr) {
        le16_store(mem + 0xa0000 + n * 2, code);
        mem[0xa2000 + n * 2] = attr;
    }

    // The 8 pixels of cell x on plane line y as a pattern byte (lit bits) and
    // the value of its lit pixels.
    static UINT8 pattern(int x, int y, UINT8 *value = nullptr) {
        UINT8 b = 0;
        for (int i = 0; i < 8; i++) {
            // A pixel counts as lit when it is not 0. If several are lit, the value of the
            // rightmost is returned; if none is, the caller's variable keeps what it held.
            const UINT8 v = vq7_tram[y * 640 + x * 8 + i];
            if (v) {
                b |= (UINT8)(0x80 >> i);
                if (value) {
                    *value = v;
                }
            }
        }
        return b;
    }
};

TEST_F(MakeTextTest, GlyphLinesAndColour) {
    cell(0, 0x0041, 0x81);    // colour 4 (green), shown
    cell(1, 0x0041, 0x05);    // reverse, colour 0
    maketext(1);
    UINT8 v = 0;
    for (int l = 0; l < 16; l++) {
        EXPECT_EQ(pattern(0, l, &v), l + 1) << l;
        EXPECT_EQ(pattern(1, l), (UINT8)~(l + 1)) << l;
    }
    EXPECT_EQ(v, 0x50) << "colour 4 is 10h x 5";
    EXPECT_EQ(pattern(0, 16), 0) << "row 1 is blank";
    EXPECT_EQ(renewal_line[0] & 4, 4);
}

TEST_F(MakeTextTest, EightByEightSetIsDoubled) {
    gdc.mode1 &= ~0x08;
    for (UINT l = 0; l < 8; l++) {
        mem[FONTMEMORY + FONTADR_ANK8 + 0x42 * 16 + l] = (UINT8)(0x10 + l);
    }
    cell(0, 0x0042, 0xe1);
    maketext(1);
    EXPECT_EQ(pattern(0, 6), 0x13);
    EXPECT_EQ(pattern(0, 7), 0x13);
}

// A plane value is 10h x (colour + 1), so white gives 80h and colour 1 gives 20h. The underline is
// drawn 4 pixels to the right of its cell, which is why it reaches into the next one.
TEST_F(MakeTextTest, SecretCellKeepsUnderlineAndVerticalLine) {
    cell(0, 0x0041, 0xe8);    // secret, underline, white
    cell(1, 0x0041, 0x31);    // vertical line, colour 1
    maketext(1);
    UINT8 v = 0;
    EXPECT_EQ(pattern(0, 3), 0x00) << "secret: blank pattern";
    EXPECT_EQ(pattern(0, 15, &v), 0x0f) << "underline on the row's last line from pixel 4";
    EXPECT_EQ(v, 0x80);
    EXPECT_EQ(vq7_tram[15 * 640 + 8], 0x20) << "pixels 8-11 take the next cell's colour";
    EXPECT_EQ(vq7_tram[3 * 640 + 12] & 0x20, 0x20) << "vertical line at pixel 8x + 4";
}

TEST_F(MakeTextTest, FullWidthCharacters) {
    cell(0, 0x2110, 0xe1);
    cell(1, 0x0000, 0xe1);    // the right half shows with its own attribute
    cell(2, 0x2110, 0xe1);
    cell(79, 0x2110, 0xe1);
    cell(80, 0x0041, 0xe1);
    maketext(1);
    EXPECT_EQ(pattern(0, 2), 0x82);
    EXPECT_EQ(pattern(1, 2), 0x42) << "the next cell is the right half whatever it holds";
    EXPECT_EQ(pattern(79, 2), 0x82) << "only the left half in the last column";
    EXPECT_EQ(pattern(0, 16 + 2), 3) << "the next row starts fresh";
}

// Equal user codes side by side are taken as left, right, left. The half depends on the position
// in the run and not on the code: cell 3 follows a left half, so it shows the right half of 2157h,
// for which no glyph was stored.
TEST_F(MakeTextTest, UserCharactersAlternateHalves) {
    cell(0, 0x2156, 0xe1);
    cell(1, 0x2156, 0xe1);
    cell(2, 0x2156, 0xe1);
    cell(3, 0x2157, 0xe1);
    maketext(1);
    EXPECT_EQ(pattern(0, 0), 0xf0);
    EXPECT_EQ(pattern(1, 0), 0x0f);
    EXPECT_EQ(pattern(2, 0), 0xf0);
    EXPECT_EQ(pattern(3, 0), 0x00) << "right half of another code (blank here)";
    EXPECT_EQ(tramflag.gaiji, 1);
}

TEST_F(MakeTextTest, CursorCoversBothHalves) {
    // Bit 7 switches the cursor on, and the low bits keep the row at 16 lines.
    gdc.m.para[GDC_CSRFORM] = 0x8f;
    gdc.m.para[GDC_CSRFORM + 1] = 0x24;     // steady, top line 4
    gdc.m.para[GDC_CSRFORM + 2] = 0x07 << 3; // bottom line 7
    cell(10, 0x2156, 0xe1);
    cell(11, 0x2156, 0xe1);
    le16_store(gdc.m.para + GDC_CSRW, 10);
    tramflag.renewal = 1;
    // This call compares the cursor with the state last drawn and marks its cell in tramupdate. It
    // has to come before maketext(0), which redraws just the rows that hold a mark.
    EXPECT_EQ(maketext_curblink(), 1);
    EXPECT_EQ(tramupdate[10], 1);
    maketext(0);
    EXPECT_EQ(pattern(10, 3), 0xf0);
    EXPECT_EQ(pattern(10, 4), 0x0f) << "cursor lines are reversed";
    // The right half is normally 0Fh, so F0h means that it is reversed too, although the cursor
    // address names cell 10 alone.
    EXPECT_EQ(pattern(11, 5), 0xf0);
    EXPECT_EQ(pattern(10, 8), 0xf0);
    tramflag.renewal = 1;
    EXPECT_EQ(maketext_curblink(), 0) << "nothing moved";
}

TEST_F(MakeTextTest, BlinkHidesAndMarks) {
    cell(5, 0x0041, 0xe3);
    tramflag.blinkdisp = 0;
    maketext(1);
    EXPECT_EQ(pattern(5, 2), 0);
    EXPECT_EQ(tramflag.blink, 1);
    // One tick is left, so the next maketext_curblink call flips blinkdisp and marks the blinking
    // cells.
    tramflag.count = 1;
    tramflag.renewal = 2;
    EXPECT_EQ(maketext_curblink(), 1);
    EXPECT_EQ(tramflag.blinkdisp, 1);
    EXPECT_EQ(tramupdate[5], 1);
    maketext(0);
    EXPECT_EQ(pattern(5, 2), 3);
}

TEST_F(MakeTextTest, OnlyDirtyRowsAreRedrawn) {
    cell(0, 0x0041, 0xe1);
    cell(80, 0x0041, 0xe1);
    maketext(1);
    std::memset(vq7_tram, 0, 16 * 640 * 2);
    std::memset(renewal_line, 0, sizeof(renewal_line));
    // Cell 85 is column 5 of row 1. A single mark redraws the whole row, which is why cell 80 in
    // column 0 comes back as well.
    tramupdate[85] = 1;
    maketext(0);
    EXPECT_EQ(pattern(0, 1), 0) << "row 0 untouched";
    EXPECT_EQ(pattern(0, 17), 2);
    EXPECT_EQ(renewal_line[0], 0);
    EXPECT_EQ(renewal_line[16] & 4, 4);
    EXPECT_EQ(tramupdate[85], 0);
}

TEST_F(MakeTextTest, RowShapes) {
    cell(0, 0x0041, 0xe1);
    // pl 18: each row starts 14 lines before its pattern
    crtc.reg.pl = 18;
    crtc.reg.bl = 15;
    gdc.m.para[GDC_CSRFORM] = 29;
    maketext(1);
    EXPECT_EQ(pattern(0, 13), 0);
    EXPECT_EQ(pattern(0, 14), 1) << "pattern line 0 after 14 blank lines";
    // smooth scroll of 3 at the top
    crtc.reg.pl = 0;
    crtc.reg.ssl = 3;
    gdc.m.para[GDC_CSRFORM] = 15;
    std::memset(vq7_tram, 0, sizeof(vq7_tram));
    maketext(1);
    EXPECT_EQ(pattern(0, 0), 4) << "the first three raster lines are consumed";
}

// In 40 columns every second cell is shown at double width, so memory cell 78 is display cell 39
// at pixels 624 to 639. Its underline still begins 4 pixels in, at 628, and ends with the line.
TEST_F(MakeTextTest, FortyColumns) {
    cell(0, 0x0041, 0xe1);
    cell(78, 0x0041, 0x49);    // cell 39: underline, colour 2
    maketext40(1);
    UINT8 b = 0;
    for (int i = 0; i < 16; i++) {
        b = (UINT8)(b | (vq7_tram[1 * 640 + i] ? 1 : 0));
    }
    EXPECT_EQ(vq7_tram[1 * 640 + 12], 0x80) << "bit 1 of pattern 2 doubled at pixels 12-13";
    EXPECT_EQ(vq7_tram[1 * 640 + 13], 0x80);
    EXPECT_EQ(vq7_tram[15 * 640 + 639], 0x30) << "cell 39's underline in its own colour";
    EXPECT_EQ(vq7_tram[15 * 640 + 628], 0x30);
    EXPECT_EQ(vq7_tram[15 * 640 + 627], 0x00);
}

}  // namespace
