// TMS3631: note table, levels, silent keys and the footage square waves.
#include <gtest/gtest.h>

#include <cmath>

#include "../sound/sound_testutil.h"
#include "sound/tms3631.h"

namespace {

constexpr UINT RATE = 44100;
const UINT8 vol14[6] = {12, 12, 8, 6, 3, 12};

class Tms3631Test : public ::testing::Test {
protected:
    _TMS3631 tms;
    void SetUp() override {
        tms3631_initialize(RATE);
        tms3631_setvol(vol14);
        tms3631_reset(&tms);
    }
};

TEST_F(Tms3631Test, LevelsAndNoteTable) {
    EXPECT_EQ(tms3631cfg.left, 384);
    EXPECT_EQ(tms3631cfg.right, 384);
    EXPECT_EQ(tms3631cfg.feet[0], -(8 + 6 + 3 + 12) * 32);
    EXPECT_EQ(tms3631cfg.feet[15], 928);
    EXPECT_EQ(tms3631cfg.feet[1], (8 - 6 - 3 - 12) * 32);
    for (int i = 0; i < 4; i++) {
        for (int j = 0; j < 16; j++) {
            const UINT32 f = tms3631cfg.freqtbl[i * 16 + j];
            if (j == 0 || j > 12) {
                EXPECT_EQ(f, 0u);
            } else {
                const double hz = std::pow(2.0, (j - 1 - 9) / 12.0 + (i - 3)) * 440.0;
                EXPECT_EQ(f, (UINT32)std::floor(hz * 524288.0 / RATE + 0.5));
            }
        }
    }
    EXPECT_EQ(tms3631cfg.freqtbl[0x3a], 5231u);
}

TEST_F(Tms3631Test, SquareChannelsSoundAtTheirNote) {
    // bit 16 of a phase that moves 4 x freq per frame
    tms3631_setkey(&tms, 0, 0x3a);
    tms3631_setenable(&tms, 0x01);
    const auto pcm = render(tms3631_getpcm, &tms, RATE);
    const double want = 4 * 5231.0 * RATE / 131072.0;
    EXPECT_NEAR(zerocrossfreq(channel(pcm, 0), RATE), want, want * 0.002);
    // four quarter steps of one channel: -4..4 times the level
    EXPECT_EQ(peak(channel(pcm, 0)), 4 * 384.0);
    EXPECT_EQ(channel(pcm, 1), channel(pcm, 0));
    // both square channels on one note reach -8..8 times the level
    tms3631_reset(&tms);
    tms3631_setkey(&tms, 0, 0x3a);
    tms3631_setkey(&tms, 1, 0x3a);
    tms3631_setenable(&tms, 0x03);
    EXPECT_EQ(peak(channel(render(tms3631_getpcm, &tms, 1000), 0)), 8 * 384.0);
}

TEST_F(Tms3631Test, FootagesAreOctaveSquares) {
    // one footage level at a time on channel 2 (left): bit 16 + j of the
    // phase, an octave lower per footage
    for (int j = 0; j < 4; j++) {
        UINT8 v[6] = {0, 0, 0, 0, 0, 0};
        v[j + 2] = 10;
        tms3631_setvol(v);
        tms3631_reset(&tms);
        tms3631_setkey(&tms, 2, 0x3a);
        tms3631_setenable(&tms, 0x04);
        const auto pcm = render(tms3631_getpcm, &tms, RATE);
        const double want = 4 * 5231.0 * RATE / 131072.0 / (1 << j);
        EXPECT_NEAR(zerocrossfreq(channel(pcm, 0), RATE), want, want * 0.01) << j;
        EXPECT_EQ(peak(channel(pcm, 0)), 4 * 10 * 32.0);
        EXPECT_EQ(peak(channel(pcm, 1)), 0.0);
    }
}

TEST_F(Tms3631Test, SilentKeysAndDisabledChannels) {
    for (UINT8 key : {0x00, 0x0d, 0x2e, 0x3f}) {
        tms3631_reset(&tms);
        tms3631_setkey(&tms, 5, key);
        tms3631_setenable(&tms, 0xff);
        EXPECT_EQ(peak(channel(render(tms3631_getpcm, &tms, 1000), 1)), 0.0) << (int)key;
    }
    tms3631_reset(&tms);
    tms3631_setkey(&tms, 0, 0x3a);
    tms3631_setenable(&tms, 0x00);
    EXPECT_EQ(peak(channel(render(tms3631_getpcm, &tms, 1000), 0)), 0.0);
}

} // namespace
