// Beeper: tone frequency from the timer count, gating events, counter samples.
#include "io/pit.h"
#include "io/sysport.h"
#include "machine_fixture.h"
#include "sound/beep.h"
#include "sound_testutil.h"

namespace {

class BeepTest : public SoundMachine {
protected:
    void SetUp() override {
        SoundMachine::SetUp();
        beep_reset();
    }
};

TEST_F(BeepTest, CountToIncrement) {
    beep_hzset(127);
    EXPECT_EQ(g_beep.hz, 0);
    beep_hzset(2000);
    EXPECT_EQ(g_beep.hz, (UINT16)(2457600.0 * 16384 / RATE / 2000));
    // at a low rate the increment would pass 32767: no tone
    beep_initialize(8000);
    beep_hzset(128);
    EXPECT_EQ(g_beep.hz, 0);
}

TEST_F(BeepTest, ToneFrequencyFollowsTheTimer) {
    beep_hzset(2458);   // 2457600 / 2458 = 999.8 Hz
    g_beep.lastenable = 1;
    auto s = channel(render(beep_getpcm, &g_beep, RATE), 0);
    // the increment is truncated: f = hz x 4 x rate / 65536
    EXPECT_NEAR(zerocrossfreq(s, RATE), g_beep.hz * 4.0 * RATE / 65536, 0.5);
    EXPECT_NEAR(zerocrossfreq(s, RATE), 2457600.0 / 2458, 2.0);
    EXPECT_EQ(peak(s), 3 * 4 * 256);
}

TEST_F(BeepTest, VolumeZeroAddsNothing) {
    beep_setvol(0);
    g_beep.lastenable = 1;
    for (UINT8 mode : {0, 1}) {
        g_beep.mode = mode;
        g_beep.events = 1;
        auto pcm = render(beep_getpcm, &g_beep, 64);
        EXPECT_EQ(peak(channel(pcm, 0)), 0) << (int)mode;
    }
}

TEST_F(BeepTest, LevelWithoutTone) {
    g_beep.lastenable = 1;   // level on, hz 0, cnt bit 15 clear
    auto pcm = render(beep_getpcm, &g_beep, 16);
    for (SINT32 v : pcm) {
        ASSERT_EQ(v, 3 * -4 * 256);
    }
    vq7cfg.vol_master = 50;
    pcm = render(beep_getpcm, &g_beep, 4);
    EXPECT_EQ(pcm[0], 3 * -4 * 256 * 50 / 100);
}

TEST_F(BeepTest, EventInsideASamplePlaysItsOnTime) {
    // on exactly half-way through the first sample
    g_beep.events = 1;
    g_beep.event[0].clock = 0x8000;
    g_beep.event[0].enable = 1;
    beep_hzset(0);
    auto pcm = render(beep_getpcm, &g_beep, 3);
    EXPECT_EQ(pcm[0], (3 * 32768) >> 6);
    EXPECT_EQ(pcm[1], 1536);
    EXPECT_EQ(pcm[2], 3 * -4 * 256);   // then a whole sample at the on level
    EXPECT_EQ(g_beep.lastenable, 1);
    EXPECT_EQ(g_beep.events, 0U);
}

TEST_F(BeepTest, GatesRecordEventsAtTheirClock) {
    sysport.c = 0x00;   // buzzer bit 3 clear: on
    beep_oneventset();
    EXPECT_EQ(g_beep.buz, 1);
    EXPECT_EQ(g_beep.events, 0U);   // the timer gate is still low
    CPU_CLOCK = soundcfg.lastclock + 1000;
    beep_lheventset(1);
    ASSERT_EQ(g_beep.events, 1U);
    EXPECT_EQ(g_beep.event[0].enable, 1);
    EXPECT_EQ(g_beep.event[0].clock, beepcfg.samplebase * 1000);
    EXPECT_EQ(g_beep.enable, 1);
    sysport.c = 0x08;
    beep_oneventset();
    EXPECT_EQ(g_beep.events, 2U);
    EXPECT_EQ(g_beep.enable, 0);
}

TEST_F(BeepTest, ModeChangeClearsLevelsAndLog) {
    g_beep.low = 1;
    g_beep.enable = 1;
    g_beep.lastenable = 1;
    g_beep.events = 5;
    pit.ch[1].ctrl = 0x30;   // counting mode 0 (PIT mode 0)
    beep_modeset();
    EXPECT_EQ(g_beep.mode, 0);
    EXPECT_EQ(g_beep.low, 0);
    EXPECT_EQ(g_beep.enable, 0);
    EXPECT_EQ(g_beep.lastenable, 0);
    EXPECT_EQ(g_beep.events, 0U);
    EXPECT_EQ(g_beep.clock, soundcfg.lastclock);
}

TEST_F(BeepTest, CounterSamplesPlayTheLog) {
    g_beep.mode = 0;
    g_beep.events = 1;
    for (UINT i = 0; i < 4; i++) {
        beep_data[i] = (UINT16)(112 + i);
        beep_time[i] = 1000 + i * 100;
    }
    g_beep.beep_data_curr_loc = 0;
    g_beep.beep_data_load_loc = 4;
    // the logged span 1000-1300 is stretched over the 4 frames (75 clocks each)
    auto pcm = render(beep_getpcm, &g_beep, 4);
    // value 112 is the zero level; each step is 48 x volume
    EXPECT_EQ(pcm[0], 0);
    EXPECT_EQ(pcm[2], 0);
    EXPECT_EQ(pcm[4], 3 * 48);
    EXPECT_EQ(pcm[6], 3 * 48 * 2);
    EXPECT_EQ(g_beep.beep_data_curr_loc, 3U);
}

} // namespace
