// Sound Blaster 16: the port map, the CT1745 mixer, the OPL3 detection
// sequence and the CT1741 DSP's reset, replies and DMA blocks.
#include "boards_fixture.h"
#include "cbus/boardsb16.h"
#include "cbus/mpu98ii.h"
#include "io/pic.h"

namespace {

// Installs a Sound Blaster 16 for each test and drives it through its ports: the mixer, the OPL3,
// the DSP and the MPU side. The helpers wrap the port pairs, and the results are read back from
// the ports, from g_sb16 or from the pending interrupts. A test that changes vq7cfg has to install
// the board again, because the fixture has already done so with the earlier settings. Transfers
// also need a DMA channel set up before the DSP command that starts them.
class Sb16 : public BoardMachine {
protected:
    void SetUp() override {
        BoardMachine::SetUp();
        install(SOUNDID_SB16);
    }
    static void mixer(UINT8 reg, UINT8 v) {
        iocore_out8(0x24d2, reg);
        iocore_out8(0x25d2, v);
    }
    static UINT8 mixread(UINT8 reg) {
        iocore_out8(0x24d2, reg);
        return iocore_inp8(0x25d2);
    }
    // Commands and their parameters share this port, so the DSP tells them apart by order alone. A
    // command left short of its parameters would swallow the next one.
    static void dsp(UINT8 b) { iocore_out8(0x2cd2, b); }
    static UINT8 dspread() { return iocore_inp8(0x2ad2); }
    static void opl(UINT8 reg, UINT8 v) {
        iocore_out8(0x20d2, reg);
        iocore_out8(0x21d2, v);
    }
    // Fills the channel record directly instead of going through the DMA controller's ports, then
    // clears the channel's mask bit so that it may run. For channel 3 that is bit 3.
    static void setupdma(UINT ch, UINT32 addr, UINT16 count) {
        _DMACH* d = &dmac.dmach[ch];
        d->startaddr = addr;
        d->adrs.d = addr;
        d->startcount = count;
        d->leng.w = count;
        d->lastaddr = addr + count;
        d->mode = DMA_MODE_READ;
        dmac.mask &= (UINT8)~(1u << ch);
    }
};

TEST_F(Sb16, DefaultsAndMixerPairs) {
    EXPECT_EQ(g_sb16.dmairq, 5);
    EXPECT_EQ(g_sb16.dmach, 3);
    // One write sets two registers: the low nibble Ah becomes A0h in 30h and the high nibble 9
    // becomes 90h in 31h.
    mixer(0x22, 0x9a);
    EXPECT_EQ(mixread(0x30), 0xa0);
    EXPECT_EQ(mixread(0x31), 0x90);
    EXPECT_EQ(mixread(0x22), 0x60);
    mixer(0x30, 0x80);
    EXPECT_EQ(g_sb16.mixregexp[0x30], 63u);
    // The low three bits do not count towards the gain, so 07h is silence.
    mixer(0x30, 0x07);
    EXPECT_EQ(g_sb16.mixregexp[0x30], 0u);
    mixer(0x30, 0xff);
    EXPECT_EQ(g_sb16.mixregexp[0x30], 239u);
    EXPECT_EQ(mixread(0x81), 0x42);
    EXPECT_EQ(mixread(0x80), 0x08);
    EXPECT_EQ(mixread(0x82), 0x40);
    EXPECT_EQ(mixread(0x55), 0x00);
    mixer(0x80, 0x02);
    EXPECT_EQ(g_sb16.dmairq, 10);
    EXPECT_EQ(mixread(0x80), 0x02);
    mixer(0x81, 0x01);
    EXPECT_EQ(g_sb16.dmach, 0);
    EXPECT_EQ(mixread(0x81), 0x21);
    mixer(0x00, 0x00);   // reset restores the gains, not the selects
    EXPECT_EQ(mixread(0x30), 0xff);
    // Reset gives a gain of 255, while writing FFh to the register gave 239.
    EXPECT_EQ(g_sb16.mixregexp[0x30], 255u);
}

TEST_F(Sb16, IbmPcMixerSwapsTheSelectBits) {
    vq7cfg.sndsb16at = 1;
    install(SOUNDID_SB16);
    iocore_out8(0x224, 0x80);
    // Code 08h selects IRQ 10 here. In the PC-98 port map the same code reads back for IRQ 5, and
    // 02h selects IRQ 10.
    iocore_out8(0x225, 0x08);
    EXPECT_EQ(g_sb16.dmairq, 10);
    EXPECT_EQ(iocore_inp8(0x225), 0x08);
    EXPECT_EQ(iocore_inp8(0x22d), 0xff);
}

TEST_F(Sb16, OplDetectionSequence) {
    // The test runs no time between these writes and the read, so C0h answers the sequence itself
    // and not a timer that ran out.
    opl(0x04, 0x60);
    opl(0x04, 0x80);
    opl(0x02, 0xff);
    opl(0x04, 0x21);
    EXPECT_EQ(iocore_inp8(0x20d2), 0xc0);
    EXPECT_EQ(iocore_inp8(0xc8d2), 0xc0);
    EXPECT_NE(iocore_inp8(0x28d2), 0xc0);
    opl(0x04, 0x00);   // breaks the sequence
    EXPECT_NE(iocore_inp8(0x20d2), 0xc0);
    EXPECT_EQ(g_opl3[1].s.reg[0x04], 0x00);
}

TEST_F(Sb16, DspResetProtocol) {
    iocore_out8(0x26d2, 0x01);
    EXPECT_EQ(iocore_inp8(0x2cd2), 0xff);
    // The reset completes when 1 is followed by 0. Until then the write port reads FFh, and
    // afterwards AAh waits in the reply queue.
    iocore_out8(0x26d2, 0x00);
    EXPECT_EQ(iocore_inp8(0x2cd2), 0x00);
    EXPECT_EQ(iocore_inp8(0x2ed2), 0x80);
    EXPECT_EQ(dspread(), 0xaa);
    EXPECT_EQ(iocore_inp8(0x2dd2), 0x00);
    EXPECT_EQ(iocore_inp8(0x26d2), 0xff);
    iocore_out8(0x26d2, 0xc6);
    EXPECT_EQ(iocore_inp8(0x2ed2), 0x00);
    EXPECT_EQ(iocore_inp8(0x2cd2), 0x00);
}

TEST_F(Sb16, DspReplies) {
    dsp(0xe1);
    EXPECT_EQ(dspread(), 0x04);
    EXPECT_EQ(dspread(), 0x0c);
    // Nothing is queued any more, so the last byte is repeated.
    EXPECT_EQ(dspread(), 0x0c);
    dsp(0xe0);
    dsp(0x5a);
    // The reply is the complement of the parameter.
    EXPECT_EQ(dspread(), 0xa5);
    dsp(0xe4);
    dsp(0x33);
    dsp(0xe8);
    EXPECT_EQ(dspread(), 0x33);
    dsp(0xe3);
    std::string text;
    for (int i = 0; i < 44; i++) {
        text += (char)dspread();
    }
    EXPECT_EQ(text, "COPYRIGHT (C) CREATIVE TECHNOLOGY LTD, 1992.");
    EXPECT_EQ(dspread(), 0x00);
    dsp(0x40);
    // The time constant counts down from 256: 1000000 / (256 - 166) = 11111 Hz.
    dsp(0xa6);
    EXPECT_EQ(g_sb16.dsp_info.freq, 11111u);
    dsp(0x41);
    // Command 41h takes the rate itself, high byte first: 5622h is 22050.
    dsp(0x56);
    dsp(0x22);
    EXPECT_EQ(g_sb16.dsp_info.freq, 22050u);
}

TEST_F(Sb16, ForcedInterruptAndItsAcknowledge) {
    dsp(0xf2);
    EXPECT_TRUE(irqpending(5));
    EXPECT_EQ(iocore_inp8(0x2ed2), 0x00);   // the first read does not acknowledge
    EXPECT_TRUE(irqpending(5));
    EXPECT_EQ(iocore_inp8(0x2ed2), 0x80);   // AAh still queued
    EXPECT_FALSE(irqpending(5));
    EXPECT_EQ(g_sb16.mixreg[0x82] & 0x01, 0);
    EXPECT_EQ(dspread(), 0xaa);
}

TEST_F(Sb16, CommandBytesSetTheTransfer) {
    dsp(0xc6);
    dsp(0x10);
    dsp(0xff);
    // The length comes low byte first and is one less than the count, so 0FFFh makes 1000h.
    dsp(0x0f);
    EXPECT_EQ(g_sb16.dsp_info.dma.autoinit, 1);
    EXPECT_EQ(g_sb16.dsp_info.dma.sign, 1);
    EXPECT_EQ(g_sb16.dsp_info.dma.stereo, 0);
    EXPECT_EQ(g_sb16.dsp_info.dma.total, 0x1000u);
    dsp(0xb0);
    dsp(0x30);
    dsp(0x00);
    dsp(0x00);
    EXPECT_EQ(g_sb16.dsp_info.dma.stereo, 1);
    EXPECT_EQ(g_sb16.dsp_info.dma.mode, DSP_DMA_16);
    EXPECT_EQ(g_sb16.mixreg[0x82] & 0x02, 0x02);
}

TEST_F(Sb16, DmaBlockRaisesIrq5) {
    for (UINT i = 0; i < 2048; i++) {
        // A square wave around the 8-bit centre 128: 16 samples at 68, then 16 at 188.
        mem[0x20000 + i] = (UINT8)(128 + ((i & 16) ? 60 : -60));
    }
    // Channel 3 is the board's default, and 2048 matches the block length that 48h sets below.
    setupdma(3, 0x20000, 2048);
    dsp(0x48);
    dsp(0xff);
    dsp(0x07);
    EXPECT_EQ(g_sb16.dsp_info.dma.total, 2048u);
    dsp(0x91);
    EXPECT_EQ(g_sb16.dsp_info.dma.mode, DSP_DMA_8);
    EXPECT_TRUE(nevent_iswork(NEVENT_CT1741));
    StreamTap tap;
    tap.regist();
    bool raised = false;
    // Runs in steps of a millisecond and gives up after 400, so a missing interrupt fails the test
    // instead of hanging it.
    for (int i = 0; i < 400 && !raised; i++) {
        advance(tap, pccore.realclock / 1000);
        raised = irqpending(5);
    }
    EXPECT_TRUE(raised);
    EXPECT_EQ(g_sb16.mixreg[0x82] & 0x01, 0x01);
    // One read acknowledges here, whereas the interrupt forced by F2h takes two.
    EXPECT_EQ(iocore_inp8(0x2ed2) & 0x7f, 0x00);
    EXPECT_FALSE(irqpending(5));
}

TEST_F(Sb16, ConfiguredValuesOutsideTheChoicesAreRefused) {
    vq7cfg.sndsb16irq = 7;
    vq7cfg.sndsb16dma = 2;
    install(SOUNDID_SB16);
    EXPECT_EQ(g_sb16.dmairq, SB16_NONE);
    EXPECT_EQ(g_sb16.dmach, SB16_NONE);
    dsp(0xf2);   // no line to raise
    for (UINT irq = 0; irq < 16; irq++) {
        EXPECT_FALSE(irqpending(irq)) << irq;
    }
}

TEST_F(Sb16, MpuPortWithoutMidiBoard) {
    EXPECT_EQ(iocore_inp8(0x80d2), 0x00);
    EXPECT_EQ(iocore_inp8(0x81d2), 0x00);
    // a fitted MPU-PC98II serves it in UART mode
    vq7cfg.mpuenable = 1;
    mpu98ii_reset(&vq7cfg);
    FakeCommng midi;
    cm_mpu98 = &midi;
    EXPECT_EQ(iocore_inp8(0x81d2) & 0x40, 0x00);
    EXPECT_EQ(mpu98.mode, 1);
    dsp(0x38);
    dsp(0x90);
    EXPECT_EQ(midi.sent, std::vector<UINT8>{0x90});
    // The fake is local to this test and mpu98 is global, so both are put back before the fake
    // goes away.
    cm_mpu98 = nullptr;
    mpu98.enable = 0;
}

TEST_F(Sb16, DamagedStateIsRefused) {
    EXPECT_TRUE(boardsb16_validstate(g_sb16));
    // Each case spoils one field of a fresh copy, so a refusal can be put down to that field.
    SB16* bad = new SB16(g_sb16);
    bad->dmach = 4;
    EXPECT_FALSE(boardsb16_validstate(*bad));
    *bad = g_sb16;
    bad->dsp_info.dma.bufdatas = 1025;
    EXPECT_FALSE(boardsb16_validstate(*bad));
    *bad = g_sb16;
    bad->dsp_info.dma.mode = (DMA_MODES)7;
    EXPECT_FALSE(boardsb16_validstate(*bad));
    delete bad;
}

} // namespace
