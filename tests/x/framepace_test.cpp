// Frame pacing against a fake host clock: which frames run, which are drawn,
// when the loop sleeps, and how a stalled host is caught up.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "headless.h"
#include "timing.h"
#include "x/framepace.h"

namespace {

struct Record {
    std::string frames;     // D drawn, s skipped, in order
    UINT sleeps = 0;
    UINT resets = 0;
};

Record rec;

void runframe(BOOL draw)
{
    rec.frames += draw ? 'D' : 's';
}

// Sleeping is the only thing that lets host time pass.
void sleep1ms(void)
{
    rec.sleeps++;
    headless.tick++;
}

void framereset(UINT count)
{
    (void)count;
    rec.resets++;
}

const FRAMEPACEHOST host = {runframe, sleep1ms, framereset};

class FramePace : public ::testing::Test {
protected:
    void SetUp() override
    {
        headless_reset();
        headless.faketick = true;
        headless.tick = 1000;
        // one frame per 16 ms: 32000 x 8192 / 512 / 125 = 4096 (1/16 in 16.16)
        timing_setrate(512, 32000);
        timing_reset();
        framepace_init();
        rec = Record();
    }

    void steps(UINT n, UINT8 nowait, UINT8 drawskip)
    {
        for (UINT i = 0; i < n; i++) {
            framepace_step(&host, nowait, drawskip);
        }
    }

    // Steps until the fake clock has advanced by ms.
    void run_for(UINT ms, UINT8 nowait, UINT8 drawskip)
    {
        const UINT32 end = headless.tick + ms;
        while (headless.tick < end) {
            framepace_step(&host, nowait, drawskip);
        }
    }
};

TEST_F(FramePace, AutomaticOnAFastHostDrawsEveryFrameWhenDue)
{
    run_for(16 * 20, 0, 0);
    EXPECT_GE(rec.frames.size(), 19u);
    EXPECT_LE(rec.frames.size(), 21u);
    EXPECT_EQ(rec.frames.find('s'), std::string::npos) << rec.frames;
    EXPECT_EQ(framepace.framemax, 1u);
    // between frames the loop waits in 1 ms steps
    EXPECT_GE(rec.sleeps, 16u * 19);
}

TEST_F(FramePace, AutomaticDropsTheBacklogOfAStall)
{
    run_for(16 * 5, 0, 0);
    const size_t before = rec.frames.size();
    const UINT sleeps = rec.sleeps;
    headless.tick += 2000;      // the host stalls; at most 1000 ms count
    steps(40, 0, 0);
    const std::string after = rec.frames.substr(before);
    // the group that completes drops the backlog instead of running the
    // missed frames; then the loop waits for host time again
    EXPECT_LE(after.size(), 5u) << after;
    EXPECT_GT(rec.sleeps, sleeps);
    EXPECT_LT(timing.cnt, 12u);
}

TEST_F(FramePace, AutomaticGroupsGrowOnASlowHost)
{
    // a host that takes 32 ms per frame: groups grow and frames go undrawn
    FRAMEPACEHOST slow = host;
    slow.runframe = [](BOOL draw) {
        runframe(draw);
        headless.tick += 32;
    };
    for (UINT i = 0; i < 60; i++) {
        framepace_step(&slow, 0, 0);
    }
    EXPECT_GE(framepace.framemax, 2u);
    const size_t drawn = std::count(rec.frames.begin(), rec.frames.end(), 'D');
    EXPECT_LT(drawn, rec.frames.size());
    EXPECT_LE(framepace.framemax, 12u);
}

TEST_F(FramePace, NoWaitWithFixedSkipDrawsEveryThirdFrame)
{
    steps(9, 1, 3);
    EXPECT_EQ(rec.frames, "DssDssDss");
    EXPECT_EQ(rec.sleeps, 0u);
    EXPECT_EQ(rec.resets, 3u);
}

TEST_F(FramePace, NoWaitAutomaticDrawsAboutOnceAFramePeriod)
{
    // the host clock does not move: frames run back to back, one drawn
    steps(5, 1, 0);
    EXPECT_EQ(rec.frames, "Dssss");
    // a frame period later the next frame notices it; the one after is drawn
    headless.tick += 16;
    steps(2, 1, 0);
    EXPECT_EQ(rec.frames, "DsssssD");
    EXPECT_EQ(rec.sleeps, 0u);
}

TEST_F(FramePace, FixedSkipRunsTheGroupThenWaitsForItsPeriods)
{
    run_for(16 * 8, 0, 2);
    EXPECT_GE(rec.frames.size(), 7u);
    EXPECT_LE(rec.frames.size(), 10u);
    for (size_t i = 0; i < rec.frames.size(); i++) {
        EXPECT_EQ(rec.frames[i], (i % 2 == 0) ? 'D' : 's') << rec.frames;
    }
    EXPECT_GT(rec.sleeps, 0u);
}

}  // namespace
