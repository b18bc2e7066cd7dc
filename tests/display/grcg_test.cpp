// Text CRTC registers, the GRCG, and the plain and GRCG plane handlers.
#include "display_fixture.h"

#include "vram/le.h"

namespace {

class GrcgTest : public DisplayTest {
protected:
    static void setplanes(UINT o, UINT8 b, UINT8 r, UINT8 g, UINT8 e) {
        mem[VRAM_B + o] = b;
        mem[VRAM_R + o] = r;
        mem[VRAM_G + o] = g;
        mem[VRAM_E + o] = e;
    }
};

TEST_F(GrcgTest, CrtcRegistersKeepFiveBits) {
    gdcs.textdisp = 0;
    // Five bits are kept, 25h & 1Fh = 05h, so the later write of 05h is no change.
    out(0x70, 0x25);
    EXPECT_EQ(crtc.reg.pl, 0x05);
    EXPECT_EQ(gdcs.textdisp, 0x04);
    gdcs.textdisp = 0;
    out(0x70, 0x05);
    EXPECT_EQ(gdcs.textdisp, 0x00) << "same value: no redraw";
    out(0x7a, 0x1f);
    EXPECT_EQ(crtc.reg.sdr, 0x1f);
    EXPECT_EQ(in(0x70), 0xff);
    EXPECT_EQ(in(0x7e), 0xff);
}

TEST_F(GrcgTest, TilesFillInOrderAndWrap) {
    out(0x7c, 0x80);
    // The fifth byte wraps round to tile 0. Each byte is doubled into a word, 05h to 0505h.
    outs(0x7e, {1, 2, 3, 4, 5});
    EXPECT_EQ(grcg.tile[0].w, 0x0505);
    EXPECT_EQ(grcg.tile[1].w, 0x0202);
    EXPECT_EQ(grcg.tile[3].w, 0x0404);
    out(0x7c, 0xb5);
    EXPECT_EQ(in(0x7c), 0xb5) << "the whole byte reads back";
    // Five tile writes had left the counter one tile in; writing port 7Ch sets it back to 0.
    EXPECT_EQ(grcg.counter, 0u);
}

TEST_F(GrcgTest, ModeSelectsHandlers) {
    setplanes(0x10, 0xf0, 0xff, 0x00, 0x0f);
    struct Case {
        UINT8 mode;
        UINT8 read;         // byte read at A8010h
        UINT8 afterwrite;   // plane A8000h after writing 3Ch
    };
    // tiles: B FFh, R FFh, G 00h, E 00h
    const Case cases[] = {
        {0x00, 0xf0, 0x3c},    // plain
        {0x80, 0xf0, 0xff},    // TCR: NOT ((F0 ^ FF) | (FF ^ FF) | (00 ^ 00) | (0F ^ 00)); TDW
        {0xc0, 0xf0, 0xfc},    // plain read, RMW
        {0x40, 0xf0, 0x3c},    // GRCG off: plain whatever bit 6
    };
    for (const Case &c : cases) {
        setplanes(0x10, 0xf0, 0xff, 0x00, 0x0f);
        // The mode goes first because it resets the tile counter. In RMW mode the written byte is
        // a mask: the bits in 3Ch come from the tile and the rest are kept, (F0h & C3h) | 3Ch =
        // FCh.
        out(0x7c, c.mode);
        outs(0x7e, {0xff, 0xff, 0x00, 0x00});
        out(0x6a, 0x01);    // the fourth plane takes part
        EXPECT_EQ(rd8(0xa8010), c.read) << std::hex << (int)c.mode;
        wr8(0xa8010, 0x3c);
        EXPECT_EQ(mem[VRAM_B + 0x10], c.afterwrite) << std::hex << (int)c.mode;
    }
}

TEST_F(GrcgTest, EgcOrRmwBitAloneKeepsPlainAccess) {
    vramop.operate = 0x02;
    // operate was set without a port write, so the handlers have to be chosen again by hand. Bit 3
    // is the GRCG enable, and without it bits 1 and 2 do not change the access here.
    memm_vram(vramop.operate);
    wr8(0xa8000, 0x55);
    EXPECT_EQ(mem[VRAM_B], 0x55);
    vramop.operate = 0x04;
    memm_vram(vramop.operate);
    wr8(0xa8001, 0x66);
    EXPECT_EQ(mem[VRAM_B + 1], 0x66);
}

TEST_F(GrcgTest, TileCompareWithAllPlanesLeftOut) {
    setplanes(0, 0x12, 0x34, 0x56, 0x78);
    // The low four bits each take one plane out of the compare. With none left there can be no
    // mismatch, so the result is all ones whatever the planes hold.
    out(0x7c, 0x8f);
    EXPECT_EQ(rd8(0xa8000), 0xff);
    EXPECT_EQ(rd16(0xb0000), 0xffff);
    out(0x7c, 0x80);
    outs(0x7e, {0x12, 0x34, 0x56, 0x78});
    EXPECT_EQ(rd8(0xb8000), 0xff) << "every plane equals its tile";
}

TEST_F(GrcgTest, WritesMarkEvenWhenNothingChanges) {
    out(0x7c, 0xc0);
    setplanes(5, 0xaa, 0xaa, 0xaa, 0xaa);
    // A mask of 0 keeps the old bits, yet the byte is marked for redraw: marking goes by the
    // write, not by the change.
    wr8(0xa8005, 0x00);
    EXPECT_EQ(mem[VRAM_B + 5], 0xaa);
    EXPECT_EQ(vramupdate[5], 0x01);
    out(0x7c, 0x8f);
    wr8(0xa8006, 0x12);
    EXPECT_EQ(mem[VRAM_B + 6], 0x00) << "TDW with every plane left out changes nothing";
    EXPECT_EQ(vramupdate[6], 0x01);
    out(0x7c, 0x80);
    outs(0x7e, {0x5a, 0, 0, 0});
    wr8(0xa8007, 0x00);
    EXPECT_EQ(mem[VRAM_B + 7], 0x5a) << "TDW ignores the value";
}

TEST_F(GrcgTest, WordAndDoublewordAccesses) {
    wr16(0xa8000 + 0x7ffe, 0x1234);
    EXPECT_EQ(vramupdate[0x7ffe], 1);
    EXPECT_EQ(vramupdate[0x7fff], 1);
    EXPECT_EQ(mem[VRAM_B + 0x7ffe], 0x34);
    wr16(0xa8000 + 0x7fff, 0xabcd);    // split by the bus into two bytes
    EXPECT_EQ(mem[VRAM_B + 0x7fff], 0xcd);
    // Plane B ends at AFFFFh, so the high byte lands at B0000h, the first byte of plane R.
    EXPECT_EQ(mem[VRAM_R], 0xab);

    vramop.vramwait = 3;
    vramop.grcgwait = 5;
    CPU_REMAINCLOCK = 100;
    // The access counts as two words: 100 - 2 * 3 = 94, and for the TCR read below 94 - 2 * 5 =
    // 84.
    rd32(0xa8100);
    EXPECT_EQ(CPU_REMAINCLOCK, 94) << "a 32-bit plain read charges the wait twice";
    out(0x7c, 0x80);
    rd32(0xa8100);
    EXPECT_EQ(CPU_REMAINCLOCK, 84) << "and a 32-bit TCR read the GRCG wait twice";
}

TEST_F(GrcgTest, FourthPlaneOnlyInSixteenColourMode) {
    mem[VRAM_E + 3] = 0x42;
    EXPECT_EQ(rd8(0xe0003), 0xff);
    out(0x6a, 0x01);
    EXPECT_EQ(rd8(0xe0003), 0x42);
}

TEST_F(GrcgTest, OlderGeneratorsAndNone) {
    grcg.chip = 1;
    out(0x7c, 0x80);
    EXPECT_EQ(vramop.operate & 0x0c, 0x08u);
    EXPECT_EQ(grcg.gdcwithgrcg, 0u) << "the first GRCG leaves the GDC alone";
    grcg.chip = 0;
    out(0x7c, 0x00);
    EXPECT_EQ(grcg.modereg, 0x80) << "no GRCG: port 7Ch is dead";
}

TEST_F(GrcgTest, BiosResetByMonitor) {
    pccore.dipsw[0] = 1;
    crtc.reg.sur = 3;
    out(0x7c, 0xc0);
    // The BIOS reset loads the row height and turns the GRCG off but leaves sur alone; crtc_reset
    // below clears sur as well.
    crtc_biosreset();
    EXPECT_EQ(crtc.reg.bl, 7);
    EXPECT_EQ(crtc.reg.cl, 8);
    EXPECT_EQ(crtc.reg.sur, 3);
    EXPECT_EQ(grcg.modereg, 0);
    EXPECT_EQ(vramop.operate & 0x0c, 0u);
    crtc_reset(&vq7cfg);
    EXPECT_EQ(grcg.chip, 3);
    EXPECT_EQ(crtc.reg.sur, 0);
}

}  // namespace
