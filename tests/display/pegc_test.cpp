// 256-colour windows: banks, linear window, registers and the plane engine.
#include "display_fixture.h"

#include "mem/memvga.h"
#include "vram/le.h"

namespace {

// Tests reach the 256-colour memory through the processor's windows and compare with vramex
// directly. The memory is cleared first, so any byte that is not 0 came from the test or from the
// engine.
class PegcTest : public DisplayTest {
protected:
    void SetUp() override {
        DisplayTest::SetUp();
        std::memset(vramex, 0, sizeof(vramex));
        out(0x6a, 0x07);
        out(0x6a, 0x21);    // 256-colour mode: bank and register pages
    }
};

// Each window shows one 32 KB bank: E0004h chooses it for A8000h and E0006h for B0000h. A write
// also marks its 8-pixel unit in vramupdate, with bit 0 for the lower 256 KB and bit 1 for the
// upper.
TEST_F(PegcTest, BankWindows) {
    wr8(0xe0004, 3);
    wr8(0xe0006, 5);
    wr16(0xa8010, 0x1234);
    EXPECT_EQ(vramex[3 * 0x8000 + 0x10], 0x34);
    EXPECT_EQ(vramex[3 * 0x8000 + 0x11], 0x12);
    EXPECT_EQ(vramupdate[(3 * 0x8000 + 0x10) / 8], 1);
    wr32(0xb0100, 0xa1b2c3d4);
    EXPECT_EQ(le32_load(vramex + 5 * 0x8000 + 0x100), 0xa1b2c3d4u);
    EXPECT_EQ(vramupdate[(5 * 0x8000 + 0x100) / 8] & 2, 0) << "page 0 half";
    wr8(0xe0004, 0x0c);
    wr8(0xa8000, 0x77);
    // Bank 0Ch starts at 60000h, which is unit C000h; the mask folds that to entry 4000h. The
    // division is done before the mask.
    EXPECT_EQ(vramupdate[0x60000 / 8 & 0x7fff] & 2, 2) << "bit 18 of the offset selects page 1";
    EXPECT_EQ(rd8(0xe0004), 0x0c);
    EXPECT_EQ(rd8(0xb8000), 0xff) << "B8000h has no memory";
}

TEST_F(PegcTest, LinearWindow) {
    vramex[0x12345] = 0x66;
    EXPECT_EQ(memvgaf_rd16(0xf00000), 0xffff) << "disabled";
    memvgaf_wr8(0xf00000, 1);
    EXPECT_EQ(vramex[0], 0);
    wr8(0xe0102, 1);
    EXPECT_EQ(memvgaf_rd8(0xf12345), 0x66);
    // The higher address bits are ignored, so the same byte appears here too.
    EXPECT_EQ(memvgaf_rd8(0xfff12345), 0x66);
    // The low byte goes to the last byte, 7FFFFh, and the high byte to offset 0.
    memvgaf_wr16(0xf7ffff, 0xbbaa);
    EXPECT_EQ(vramex[0x7ffff], 0xaa);
    EXPECT_EQ(vramex[0], 0xbb) << "the word wraps inside the 512 KB";
}

// With enable at 0 the mode register does not take the 1, so the window still stores plain bytes.
// The same write sticks once enable is set.
TEST_F(PegcTest, PlaneModeNeedsTheConfiguration) {
    pegc.enable = 0;
    wr8(0xe0100, 1);
    EXPECT_EQ(rd8(0xe0100), 0);
    wr16(0xa8000, 0x1234);
    EXPECT_EQ(vramex[0], 0x34) << "packed mode";
    pegc.enable = 1;
    wr8(0xe0100, 1);
    EXPECT_EQ(rd8(0xe0100), 1);
}

// remain counts the pixels left in a block and is loaded with the length register plus one: 1Fh
// gives 32. A write to the last byte of the register range restarts the block as well.
TEST_F(PegcTest, RegisterWritesRestartTheBlock) {
    pegc.remain = 3;
    pegc.lastdatalen = 7;
    wr8(0xe0110, 0x1f);
    EXPECT_EQ(pegc.remain, 32u);
    EXPECT_EQ(pegc.lastdatalen, 0);
    wr8(0xe011f, 0);
    EXPECT_EQ(pegc.remain, 32u);
}

TEST_F(PegcTest, EngineReadAndWrite) {
    pegc.enable = 1;
    wr8(0xe0100, 1);
    for (int i = 0; i < 16; i++) {
        vramex[i] = (UINT8)(i & 1 ? 0x40 : 0x41);
    }
    wr8(0xe0114, 0x41);    // compare colour
    // Length 15 means a block of 16 pixels, exactly one word access to the window.
    wr16(0xe0110, 15);
    const UINT16 cmp = rd16(0xa8000);
    EXPECT_EQ(cmp, 0xaaaa) << "odd pixels differ from the compare colour";
    EXPECT_EQ(pegc.lastdata[1], 0x40);
    wr16(0xe0108, 0x0100);
    // A marker: the read with bit 8 set must return 0 and leave the pixels kept from the earlier
    // read as they are.
    pegc.lastdata[0] = 0x99;
    EXPECT_EQ(rd16(0xa8000), 0);
    EXPECT_EQ(pegc.lastdata[0], 0x99) << "bit 8: nothing fetched";

    // write the processor's bits as FFh/00h through the pixel mask
    wr16(0xe0108, 0x0100);
    wr16(0xe010c, 0xffff);
    // The length is written again to start a new 16-pixel block, which the single word write then
    // uses up, leaving remain at 0.
    wr16(0xe0110, 15);
    wr8(0xe0104, 0x00);
    // In this window a byte address stands for 8 pixels, so offset 10h is pixel 80h. The low byte
    // holds pixels 0 to 7 from bit 7 down and the high byte pixels 8 to 15, which puts pixel 15 at
    // bit 8.
    wr16(0xa8010, 0x0180);    // pixels 0 (bit 7) and 15 (bit 8)
    EXPECT_EQ(vramex[0x80], 0xff);
    EXPECT_EQ(vramex[0x81], 0x00);
    EXPECT_EQ(vramex[0x8f], 0xff);
    EXPECT_EQ(pegc.remain, 0u);
}

// The pattern is stored as slices: word k holds bit k of every pixel, and pixel n is bit n in it.
// With bit 15 of E0108h set, the registers show one pixel's colour each, gathered from the slices;
// with it clear they show the slices themselves.
TEST_F(PegcTest, BitSliceViewOfThePatternRegisters) {
    wr16(0xe0108, 0x8000);
    wr8(0xe0120 + 4 * 3, 0xa5);    // pattern pixel 3 gets colour A5h
    for (int k = 0; k < 8; k++) {
        EXPECT_EQ((le16_load(vramop.mio2 + 0x20 + 4 * k) >> 3) & 1, (0xa5 >> k) & 1) << k;
    }
    EXPECT_EQ(rd8(0xe012c), 0xa5);
    EXPECT_EQ(rd16(0xe012c), 0xa5);
    EXPECT_EQ(rd8(0xe012d), 0x00);
    wr16(0xe0108, 0x0000);
    // A5h has bit 0 set and belongs to pixel 3, so slice 0 reads 08h.
    EXPECT_EQ(rd8(0xe0120 + 4 * 0), 0x08) << "register 0 holds bit 0 of every pixel";
}

}  // namespace
