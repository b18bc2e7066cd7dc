// Graphic plane makers (16 and 256 colours) and the attribute-coloured maker.
#include "display_fixture.h"

#include "vram/le.h"
#include "vram/maketgrp.h"

namespace {

// Each test writes plane memory and GDC registers, runs a maker, then reads back page pixels,
// renewal_line and vramupdate. The setup pins what decides which unit lands on which line, so a
// test states just what it changes.
class MakersTest : public DisplayTest {
protected:
    void SetUp() override {
        DisplayTest::SetUp();
        gdc.s.para[GDC_CSRFORM] = 0;    // one line per address row
        // Bit 4 of mode1 selects the 200-line form, in which odd lines are left undrawn; most
        // tests here look at every line, so it starts clear.
        gdc.mode1 &= ~0x10;
        vq7cfg.uPD72020 = 0;
        std::memset(gdc.s.para + GDC_SCROLL, 0, 16);
        gdc.s.para[GDC_PITCH] = 40;     // 80 units per line (bit 14 clear)
        std::memset(renewal_line, 0, sizeof(renewal_line));
    }

    // Writes one 4-byte scroll area record. The start counts 16-bit words while plane memory is
    // indexed in bytes, so 40 words make one row of 80 units. The line count sits above bit 4: 200
    // lines are stored as 0C80h. Counts up to 1023 stay below bit 14, which holds the single flag.
    static void area(int a, UINT startwords, UINT lines, bool single = false) {
        UINT8 *p = gdc.s.para + GDC_SCROLL + a * 4;
        le16_store(p, (UINT16)startwords);
        le16_store(p + 2, (UINT16)((lines << 4) | (single ? 0x4000 : 0)));
    }

    // Line y of page 0 holds the unit pattern of address row r: unit u has
    // colour code (u / 80) & 15 in its first pixel.
    static void fillrows(void) {
        for (UINT u = 0; u < 0x8000; u++) {
            // Unit 400 lies in row 5, so it gets code 5: the first pixel is set in B and G and
            // clear in R and E. The codes repeat every 16 rows, which is why the expectations mask
            // with 15.
            const UINT code = (u / 80) & 15;
            mem[VRAM_B + u] = (code & 1) ? 0x80 : 0;
            mem[VRAM_R + u] = (code & 2) ? 0x80 : 0;
            mem[VRAM_G + u] = (code & 4) ? 0x80 : 0;
            mem[VRAM_E + u] = (code & 8) ? 0x80 : 0;
        }
    }

    static UINT8 px(int page, int x, int y) { return vq7_vram[page][y * 640 + x]; }
};

// B, R, G and E supply bits 0 to 3 of the pixel value, and bit 7 of a byte is the leftmost pixel.
// Pixel 0 is set just in 81h of B and gives 1; pixel 7 is set in all four bytes and gives 15.
TEST_F(MakersTest, ExpandsFourPlanes) {
    mem[VRAM_B] = 0x81;
    mem[VRAM_R] = 0x41;
    mem[VRAM_G] = 0x21;
    mem[VRAM_E] = 0x11;
    area(0, 0, 0);
    makegrph(0, 1);
    const UINT8 expect[8] = {1, 2, 4, 8, 0, 0, 0, 15};
    for (int x = 0; x < 8; x++) {
        EXPECT_EQ(px(0, x, 0), expect[x]) << x;
    }
    EXPECT_EQ(grph_table0[0x9], 0x01000001u) << "bytes in memory order: bits 3, 2, 1, 0";
}

TEST_F(MakersTest, AreasAndLineCounts) {
    fillrows();
    struct Case {
        UINT a0start, a0lines, a1start, a1lines;
        int upd;
        UINT8 lr;
        int y;
        UINT8 code;
    };
    const Case cases[] = {
        {0, 0, 0, 0, 0, 0, 399, 399 & 15},                // count 0 runs to the end
        {0, 200, 40 * 5, 200, 0, 0, 200, 5},              // area 1 from row 5
        {0, 100, 40 * 3, 100, 1, 0, 250, 50 & 15},        // uPD72020: 0, 1, 0, 1
        {0, 100, 40 * 3, 100, 1, 0, 150, (3 + 50) & 15},
        {0, 100, 40 * 3, 100, 1, 0, 210, 10},
        {0, 0, 0, 0, 0, 1, 7, 3},                         // lr 2: each row on two lines
    };
    for (const Case &c : cases) {
        // EEh lies above every 4-bit code, so a line the maker skipped cannot pass for a drawn
        // one.
        std::memset(vq7_vram, 0xee, sizeof(vq7_vram));
        std::memset(gdc.s.para + GDC_SCROLL, 0, 16);
        area(0, c.a0start, c.a0lines);
        area(1, c.a1start, c.a1lines);
        vq7cfg.uPD72020 = (UINT8)c.upd;
        gdc.s.para[GDC_CSRFORM] = c.lr;
        makegrph(0, 1);
        EXPECT_EQ(px(0, 0, c.y), c.code) << "line " << c.y;
    }
}

// Word 3FFFh is unit 7FFEh, so the first three units of the line are 7FFEh, 7FFFh and 0. Each
// holds a different bit to show its place: 80h lands on pixel 0, 40h on 8 + 1 = 9 and 20h on 16 +
// 2 = 18.
TEST_F(MakersTest, UnitAddressWraps) {
    mem[VRAM_B + 0x7ffe] = 0x80;
    mem[VRAM_B + 0x7fff] = 0x40;
    mem[VRAM_B + 0x0000] = 0x20;
    area(0, 0x3fff, 0);
    makegrph(0, 1);
    EXPECT_EQ(px(0, 0, 0), 1);
    EXPECT_EQ(px(0, 9, 0), 1);
    EXPECT_EQ(px(0, 18, 0), 1) << "unit 0 follows 7FFFh";
}

// A second argument of 0 draws just the units whose page bit is set in vramupdate. The pass clears
// that bit and flags the line in renewal_line, which tells later stages that the line changed.
TEST_F(MakersTest, DirtyModeRendersOnlyMarkedUnits) {
    area(0, 0, 0);
    std::memset(vq7_vram, 0xee, sizeof(vq7_vram));
    makegrph(0, 0);
    EXPECT_EQ(px(0, 0, 0), 0xee) << "nothing dirty: nothing written";
    EXPECT_EQ(renewal_line[0], 0);
    mem[VRAM_B + 80 * 3 + 2] = 0xff;
    // The value 3 marks the unit for both pages. Drawing page 0 takes away bit 0 and leaves 2, so
    // page 1 can still pick up the same change.
    vramupdate[80 * 3 + 2] = 3;
    makegrph(0, 0);
    EXPECT_EQ(px(0, 16, 3), 1);
    EXPECT_EQ(px(0, 15, 3), 0xee);
    EXPECT_EQ(renewal_line[3], 1);
    EXPECT_EQ(vramupdate[80 * 3 + 2], 2) << "page 1's bit stays";
}

TEST_F(MakersTest, TwoHundredLineMode) {
    gdc.mode1 |= 0x10;
    area(0, 0, 0);
    std::memset(vq7_vram, 0xee, sizeof(vq7_vram));
    std::memset(vramupdate, 1, sizeof(vramupdate));
    makegrph(0, 0);
    EXPECT_EQ(px(0, 0, 0), 0);
    EXPECT_EQ(px(0, 0, 1), 0xee) << "odd lines are not rendered";
    EXPECT_EQ(renewal_line[1], 0);
    makegrph(0, 1);
    EXPECT_EQ(px(0, 0, 1), 0xee);
    EXPECT_EQ(renewal_line[1], 1) << "but flagged in all-lines mode";
}

TEST_F(MakersTest, LinearTwoFiftySix) {
    gdc.analog = 0x06;
    gdc.clock = 0x80;
    // Word 4000h is unit 8000h, and at 8 bytes a unit that is byte 40000h of vramex, where the
    // pixels are placed.
    area(0, 0x4000, 0);    // unit 8000h
    for (int i = 0; i < 8; i++) {
        vramex[0x40000 + i] = (UINT8)(0x30 + i);
    }
    // Marks are kept for 8000h units, so unit 8000h shares entry 0 with unit 0 and is told apart
    // by bit 1. The linear form honours that bit, clears it and flags both pages' bits in
    // renewal_line.
    vramupdate[0] = 0x02;
    makegrphex(1, 0);
    EXPECT_EQ(px(0, 0, 0), 0x30) << "linear form draws page 0";
    EXPECT_EQ(px(0, 7, 0), 0x37);
    EXPECT_EQ(renewal_line[0], 3);
    EXPECT_EQ(vramupdate[0], 0);
}

TEST_F(MakersTest, TwoPageTwoFiftySixPitch) {
    gdc.analog = 0x02;
    gdc.clock = 0;          // 2.5 MHz: the pitch doubles
    gdc.s.para[GDC_PITCH] = 20;
    area(0, 0, 0);
    vramex[0x40000 + 40 * 8] = 0x99;
    makegrphex(1, 1);
    EXPECT_EQ(px(1, 0, 1), 0x99) << "page 1 from 40000h, 40 units a line";
}

// The graphics decide whether a dot is lit and the text attribute of the cell above it decides its
// colour. Lit means that the dot's digital palette colour contains green.
TEST_F(MakersTest, AttributeColouredGraphics) {
    // text rows of 16 lines at 80 cells a row, graphic line = plane line
    std::memset(gdc.m.para + GDC_SCROLL, 0, 16);
    gdc.m.para[GDC_CSRFORM] = 15;
    gdc.m.para[GDC_PITCH] = 80;
    area(0, 0, 0);
    // The high digit of element 0 is colour 0 and the low digit colour 4, so 04h makes 4 green and
    // leaves 0 black; the zeros below make the other six colours black.
    gdc.degpal[0] = 0x04;    // colour 4 green: lit; colour 0 black
    gdc.degpal[1] = gdc.degpal[2] = gdc.degpal[3] = 0x00;
    gdc.mode1 |= 0x02;
    gdcs.textdisp |= 0x80;
    pal_change(FALSE);
    mem[0xa2000 + 2 * 1] = 0xa1;    // cell 1: colour 5
    mem[0xa2000 + 2 * 81] = 0x41;   // row 1, cell 1: colour 2
    mem[VRAM_B + 1] = 0xff;         // line 0, dots 8-15: code 1 (not lit)
    mem[VRAM_E + 1] = 0x00;
    mem[VRAM_B + 80 * 16 + 1] = 0x00;
    mem[VRAM_G + 80 * 16 + 1] = 0xff;   // line 16: code 4 (lit)
    maketextgrph(0, 1, 1);
    EXPECT_EQ(px(0, 8, 0), 0) << "code 1 has no green";
    EXPECT_EQ(px(0, 8, 16), 2) << "code 4 lit in the colour of its cell";
    EXPECT_EQ(px(0, 7, 16), 0);
    // The extend column moves the cell grid one dot to the left, so cell 1 now covers dots 7 to
    // 14.
    dsync.scrnxextend = 1;
    maketextgrph(0, 1, 1);
    EXPECT_EQ(px(0, 7, 16), 0) << "dot 7 belongs to cell 1 with the extend column, but is unlit";
    mem[VRAM_G + 80 * 16] = 0x01;
    maketextgrph(0, 1, 1);
    EXPECT_EQ(px(0, 7, 16), 2) << "shifted cell edge";
    // Dot 639 is lit and its cell has colour 7, so the expected 0 can come neither from an unlit
    // dot nor from a black attribute.
    mem[VRAM_G + 80 * 16 + 79] = 0x01;
    mem[0xa2000 + 2 * (80 + 79)] = 0xe1;
    maketextgrph(0, 1, 1);
    EXPECT_EQ(px(0, 639, 16), 0) << "the last byte stays 0 with the extend column";
}

}  // namespace
