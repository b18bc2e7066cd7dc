// The slave GDC's figure drawing and write data.
#include "display_fixture.h"

#include "vram/le.h"

namespace {

class DrawTest : public DisplayTest {
protected:
    // Cursor word of dot (x, y) in plane A8000h.
    static UINT32 csrw(int x, int y) {
        // A line has 40 words of 16 dots, and the dot number goes into bits 20 to 23. For (100,
        // 100) the word is 100 * 40 + 6 = 4006 = FA6h and the dot is 4, so the result is 404FA6h.
        // The word must stay below 4000h or it runs into the plane bits.
        const UINT word = (UINT)y * 40 + (UINT)x / 16;
        return word | (1u << 14) | ((UINT32)(x & 15) << 20);
    }

    // FIFO form: CSRW and VECTW parameters, then FIGD.
    static void figure(UINT32 cw, const GDCVECT &v, UINT8 mode = 0x20) {
        out(0xa2, mode);    // WDAT of no data sets the drawing mode
        out(0xa2, 0x49);
        outs(0xa0, {(UINT8)cw, (UINT8)(cw >> 8), (UINT8)(cw >> 16)});
        out(0xa2, 0x4c);
        // The 11 bytes go out as they lie in memory, so GDCVECT must have no padding and must keep
        // the chip's parameter order, ope first.
        const UINT8 *b = reinterpret_cast<const UINT8 *>(&v);
        for (int i = 0; i < 11; i++) {
            out(0xa0, b[i]);
        }
        out(0xa2, 0x6c);
    }
};

TEST_F(DrawTest, LineDirectionsOnTies) {
    struct Case {
        int x1, y1, x2, y2;
        UINT8 ope;
        int dc;
    };
    // dc is the larger of |dx| and |dy|. The ties: (0,0)-(5,5) gets 09h like the flat (0,0)-(7,3),
    // but (0,5)-(5,0) gets 0Bh like the vertical line upwards. Straight down gets 0Fh, the code of
    // a steep line to the lower left, not the 08h of one to the lower right.
    const Case cases[] = {
        {0, 0, 5, 5, 0x09, 5},   {0, 5, 5, 0, 0x0b, 5},   {0, 0, 3, 7, 0x08, 7},  {0, 0, 7, 3, 0x09, 7},
        {0, 4, 7, 1, 0x0a, 7},   {10, 10, 3, 2, 0x0c, 8}, {10, 4, 2, 1, 0x0d, 8}, {10, 0, 4, 3, 0x0e, 6},
        {10, 0, 8, 9, 0x0f, 9},  {4, 9, 4, 2, 0x0b, 7},   {4, 2, 4, 9, 0x0f, 7},
    };
    for (const Case &c : cases) {
        GDCVECT v;
        gdcsub_setvectl(&v, c.x1, c.y1, c.x2, c.y2);
        EXPECT_EQ(v.ope, c.ope) << c.x1 << "," << c.y1 << "-" << c.x2 << "," << c.y2;
        EXPECT_EQ(le16_load(v.DC), c.dc);
        std::memset(mem + VRAM_B, 0, 0x8000);
        gdcsub_vectl(csrw(c.x1, c.y1), &v, 0xffff, 0);
        // DC counts steps, so a line has DC + 1 dots with both end points included.
        EXPECT_EQ(bluedots(), c.dc + 1);
        EXPECT_EQ(grphdot(0, c.x1, c.y1), 1);
        EXPECT_EQ(grphdot(0, c.x2, c.y2), 1);
    }
}

TEST_F(DrawTest, DiagonalDots) {
    GDCVECT v;
    gdcsub_setvectl(&v, 0, 0, 5, 5);
    gdcsub_vectl(csrw(0, 0), &v, 0xffff, 0);
    for (int t = 0; t <= 5; t++) {
        EXPECT_EQ(grphdot(0, t, t), 1) << t;
    }
    EXPECT_EQ(vramupdate[0] & 1, 1);
    EXPECT_EQ(gdcs.grphdisp & 1, 1);
}

TEST_F(DrawTest, DotsOutsideThePlaneAreDropped) {
    _GDCPSET pset;
    gdcpset_prepare(&pset, 0x4000, 0xffff, 3);
    gdcpset(&pset, 400, 409);
    EXPECT_EQ(bluedots(), 0);
    gdcpset(&pset, 383, 409);
    EXPECT_EQ(bluedots(), 1);
    gdcpset(&pset, 640, 0);
    EXPECT_EQ(mem[VRAM_B + 80], 0) << "x = 640 does not spill into line 1";
    EXPECT_EQ(pset.dots, 3u);
}

TEST_F(DrawTest, CircleQuadrant) {
    GDCVECT v = {};
    v.ope = 0x20;
    le16_store(v.D, 100);
    // With DM 0 the steps run from t = 0 to 71, which is 72 dots. In direction 0 t goes down in y
    // and the offset goes to x: 100 - sqrt(100 * 100 - 71 * 71) = 29.6, cut to 29, hence dot (129,
    // 171).
    le16_store(v.DC, 71);
    le16_store(v.DM, 0);
    gdcsub_vectc(csrw(100, 100), &v, 0xffff, 0);
    EXPECT_EQ(bluedots(), 72);
    EXPECT_EQ(grphdot(0, 100, 100), 1) << "offset 0 at t = 0";
    EXPECT_EQ(grphdot(0, 129, 171), 1) << "the last dot, offset 29 at t = 71";
}

TEST_F(DrawTest, PatternAndModes) {
    struct Case {
        UINT8 before;
        UINT16 pattern;
        UINT8 mode;
        UINT8 after;
    };
    // the pattern is taken LSB first: bit 0 is the leftmost dot (bit 7 of the byte)
    const Case cases[] = {
        {0x00, 0x00ff, 0, 0xff}, {0xff, 0x000f, 0, 0xf0},    // replace sets and clears
        {0xff, 0x000f, 1, 0x0f},                             // complement
        {0xff, 0x00f0, 2, 0xf0},                             // clear
        {0x00, 0x0081, 3, 0x81},                             // set
    };
    GDCVECT v;
    gdcsub_setvectl(&v, 0, 0, 7, 0);
    for (const Case &c : cases) {
        mem[VRAM_B] = c.before;
        // A 0 bit in the pattern clears its dot in replace mode but leaves it alone in the other
        // three. Pattern 000Fh covers the four leftmost dots, so replace turns FFh into F0h and
        // complement turns it into 0Fh.
        gdcsub_vectl(csrw(0, 0), &v, c.pattern, c.mode);
        EXPECT_EQ(mem[VRAM_B], c.after) << (int)c.mode;
    }
}

TEST_F(DrawTest, FigdThroughTheFifoResetsTheVector) {
    GDCVECT v;
    gdcsub_setvectl(&v, 0, 0, 7, 0);
    gdc.s.para[GDC_TEXTW] = 0xff;
    gdc.s.para[GDC_TEXTW + 1] = 0xff;
    figure(csrw(8, 2), v, 0x23);
    EXPECT_EQ(mem[VRAM_B + 2 * 80 + 1], 0xff);
    // Little-endian words 0, 8, 8, FFFFh and FFFFh, put back after FIGD so that lengths do not
    // carry over to the next figure.
    const UINT8 reset[10] = {0, 0, 8, 0, 8, 0, 0xff, 0xff, 0xff, 0xff};
    EXPECT_EQ(0, std::memcmp(gdc.s.para + 33, reset, 10));
    EXPECT_EQ(gdc.s.para[32], v.ope) << "ope keeps its value";
    EXPECT_EQ(gdc.s_drawing, 0x08);
    EXPECT_TRUE(nevent_iswork(NEVENT_GDCSLAVE));
    EXPECT_EQ(in(0xa0) & 0x08, 0x08) << "busy in the status";
}

TEST_F(DrawTest, RectangleSides) {
    GDCVECT v = {};
    v.ope = 0x42;    // direction 2: x+, then y-
    le16_store(v.D, 5);
    le16_store(v.D2, 3);
    gdcsub_vectr(csrw(10, 20), &v, 0xffff, 0);
    // Each corner counts once: 5 + 3 + 5 + 3 = 16. The path goes right to (15, 20), up to (15,
    // 17), left to (10, 17) and back down.
    EXPECT_EQ(bluedots(), 16);
    EXPECT_EQ(grphdot(0, 14, 20), 1);
    EXPECT_EQ(grphdot(0, 15, 17), 1);
    EXPECT_EQ(grphdot(0, 10, 17), 1);
}

TEST_F(DrawTest, GraphicCharacterZoom) {
    gdc.s.para[GDC_ZOOM] = 1;    // magnification 2
    GDCVECT v = {};
    v.ope = 0x12;                // GC, direction 2
    le16_store(v.D, 2);          // two pattern bits
    gdcsub_vectt(csrw(0, 10), &v, 0x0001, 0);
    // bit 1 draws 2 dots, bit 0 skips 2, for 2 rows stepping (0, -1)
    EXPECT_EQ(grphdot(0, 0, 10), 1);
    EXPECT_EQ(grphdot(0, 1, 10), 1);
    EXPECT_EQ(grphdot(0, 2, 10), 0);
    // The one set bit is spent in the first row; if the pattern restarted for the second row, four
    // dots would appear.
    EXPECT_EQ(bluedots(), 2) << "the pattern keeps rotating across rows";
}

TEST_F(DrawTest, ParameterRamCharacter) {
    GDCVECT v = {};
    v.ope = 0x12;
    le16_store(v.D, 8);
    le16_store(v.DC, 1);          // two rows
    // 81h reads the same in both directions, so byte 6 is the one that proves the bit order: 0Fh
    // comes out as F0h.
    const UINT8 pat[8] = {0, 0, 0, 0, 0, 0, 0x0f, 0x81};
    gdcsub_text(csrw(0, 5), &v, pat, 0);
    EXPECT_EQ(mem[VRAM_B + 5 * 80], 0x81) << "row 0 takes byte 7, LSB first";
    EXPECT_EQ(mem[VRAM_B + 4 * 80], 0xf0) << "row 1 takes byte 6";
}

TEST_F(DrawTest, WriteDataModes) {
    struct Case {
        UINT8 cmd;
        UINT16 mask;
        UINT8 d0, d1;
        UINT16 before;
        UINT16 after;
    };
    const Case cases[] = {
        {0x22, 0xffff, 0xff, 0xff, 0x5aa5, 0x0000},    // clear, word
        {0x22, 0x00ff, 0xff, 0xff, 0x5aa5, 0x5a00},    // clear, low bytes only by mask
        {0x20, 0xffff, 0x34, 0x12, 0xffff, 0x1234},    // replace
        {0x21, 0xf0f0, 0xff, 0xff, 0x0000, 0xf0f0},    // complement
        {0x3b, 0xffff, 0x81, 0x00, 0x0000, 0x8100},    // set, high byte
        {0x33, 0xffff, 0x81, 0x00, 0x0000, 0x0081},    // set, low byte
    };
    for (const Case &c : cases) {
        le16_store(mem + VRAM_B + 0x100, c.before);
        le16_store(mem + VRAM_B + 0x102, c.before);
        le16_store(gdc.s.para + GDC_MASK, c.mask);
        le16_store(gdc.s.para + GDC_VECTW + 1, 1);    // DC 1: two words
        // Cursor 4080h is word 80h of plane A8000h, which is byte 100h.
        gdc.s.para[GDC_CSRW] = 0x80;
        gdc.s.para[GDC_CSRW + 1] = 0x40;
        gdc.s.para[GDC_CSRW + 2] = 0;
        out(0xa2, c.cmd);
        out(0xa0, c.d0);
        // Bit 4 of the command selects a single-byte transfer, and bit 3 then picks the high or
        // the low half of the word.
        if (!(c.cmd & 0x10)) {
            out(0xa0, c.d1);
        }
        EXPECT_EQ(le16_load(mem + VRAM_B + 0x100), c.after) << std::hex << (int)c.cmd;
        EXPECT_EQ(le16_load(mem + VRAM_B + 0x102), c.after) << std::hex << (int)c.cmd;
    }
}

TEST_F(DrawTest, GrcgTdwOverwritesWholeWordsOfEveryPlane) {
    // Port 7Ch comes first because writing it restarts the tile counter; the four tile bytes then
    // land in planes B, R, G and E.
    outs(0x7c, {0x80});
    outs(0x7e, {0x11, 0x22, 0x44, 0x88});
    _GDCPSET pset;
    gdcpset_prepare(&pset, 0x4000, 0xffff, 0);
    gdcpset(&pset, 3, 0);
    EXPECT_EQ(le16_load(mem + VRAM_B), 0x1111);
    EXPECT_EQ(le16_load(mem + VRAM_R), 0x2222);
    EXPECT_EQ(le16_load(mem + VRAM_G), 0x4444);
    EXPECT_EQ(le16_load(mem + VRAM_E), 0x8888);
    outs(0x7c, {0xc0});
    outs(0x7e, {0xff, 0x00, 0xff, 0x00});
    gdcpset_prepare(&pset, 0x4000, 0xffff, 0);
    gdcpset(&pset, 8, 0);
    // x 8 is bit 7 of byte 1. The B tile has that bit set, so 11h becomes 91h.
    EXPECT_EQ(mem[VRAM_B + 1], 0x91) << "RMW sets one dot from the tile";
    EXPECT_EQ(mem[VRAM_R + 1], 0x22 & ~0x80);
}

TEST_F(DrawTest, SlaveBusyTime) {
    pccore.multiple = 2;
    calc_gdcslavewait(100);
    // The division comes last and rounds down: 5529600 / 15625 = 353, and with the base of 60 the
    // total is 413.
    EXPECT_EQ(nevent_getremain(NEVENT_GDCSLAVE), 2 * 30 + 2 * 100 * 27648 / 15625);
    pccore.cpumode = CPUMODE_8MHZ;
    const SINT32 left = nevent_getremain(NEVENT_GDCSLAVE);
    calc_gdcslavewait(0);
    EXPECT_EQ(nevent_getremain(NEVENT_GDCSLAVE), left + 60) << "adds to a pending busy time";
}

TEST_F(DrawTest, BitReverse) {
    EXPECT_EQ(gdcbitreverse(0x01), 0x80);
    EXPECT_EQ(gdcbitreverse(0x3c), 0x3c);
    EXPECT_EQ(gdcbitreverse(0xa0), 0x05);
}

}  // namespace
