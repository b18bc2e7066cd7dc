// AMD-98: the three SSG chips, the PSG 3 bus through PSG 2's port B, the
// drum trigger and the timer on interval-timer channel 4.
#include <cmath>

#include "boards_fixture.h"
#include "cbus/amd98drum.h"
#include "io/pic.h"

namespace {

class Amd98 : public BoardMachine {
protected:
    void SetUp() override {
        BoardMachine::SetUp();
        install(SOUNDID_AMD98);
    }
    static void psg1(UINT reg, UINT8 v) {
        iocore_out8(0xd8, reg);
        iocore_out8(0xda, v);
    }
    static void psg2(UINT reg, UINT8 v) {
        iocore_out8(0xd9, reg);
        iocore_out8(0xdb, v);
    }
    // Puts v on the PSG 3 bus and strobes it as an address or as data.
    static void psg3(UINT8 v, bool address) {
        psg1(15, v);
        psg2(15, address ? 0x43 : 0x41);
        psg2(15, address ? 0x42 : 0x40);
    }
};

TEST_F(Amd98, Psg3ThroughTheBus) {
    psg3(0x08, true);
    EXPECT_EQ(g_amd98.s.psg3reg, 0x08);
    psg3(0x0c, false);
    EXPECT_EQ(psggen_getreg(&g_amd98.psg[2], 8), 0x0c);
    // no falling bit 0: no strobe
    psg1(15, 0x05);
    psg2(15, 0x40);
    psg2(15, 0x40);
    EXPECT_EQ(g_amd98.s.psg3reg, 0x08);
}

TEST_F(Amd98, RegistersAndReads) {
    psg1(0x00, 0x55);
    EXPECT_EQ(iocore_inp8(0xda), 0x55);
    iocore_out8(0xd8, 16);
    iocore_out8(0xda, 0x77);
    EXPECT_EQ(iocore_inp8(0xda), 0xff);
    psg2(0x01, 0x03);
    EXPECT_EQ(iocore_inp8(0xdb), 0x03);
    iocore_out8(0xd9, 14);
    iocore_out8(0xdb, 0x12);   // port A of PSG 2 is not written
    EXPECT_EQ(psggen_getreg(&g_amd98.psg[1], 14), 0xff);
    EXPECT_EQ(iocore_inp8(0xdb), 0xff);   // no joystick connected
    // plain attachment: no 1000h aliases
    EXPECT_EQ(iocore_inp8(0x10da), 0xff);
}

TEST_F(Amd98, DrumTriggerStartsTheSelectedDrums) {
    psg3(15, true);
    psg3(0xf5, false);   // bits 4-7 ignored
    EXPECT_EQ(g_amd98.s.psg3reg, 15);
    StreamTap tap;
    tap.regist();
    const auto pcm = advance(tap, clocks_per_second() / 20);
    double p = 0;
    for (SINT32 s : pcm) {
        p = std::fmax(p, std::fabs((double)s));
    }
    EXPECT_GT(p, 1000.0);
}

TEST_F(Amd98, TimerOnChannel4InterruptsOnIrq13) {
    setclock(PCBASECLOCK20, 4);
    iocore_out8(0xde, 0x76);   // channel 1 of the board's 8253 (ch 4), both bytes, mode 3
    iocore_out8(0xdc, 9);
    iocore_out8(0xdc, 0);
    EXPECT_EQ(nevent_getremain(NEVENT_MUSICGEN), 9 * 4);
    iocore_out8(0xdc, 8);
    iocore_out8(0xdc, 0);
    EXPECT_EQ(nevent_getremain(NEVENT_MUSICGEN), 65536 * 4);
    iocore_out8(0xdc, 100);
    iocore_out8(0xdc, 0);
    run(100 * 4);
    EXPECT_TRUE(irqpending(13));
}

TEST(Amd98Drums, ShorterThanASecondAndEndingOnARisingCrossing) {
    PMIXTRK trk[AMD98_DRUMS] = {};
    amd98drum_build(trk, 44100);
    for (UINT i = 0; i < AMD98_DRUMS; i++) {
        ASSERT_NE(trk[i].data.sample, nullptr) << i;
        EXPECT_GT(trk[i].data.samples, 1000u) << i;
        EXPECT_LT(trk[i].data.samples, 44100u) << i;
        // it stops where the decayed wave would next rise through zero
        const SINT16* s = trk[i].data.sample;
        const UINT n = trk[i].data.samples;
        EXPECT_LT(std::abs(s[n - 1]), 128) << i;
        EXPECT_LE(s[n - 1], 0) << i;
    }
    amd98drum_free(trk);
    EXPECT_EQ(trk[0].data.sample, nullptr);
}

} // namespace
