// SSG generator: volume table, tone and noise periods, envelope shapes, clicks.
#include <gtest/gtest.h>

#include <cmath>

#include "sound/psggen.h"
#include "sound_testutil.h"

namespace {

struct PsgFixture : ::testing::Test {
    _PSGGEN psg;
    void init(UINT rate) {
        psggen_initialize(rate);
        psggen_setvol(64);
        psggen_reset(&psg);
    }
    void SetUp() override { init(44100); }
    void reg(UINT r, UINT8 v) { psggen_setreg(&psg, r, v); }
    void tone(UINT period) {
        reg(0, period & 0xff);
        reg(1, (period >> 8) & 0x0f);
    }
};

TEST_F(PsgFixture, VolumeTable) {
    EXPECT_EQ(psggencfg.voltbl[0], 0);
    EXPECT_EQ(psggencfg.voltbl[15], 3072);
    EXPECT_EQ(psggencfg.voltbl[14], 2171);
    EXPECT_EQ(psggencfg.voltbl[1], (SINT32)(3072.0 / std::pow(1.41492, 14)));
    EXPECT_EQ(psggencfg.volume[15], (64 * 3072) >> 9);
    EXPECT_EQ(psggencfg.volume[0], 0);
    EXPECT_EQ(psggencfg.base, 655360000U / 1764);
    EXPECT_EQ(psggencfg.puchidec, 8);
    psggen_initialize(11025);
    EXPECT_EQ(psggencfg.puchidec, 2);
}

TEST_F(PsgFixture, DefaultsAfterReset) {
    EXPECT_EQ(psggen_getreg(&psg, 7), 0xbf);
    EXPECT_EQ(psggen_getreg(&psg, 14), 0xff);
    EXPECT_EQ(psggen_getreg(&psg, 15 + 16), 0xff);   // the register number wraps
    EXPECT_EQ(psg.noise.lfsr, 1U);
}

// A tone period P sounds at about 125000 / P Hz: the counter step is
// (base / P) << 12 per eighth of an output sample.
TEST_F(PsgFixture, TonePeriodGivesFrequency) {
    for (UINT period : {10U, 57U, 284U, 1000U, 4095U}) {
        for (UINT rate : {22050U, 44100U, 96000U}) {
            init(rate);
            tone(period);
            reg(8, 15);
            reg(7, 0x3e);   // tone A only
            auto s = channel(render(psggen_getpcm, &psg, rate), 0);
            const double expect = (double)((psggencfg.base / period) << 12) * 8 * rate / 4294967296.0;
            EXPECT_NEAR(expect, 125000.0 / period, 125000.0 / period * 0.02);
            if (expect < rate / 2.0) {
                EXPECT_NEAR(zerocrossfreq(s, rate), expect, expect * 0.003) << period << " @" << rate;
            }
        }
    }
}

TEST_F(PsgFixture, TonePeriodsBelowTenHoldALevel) {
    for (UINT period = 0; period < 10; period++) {
        init(44100);
        tone(period);
        reg(8, 15);
        reg(7, 0x3e);
        auto pcm = render(psggen_getpcm, &psg, 500);
        for (size_t i = 2; i < pcm.size(); i++) {
            ASSERT_EQ(pcm[i], pcm[0]) << period;
        }
        EXPECT_EQ(pcm[0], 8 * psggencfg.volume[15]);
    }
}

TEST_F(PsgFixture, NoisePeriodZeroIsOne) {
    _PSGGEN other;
    reg(6, 0);
    reg(8, 15);
    reg(7, 0x37);   // noise A only
    psggen_reset(&other);
    psggen_setreg(&other, 6, 1);
    psggen_setreg(&other, 8, 15);
    psggen_setreg(&other, 7, 0x37);
    EXPECT_EQ(render(psggen_getpcm, &psg, 2000), render(psggen_getpcm, &other, 2000));
}

// The noise register is clocked at 125000 / N Hz: after one second the shift
// register is that many steps along its sequence.
TEST_F(PsgFixture, NoiseClockRate) {
    for (UINT n : {1U, 8U, 31U}) {
        init(44100);
        reg(6, (UINT8)n);
        reg(7, 0x37);   // noise A only
        reg(8, 15);
        render(psggen_getpcm, &psg, 44100);
        UINT lfsr = 1;
        UINT steps = 0;
        while (lfsr != psg.noise.lfsr && steps < 200000) {
            lfsr = (lfsr >> 1) ^ ((lfsr & 1) * 0x12000);
            steps++;
        }
        EXPECT_NEAR(steps, 125000.0 / n, 125000.0 / n * 0.01 + 2) << n;
    }
}

TEST_F(PsgFixture, ClicksOnlyAfterWritesWithEverythingDisabled) {
    reg(7, 0x3f);   // every tone and noise off
    reg(8, 15);
    auto pcm = render(psggen_getpcm, &psg, 40);
    for (UINT i = 0; i < 40; i++) {
        const SINT32 expect = (i < psggencfg.puchidec) ? 8 * psggencfg.volume[15] : 0;
        ASSERT_EQ(pcm[i * 2], expect) << i;
    }
    // nothing more until the next volume or mixer write, and the envelope stands
    reg(13, 0);
    const UINT16 envcnt = psg.envcnt;
    auto quiet = render(psggen_getpcm, &psg, 40);
    for (SINT32 v : quiet) {
        ASSERT_EQ(v, 0);
    }
    EXPECT_EQ(psg.envcnt, envcnt);
}

TEST_F(PsgFixture, EnvelopeShapes) {
    // levels at the end of the first cycle, after the second cycle, and the
    // direction of the first cycle (+1 rising, -1 falling)
    struct { UINT8 shape; int dir; int end1; int end2; } cases[] = {
        {0, -1, 0, 0}, {1, -1, 0, 0}, {2, -1, 0, 0}, {3, -1, 0, 0},
        {4, +1, 0, 0}, {5, +1, 0, 0}, {6, +1, 0, 0}, {7, +1, 0, 0},
        {8, -1, 0, 0}, {9, -1, 0, 0}, {10, -1, 0, 15}, {11, -1, 15, 15},
        {12, +1, 15, 15}, {13, +1, 15, 15}, {14, +1, 15, 0}, {15, +1, 0, 0}};
    for (const auto& c : cases) {
        init(44100);
        reg(7, 0x3e);   // a tone keeps the generator running
        reg(11, 100);
        reg(12, 0);     // 100 x 8 us per step
        const UINT per = psg.envmax;
        ASSERT_EQ(per, 44100U * 100 / 125000);
        reg(13, c.shape);
        SINT32 pcm[2];
        psggen_getpcm(&psg, pcm, 1);
        const int start = psg.envvol;
        EXPECT_EQ(start, c.dir > 0 ? 0 : 15) << (int)c.shape;
        // the step just before the cycle ends, then the first step of the next one
        for (UINT i = 0; i < per * 15; i++) {
            psggen_getpcm(&psg, pcm, 1);
        }
        EXPECT_EQ(psg.envvol, c.dir > 0 ? 15 : 0) << (int)c.shape;
        for (UINT i = 0; i < per; i++) {
            psggen_getpcm(&psg, pcm, 1);
        }
        const int after1 = psg.envvol;
        for (UINT i = 0; i < per * 16; i++) {
            psggen_getpcm(&psg, pcm, 1);
        }
        const int after2 = psg.envvol;
        switch (c.shape) {
        case 8:    // repeats falling
            EXPECT_EQ(after1, 15);
            EXPECT_EQ(after2, 15);
            break;
        case 12:   // repeats rising
            EXPECT_EQ(after1, 0);
            EXPECT_EQ(after2, 0);
            break;
        case 10:   // alternates
            EXPECT_EQ(after1, 0);
            EXPECT_EQ(after2, 15);
            break;
        case 14:
            EXPECT_EQ(after1, 15);
            EXPECT_EQ(after2, 0);
            break;
        default:   // one-shot: held from the end of the first cycle on
            EXPECT_EQ(after1, c.end1) << (int)c.shape;
            EXPECT_EQ(after2, c.end2) << (int)c.shape;
            break;
        }
    }
}

TEST_F(PsgFixture, VolumeBit4FollowsTheEnvelope) {
    tone(100);
    reg(7, 0x3e);
    reg(8, 0x10);
    EXPECT_EQ(psg.tone[0].pvol, &psg.evol);
    reg(11, 1);
    reg(13, 13);   // rises once, holds 15
    render(psggen_getpcm, &psg, 500);
    EXPECT_EQ(psg.evol, psggencfg.volume[15]);
}

TEST_F(PsgFixture, LongEnvelopePeriodAtHighRates) {
    init(192000);
    reg(11, 0xff);
    reg(12, 0xff);
    EXPECT_EQ(psg.envmax, 0xffff);   // 192000 x 65535 / 125000 does not fit 16 bits
    init(96000);
    reg(11, 0x00);
    reg(12, 0xc0);
    EXPECT_EQ(psg.envmax, (UINT16)(96000ULL * 0xc000 / 125000));
}

TEST_F(PsgFixture, PanAndItsBounds) {
    tone(100);
    reg(7, 0x3e);
    reg(8, 15);
    psggen_setpan(&psg, 0, 1);   // off the left
    auto pcm = render(psggen_getpcm, &psg, 200);
    EXPECT_EQ(peak(channel(pcm, 0)), 0);
    EXPECT_GT(peak(channel(pcm, 1)), 0);
    psggen_setpan(&psg, 3, 3);
    psggen_setpan(nullptr, 0, 3);
    EXPECT_EQ(psg.tone[0].pan, 1);
}

TEST_F(PsgFixture, RestoreRewritesToneRegisters) {
    tone(284);
    const SINT32 freq = psg.tone[0].freq;
    psg.tone[0].freq = 0;
    psggen_restore(&psg);
    EXPECT_EQ(psg.tone[0].freq, freq);
}

} // namespace
