// Alternative FM generator behind the OPNA front end: carrier pitch against
// the built-in generator and the F-number formula, the linear-to-decibel
// volume rule, detune near zero, and the save record.
#include <cmath>
#include <vector>

#include "../sound/machine_fixture.h"
#include "../sound/sound_testutil.h"
#include "sound/altfm/opna_flat.h"
#include "sound/altfm/operator.h"
#include "sound/fmboard.h"
#include "x/ext/opna.h"

namespace {

constexpr double FMRATE = 3993600.0 / 72.0;   // the FM sample rate of both generators

class AltfmOpna : public SoundMachine {
protected:
    POPNA opna = &g_opna[0];
    void SetUp() override {
        SoundMachine::SetUp();
        fmboard_construct();
        enable_altfm = 1;
        opna_reset(opna, OPNA_MODE_2608);
        ASSERT_NE(opna->altfm, nullptr);
    }
    void TearDown() override {
        opnalist_remove(opna);
        OPNA_Destruct(opna->altfm);
        opna->altfm = nullptr;
        enable_altfm = 0;
        SoundMachine::TearDown();
    }
    void w(UINT r, UINT8 v) { opna_writeRegister(opna, r, v); }

    // One carrier on channel ch: algorithm 7 with only slot 4 keyed, full level.
    void carrier(UINT ch, UINT blk, UINT fnum, UINT mul, UINT dt = 0) {
        w(0xb0 + ch, 0x07);
        for (UINT op = 0; op < 4; op++) {
            const UINT off = op * 4 + ch;
            w(0x30 + off, (UINT8)((dt << 4) | mul));
            w(0x40 + off, op == 3 ? 0 : 0x7f);
            w(0x50 + off, 0x1f);
            w(0x60 + off, 0);
            w(0x70 + off, 0);
            w(0x80 + off, 0x0f);
        }
        w(0xa4 + ch, (UINT8)((blk << 3) | (fnum >> 8)));
        w(0xa0 + ch, (UINT8)(fnum & 0xff));
        w(0x28, (UINT8)(0x80 | ch));
    }
    std::vector<SINT32> altfm(UINT frames) { return render(OPNA_Mix, opna->altfm, frames); }
};

TEST_F(AltfmOpna, CarrierPitchEqualsTheBuiltInGenerator) {
    struct { UINT blk, fnum, mul; } cases[] = {{4, 0x26a, 1}, {3, 0x3a0, 2}, {5, 0x200, 1}, {2, 0x455, 3}};
    for (const auto& c : cases) {
        opna_reset(opna, OPNA_MODE_2608);
        carrier(0, c.blk, c.fnum, c.mul);
        const double expect = c.fnum * std::ldexp(1.0, (int)c.blk) * c.mul * FMRATE / (1 << 21);
        const auto alt = channel(altfm(RATE), 0);
        const auto builtin = channel(render(opngen_getpcm, &opna->opngen, RATE), 0);
        const double fa = zerocrossfreq(alt, RATE, 64);
        const double fb = zerocrossfreq(builtin, RATE, 64);
        EXPECT_NEAR(fa, expect, expect * 0.002) << c.blk << " " << c.fnum;
        EXPECT_NEAR(fa, fb, expect * 0.002) << c.blk << " " << c.fnum;
    }
}

// The level of the front end's volume setting: v = 128 is +20 dB, 64 is 0 dB.
TEST_F(AltfmOpna, LinearVolumeFollowsTheDecibelRule) {
    carrier(0, 4, 0x26a, 1);
    // the sine's smallest log value is 2, so a full-level carrier peaks at
    // cltable[2] and cltable[3] = -cltable[2], scaled with an arithmetic shift
    const double top = (((int)std::pow(2.0, 13.0 - 1 / 256.0) + 2) & ~3);
    struct { int v, db; } cases[] = {{128, 20}, {64, 0}, {32, -20}, {1, -120}};
    for (const auto& c : cases) {
        opna_altfm_setallvolumeFM_linear(c.v);
        const int fmvolume = (int)(16384.0 * std::pow(10.0, c.db / 40.0));
        const double p = peak(channel(altfm(4410), 0), 100);
        EXPECT_EQ(p, std::ceil(top * fmvolume / 16384)) << c.v;
    }
    opna_altfm_setallvolumeFM_linear(0);
    EXPECT_EQ(peak(channel(altfm(4410), 0)), 0);
}

TEST_F(AltfmOpna, NegativeDetuneOnATinyFNumberStopsAtZero) {
    // block 0, F-number 2: key code 0, detune row 7 there is -4 (doubled table)
    carrier(0, 0, 2, 1, 7);
    altfm(16);
    auto* ch = static_cast<FM::Channel4*>(OPNA_dbgGetCh(opna->altfm, 0));
    EXPECT_EQ(ch->op[3].pgdiff(), 0u);
    // detune 3 adds 4: (2 + 4) times the multiple's rate value 2 x 161
    carrier(0, 0, 2, 1, 3);
    altfm(16);
    EXPECT_EQ(ch->op[3].pgdiff(), 6u * 322u);
}

TEST_F(AltfmOpna, BuiltInDetuneNearZeroDoesNotWrap) {
    carrier(0, 0, 2, 1, 7);
    const auto s = channel(render(opngen_getpcm, &opna->opngen, 4410), 0);
    // a wrapped increment would alternate the sign at almost every sample
    EXPECT_EQ(zerocrossfreq(s, RATE, 16), 0);
}

TEST_F(AltfmOpna, TotalLevelStepsAreThreeQuartersOfADecibel) {
    carrier(0, 4, 0x26a, 1);
    const double p0 = peak(channel(altfm(4410), 0), 100);
    w(0x4c, 8);   // TL 8 = 6 dB: exactly one octave down the exponential table
    const double p8 = peak(channel(altfm(4410), 0), 100);
    EXPECT_NEAR(p8 / p0, 0.5, 0.002);
}

TEST_F(AltfmOpna, AttackRateZeroNeverSounds) {
    carrier(0, 4, 0x26a, 1);
    w(0x5c, 0x00);
    w(0x28, 0x00);
    altfm(44100);   // release to off
    w(0x28, 0x80);
    EXPECT_LT(peak(channel(altfm(8820), 0)), 8);
}

TEST_F(AltfmOpna, SaveRecordContinuesSampleIdentically) {
    carrier(0, 4, 0x26a, 1);
    carrier(1, 3, 0x300, 2);
    w(0x22, 0x0b);     // LFO on
    w(0xb5, 0xf7);     // channel 2 with AM and PM sensitivity
    w(0x61, 0x9f);     // AM on for slot 1 of channel 2
    w(0x07, 0x38);     // SSG tones
    w(0x08, 0x0f);
    w(0x00, 0x40);
    altfm(1000);
    std::vector<UINT8> rec(altfm_opnadata_size);
    OPNA_DataSave(opna->altfm, rec.data());

    void* copy = OPNA_Construct();
    ASSERT_NE(copy, nullptr);
    ASSERT_TRUE(OPNA_Init(copy, 7987200, RATE, false, ""));
    OPNA_DataLoad(copy, rec.data());
    std::vector<UINT8> again(altfm_opnadata_size);
    OPNA_DataSave(copy, again.data());
    for (size_t i = 0; i < rec.size(); i++) {
        ASSERT_EQ(rec[i], again[i]) << "offset " << i;
    }
    EXPECT_TRUE(altfm(2000) == render(OPNA_Mix, copy, 2000));
    OPNA_Destruct(copy);
}

TEST_F(AltfmOpna, OutOfRangeRecordFieldsAreHeld) {
    carrier(0, 4, 0x26a, 1);
    std::vector<UINT8> rec(altfm_opnadata_size, 0xff);
    OPNA_DataLoad(opna->altfm, rec.data());
    // every index and shift from the record is bounded: mixing stays in the tables
    altfm(2000);
    SUCCEED();
}

} // namespace
