// Event scheduler: ordering, re-arming, slice cutting.
#include <gtest/gtest.h>

#include <vector>

#include "cpucore.h"
#include "nevent.h"
#include "pccore.h"

namespace {

// Drives the event scheduler without running a processor: a test sets events, endslice() pretends
// that the slice was used up, and nevent_progress() fires what is due and picks the next slice.
// CPU_BASECLOCK is the slice length, CPU_REMAINCLOCK what is left of it, and CPU_CLOCK the time at
// which the slice began. The callbacks log into g_fired, which SetUp clears together with the
// scheduler.
std::vector<int> g_fired;

void cb_record(NEVENTITEM item)
{
    // The position in g_nevent.item is the event's id, so the log can be compared with NEVENT_
    // constants.
    g_fired.push_back((int)(item - g_nevent.item));
}

void cb_periodic(NEVENTITEM item)
{
    g_fired.push_back((int)(item - g_nevent.item));
    // Inside a callback NEVENT_RELATIVE counts from the time the event was due, so a late call
    // does not shift later ones.
    nevent_set((NEVENTID)(item - g_nevent.item), 100, cb_periodic, NEVENT_RELATIVE);
}

int g_waitcalls;
void cb_wait(NEVENTITEM item)
{
    g_waitcalls++;
    if (g_waitcalls < 3) {
        // Leaving the flag set asks for another call at the next slice end; the third call clears
        // it and ends the wait.
        item->flag |= NEVENT_WAIT;
    } else {
        item->flag &= ~NEVENT_WAIT;
    }
}

class NEventTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        nevent_allreset();
        CPU_BASECLOCK = 0;
        CPU_REMAINCLOCK = 0;
        CPU_CLOCK = 0;
        pccore.baseclock = PCBASECLOCK25;
        pccore.multiple = 10;
        pccore.realclock = PCBASECLOCK25 * 10;
        pcstat.screendispflag = 1;
        g_fired.clear();
        g_waitcalls = 0;
    }

    // the processor uses up its slice (plus an overshoot)
    void endslice(SINT32 overshoot = 0)
    {
        // A negative remainder stands for clocks run beyond the slice, as when the last
        // instruction is a long one.
        CPU_REMAINCLOCK = -overshoot;
        nevent_progress();
    }
};

TEST_F(NEventTest, EqualTimesFireInTheOrderTheyWereSet)
{
    nevent_set(NEVENT_BEEP, 100, cb_record, NEVENT_ABSOLUTE);
    nevent_set(NEVENT_ITIMER, 100, cb_record, NEVENT_ABSOLUTE);
    nevent_set(NEVENT_MOUSE, 50, cb_record, NEVENT_ABSOLUTE);
    EXPECT_EQ(CPU_BASECLOCK, 50);
    endslice();
    ASSERT_EQ(g_fired, std::vector<int>({NEVENT_MOUSE}));
    // The slice is again 50 clocks, the distance from 50 to the two events at 100.
    EXPECT_EQ(CPU_BASECLOCK, 50);
    endslice();
    EXPECT_EQ(g_fired, std::vector<int>({NEVENT_MOUSE, NEVENT_BEEP, NEVENT_ITIMER}));
    EXPECT_EQ(CPU_CLOCK, 100u);
}

TEST_F(NEventTest, SettingAPendingEventMovesIt)
{
    nevent_set(NEVENT_BEEP, 100, cb_record, NEVENT_ABSOLUTE);
    nevent_set(NEVENT_ITIMER, 200, cb_record, NEVENT_ABSOLUTE);
    nevent_set(NEVENT_BEEP, 300, cb_record, NEVENT_ABSOLUTE);
    EXPECT_EQ(g_nevent.readyevents, 2u);
    // The level array is kept in firing order, so the moved event now stands behind the one at
    // 200.
    EXPECT_EQ(g_nevent.level[0], NEVENT_ITIMER);
    EXPECT_EQ(g_nevent.level[1], NEVENT_BEEP);
}

TEST_F(NEventTest, PeriodicEventKeepsItsPhaseThroughAnOvershoot)
{
    nevent_set(NEVENT_ITIMER, 100, cb_periodic, NEVENT_ABSOLUTE);
    endslice(7);
    ASSERT_EQ(g_fired.size(), 1u);
    // re-armed 100 after its due time: 7 clocks of the new slice are already gone
    EXPECT_EQ(CPU_BASECLOCK, 100);
    EXPECT_EQ(CPU_REMAINCLOCK, 93);
    EXPECT_EQ(nevent_getremain(NEVENT_ITIMER), 93);
    EXPECT_EQ(g_nevent.item[NEVENT_ITIMER].flag, 0u);
    // Each call ends a slice exactly at the next due time, so the firings fall on 200, 300 and so
    // on up to 1000 in spite of the first overshoot.
    for (int i = 0; i < 9; i++) {
        endslice();
    }
    EXPECT_EQ(g_fired.size(), 10u);
    EXPECT_EQ(CPU_CLOCK, 1000u);
}

TEST_F(NEventTest, AnEarlierEventCutsTheRunningSlice)
{
    nevent_set(NEVENT_ITIMER, 1000, cb_record, NEVENT_ABSOLUTE);
    CPU_REMAINCLOCK = 600;  // 400 clocks run
    nevent_set(NEVENT_BEEP, 100, cb_record, NEVENT_ABSOLUTE);
    // NEVENT_ABSOLUTE counts from the present moment: 400 clocks run plus 100 make a slice of 500,
    // and the older event is 1000 - 400 = 600 away.
    EXPECT_EQ(CPU_BASECLOCK, 500);
    EXPECT_EQ(CPU_REMAINCLOCK, 100);
    EXPECT_EQ(nevent_getremain(NEVENT_BEEP), 100);
    EXPECT_EQ(nevent_getremain(NEVENT_ITIMER), 600);
}

TEST_F(NEventTest, ATimeAlreadyPastStopsTheProcessorAtOnce)
{
    nevent_set(NEVENT_ITIMER, 1000, cb_record, NEVENT_ABSOLUTE);
    CPU_REMAINCLOCK = 200;  // 800 run
    nevent_set(NEVENT_BEEP, 300, cb_record, NEVENT_RELATIVE);  // from slot clock 0: past
    // 300 lies behind the 800 clocks already run, so nothing may remain of the slice. The event at
    // 1000 must not fire along with it.
    EXPECT_LE(CPU_REMAINCLOCK, 0);
    nevent_progress();
    EXPECT_EQ(g_fired, std::vector<int>({NEVENT_BEEP}));
}

TEST_F(NEventTest, NothingPendingGivesTheLongestSliceAndEndsTheFrame)
{
    endslice();
    EXPECT_EQ(CPU_BASECLOCK, NEVENT_MAXCLOCK);
    EXPECT_EQ(CPU_REMAINCLOCK, NEVENT_MAXCLOCK);
    EXPECT_EQ(pcstat.screendispflag, 0);
}

TEST_F(NEventTest, PendingFrameEventKeepsTheFrameRunning)
{
    nevent_set(NEVENT_FLAMES, 5000, cb_record, NEVENT_ABSOLUTE);
    nevent_set(NEVENT_BEEP, 100, cb_record, NEVENT_ABSOLUTE);
    endslice();
    EXPECT_EQ(pcstat.screendispflag, 1);
    endslice();  // the frame event itself expires: its callback decides
    EXPECT_EQ(pcstat.screendispflag, 1);
    // cb_record did not arm the frame event again, so this slice end finds none pending and clears
    // the flag.
    endslice();
    EXPECT_EQ(pcstat.screendispflag, 0);
}

TEST_F(NEventTest, WaitFlagCallsAgainAtEverySliceEndUntilCleared)
{
    nevent_set(NEVENT_KEYBOARD, 10, cb_wait, NEVENT_ABSOLUTE);
    for (int i = 0; i < 6; i++) {
        endslice();
    }
    EXPECT_EQ(g_waitcalls, 3);
    EXPECT_EQ(g_nevent.waitevents, 0u);
}

TEST_F(NEventTest, CancellingTheFirstEventDoesNotLengthenTheSlice)
{
    nevent_set(NEVENT_BEEP, 100, cb_record, NEVENT_ABSOLUTE);
    nevent_set(NEVENT_ITIMER, 300, cb_record, NEVENT_ABSOLUTE);
    nevent_reset(NEVENT_BEEP);
    // The slice keeps its old end at 100, where nothing is due; the next one covers the 200 clocks
    // left to the event at 300.
    EXPECT_EQ(CPU_BASECLOCK, 100);
    EXPECT_FALSE(nevent_iswork(NEVENT_BEEP));
    endslice();
    EXPECT_TRUE(g_fired.empty());
    EXPECT_EQ(CPU_BASECLOCK, 200);
    endslice();
    EXPECT_EQ(g_fired, std::vector<int>({NEVENT_ITIMER}));
}

TEST_F(NEventTest, IdleQueriesAndForcedOperations)
{
    EXPECT_EQ(nevent_getremain(NEVENT_SASIIO), -1);
    EXPECT_FALSE(nevent_iswork(NEVENT_SASIIO));
    nevent_reset(NEVENT_SASIIO);  // nothing to cancel

    nevent_set(NEVENT_SASIIO, 500, cb_record, NEVENT_ABSOLUTE);
    nevent_forceexecute(NEVENT_SASIIO);
    EXPECT_EQ(g_fired, std::vector<int>({NEVENT_SASIIO}));
    // A forced call runs the callback but leaves the event pending for its own time.
    EXPECT_TRUE(nevent_iswork(NEVENT_SASIIO));

    CPU_REMAINCLOCK = 120;
    nevent_forceexit();
    EXPECT_EQ(CPU_REMAINCLOCK, 0);
    // Length and remainder both drop by 120, so the 380 clocks already run are still accounted
    // for.
    EXPECT_EQ(CPU_BASECLOCK, 380);
    CPU_REMAINCLOCK = -5;  // an overshoot stays as it is
    nevent_forceexit();
    EXPECT_EQ(CPU_REMAINCLOCK, -5);
}

TEST_F(NEventTest, MillisecondsUseTheFullProcessorClock)
{
    // 2457600 Hz x 2048 does not fit 32 bits
    pccore.multiple = 2048;
    pccore.realclock = 0xffffffff;
    nevent_setbyms(NEVENT_HRTIMER, 1, cb_record, NEVENT_ABSOLUTE);
    // The product is 5033164800, so one millisecond is 5033164 clocks. A thousand of them exceed
    // the 32-bit signed clock field and are held at its maximum.
    EXPECT_EQ(g_nevent.item[NEVENT_HRTIMER].clock, 2457600LL * 2048 / 1000);
    nevent_setbyms(NEVENT_HRTIMER, 1000, cb_record, NEVENT_ABSOLUTE);
    EXPECT_EQ(g_nevent.item[NEVENT_HRTIMER].clock, INT32_MAX);
}

}  // namespace
