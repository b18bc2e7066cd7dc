// OPN timers: periods from the registers, flags and interrupt line, re-arming
// and the CSM key-on.
#include "machine_fixture.h"
#include "sound/fmboard.h"
#include "sound/fmtimer.h"

namespace {

class FmTimerTest : public SoundMachine {
protected:
    POPNA opna = &g_opna[0];
    void SetUp() override {
        SoundMachine::SetUp();
        fmboard_construct();
        opna_reset(opna, OPNA_HAS_TIMER | OPNA_MODE_2608);
        opna_timer(opna, 0xd0, NEVENT_FMTIMERA, NEVENT_FMTIMERB);   // IRQ 12
    }
    void reg(UINT r, UINT8 v) { opna_writeRegister(opna, r, v); }
    static SINT32 periodA(UINT a) { return (SINT32)((1024 - a) * 27648 / 625) * 10; }
    static SINT32 periodB(UINT b) { return (SINT32)((256 - b) * 442368 / 625) * 10; }
};

TEST_F(FmTimerTest, InterruptLineFromTheJumperBits) {
    EXPECT_EQ(opna->s.irq, 12);
    EXPECT_EQ(opna->s.intr, 0xc0);
    const UINT8 lines[4] = {3, 13, 10, 12};
    for (UINT j = 0; j < 4; j++) {
        opna_timer(opna, (j << 6) | 0x10, NEVENT_FMTIMERA, NEVENT_FMTIMERB);
        EXPECT_EQ(opna->s.irq, lines[j]);
    }
    opna->s.irq = 0xff;
    opna_timer(opna, 0xc0, NEVENT_FMTIMERA, NEVENT_FMTIMERB);   // bit 4 clear keeps it
    EXPECT_EQ(opna->s.irq, 0xff);
}

TEST_F(FmTimerTest, Periods) {
    struct { UINT a; } as[] = {{0}, {1}, {512}, {1023}};
    for (const auto& c : as) {
        reg(0x27, 0x00);
        reg(0x24, (UINT8)(c.a >> 2));
        reg(0x25, (UINT8)(c.a & 3));
        reg(0x27, 0x01);
        EXPECT_EQ(nevent_getremain(NEVENT_FMTIMERA), periodA(c.a)) << c.a;
    }
    for (UINT b : {0U, 100U, 255U}) {
        reg(0x27, 0x00);
        reg(0x26, (UINT8)b);
        reg(0x27, 0x02);
        EXPECT_EQ(nevent_getremain(NEVENT_FMTIMERB), periodB(b)) << b;
    }
    // the 8 MHz family counts in its own base clocks
    setclock(PCBASECLOCK20, 10);
    reg(0x27, 0x00);
    reg(0x24, 0);
    reg(0x25, 0);
    reg(0x27, 0x01);
    EXPECT_EQ(nevent_getremain(NEVENT_FMTIMERA), (SINT32)(1024 * 22464 / 625) * 10);
}

TEST_F(FmTimerTest, ExpiryFlagsRaisesAndRearmsWithoutDrift) {
    reg(0x24, 0xf0);
    reg(0x27, 0x05);   // run A, flag A
    const SINT32 per = periodA(0xf0 << 2);
    run(per - 1);
    EXPECT_EQ(opna->s.status & 1, 0);
    EXPECT_FALSE(irqpending(12));
    run(1);
    EXPECT_EQ(opna->s.status & 1, 1);
    EXPECT_EQ(opna_readStatus(opna) & 1, 1);
    EXPECT_TRUE(irqpending(12));
    EXPECT_EQ(nevent_getremain(NEVENT_FMTIMERA), per);
    // five more periods: still in phase
    run((UINT64)per * 5);
    EXPECT_EQ(nevent_getremain(NEVENT_FMTIMERA), per);
}

TEST_F(FmTimerTest, RunningTimerIsNotRestarted) {
    reg(0x27, 0x01);
    run(1000);
    const SINT32 left = nevent_getremain(NEVENT_FMTIMERA);
    reg(0x27, 0x01);
    EXPECT_EQ(nevent_getremain(NEVENT_FMTIMERA), left);
}

TEST_F(FmTimerTest, StoppingOrResettingLowersTheLine) {
    reg(0x27, 0x05);
    run(periodA(0));
    ASSERT_TRUE(irqpending(12));
    reg(0x27, 0x00);   // no run bits: lowered without reset bits
    EXPECT_FALSE(irqpending(12));
    EXPECT_FALSE(nevent_iswork(NEVENT_FMTIMERA));
    EXPECT_EQ(opna->s.status & 1, 1);
    reg(0x27, 0x15);   // reset flag A while running
    EXPECT_EQ(opna->s.status & 1, 0);
    EXPECT_EQ(opna->s.reg[0x27] & 0x10, 0);
}

TEST_F(FmTimerTest, DisabledFlagStillRearms) {
    reg(0x27, 0x01);   // run without flag enable
    run(periodA(0) * 3);
    EXPECT_EQ(opna->s.status, 0);
    EXPECT_FALSE(irqpending(12));
    EXPECT_TRUE(nevent_iswork(NEVENT_FMTIMERA));
}

TEST_F(FmTimerTest, SharedLineWithThe86Pcm) {
    g_pcm86.irq = 12;
    g_pcm86.fifo = 0x20;   // PCM interrupt enabled, level at or below the threshold
    g_pcm86.virbuf = 0;
    reg(0x27, 0x01);       // timer A without its flag
    run(periodA(0));
    EXPECT_EQ(opna->s.status & 1, 0);
    EXPECT_EQ(g_pcm86.irqflag, 1);
    EXPECT_TRUE(irqpending(12));
    // stopping the timer keeps the line while the PCM interrupt is pending
    reg(0x27, 0x00);
    EXPECT_TRUE(irqpending(12));
}

TEST_F(FmTimerTest, CsmKeysChannel3AtEveryExpiry) {
    // channel 3 slots ready to sound
    for (UINT op = 0; op < 4; op++) {
        reg(0x52 + op * 4, 0x1f);
    }
    reg(0x27, 0x81);   // CSM, run A, flag disabled
    run(periodA(0));
    const OPNCH& ch = opna->opngen.opnch[2];
    for (int s = 0; s < 4; s++) {
        EXPECT_EQ(ch.slot[s].env_mode, EM_ATTACK) << s;
    }
    EXPECT_EQ(ch.playing, 0x0f);
}

} // namespace
