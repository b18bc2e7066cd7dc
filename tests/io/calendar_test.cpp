// Calendar clock, the uPD4990 serial interface and the high-resolution timer.
#include "io_fixture.h"

#include "calendar.h"
#include "cpumem.h"
#include "io/pic.h"
#include "io/upd4990.h"

namespace {

class CalendarTest : public IoFixture {
protected:
    void SetUp() override
    {
        // The host time is fixed before calendar_initialize() so that the calendar starts from it.
        IoFixture::SetUp();
        headless.fixedtime = true;
        headless.time = {2024, 2, 3, 28, 23, 59, 50, 0};  // Wed 28 Feb 2024 23:59:50
        calendar_initialize();
        pic_reset(&vq7cfg);
        uPD4990_reset(&vq7cfg);
        uPD4990_bind();
    }

    static void bcd(UINT8 *out) { calendar_getvir(out); }

    static void chip(UINT8 v) { iocore_out8(0x20, v); }
};

TEST_F(CalendarTest, BcdYearsAcrossTheCentury)
{
    const struct {
        UINT8 year;
        // Two-digit years from 80h up belong to the 1900s and those below to the 2000s. The other
        // bytes are month in the high nibble with weekday in the low one, day, hour, minute and
        // second, so 15h is January, weekday 5.
        UINT16 want;
    } cases[] = {{0x79, 2079}, {0x80, 1980}, {0x00, 2000}, {0x99, 1999}};
    for (const auto &c : cases) {
        const UINT8 in[6] = {c.year, 0x15, 0x31, 0x12, 0x34, 0x56};
        calendar_set(in);
        EXPECT_EQ(cal.dt.year, c.want);
        UINT8 out[6];
        bcd(out);
        EXPECT_EQ(0, std::memcmp(in, out, 6));
    }
}

TEST_F(CalendarTest, VirtualClockRunsOneSecondPer56Point4Frames)
{
    headless.time = {2023, 6, 1, 1, 10, 0, 0, 0};
    calendar_initialize();
    // 564 frames / 56.4 frames per second = 10 seconds.
    for (int i = 0; i < 564; i++) {
        calendar_inc();
    }
    EXPECT_EQ(cal.dt.second, 10);
    EXPECT_EQ(cal.dt.minute, 0);
}

TEST_F(CalendarTest, LeapDayAndWeekdayAtMidnight)
{
    // 23:59:50 on 28 Feb 2024, a Wednesday
    for (int i = 0; i < 564; i++) {
        calendar_inc();
    }
    EXPECT_EQ(cal.dt.month, 2);
    EXPECT_EQ(cal.dt.day, 29);
    EXPECT_EQ(cal.dt.week, 4);
    EXPECT_EQ(cal.dt.hour, 0);

    // The weekday is counted on from the value set, not worked out from the date: 23h is February
    // with weekday 3, and midnight makes it 4. 57 frames are the first whole number above 56.4,
    // enough for one second.
    const UINT8 nonleap[6] = {0x23, 0x23, 0x28, 0x23, 0x59, 0x59};
    calendar_set(nonleap);
    for (int i = 0; i < 57; i++) {
        calendar_inc();
    }
    EXPECT_EQ(cal.dt.month, 3);
    EXPECT_EQ(cal.dt.day, 1);
    EXPECT_EQ(cal.dt.week, 4);

    // C6h is December with weekday 6, so one second carries through day, month, year and century,
    // and the weekday wraps to 0.
    const UINT8 newyear[6] = {0x99, 0xc6, 0x31, 0x23, 0x59, 0x59};
    calendar_set(newyear);
    for (int i = 0; i < 57; i++) {
        calendar_inc();
    }
    EXPECT_EQ(cal.dt.year, 2000);
    EXPECT_EQ(cal.dt.month, 1);
    EXPECT_EQ(cal.dt.week, 0);
}

TEST_F(CalendarTest, RealClockIsAskedOncePerFrame)
{
    vq7cfg.calendar = 1;
    UINT8 out[6];
    calendar_get(out);
    EXPECT_EQ(out[5], 0x50);
    // The host clock moves on, but the value read earlier in the frame is kept until
    // calendar_inc() starts a new one.
    headless.time.second = 51;
    calendar_get(out);
    EXPECT_EQ(out[5], 0x50);  // same frame
    calendar_inc();
    calendar_get(out);
    EXPECT_EQ(out[5], 0x51);
    calendar_getreal(out);
    EXPECT_EQ(out[0], 0x24);
}

TEST_F(CalendarTest, TimeReadShiftsOutFortyBitsLeastSignificantFirst)
{
    const UINT8 t[6] = {0x24, 0x53, 0x17, 0x08, 0x45, 0x36};  // 17 May, weekday 3
    calendar_set(t);
    // time read (command 3), then shift (command 1), each strobed
    chip(0x03);
    // Bit 3 is the strobe: the command is set up with it low, latched with it high, then released.
    chip(0x0b);
    chip(0x03);
    chip(0x01);
    chip(0x09);
    chip(0x01);
    // The shift command already presents bit 0, so only 39 clock pulses follow for the 40 bits.
    // The year is not among them.
    UINT64 bits = uPD4990.cdat & 1;
    for (int i = 1; i < 40; i++) {
        chip(0x11);  // CLK high
        bits |= (UINT64)(uPD4990.cdat & 1) << i;
        chip(0x01);  // CLK low
    }
    // second, minute, hour, day, month/weekday
    const UINT64 want = 0x36ull | (0x45ull << 8) | (0x08ull << 16) | (0x17ull << 24) | (0x53ull << 32);
    EXPECT_EQ(bits, want);
}

TEST_F(CalendarTest, PortTwentyTwoHasItsOwnLatch)
{
    iocore_out8(0x22, 0x5a);
    EXPECT_EQ(iocore_inp8(0x22), 0x5a);
    EXPECT_EQ(uPD4990.last, 0);
    iocore_out8(0x2e, 0x07);  // an even mirror of 20h
    EXPECT_EQ(uPD4990.last, 0x07);
}

TEST_F(CalendarTest, HighResolutionTimerDividers)
{
    const struct {
        UINT8 set;
        UINT8 read;
        int events;  // 1/64 s events per IRQ 15
    } cases[] = {{0, 0x80, 1}, {1, 0x81, 2}, {3, 0x83, 4}};
    // Clocks in 1/64 s at a multiplier of 10.
    const UINT64 tick = ((UINT64)PCBASECLOCK25 * 10) >> 6;
    for (const auto &c : cases) {
        iocore_out8(0x128, c.set);
        EXPECT_EQ(iocore_inp8(0x128), c.read);
        // line up on an interrupt, then count events to the next
        int n = 0;
        // IRQ 15 is bit 7 of the slave controller. The guard ends the wait after 8 ticks if no
        // request comes.
        for (int guard = 0; guard < 8 && !(pic.pi[1].irr & 0x80); guard++) {
            run(tick);
        }
        // Raised by hand so that the read below has a request to lower even if the wait ran out.
        pic_setirq(15);
        EXPECT_EQ(iocore_inp8(0x128), c.read);
        EXPECT_EQ(pic.pi[1].irr & 0x80, 0);  // reading lowers IRQ 15
        do {
            run(tick);
            n++;
        } while (!(pic.pi[1].irr & 0x80) && n < 8);
        EXPECT_EQ(n, c.events) << (int)c.set;
        // A request left pending would end the next case's line-up loop at once, before it had met
        // an interrupt of the new divider.
        pic_resetirq(15);
    }
    iocore_out8(0x128, 2);
    EXPECT_EQ(iocore_inp8(0x128), 0x82);
}

TEST_F(CalendarTest, BiosTimeCounterWrapsAtMidnight)
{
    // 2764799 is 86400 * 32 - 1, the last 1/32 s of a day, held in the low 22 bits. The next count
    // clears it and carries into bit 22, turning 1 into 2; the ABh in the top byte is gone from
    // the expected value.
    const UINT32 start = 2764799 | (1u << 22) | 0xab000000;
    mem[0x4f1] = (UINT8)start;
    mem[0x4f2] = (UINT8)(start >> 8);
    mem[0x4f3] = (UINT8)(start >> 16);
    mem[0x4f4] = (UINT8)(start >> 24);
    const UINT64 tick = ((UINT64)PCBASECLOCK25 * 10) >> 6;
    run(tick * 2);  // every second event counts 1/32 s
    const UINT32 now = mem[0x4f1] | (mem[0x4f2] << 8) | (mem[0x4f3] << 16) | ((UINT32)mem[0x4f4] << 24);
    EXPECT_EQ(now, 2u << 22);
}

TEST_F(CalendarTest, TimerPeriodHoldsAtTheHighestMultiplier)
{
    // Binding again after setclock() schedules the timer with the new clock. The expected period
    // is multiplied out in 64 bits and narrowed only after the shift.
    setclock(PCBASECLOCK25, 2048);
    uPD4990_bind();
    EXPECT_EQ(nevent_getremain(NEVENT_HRTIMER), (SINT32)(((UINT64)PCBASECLOCK25 * 2048) >> 6));
}

}  // namespace
