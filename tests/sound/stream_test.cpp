// Sound stream core: clock conversion, sync spans, registrations, buffer
// hand-off to the host sound manager.
#include "machine_fixture.h"

namespace {

class StreamTest : public SoundMachine {};

TEST_F(StreamTest, ClockConversion) {
    setclock(PCBASECLOCK25, 20);   // 49152000 Hz
    sound_changeclock();
    EXPECT_EQ(soundcfg.hzbase, 1764U);
    EXPECT_EQ(soundcfg.clockbase, 1966080U);
    EXPECT_EQ(soundcfg.minclock, 2229U);
    // a very fast clock halves both terms until the product fits 32 bits
    setclock(PCBASECLOCK25, 2048);
    sound_changeclock();
    const UINT64 realclock = (UINT64)PCBASECLOCK25 * 2048;
    EXPECT_LE(soundcfg.hzbase, 16777216 / (realclock / 6400));
    // the halving rounds up, so the ratio is a little off
    EXPECT_NEAR((double)soundcfg.clockbase / soundcfg.hzbase, (double)realclock / RATE, realclock / RATE * 0.03);
}

TEST_F(StreamTest, UnsupportedRateLeavesNoStream) {
    sound_destroy();
    EXPECT_EQ(sound_create(32000, 100), (UINT)FAILURE);
    StreamTap tap;
    tap.regist();
    CPU_CLOCK = 10000000;
    sound_sync();
    EXPECT_EQ(tap.frames(), 0U);
    EXPECT_EQ(sound_pcmlock(), nullptr);
    ASSERT_EQ(sound_create(RATE, 100), (UINT)SUCCESS);   // for TearDown
}

TEST_F(StreamTest, SixteenCallbacksInOrder) {
    static std::vector<int> order;
    order.clear();
    static int ids[17];
    for (int i = 0; i < 17; i++) {
        ids[i] = i;
        sound_streamregist(&ids[i], [](void* h, SINT32*, UINT) { order.push_back(*static_cast<int*>(h)); });
    }
    sound_streamregist(nullptr, nullptr);
    CPU_CLOCK = soundcfg.minclock * 4;
    sound_sync();
    ASSERT_EQ(order.size(), 16U);
    for (int i = 0; i < 16; i++) {
        EXPECT_EQ(order[i], i);
    }
}

TEST_F(StreamTest, SyncSpansAndTheCarriedRemainder) {
    StreamTap tap;
    tap.regist();
    const UINT32 start = soundcfg.lastclock;
    CPU_CLOCK = start + soundcfg.minclock - 1;
    sound_sync();
    EXPECT_EQ(tap.frames(), 0U);
    EXPECT_EQ(soundcfg.lastclock, start);

    // the next sync produces the samples of both spans
    CPU_CLOCK = start + 10007;
    sound_sync();
    const UINT32 n = (UINT32)((UINT64)10007 * soundcfg.hzbase / soundcfg.clockbase);
    EXPECT_EQ(tap.frames(), n);
    EXPECT_EQ(soundcfg.lastclock, start + (UINT32)((UINT64)n * soundcfg.clockbase / soundcfg.hzbase));
    EXPECT_LT(soundcfg.lastclock, start + 10007);

}

// Over many short syncs the samples follow the clock exactly.
TEST_F(StreamTest, SamplesFollowTheClock) {
    sound_destroy();
    ASSERT_EQ(sound_create(RATE, 1000), (UINT)SUCCESS);   // a buffer longer than the run
    sound_changeclock();
    sound_reset();
    StreamTap tap;
    tap.regist();
    const UINT32 start = soundcfg.lastclock;
    for (int i = 1; i <= 500; i++) {
        soundcfg.writecount = 0;   // no host hand-off: it would fill the buffer ahead
        CPU_CLOCK = start + (UINT32)(clocks_per_second() * i / 1000) + (i % 7) * 13;
        sound_sync();
    }
    EXPECT_NEAR((double)tap.frames(), RATE / 2, 1.0);
}

TEST_F(StreamTest, HandOffEveryHundredSamples) {
    soundcfg.writecount = 0;
    const UINT32 start = soundcfg.lastclock;
    const UINT64 per = soundcfg.clockbase / soundcfg.hzbase + 1;
    CPU_CLOCK = start + (UINT32)(per * 99);
    sound_sync();
    EXPECT_EQ(soundcfg.writecount, 99U);
    CPU_CLOCK = start + (UINT32)(per * 102);
    sound_sync();
    EXPECT_EQ(soundcfg.writecount, 0U);
}

TEST_F(StreamTest, FullBufferDropsSamplesButKeepsTheClock) {
    StreamTap tap;
    tap.regist();
    const UINT32 start = soundcfg.lastclock;
    CPU_CLOCK = start + (UINT32)clocks_per_second();   // one second in one sync
    sound_sync();
    EXPECT_LT(tap.frames(), (size_t)RATE);
    EXPECT_EQ(tap.frames() & (tap.frames() - 1), 0U);   // exactly one buffer
    EXPECT_GT(soundcfg.lastclock - start, (UINT32)(clocks_per_second() - soundcfg.clockbase));
}

TEST_F(StreamTest, LockFillsTheRestAndRefusesNesting) {
    StreamTap tap;
    tap.regist();
    CPU_CLOCK = 1000;
    const SINT32* buf = sound_pcmlock();
    ASSERT_NE(buf, nullptr);
    const size_t filled = tap.frames();
    EXPECT_GT(filled, 0U);
    EXPECT_EQ(soundcfg.lastclock, 1000U);
    EXPECT_EQ(sound_pcmlock(), nullptr);
    EXPECT_EQ(tap.frames(), filled);
    sound_pcmunlock(buf);
    buf = sound_pcmlock();
    EXPECT_NE(buf, nullptr);
    sound_pcmunlock(buf);
}

TEST_F(StreamTest, ResetEmptiesRegistrations) {
    StreamTap tap;
    tap.regist();
    sound_reset();
    CPU_CLOCK += 100000;
    sound_sync();
    EXPECT_EQ(tap.frames(), 0U);
}

} // namespace
