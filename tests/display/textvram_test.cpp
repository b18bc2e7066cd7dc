// Character-generator ports, the CG window and the text VRAM handlers.
#include "display_fixture.h"

namespace {

// Checks how guest port and memory accesses reach font memory and text VRAM. A character code goes
// in through ports A1h and A3h, a line and half through A5h; glyph bytes come back through port
// A9h or the window at A4000h, whose offsets and write permission sit in cgwindow. Other tests
// write codes at A0000h and attributes at A2000h and read the change marks in tramupdate. The
// planted glyph bytes carry their source in the high digit and their line in the low one, so one
// value shows where a read landed.
class TextVramTest : public DisplayTest {
protected:
    void SetUp() override {
        DisplayTest::SetUp();
        // recognisable patterns: kanji 3021h left/right, a user character, ANK
        for (UINT l = 0; l < 16; l++) {
            // The second JIS byte picks a 1000h block and the first, less 20h, a 16-byte glyph in
            // it; the right half lies 800h further on.
            mem[FONTMEMORY + 0x21 * 0x1000 + 0x10 * 16 + l] = (UINT8)(0x10 + l);
            mem[FONTMEMORY + 0x21 * 0x1000 + 0x800 + 0x10 * 16 + l] = (UINT8)(0x80 + l);
            mem[FONTMEMORY + FONTADR_ANK16 + 0x41 * 16 + l] = (UINT8)(0x40 + l);
            mem[FONTMEMORY + FONTADR_ANK8 + 0x41 * 16 + l] = (UINT8)(0xc0 + l);
        }
    }

    static void select(UINT16 code, UINT8 a5 = 0x20) {
        out(0xa1, (UINT8)(code >> 8));
        out(0xa3, (UINT8)code);
        out(0xa5, a5);
    }
};

TEST_F(TextVramTest, FullWidthKanjiInTheWindow) {
    select(0x2110);    // second byte 21h, first JIS byte 30h
    EXPECT_EQ(rd8(0xa4000), 0x10) << "even bytes: left half";
    EXPECT_EQ(rd8(0xa4001), 0x80) << "odd bytes: right half";
    EXPECT_EQ(rd8(0xa4002), 0x11);
    EXPECT_EQ(rd8(0xa4020), 0x10) << "repeats every 32 bytes";
    EXPECT_EQ(rd16(0xa4000), 0x8010);
    EXPECT_EQ(rd16(0xa4001), 0x1180) << "odd word: line 0 of the right, line 1 of the left";
}

TEST_F(TextVramTest, OneByteCodes) {
    gdc.mode1 &= ~0x08;
    select(0x0041);
    EXPECT_EQ(rd8(0xa4001), 0xc0) << "mode bit 3 clear: the alternative set at 82000h";
    EXPECT_EQ(rd8(0xa4000), 0x00) << "even bytes: the blank slot";
    out(0xa5, 0x03);
    EXPECT_EQ(in(0xa9), 0x43) << "port A9h reads the 16-line set whatever the mode";
    out(0xa5, 0x13);
    EXPECT_EQ(in(0xa9), 0x00) << "lines 16-31 of a one-byte code read 0";
    gdc.mode1 |= 0x08;
    // Selected again so that the window offsets are chosen under the new mode.
    select(0x0041);
    EXPECT_EQ(rd8(0xa4003), 0x41);
}

TEST_F(TextVramTest, PortReadsOfHalves) {
    select(0x2110, 0x05);    // bit 5 clear: right half, line 5
    EXPECT_EQ(in(0xa9), 0x85);
    select(0x2110, 0x25);
    EXPECT_EQ(in(0xa9), 0x15);
    select(0x210a, 0x01);    // half-width code, right half selected
    EXPECT_EQ(in(0xa9), 0x00);
}

TEST_F(TextVramTest, UserCharacterWrites) {
    select(0x2156, 0x20);    // left half of user character 7621h
    out(0xa5, 0x22);
    out(0xa9, 0x5a);
    EXPECT_EQ(mem[FONTMEMORY + 0x21 * 0x1000 + 0x560 + 2], 0x5a);
    EXPECT_EQ(cgwindow.writable & 0x81, 0x81);
    select(0x2110, 0x20);
    out(0xa9, 0x77);
    EXPECT_EQ(mem[FONTMEMORY + 0x21 * 0x1000 + 0x100], 0x10) << "ROM characters ignore A9h writes";

    select(0x2156, 0x20);
    wr8(0xa4001, 0x11);
    wr8(0xa4021, 0x22);
    wr8(0xa4000, 0x33);
    // Addresses 1 and 21h are 32 bytes apart and hit the same line, so the later value, 22h,
    // stays.
    EXPECT_EQ(mem[FONTMEMORY + 0x21 * 0x1000 + 0x560], 0x22) << "line 0 twice, the even byte dropped";
    select(0x2110, 0x20);
    wr8(0xa4001, 0x44);
    EXPECT_EQ(mem[FONTMEMORY + 0x21 * 0x1000 + 0x100 + 0x800], 0x80) << "a ROM character is read-only";
}

TEST_F(TextVramTest, WindowIsBlankWithoutACgWindowCharger) {
    grcg.chip = 1;
    select(0x2110);
    EXPECT_EQ(cgwindow.low, FONT_BLANK);
    EXPECT_EQ(cgwindow.high, FONT_BLANK);
    EXPECT_EQ(rd8(0xa4000), 0);
}

TEST_F(TextVramTest, HighByteFirstLeavesTheWindowReadOnly) {
    out(0xa1, 0x21);
    // The high byte alone does not make a user character; the low byte 57h written next does.
    EXPECT_EQ(cgwindow.writable & 1, 0);
    out(0xa3, 0x57);
    EXPECT_EQ(cgwindow.writable & 1, 1);
}

TEST_F(TextVramTest, CodeAndAttributeWrites) {
    wr8(0xa2001, 0x12);
    EXPECT_EQ(mem[0xa2001], 0);
    EXPECT_EQ(tramupdate[0], 0);
    // The low byte 34h falls on the odd address and is lost; 12h reaches A2002h, the attribute of
    // cell 1. Attribute writes mark a cell with 3, code writes with 1.
    wr16(0xa2001, 0x1234);
    EXPECT_EQ(mem[0xa2002], 0x12);
    EXPECT_EQ(tramupdate[1], 3);
    // This word straddles both areas: CDh is the code of cell FFFh, ABh the attribute of cell 0.
    wr16(0xa1fff, 0xabcd);
    EXPECT_EQ(tramupdate[0], 3);
    EXPECT_EQ(tramupdate[0xfff], 1);
    EXPECT_EQ(gdcs.textdisp & 1, 1);
    wr16(0xa0010, 0x2422);
    EXPECT_EQ(tramupdate[8], 1);
    EXPECT_EQ(mem[0xa0011], 0x24);
}

TEST_F(TextVramTest, MemorySwitchGuard) {
    // the handlers see these addresses through memtram_wr8
    out(0x68, 0x0c);
    wr8(0xa3fe2, 0x55);
    wr8(0xa3fe0, 0x66);
    wr8(0xa3fe4, 0x77);
    EXPECT_EQ(mem[0xa3fe2], 0x00);
    EXPECT_EQ(mem[0xa3fe0], 0x66);
    EXPECT_EQ(mem[0xa3fe4], 0x77);
    out(0x68, 0x0d);
    wr8(0xa3fe2, 0x55);
    EXPECT_EQ(mem[0xa3fe2], 0x55);
}

TEST_F(TextVramTest, CorruptWindowOffsetsReadBlank) {
    // Set directly, since the offsets must lie outside the font data.
    cgwindow.low = 0xfffffff0;
    cgwindow.high = 0x90000;
    cgwindow.writable = 1;
    EXPECT_EQ(rd8(0xa4000), 0);
    wr8(0xa4001, 0x99);
    EXPECT_EQ(rd8(0xa4001), 0);
}

}  // namespace
