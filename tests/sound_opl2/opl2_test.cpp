// OPL2 model: pitch, waveform select, rhythm bass drum, status, timers and
// CSM key control.
#include <gtest/gtest.h>

#include <algorithm>

#include "../sound/sound_testutil.h"
#include "opl2_testutil.h"

namespace {

TEST(Opl2, PitchFollowsFnumBlockAndMultipleAtEachRate) {
    struct Case { int rate; int clock; UINT fnum, block, mul; double mult; };
    const Case cases[] = {
        {44100, 3579545, 0x244, 4, 1, 1.0}, {48000, 3579545, 0x244, 4, 1, 1.0},
        {22050, 3579545, 0x16b, 3, 1, 1.0}, {11025, 3579545, 0x200, 2, 2, 2.0},
        {96000, 3579545, 0x300, 5, 0, 0.5}, {44100, 3993600, 0x1a0, 4, 4, 4.0},
        {44100, 3579545, 0x3ff, 1, 15, 15.0},
    };
    for (const auto& c : cases) {
        Opl2 y(c.rate, c.clock);
        y.op(opoff(0, 0), 1, false);
        y.op(opoff(0, 1), c.mul, true);
        y.w(0xc0, 0x00);
        y.key(0, c.fnum, c.block);
        const auto out = y.render(c.rate);
        const double want = opl2freq(c.clock, c.fnum, c.block, c.mult);
        EXPECT_NEAR(zerocrossfreq(out, c.rate, 1000), want, want * 0.002)
            << c.rate << " " << c.clock << " " << c.fnum;
    }
}

TEST(Opl2, EveryChannelSoundsWithItsOwnPitch) {
    for (UINT ch = 0; ch < 9; ch++) {
        Opl2 y(44100);
        y.op(opoff(ch, 0), 1, false);
        y.op(opoff(ch, 1), 1, true);
        const UINT fnum = 0x150 + ch * 0x20;
        y.key(ch, fnum, 4);
        const auto out = y.render(22050);
        const double want = opl2freq(3579545, fnum, 4, 1.0);
        EXPECT_NEAR(zerocrossfreq(out, 44100, 1000), want, want * 0.002) << ch;
    }
}

double minimum(const std::vector<double>& v, size_t skip) {
    return *std::min_element(v.begin() + (long)skip, v.end());
}

TEST(Opl2, WaveformsActOnlyAfterWaveSelectIsEnabled) {
    // half sine (1), absolute sine (2) and quarter sine (3) have no negative
    // half; before 01h bit 5 is set their selection leaves the plain sine
    for (UINT8 wave = 1; wave < 4; wave++) {
        Opl2 y(44100);
        y.op(opoff(0, 0), 1, false);
        y.op(opoff(0, 1), 1, true, wave);
        y.key(0, 0x244, 4);
        const auto before = y.render(4410);
        EXPECT_LT(minimum(before, 1000), -1000) << int(wave);
        y.w(0x01, 0x20);
        y.w(0xe0 + opoff(0, 1), wave);
        const auto after = y.render(4410);
        EXPECT_GE(minimum(after, 0), 0) << int(wave);
        EXPECT_GT(peak(after), 1000) << int(wave);
    }
    // the Y8950 has no wave select
    Opl2 y(44100, 3579545, true);
    y.w(0x01, 0x20);
    y.op(opoff(0, 0), 1, false);
    y.op(opoff(0, 1), 1, true, 1);
    y.key(0, 0x244, 4);
    EXPECT_LT(minimum(y.render(4410), 1000), -1000);
}

TEST(Opl2, BassDrumIsTheCarrierDoubledAndIgnoresOperatorOneInAdditiveMode) {
    // channel 6 in additive connection: both operators heard as a channel,
    // only the carrier (doubled) as the bass drum
    auto setup = [](Opl2& y) {
        y.op(opoff(6, 0), 3, true);
        y.op(opoff(6, 1), 1, true);
        y.w(0x80 + opoff(6, 0), 0x0f);
        y.w(0x80 + opoff(6, 1), 0x0f);
        y.w(0xc6, 0x01);
        y.w(0xa6, 0x44);
    };
    Opl2 carrier(44100);
    carrier.op(opoff(6, 0), 3, false);
    carrier.op(opoff(6, 1), 1, true);
    carrier.w(0x80 + opoff(6, 1), 0x0f);
    carrier.w(0xc6, 0x01);
    carrier.key(6, 0x244, 4);
    const auto ref = carrier.render(8820);

    Opl2 bd(44100);
    setup(bd);
    bd.w(0xb6, (UINT8)((4 << 2) | 2));
    bd.w(0xbd, 0x30);
    const auto drum = bd.render(8820);
    for (size_t i = 0; i < ref.size(); i++) {
        ASSERT_EQ(drum[i], ref[i] * 2) << i;
    }

    // rhythm mode off keys the drum off at once: the fast release ends it
    bd.w(0xbd, 0x00);
    const auto after = bd.render(4410);
    EXPECT_GT(peak(after), 1000);
    EXPECT_EQ(peak(after, 2205), 0.0);
}

TEST(Opl2, StatusBitsOneAndTwoAlwaysSet) {
    Opl2 y(44100);
    EXPECT_EQ(y.status(), 0x06);
    y.w(0x04, 0x80);
    EXPECT_EQ(y.status() & 0x06, 0x06);
    // register reads are not supported by the OPL2
    EXPECT_EQ(y.rd(0x20), 0xff);
}

struct TimerLog {
    int calls = 0;
    int last_c = -1;
    double last_period = -1;
    int irq = -1;
};

void timerhandler(void* p, int c, double period) {
    auto* l = static_cast<TimerLog*>(p);
    l->calls++;
    l->last_c = c;
    l->last_period = period;
}

void irqhandler(void* p, int irq) { static_cast<TimerLog*>(p)->irq = irq; }

TEST(Opl2, TimersRunThroughTheHandlerAndRaiseFlags) {
    const double clock = 3579545;
    Opl2 y(44100, (int)clock);
    TimerLog log;
    YM3812SetTimerHandler(y.chip, timerhandler, &log);
    YM3812SetIRQHandler(y.chip, irqhandler, &log);
    // timer 1 counts 80 us steps (72 x 4 clocks), timer 2 320 us steps
    y.w(0x02, 0xf0);
    y.w(0x03, 0xfe);
    y.w(0x04, 0x01);
    EXPECT_EQ(log.last_c, 0);
    EXPECT_NEAR(log.last_period, 16 * 288 / clock, 1e-12);
    y.w(0x04, 0x03);
    EXPECT_EQ(log.last_c, 1);
    EXPECT_NEAR(log.last_period, 2 * 1152 / clock, 1e-12);

    // status reads do not run the timers
    for (int i = 0; i < 1000; i++) {
        EXPECT_EQ(y.status(), 0x06);
    }
    EXPECT_EQ(YM3812TimerOver(y.chip, 0), 1);
    EXPECT_EQ(y.status(), 0x80 | 0x40 | 0x06);
    EXPECT_EQ(log.irq, 1);
    EXPECT_NEAR(log.last_period, 16 * 288 / clock, 1e-12);   // re-armed
    YM3812TimerOver(y.chip, 1);
    EXPECT_EQ(y.status(), 0x80 | 0x60 | 0x06);
    y.w(0x04, 0x80);
    EXPECT_EQ(y.status(), 0x06);
    EXPECT_EQ(log.irq, 0);

    // a masked timer raises nothing; stopping calls the handler with 0
    y.w(0x04, 0x40 | 0x02);
    EXPECT_EQ(log.last_c, 0);
    EXPECT_EQ(log.last_period, 0.0);
    YM3812TimerOver(y.chip, 0);
    EXPECT_EQ(y.status(), 0x06);
}

TEST(Opl2, CsmKeyControlRestartsTheTonesOfReleasedOperators) {
    // two chips play the same released tone; only CSM mode with a timer 1
    // overflow restarts its phase (the key-on lasts no time, so the operator
    // stays in release)
    auto setup = [](Opl2& y, bool csm) {
        y.op(opoff(2, 0), 1, false);
        y.op(opoff(2, 1), 1, true);
        y.w(0x80 + opoff(2, 1), 0x03);
        y.key(2, 0x244, 4);
        y.render(2000);
        y.key(2, 0x244, 4, false);
        y.render(1017);
        y.w(0x08, csm ? 0x80 : 0x00);
        YM3812TimerOver(y.chip, 0);
    };
    Opl2 a(44100);
    Opl2 b(44100);
    Opl2 plain(44100);
    setup(a, true);
    setup(b, true);
    setup(plain, false);
    const auto oa = a.render(2000);
    const auto ob = b.render(2000);
    const auto op = plain.render(2000);
    EXPECT_EQ(oa, ob);
    EXPECT_NE(oa, op);
    EXPECT_GT(peak(oa), 100);
    // restarted at phase 0: the first sample after is the sine's start
    EXPECT_GE(oa[0], 0);
    EXPECT_LT(std::fabs(oa[0]), peak(oa) / 4);
}

TEST(Opl2, ZeroRateOrClockStaysSilentAndSafe) {
    for (auto [rate, clock] : {std::pair{0, 3579545}, std::pair{44100, 0}}) {
        Opl2 y(rate, clock);
        y.op(opoff(0, 0), 1, false);
        y.op(opoff(0, 1), 1, true);
        y.key(0, 0x244, 4);
        EXPECT_EQ(peak(y.render(1000)), 0.0);
    }
}

} // namespace
