// Interval timer through its ports.
#include "io_fixture.h"

#include "io/pic.h"
#include "io/pit.h"

namespace {

class PitTest : public IoFixture {
protected:
    void SetUp() override
    {
        IoFixture::SetUp();
        pic_reset(&vq7cfg);
        itimer_reset(&vq7cfg);
        pic_bind();
        itimer_bind();
        iocore.busclock = 0;  // port accesses take no time: counts stay exact
    }

    // counts IRQ 0 requests over the given clocks, taking each one away
    static int count_irq0(UINT64 clocks, UINT64 step)
    {
        int n = 0;
        for (UINT64 t = 0; t < clocks; t += step) {
            run(step);
            // A request is a single bit, so the step has to be shorter than the timer period or
            // two expiries would count as one. Clearing the bit directly also avoids leaving IRQ 0
            // in service.
            if (pic.pi[0].irr & 1) {
                n++;
                pic.pi[0].irr &= ~1;
            }
        }
        return n;
    }

    static UINT read_count0(void)
    {
        iocore_out8(0x77, 0x00);  // latch channel 0
        // The first read gives the low byte and the second the high byte, so the channel must be
        // in a both-bytes mode and not be halfway through an earlier pair.
        const UINT lo = iocore_inp8(0x71);
        const UINT hi = iocore_inp8(0x71);
        return lo | (hi << 8);
    }
};

TEST_F(PitTest, ResetValues)
{
    EXPECT_EQ(pit.ch[0].ctrl, 0x16);
    EXPECT_EQ(pit.ch[0].flag, PIT_FLAG_I);
    // This matches the base clock divided by 2000 and rounded: 2457600 gives 1229, and the 1996800
    // selected below gives 998.
    EXPECT_EQ(pit.ch[1].value, 1229);
    EXPECT_EQ(pit.ch[2].ctrl, 0x36);
    EXPECT_EQ(pit.ch[4].ch, 4);
    // With no count loaded the channel runs the full 65536, and one count lasts as many clocks as
    // the multiple, 10.
    EXPECT_EQ(nevent_getremain(NEVENT_ITIMER), 65536 * 10);
    EXPECT_EQ(sizeof(_PIT), 40u);

    setclock(PCBASECLOCK20, 10);
    itimer_reset(&vq7cfg);
    EXPECT_EQ(pit.ch[1].value, 998);
}

TEST_F(PitTest, SystemTimerAtOneHundredHertz)
{
    setclock(PCBASECLOCK20, 10);
    iocore_out8(0x77, 0x36);
    iocore_out8(0x71, 19968 & 0xff);
    iocore_out8(0x71, 19968 >> 8);
    // 19968 counts at 1996800 Hz make exactly 100 periods a second. The counting below steps by a
    // quarter period, so no two requests merge.
    EXPECT_EQ(nevent_getremain(NEVENT_ITIMER), 19968 * 10);
    // one emulated second
    EXPECT_EQ(count_irq0((UINT64)PCBASECLOCK20 * 10, 19968 * 10 / 4), 100);
}

TEST_F(PitTest, SmallCountsActAs65536)
{
    // 16h selects the low byte only, so a single write completes the count and restarts the
    // channel.
    iocore_out8(0x77, 0x16);
    for (UINT8 count : {1, 8}) {
        iocore_out8(0x71, count);
        EXPECT_EQ(nevent_getremain(NEVENT_ITIMER), 65536 * 10) << (int)count;
    }
    // 9 is the first count taken literally, giving 9 * 10 = 90 clocks.
    iocore_out8(0x71, 9);
    EXPECT_EQ(nevent_getremain(NEVENT_ITIMER), 90);
}

TEST_F(PitTest, LowByteAloneDoesNotRestartTheChannel)
{
    iocore_out8(0x77, 0x36);
    run(1000);
    // In a both-bytes mode the low byte is only held. The old event keeps running, 1000 clocks
    // down, until the high byte completes 1234h and restarts it.
    iocore_out8(0x71, 0x34);
    EXPECT_EQ(nevent_getremain(NEVENT_ITIMER), 65536 * 10 - 1000);
    iocore_out8(0x71, 0x12);
    EXPECT_EQ(nevent_getremain(NEVENT_ITIMER), 0x1234 * 10);
    EXPECT_EQ(pit.ch[0].ctrl & PIT_STAT_CMD, 0);
}

TEST_F(PitTest, OneShotRaisesOnceThenRunsQuietly)
{
    iocore_out8(0x77, 0x30);  // mode 0, both bytes
    iocore_out8(0x71, 100);
    iocore_out8(0x71, 0);
    // The count of 100 expires after 1000 clocks. The span covers three more rounds of 65536
    // counts, in which the event keeps running but raises no further request.
    EXPECT_EQ(count_irq0(100 * 10 * 3 + 65536 * 10 * 3, 500), 1);
    EXPECT_TRUE(nevent_iswork(NEVENT_ITIMER));
}

TEST_F(PitTest, ControlWordWithdrawsAPendingRequest)
{
    pic_setirq(0);
    EXPECT_EQ(pic.pi[0].irr & 1, 1);
    // Any of these writes addressed to channel 0 takes IRQ 0 back, whether it sets a mode or only
    // latches the count.
    iocore_out8(0x77, 0x36);
    EXPECT_EQ(pic.pi[0].irr & 1, 0);
    pic_setirq(0);
    iocore_out8(0x77, 0x00);  // a latch command too
    EXPECT_EQ(pic.pi[0].irr & 1, 0);
}

TEST_F(PitTest, CountReadsFollowTheEvent)
{
    iocore_out8(0x77, 0x36);
    iocore_out8(0x71, 0x00);
    iocore_out8(0x71, 0x10);  // 4096
    // At 10 clocks a count this is 1000 counts, leaving 3096.
    run(1000 * 10);
    EXPECT_EQ(read_count0(), 4096u - 1000);
    // reading live, low then high
    run(10 * 10);
    // The latch was used up by the two reads in read_count0, so these see the running count: 3086
    // is 0C0Eh, read as 0Eh and then 0Ch. No time passes between them, so the halves agree.
    EXPECT_EQ(iocore_inp8(0x71), (UINT8)(4096 - 1010));
    EXPECT_EQ(iocore_inp8(0x71), (UINT8)((4096 - 1010) >> 8));
}

TEST_F(PitTest, ReadBackLatchesTheSelectedStatusOnly)
{
    // In E2h bit 5 is set, so no count is latched, bit 4 is clear, so the status is, and bit 1
    // selects channel 0. DAh below reverses bits 5 and 4 and selects channels 0 and 2 through bits
    // 1 and 3.
    iocore_out8(0x77, 0xe2);  // read-back: status only, channel 0
    EXPECT_TRUE(pit.ch[0].flag & PIT_FLAG_S);
    EXPECT_FALSE(pit.ch[1].flag & PIT_FLAG_S);
    EXPECT_FALSE(pit.ch[0].flag & PIT_FLAG_C);
    // The latched status comes before any count byte, and reading it clears the flag.
    EXPECT_EQ(iocore_inp8(0x71), 0x16);
    EXPECT_FALSE(pit.ch[0].flag & PIT_FLAG_S);
    // read-back of the count of channels 0 and 2
    iocore_out8(0x77, 0xda);
    EXPECT_TRUE(pit.ch[0].flag & PIT_FLAG_C);
    EXPECT_TRUE(pit.ch[2].flag & PIT_FLAG_C);
    EXPECT_FALSE(pit.ch[1].flag & PIT_FLAG_C);
}

TEST_F(PitTest, BeeperChannelCounts)
{
    EXPECT_FALSE(nevent_iswork(NEVENT_BEEP));
    EXPECT_EQ(iocore_inp8(0x73), 0);
    EXPECT_EQ(iocore_inp8(0x73), 0);

    iocore_out8(0x77, 0x76);  // channel 1, mode 3
    iocore_out8(0x73, 0xcd);
    iocore_out8(0x73, 0x04);
    EXPECT_EQ(pit.ch[1].value, 0x04cd);
    EXPECT_EQ(iocore_inp8(0x73), 0xcc);  // mode 3 reads the count with bit 0 clear
    EXPECT_EQ(iocore_inp8(0x73), 0x04);

    iocore_out8(0x77, 0x72);  // mode 1: one-shot re-armed from its expiry
    iocore_out8(0x73, 0x10);
    iocore_out8(0x73, 0x00);
    // The 16 counts end exactly here, and the expiry queues a long event of 100000h clocks. The
    // bound below allows it to be up to 160 clocks further on.
    run(16 * 10);
    EXPECT_TRUE(nevent_iswork(NEVENT_BEEP));
    EXPECT_GE(nevent_getremain(NEVENT_BEEP), 0x100000 - 16 * 10);
}

TEST_F(PitTest, SingleMirrorPortsReachTheSameChannels)
{
    iocore_out8(0x3fdf, 0x36);
    iocore_out8(0x3fd9, 0x00);
    iocore_out8(0x3fd9, 0x20);
    EXPECT_EQ(pit.ch[0].value, 0x2000);
    // The latch through the mirror control port freezes 2000h, which the mirror data port then
    // returns low byte first.
    iocore_out8(0x3fdf, 0x00);
    EXPECT_EQ(iocore_inp8(0x3fd9), 0x00);
    EXPECT_EQ(iocore_inp8(0x3fd9), 0x20);
    EXPECT_EQ(iocore_inp8(0x77), 0xff);
    iocore_out8(0x7f, 0xb6);  // 79h-7Fh mirror 71h-77h
    // The top two bits of B6h choose channel 2 and are not stored; PIT_STAT_CMD stays set until a
    // count arrives.
    EXPECT_EQ(pit.ch[2].ctrl, (0xb6 & 0x3f) | PIT_STAT_CMD);
}

TEST_F(PitTest, BoardChannelsThroughTheGenericFunctions)
{
    PITCH p = &pit.ch[4];
    pit_setflag(p, 0x34);  // mode 2, both bytes
    // True means the count is not complete yet, so the caller has nothing to start; the second
    // byte completes 0100h and returns false.
    EXPECT_TRUE(pit_setcount(p, 0x00));
    EXPECT_FALSE(pit_setcount(p, 0x01));
    EXPECT_EQ(p->value, 0x0100);
    pit_setflag(p, 0x32);  // mode 1
    p->flag |= PIT_FLAG_I;
    pit_setcount(p, 0x00);
    // Here the count is complete, but in mode 1 with PIT_FLAG_I set the result is still true, so
    // the caller does not start counting on the write.
    EXPECT_TRUE(pit_setcount(p, 0x02));  // gate-triggered while armed
    pit_setflag(p, 0x00);
    EXPECT_EQ(pit_getstat(p), 0);  // channel 4 counts nothing
}

}  // namespace
