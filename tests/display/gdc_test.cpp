// GDC pair: FIFO, command engine, status, mode flip-flops, pages, reset and
// display timing.
#include "display_fixture.h"

namespace {

// Ports 60h and 62h are the master's parameter and command ports, A0h and A2h the slave's. Reading
// 60h or A0h returns the status and also makes the command engine work off the FIFO, so several
// tests read it just for that effect.
class GdcTest : public DisplayTest {};

TEST_F(GdcTest, FullFifoDropsTheThirtyThirdByteAndTheStatusRunsTheRest) {
    out(0x62, 0x4b);    // CSRFORM: 3 parameters
    gdc.m.para[9] = 0x55;
    for (int i = 0; i < 33; i++) {
        out(0x60, (UINT8)(0x20 + i));
    }
    EXPECT_EQ(gdc.m.cnt, 32);
    // The status shows the FIFO as it was before the read, still full; the read then runs it
    // empty, as cnt shows.
    const UINT8 st = in(0x60);
    EXPECT_EQ(st & 0x02, 0x02) << "FIFO full";
    EXPECT_EQ(st & 0x04, 0x00);
    EXPECT_EQ(gdc.m.cnt, 0);
    EXPECT_EQ(gdc.m.para[9], 0x20);
    EXPECT_EQ(gdc.m.para[10], 0x21);
    EXPECT_EQ(gdc.m.para[11], 0x22);
    EXPECT_EQ(gdc.m.para[12], 0x00) << "bytes beyond the command's count are ignored";
    EXPECT_EQ(in(0x60) & 0x04, 0x04) << "empty afterwards";
}

TEST_F(GdcTest, UnchangedParameterAdvancesWithoutMarking) {
    gdcs.textdisp = 0;
    const UINT8 cur[3] = {gdc.m.para[9], gdc.m.para[10], gdc.m.para[11]};
    out(0x62, 0x4b);
    outs(0x60, {cur[0], cur[1], (UINT8)(cur[2] ^ 1)});
    gdc_work(GDCWORK_MASTER);
    EXPECT_EQ(gdcs.textdisp, 0x40) << "only position 11 changed (40h), position 9 (4Ch) did not";
    // Equal bytes advance the position too: 9 + 3 = 12, and no parameter is outstanding.
    EXPECT_EQ(gdc.m.ptr, 12);
    EXPECT_EQ(gdc.m.rcv, 0);
}

TEST_F(GdcTest, ShortSyncKeepsTheRestAndIgnoresExtraBytes) {
    const UINT8 old[8] = {gdc.m.para[0], gdc.m.para[1], gdc.m.para[2], gdc.m.para[3],
                          gdc.m.para[4], gdc.m.para[5], gdc.m.para[6], gdc.m.para[7]};
    out(0x62, 0x0f);
    outs(0x60, {1, 2, 3, 4, 5});
    in(0x60);
    EXPECT_EQ(gdc.m.para[4], 5);
    EXPECT_EQ(gdc.m.para[5], old[5]);
    EXPECT_EQ(gdc.m.para[7], old[7]);
    // The SYNC command is still open after the status read: 6, 7 and 8 go to positions 5 to 7 and
    // complete its eight parameters, while 9 and 10 are dropped.
    outs(0x60, {6, 7, 8, 9, 10});
    in(0x60);
    EXPECT_EQ(gdc.m.para[7], 8);
    EXPECT_EQ(gdc.m.para[8], 0) << "a ninth byte goes nowhere";
    EXPECT_EQ(gdcs.textdisp & 0x80, 0x80) << "SYNC ON (0Fh) shows the layer";
}

TEST_F(GdcTest, WdatWritesWhenItsSecondByteArrives) {
    // cursor at word 0 of plane A8000h, mask FFFFh, replace
    gdc.s.para[GDC_CSRW] = 0;
    gdc.s.para[GDC_CSRW + 1] = 0;
    gdc.s.para[GDC_CSRW + 2] = 0x00;
    gdc.s.para[GDC_CSRW + 1] = 0x40;    // bits 14-15 = 1: A8000h
    gdc.s.para[GDC_MASK] = 0xff;
    gdc.s.para[GDC_MASK + 1] = 0xff;
    // WDAT takes the low byte first, so 12h goes to the lower address. The slave writes as soon as
    // the pair is complete, without waiting for a status read.
    out(0xa2, 0x20);
    out(0xa0, 0x12);
    EXPECT_EQ(mem[VRAM_B], 0) << "one byte is not enough";
    out(0xa0, 0x34);
    EXPECT_EQ(mem[VRAM_B], 0x12);
    EXPECT_EQ(mem[VRAM_B + 1], 0x34);
    EXPECT_EQ(gdc.s.paracb, 0);
    out(0xa0, 0x56);
    in(0xa0);
    EXPECT_EQ(mem[VRAM_B], 0x12) << "a third byte is ignored";
}

TEST_F(GdcTest, CursorReadReturnsAddressThenZeros) {
    outs(0x62, {0x49});
    outs(0x60, {0x34, 0x12, 0xf7});
    out(0x62, 0xe0);
    // The cursor address has 18 bits, so the third byte comes back as F7h & 3 = 03h. Two zeros
    // complete the five-byte answer, and a read past it gives FFh.
    const UINT8 expect[6] = {0x34, 0x12, 0x03, 0x00, 0x00, 0xff};
    for (int i = 0; i < 6; i++) {
        EXPECT_EQ(in(0x62), expect[i]) << i;
    }
    EXPECT_EQ(in(0x60) & 0x01, 0x00);
}

TEST_F(GdcTest, Mode6aExtendedCommandsNeedModeBit3) {
    gdc.mode2 &= ~0x08;
    const UINT32 op = vramop.operate;
    out(0x6a, 0x21);
    EXPECT_EQ(gdc.analog & 2, 0);
    EXPECT_EQ(vramop.operate, op);
    // Bit 0 is the new state and the bits above it number the flip-flop, so 07h sets number 3.
    out(0x6a, 0x07);
    out(0x6a, 0x21);
    EXPECT_EQ(gdc.analog & 2, 2);
    EXPECT_EQ(vramop.operate & 0x20, 0x20u);
    EXPECT_EQ(gdcs.grphdisp & 0x4c, 0x4c);
    out(0x6a, 0x20);
    EXPECT_EQ(vramop.operate & 0x20, 0u);
}

TEST_F(GdcTest, Mode6aAnalogAndEgcBits) {
    ASSERT_TRUE(gdc.display & 2);
    gdcs.palchange = 0;
    out(0x6a, 0x01);
    EXPECT_EQ(gdc.analog & 1, 1);
    EXPECT_EQ(gdcs.palchange, 1);
    EXPECT_EQ(vramop.operate & 0x10, 0x10u);
    out(0x6a, 0x05);
    EXPECT_EQ(vramop.operate & 0x02, 0u) << "EGC needs mode bit 3";
    out(0x6a, 0x04);
    out(0x6a, 0x07);
    out(0x6a, 0x05);
    EXPECT_EQ(vramop.operate & 0x02, 0x02u);
    EXPECT_EQ(gdcs.mode2, gdc.mode2);
}

TEST_F(GdcTest, Mode68SetsFlipFlopsAndLayerFlags) {
    struct Case {
        UINT8 value;
        UINT8 mode1bit;
        UINT8 grph;
        UINT8 text;
        UINT8 pal;
    };
    // The value is twice the flip-flop number, plus 1 to set it: 0Dh sets number 6, mask 40h.
    // Number 5, which also drives gdc.bitac, has its own test below.
    const Case cases[] = {
        {0x01, 0x01, 0x0c, 0x00, 0}, {0x03, 0x02, 0x0c, 0x00, 1}, {0x05, 0x04, 0x0c, 0x00, 0},
        {0x07, 0x08, 0x00, 0x0c, 0}, {0x09, 0x10, 0x0c, 0x00, 0}, {0x0d, 0x40, 0x00, 0x00, 0},
    };
    for (const Case &c : cases) {
        gdc.mode1 = 0;
        gdcs.grphdisp = gdcs.textdisp = 0;
        gdcs.palchange = 0;
        out(0x68, c.value);
        EXPECT_EQ(gdc.mode1, c.mode1bit) << (int)c.value;
        EXPECT_EQ(gdcs.grphdisp, c.grph) << (int)c.value;
        EXPECT_EQ(gdcs.textdisp, c.text) << (int)c.value;
        EXPECT_EQ(gdcs.palchange, c.pal) << (int)c.value;
        out(0x68, (UINT8)(c.value & ~1));
        EXPECT_EQ(gdc.mode1, 0) << (int)c.value;
    }
    out(0x68, 0x0d);
    EXPECT_EQ(gdcs.msw_accessable, 0x40);
    out(0x68, 0x1d);
    EXPECT_EQ(gdc.mode1, 0x40) << "bytes with bits 4-7 set do nothing";
}

TEST_F(GdcTest, KanjiAccessMaskFollowsFlipFlop5) {
    vq7cfg.uPD72020 = 0;
    out(0x68, 0x0a);
    EXPECT_EQ(gdc.bitac, 0xff);
    gdcs.textdisp = 0;
    out(0x68, 0x0b);
    EXPECT_EQ(gdc.bitac, 0x00);
    EXPECT_EQ(gdcs.textdisp, 0x0c);
    // Flip-flop 5 is still set here, but with uPD72020 on the mask is FFh regardless. No port is
    // written, so gdc_restorekacmode has to be called to work it out again.
    vq7cfg.uPD72020 = 1;
    gdc_restorekacmode();
    EXPECT_EQ(gdc.bitac, 0xff);
}

TEST_F(GdcTest, PagesAndReadBack) {
    pcstat.screenupdate = 0;
    out(0xa4, 0x03);
    EXPECT_EQ(gdcs.disp, 1);
    EXPECT_EQ(pcstat.screenupdate & 2, 2);
    EXPECT_EQ(in(0xa4), 1);
    out(0xa6, 0x01);
    EXPECT_EQ(gdcs.access, 1);
    EXPECT_EQ(vramop.operate & 1, 1u);
    EXPECT_EQ(in(0xa6), 1);
    wr8(0xa8000, 0x5a);
    EXPECT_EQ(mem[VRAM_PAGE1 + VRAM_B], 0x5a) << "the processor now writes page 1";
}

TEST_F(GdcTest, Port9a0ReadBack) {
    gdc.mode1 = 0x92;
    gdc.mode2 = 0x0d;
    gdc.display = 0x01;
    gdc.clock = 0x03;
    gdc.analog = 0x06;
    // Index 0 reads FFh. Indexes 1 to 13 answer 2 or 3, where bit 0 is the selected flag; with the
    // register values above, 6 and 12 pick a clear one.
    const UINT8 expect[14] = {0xff, 3, 3, 3, 3, 3, 2, 3, 3, 3, 3, 3, 2, 3};
    for (UINT8 i = 0; i < 14; i++) {
        out(0x9a0, i);
        EXPECT_EQ(in(0x9a0), expect[i]) << (int)i;
    }
    out(0x9a0, 15);
    EXPECT_EQ(in(0x9a0), 2);
}

TEST_F(GdcTest, Port9a8SwitchesTo31kHz) {
    gdcs.textdisp = 0;
    out(0x9a8, 0x01);
    EXPECT_EQ(gdc.display & 0x80, 0x80);
    EXPECT_EQ(gdcs.textdisp & 0x40, 0x40);
    EXPECT_EQ(in(0x9a8), 1);
    gdcs.textdisp = 0;
    out(0x9a8, 0x01);
    EXPECT_EQ(gdcs.textdisp, 0) << "no change, no flag";
}

TEST_F(GdcTest, BiosResetByMonitor) {
    struct Case {
        UINT8 dipsw;
        UINT8 m[8];
        UINT8 s0;
        UINT8 mode1;
        UINT8 csr[3];
    };
    // Dip switch bit 0 selects the 15 kHz set, and bit 7 turns on bit 4 of the slave's first byte.
    // The last two sync bytes hold the line count in 10 bits and the back porch in 6: 90h, 65h is
    // 400 and 25, while C8h, 94h is 200 and 37. The cursor bytes follow the row height: 0Fh and
    // 7Bh >> 3 = 15 for 16 lines, 07h and 3Bh >> 3 = 7 for 8.
    const Case cases[] = {
        {0x00, {0x10, 0x4e, 0x07, 0x25, 0x07, 0x07, 0x90, 0x65}, 0x06, 0x98, {0x0f, 0xc0, 0x7b}},
        {0x01, {0x10, 0x4e, 0x07, 0x25, 0x0d, 0x0f, 0xc8, 0x94}, 0x06, 0x80, {0x07, 0xc0, 0x3b}},
        {0x80, {0x10, 0x4e, 0x07, 0x25, 0x07, 0x07, 0x90, 0x65}, 0x16, 0x98, {0x0f, 0xc0, 0x7b}},
    };
    for (const Case &c : cases) {
        pccore.dipsw[0] = c.dipsw;
        gdc_reset(&vq7cfg);
        EXPECT_EQ(0, std::memcmp(gdc.m.para, c.m, 8)) << (int)c.dipsw;
        EXPECT_EQ(gdc.s.para[0], c.s0);
        EXPECT_EQ(gdc.mode1, c.mode1);
        EXPECT_EQ(0, std::memcmp(gdc.m.para + 9, c.csr, 3));
        EXPECT_EQ(gdc.m.para[GDC_PITCH], 80);
        EXPECT_EQ(gdc.s.para[GDC_PITCH], 40);
        EXPECT_EQ(gdcs.textdisp, 0x4c);
        EXPECT_EQ(gdc.degpal[0], 0x04);
        EXPECT_EQ(gdc.degpal[3], 0x37);
        const UINT8 vect[10] = {0, 0, 8, 0, 8, 0, 0xff, 0xff, 0xff, 0xff};
        EXPECT_EQ(0, std::memcmp(gdc.s.para + 33, vect, 10));
    }
    EXPECT_EQ(gdc.crt15khz, 0);
    pccore.dipsw[0] = 0x01;
    gdc_reset(&vq7cfg);
    EXPECT_EQ(gdc.crt15khz, 3);
    EXPECT_EQ(gdc.display, 0x06) << "dip switch bit 2 clear: second plasma flag";
}

TEST_F(GdcTest, Default256ColourPalette) {
    // Entries are 4 bytes apart, with blue at offset 2. With k = entry / 8 and i = entry % 8, i =
    // 0 is a grey of 8k - 4, held at 0 for entry 0, and otherwise the bits of i choose which
    // colours get 8k + 7. Entry 255 has k = 31, so 8 * 31 + 7 = 255.
    const UINT8 *p = gdc.anareg + 48;
    EXPECT_EQ(p[0], 0);             // entry 0 grey 0
    EXPECT_EQ(p[8 * 4 + 0], 4);     // entry 8: 8k - 4
    EXPECT_EQ(p[9 * 4 + 0], 0);     // entry 9 (i = 1): blue only
    EXPECT_EQ(p[9 * 4 + 2], 15);
    EXPECT_EQ(p[15 * 4 + 0], 15);   // entry 15: all of 8k + 7
    EXPECT_EQ(p[255 * 4 + 1], 255);
}

TEST_F(GdcTest, ClockWorkedExamples) {
    struct Case {
        UINT8 sync[8];
        UINT8 crt15khz;
        UINT8 display;
        UINT32 hclock;
        UINT32 vclock;
        UINT32 raster;
        UINT32 hsync;
        UINT32 disp;
        UINT32 vsync;
    };
    // In the first case 78 + 2 display words and 10 + 8 + 8 for porches and sync make 106 words,
    // and 2631575 / 106 = 24826. The frame has 400 + 25 + 7 + 8 = 440 lines, so vclock, in tenths
    // of a hertz, is 24826 * 10 / 440 = 564. Then hsync is 98 * 80 / 106 = 73 and disp is 98 * 400
    // = 39200.
    const Case cases[] = {
        {{0x10, 0x4e, 0x07, 0x25, 0x07, 0x07, 0x90, 0x65}, 0, 0, 24826, 564, 98, 73, 39200, 4356},
        {{0x10, 0x4e, 0x07, 0x25, 0x0d, 0x0f, 0xc8, 0x94}, 2, 0, 15980, 614, 0, 0, 0, 0},
    };
    for (const Case &c : cases) {
        std::memcpy(gdc.m.para, c.sync, 8);
        gdc.crt15khz = c.crt15khz;
        gdc.display = c.display;
        gdc_updateclock();
        EXPECT_EQ(gdc.hclock, c.hclock);
        EXPECT_EQ(gdc.vclock, c.vclock);
        // A raster of 0 in the table means that the last four values are not compared.
        if (c.raster) {
            EXPECT_EQ(gdc.rasterclock, c.raster);
            EXPECT_EQ(gdc.hsyncclock, c.hsync);
            EXPECT_EQ(gdc.dispclock, c.disp);
            EXPECT_EQ(gdc.vsyncclock, c.vsync);
        }
    }
}

TEST_F(GdcTest, ClockBounds) {
    // LF = 0 with no blank lines: 1025 lines bounded to 575, lf to 574
    const UINT8 sync[8] = {0x10, 0x4e, 0x07, 0x00, 0x07, 0x00, 0x00, 0x00};
    std::memcpy(gdc.m.para, sync, 8);
    gdc.m.para[3] = 0;    // HFP 0, VS bits cleared
    gdc.m.para[2] = 0x07; // HS 7, VS 0
    gdc_updateclock();
    // 1025 lines exceed the 24 kHz monitor's 575: the frame is bounded to 575
    EXPECT_EQ(gdc.vclock, gdc.hclock * 10 / 575);
    // One of the 575 lines is kept for vertical blanking.
    EXPECT_EQ(gdc.dispclock, gdc.rasterclock * 574);

    // fewer than minx words: stretched to 100 and cr scaled by the same ratio
    const UINT8 narrow[8] = {0x10, 0x3e, 0x00, 0x00, 0x00, 0x07, 0x90, 0x65};
    std::memcpy(gdc.m.para, narrow, 8);
    gdc_updateclock();
    EXPECT_EQ(gdc.hclock, 2631575u / 100);
    // 64 display words out of 67 become 64 * 100 / 67 = 95 out of 100, rounded down before
    // rasterclock is multiplied in.
    EXPECT_EQ(gdc.hsyncclock, (64u * 100 / 67) * gdc.rasterclock / 100);

    // 31 kHz raises hclock by the clock ratio
    const UINT8 def[8] = {0x10, 0x4e, 0x07, 0x25, 0x07, 0x07, 0x90, 0x65};
    std::memcpy(gdc.m.para, def, 8);
    gdc.display |= 0x80;
    gdc_updateclock();
    // The same 106 words with the faster clock give 29787 instead of 24826.
    EXPECT_EQ(gdc.hclock, 3157500u / 106);
}

}  // namespace
