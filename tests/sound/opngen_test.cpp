// FM generator: tables, pitch from block/F-number, envelopes, key-on rules,
// connections and the resampler.
#include <gtest/gtest.h>

#include <cmath>

#include "sound/opngen.h"
#include "sound/opngen_tables.h"
#include "sound_testutil.h"

namespace {

// Plays the FM generator through register writes and compares its output and internal state with
// values worked out from the chip's formulas. Tables and volume live in the global opncfg, while
// channel and envelope state live in gen, so init has to prepare the tables before it resets gen.
// Most sound tests then call carrier to set up and key one slot, render some frames and measure
// them. INTRATE is the chip's own sample rate, about 55467 Hz, which the generator resamples to
// the output rate.
constexpr double INTRATE = 3993600.0 / 72.0;

struct OpnFixture : ::testing::Test {
    _OPNGEN gen;
    UINT rate = 44100;

    // A test may call this again midway to get a silent generator with phase and envelopes back at
    // their start, or to change the output rate.
    void init(UINT r) {
        rate = r;
        opngen_initialize(r);
        opngen_setvol(64);
        opngen_setVR(0, 0);
        opngen_reset(&gen);
    }
    void SetUp() override { init(44100); }

    void reg(UINT r, UINT8 v, UINT8 chbase = 0) { opngen_setreg(&gen, chbase, r, v); }

    // One carrier on channel ch (0-2): algorithm 7 with only slot 4 sounding.
    void carrier(UINT ch, UINT blk, UINT fnum, UINT mul, UINT8 tl = 0, UINT8 ar = 31) {
        reg(0xb0 + ch, 0x07);
        // Register offset op * 4 + ch makes op 3 slot 4, which is why later tests use 7Ch and 8Ch
        // for channel 0. The other slots get total level 7Fh and are not keyed.
        for (UINT op = 0; op < 4; op++) {
            const UINT off = op * 4 + ch;
            reg(0x30 + off, (UINT8)mul);
            reg(0x40 + off, op == 3 ? tl : 0x7f);
            reg(0x50 + off, ar);
            reg(0x60 + off, 0);
            reg(0x70 + off, 0);
            reg(0x80 + off, 0x0f);
        }
        // The high byte goes first because the write to A0h is what applies the pitch. Block 4
        // with F-number 618 (26Ah) gives 22h, then 6Ah.
        reg(0xa4 + ch, (UINT8)((blk << 3) | (fnum >> 8)));
        reg(0xa0 + ch, (UINT8)(fnum & 0xff));
        opngen_keyon(&gen, ch, 0x80);   // slot 4 only
    }
};

TEST_F(OpnFixture, TablesFromTheFormulas) {
    // calc1024 is the length of one internal sample in 1/1024 of an output frame: 44100 / 55467 x
    // 1024 = 814. At low rates the internal rate is halved ratebit times, so 22050 and 11025 Hz
    // arrive at 814 as well. At 96000 Hz an internal sample is longer than a frame.
    struct { UINT rate; SINT32 calc1024; UINT ratebit; } cases[] = {
        {11025, 814, 2}, {22050, 814, 1}, {44100, 814, 0}, {48000, 886, 0}, {96000, 1772, 0}};
    for (const auto& c : cases) {
        opngen_initialize(c.rate);
        EXPECT_EQ(opncfg.calc1024, c.calc1024) << c.rate;
        EXPECT_EQ(opncfg.ratebit, c.ratebit) << c.rate;
    }
    opngen_initialize(44100);
    EXPECT_EQ(opncfg.envtable[0], 0);
    EXPECT_EQ(opncfg.envtable[1023], 16208);
    // The first 1024 entries turn attack progress into attenuation, from 1016 down to 0 at entry
    // 593. From entry 1024 on the attenuation is the index minus 1024, so 2048 is the silent end.
    EXPECT_EQ(opncfg.envcurve[0], 1016);
    EXPECT_EQ(opncfg.envcurve[593], 0);
    EXPECT_GT(opncfg.envcurve[592], 0);
    EXPECT_EQ(opncfg.envcurve[1024 + 37], 37);
    EXPECT_EQ(opncfg.envcurve[2048], 1024);
    EXPECT_EQ(opncfg.sintable[256], 32767);
    EXPECT_EQ(opngen_attacktable[4], 189);
    EXPECT_EQ(opngen_decaytable[4], 13);
    EXPECT_EQ(opngen_attacktable[32], 24211);
    EXPECT_EQ(opngen_decaytable[32], 1752);
    // Rate 31 starts at entry 62 and the key code can add up to 31, so the tables must reach entry
    // 93. The attack step is already at its limit at 62, and the decay step stops growing at 63.
    EXPECT_EQ(opngen_attacktable[62], 0x3ffffff);
    EXPECT_EQ(opngen_attacktable[93], 0x3ffffff);
    EXPECT_EQ(opngen_decaytable[93], opngen_decaytable[63]);
    // detune row 3 at key code 31, doubled for ratebit 0, and its negative row
    EXPECT_EQ(opngen_detunetable[3][31], 44);
    EXPECT_EQ(opngen_detunetable[7][31], -44);
}

TEST_F(OpnFixture, ResetLeavesMonoAlgorithm7) {
    for (const auto& ch : gen.opnch) {
        EXPECT_EQ(ch.algorithm, 7);
        EXPECT_EQ(ch.feedback, 1);
        EXPECT_EQ(ch.pan, 0xc0);
        EXPECT_EQ(ch.stereo, 0);
    }
    EXPECT_EQ(gen.playchannels, 3U);
}

// f = fnum * 2^block * (MUL or 1/2) * (3993600 / 72) / 2^21
TEST_F(OpnFixture, CarrierFrequencyFromBlockAndFnum) {
    struct { UINT rate, blk, fnum, mul; } cases[] = {
        {44100, 4, 618, 1}, {44100, 2, 1100, 3}, {44100, 5, 700, 0},
        {22050, 4, 618, 1}, {48000, 3, 900, 2}, {11025, 3, 618, 1}};
    for (const auto& c : cases) {
        init(c.rate);
        carrier(0, c.blk, c.fnum, c.mul);
        // MUL 0 means one half. For the first case the result is 618 x 16 x 55467 / 2097152, about
        // 261.5 Hz.
        const double mulf = c.mul ? c.mul : 0.5;
        const double expect = c.fnum * std::pow(2.0, c.blk) * mulf * INTRATE / 2097152.0;
        auto s = channel(render(opngen_getpcm, &gen, c.rate), 0);
        EXPECT_NEAR(zerocrossfreq(s, c.rate, 100), expect, expect * 0.002)
            << c.rate << " " << c.blk << " " << c.fnum << " " << c.mul;
    }
}

// The first samples of one full-level carrier, computed from the formulas.
TEST_F(OpnFixture, SingleCarrierSamplesMatchTheModel) {
    carrier(0, 4, 618, 1);
    const auto pcm = render(opngen_getpcm, &gen, 64);

    const SINT32 inc = (618 << 4);   // keynote x multiple 2 / 2
    // 1016 is the table index for total level 0 once the attack is over, which here takes one
    // internal sample.
    const SINT32 amp = opncfg.envtable[1016];
    UINT32 phase = 0;
    SINT32 outd = 0;
    // calcremain is the part of the last internal sample not yet spent, in 1/1024 of a frame.
    // Frame 0 takes 814 units of the first sample and 210 of the second, leaving 604. Frame 1
    // spends those 604 plus 420 of the third, leaving 394.
    SINT32 calcremain = 0;
    for (int i = 0; i < 64; i++) {
        SINT64 l;
        // One internal sample can fill a whole frame when calc1024 exceeds 1024. At 44100 Hz the
        // remainder is at most 813, so this case is not entered here.
        if (calcremain >= 1024) {
            l = (SINT64)outd << 10;
            calcremain -= 1024;
        } else {
            l = (SINT64)outd * calcremain;
            SINT32 space = 1024 - calcremain;
            while (true) {
                phase += inc;
                // The table has 1024 steps of 2048 phase units, so a full wave is 2^21 units, the
                // divisor in the frequency formula.
                const SINT32 o = (opncfg.sintable[(phase >> 11) & 1023] * amp) >> 6;
                outd = o >> 4;
                if (space > opncfg.calc1024) {
                    l += (SINT64)outd * opncfg.calc1024;
                    space -= opncfg.calc1024;
                } else {
                    l += (SINT64)outd * space;
                    calcremain = opncfg.calc1024 - space;
                    break;
                }
            }
        }
        // The shifts truncate, so they have to stay in this order for the result to match to the
        // last bit.
        const SINT32 expect = (SINT32)(((l >> 8) * 80) >> 14);
        ASSERT_EQ(pcm[i * 2], expect) << i;
        ASSERT_EQ(pcm[i * 2 + 1], expect) << i;
    }
}

TEST_F(OpnFixture, TotalLevelAttenuatesInDecibelSteps) {
    carrier(0, 4, 618, 1, 0);
    const double full = peak(channel(render(opngen_getpcm, &gen, 4410), 0), 100);
    // The second tone starts from the same phase and envelope as the first, so the peaks differ by
    // the total level alone.
    init(44100);
    carrier(0, 4, 618, 1, 16);   // 16 x 0.75 dB = 12 dB
    const double low = peak(channel(render(opngen_getpcm, &gen, 4410), 0), 100);
    EXPECT_NEAR(20 * std::log10(full / low), 12.0, 0.2);
}

TEST_F(OpnFixture, FnumHighAloneDoesNotChangePitch) {
    carrier(0, 4, 618, 1);
    const UINT32 note = gen.opnch[0].keynote[0];
    reg(0xa4, (5 << 3) | 2);
    EXPECT_EQ(gen.opnch[0].keynote[0], note);
    reg(0xa0, 0x10);
    // The latched A4h value now counts: block 5 and high bits 2 join 10h to make F-number 210h,
    // shifted left by the block.
    EXPECT_EQ(gen.opnch[0].keynote[0], (UINT32)(0x210 << 5));
    EXPECT_EQ(gen.opnch[0].kcode[0], 5 << 2);
    reg(0xa4, (5 << 3) | 3);
    reg(0xa0, 0x90);   // F-number 390h: key-code fraction 1
    EXPECT_EQ(gen.opnch[0].kcode[0], (5 << 2) | 1);
}

TEST_F(OpnFixture, ExtendedChannel3TakesItsOwnFrequencies) {
    const UINT16 fn[4] = {0x100, 0x140, 0x180, 0x1c0};   // A2h, A8h, A9h, AAh
    reg(0xa6, 0x20 | (fn[0] >> 8));
    reg(0xa2, fn[0] & 0xff);
    const UINT8 lo[3] = {0xa8, 0xa9, 0xaa};
    const UINT8 hi[3] = {0xac, 0xad, 0xae};
    for (int k = 0; k < 3; k++) {
        // The high byte goes first here as well. 20h is block 4, so the expected increments are
        // the F-numbers shifted left by 4.
        reg(hi[k], 0x20 | (fn[k + 1] >> 8));
        reg(lo[k], fn[k + 1] & 0xff);
    }
    OPNCH& ch = gen.opnch[2];
    for (int op = 0; op < 4; op++) {
        reg(0x30 + op * 4 + 2, 0x01);   // MUL 1 re-runs the channel update
    }
    // without the extended mode every slot uses A2h
    for (int s = 0; s < 4; s++) {
        EXPECT_EQ(ch.slot[s].freq_inc, (SINT32)(fn[0] << 4)) << s;
    }
    opngen_setextch(&gen, 2, 0x40);
    reg(0x32, 0x01);
    // slot 1: A9h, slot 2: AAh, slot 3: A8h, slot 4: A2h
    EXPECT_EQ(ch.slot[0].freq_inc, (SINT32)(fn[2] << 4));
    EXPECT_EQ(ch.slot[1].freq_inc, (SINT32)(fn[3] << 4));
    EXPECT_EQ(ch.slot[2].freq_inc, (SINT32)(fn[1] << 4));
    EXPECT_EQ(ch.slot[3].freq_inc, (SINT32)(fn[0] << 4));
}

TEST_F(OpnFixture, StereoPanRoutesTheChannel) {
    // With neither pan bit set a stereo channel sounds on both sides, just as with C0h.
    struct { UINT8 pan; bool left, right; } cases[] = {
        {0x80, true, false}, {0x40, false, true}, {0xc0, true, true}, {0x00, true, true}};
    for (const auto& c : cases) {
        init(44100);
        opngen_setcfg(&gen, 3, OPN_STEREO | 0x01);
        reg(0xb4, c.pan);
        carrier(0, 4, 618, 1);
        auto pcm = render(opngen_getpcm, &gen, 2000);
        EXPECT_EQ(peak(channel(pcm, 0)) > 0, c.left) << std::hex << (int)c.pan;
        EXPECT_EQ(peak(channel(pcm, 1)) > 0, c.right) << std::hex << (int)c.pan;
    }
    // a mono channel ignores its pan bits
    init(44100);
    reg(0xb4, 0x80);
    carrier(0, 4, 618, 1);
    auto pcm = render(opngen_getpcm, &gen, 2000);
    EXPECT_GT(peak(channel(pcm, 1)), 0);
}

TEST_F(OpnFixture, KeyOnDoesNotRestartASoundingSlot) {
    carrier(0, 4, 618, 1, 0, 10);   // slow attack
    render(opngen_getpcm, &gen, 100);
    OPNSLOT& s = gen.opnch[0].slot[3];
    ASSERT_EQ(s.env_mode, EM_ATTACK);
    const SINT32 cnt = s.env_cnt;
    opngen_keyon(&gen, 0, 0x80);
    EXPECT_EQ(s.env_cnt, cnt);
    EXPECT_EQ(s.env_mode, EM_ATTACK);

    // key off from the attack converts the level onto the decay scale
    opngen_keyon(&gen, 0, 0x00);
    EXPECT_EQ(s.env_mode, EM_RELEASE);
    // The attack count is turned into attenuation so that the release continues from the present
    // loudness. A count still at entry 0 has attenuation 1016 and would resume at entry 2040.
    EXPECT_EQ(s.env_cnt, (opncfg.envcurve[cnt >> 16] << 16) + ENV_DECAY_START);
    EXPECT_EQ(s.env_end, ENV_OFF);
    // FFh into SL/RR during the release switches the slot off at once
    reg(0x8c, 0xff);
    EXPECT_EQ(s.env_mode, EM_OFF);
    EXPECT_EQ(s.env_cnt, ENV_OFF);
    // now a key on restarts it
    opngen_keyon(&gen, 0, 0x80);
    EXPECT_EQ(s.env_mode, EM_ATTACK);
    EXPECT_EQ(s.env_cnt, 0);
}

TEST_F(OpnFixture, SlotSilentAfterDecay2IsNotRestarted) {
    carrier(0, 4, 618, 1);
    // Sustain level is 0, so the first decay has nothing to fall through and decay 2 begins at
    // once.
    reg(0x7c, 31);   // fast decay 2
    render(opngen_getpcm, &gen, 44100);
    OPNSLOT& s = gen.opnch[0].slot[3];
    ASSERT_EQ(s.env_mode, EM_DECAY2);
    ASSERT_EQ(s.env_cnt, ENV_OFF);
    EXPECT_EQ(gen.opnch[0].playing & 0x08, 0);
    opngen_keyon(&gen, 0, 0x80);
    // Reaching ENV_OFF clears the playing bit but leaves the mode at EM_DECAY2. Key on looks at
    // the mode, so it treats the slot as still sounding; the slot forced to EM_OFF in the previous
    // test does restart.
    EXPECT_EQ(s.env_mode, EM_DECAY2);
    EXPECT_EQ(s.env_cnt, ENV_OFF);
}

TEST_F(OpnFixture, SsgEgShapes11And13HoldTheSustainLevel) {
    for (UINT shape = 0; shape < 16; shape++) {
        init(44100);
        carrier(0, 4, 618, 1);
        reg(0x8c, 0x4f);   // SL 4
        reg(0x6c, 20);     // DR
        reg(0x7c, 20);     // SR
        reg(0x9c, (UINT8)shape);
        render(opngen_getpcm, &gen, 44100);
        const OPNSLOT& s = gen.opnch[0].slot[3];
        const bool hold = (shape == 11 || shape == 13);
        ASSERT_EQ(s.env_mode, EM_DECAY2) << shape;
        // Shapes 11 and 13 stop exactly at the sustain level. With the others, decay 2 has carried
        // the count past it after one second.
        if (hold) {
            EXPECT_EQ(s.env_cnt, s.decaylevel) << shape;
        } else {
            EXPECT_GT(s.env_cnt, s.decaylevel) << shape;
        }
    }
}

TEST_F(OpnFixture, AttackRates) {
    carrier(0, 4, 618, 1, 0, 0);   // AR 0: stays at the start of its attack
    render(opngen_getpcm, &gen, 1000);
    EXPECT_EQ(gen.opnch[0].slot[3].env_mode, EM_ATTACK);
    EXPECT_EQ(gen.opnch[0].slot[3].env_cnt, 0);

    init(44100);
    carrier(0, 4, 618, 1, 0, 31);   // table entry 64: full level after one internal sample
    const OPNSLOT& s = gen.opnch[0].slot[3];
    // 3FFFFFFh is one less than 1024 << 16, so a single step spans practically the whole attack
    // range.
    EXPECT_EQ(s.env_inc_attack, 0x3ffffff);
}

TEST_F(OpnFixture, VrRoutineMatchesPlainRoutineWhenOff) {
    // 96000 Hz makes internal samples longer than a frame, so the comparison includes frames
    // filled by one sample.
    init(96000);
    _OPNGEN gen2;
    carrier(0, 4, 618, 1);
    carrier(1, 5, 500, 2);
    gen2 = gen;
    // This call has to come before rendering, since the plain assignment copied pointers that
    // would send the output of gen2 into gen.
    opngen_setcfg(&gen2, 3, 0x07);   // the copy's connections still point into gen
    const auto a = render(opngen_getpcm, &gen, 5000);
    const auto b = render(opngen_getpcmvr, &gen2, 5000);
    EXPECT_EQ(a, b);
    EXPECT_EQ(gen.calcremain, gen2.calcremain);
}

TEST_F(OpnFixture, VrCrossFeed) {
    opngen_setcfg(&gen, 3, OPN_STEREO | 0x01);
    reg(0xb4, 0x80);   // left only
    carrier(0, 4, 618, 1);
    opngen_setVR(0x01, 0x40);   // left level 40h: the right output picks up (l x 40h) >> 5
    EXPECT_EQ(opncfg.vr_en, 1U);
    auto pcm = render(opngen_getpcmvr, &gen, 2000);
    EXPECT_GT(peak(channel(pcm, 1)), 0);
    // A level without a channel bit leaves the cross-feed disabled.
    opngen_setVR(0x00, 0x40);
    EXPECT_EQ(opncfg.vr_en, 0U);
}

TEST_F(OpnFixture, SilentGeneratorAddsNothing) {
    auto pcm = render(opngen_getpcm, &gen, 256);
    for (SINT32 v : pcm) {
        ASSERT_EQ(v, 0);
    }
}

} // namespace
