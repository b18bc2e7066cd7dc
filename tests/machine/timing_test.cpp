// Frame pacing and the monotonic tick counter.
#include <gtest/gtest.h>

#include <ctime>

#include "headless.h"
#include "timing.h"
#include "vq7_tickcount.h"

namespace {

// Checks the frame counter against a clock that moves when a test changes headless.tick, and then
// the nanosecond counter against real time. The setup order matters: headless_reset comes before
// the fake clock is switched on, and timing_reset comes last so that counting starts from tick
// 1000.
class TimingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        headless_reset();
        headless.faketick = true;
        headless.tick = 1000;
        timing_reset();
    }
    void TearDown() override { headless_reset(); }
};

TEST_F(TimingTest, RateFromScanFrequencyAndLines)
{
    // 24830 / 440 is 56.43 frames a second; times 65536 / 1000 and truncated, that is 3698, the
    // frames per millisecond with 16 fraction bits.
    EXPECT_EQ(timing_setrate(440, 24830), 3698u);
    EXPECT_EQ(timing.msstep, 3698u);
}

TEST_F(TimingTest, CountsFramesAndCapsALongGap)
{
    timing_setrate(440, 24830);
    headless.tick += 1000;
    const UINT onesecond = timing_getcount();
    // 3698000 >> 16 gives 56 whole frames.
    EXPECT_EQ(onesecond, 3698u * 1000 >> 16);
    // same millisecond: unchanged
    EXPECT_EQ(timing_getcount(), onesecond);

    timing_reset();
    headless.tick += 5000;
    EXPECT_EQ(timing_getcount(), onesecond);  // only 1000 ms are counted
}

TEST_F(TimingTest, PeekDoesNotConsume)
{
    timing_setrate(440, 24830);
    headless.tick += 100;
    const UINT peek = timing_getcount_baseclock();
    // 369800 >> 16 is 5, while the raw count keeps the fraction, about 5.64.
    EXPECT_EQ(peek, 3698u * 100 >> 16);
    EXPECT_NEAR(timing_getcount_raw(), 3698.0 * 100 / 65536, 1e-9);
    EXPECT_EQ(timing.cnt, 0u);
    EXPECT_EQ(timing_getcount(), peek);
    timing_setcount(2);
    EXPECT_EQ(timing.cnt, 2u);
}

TEST_F(TimingTest, TickWrapsInUnsignedArithmetic)
{
    timing_setrate(440, 24830);
    headless.tick = 0xfffffff0;
    // Starts counting just below the wrap: 10h - FFFFFFF0h is 20h, and 3698 * 32 >> 16 is 1 frame.
    timing_reset();
    headless.tick = 0x10;  // 32 ms later
    EXPECT_EQ(timing_getcount(), 3698u * 32 >> 16);
}

TEST(TickCount, MonotonicNanoseconds)
{
    VQ7_TickCount_Initialize();
    const SINT64 a = VQ7_TickCount_GetCountFromInit();
    struct timespec ts = {0, 20000000};
    nanosleep(&ts, nullptr);
    const SINT64 b = VQ7_TickCount_GetCountFromInit();
    EXPECT_GE(a, 0);
    EXPECT_GE(b - a, 20000000);
    // The upper bound is loose because a busy machine may wake the sleeper late.
    EXPECT_LT(b - a, 2000000000);
    EXPECT_GT(VQ7_TickCount_GetFrequency(), 0);
    SINT64 c = 0;
    EXPECT_TRUE(QueryPerformanceCounter(&c));
    EXPECT_GE(c, VQ7_TickCount_GetCount() - 1000000000);
}

}  // namespace
