// OPL generator: pitch at each host rate, key-scale level, the rhythm key.
#include <gtest/gtest.h>

#include <cmath>

#include "../sound/sound_testutil.h"
#include "opl_testutil.h"
#include "sound/oplgen.h"
#include "sound/opngen.h"

namespace {

// Programs the OPL generator through register writes and checks the rendered pitch and level, or
// the slot state directly. Constructing a Gen sets the host rate and volume for the whole module
// and then resets its own generator, so one instance is set up and used before the next is made.
// tone() leaves channel 0 with one audible operator, which makes the output a plain sine that can
// be measured.
struct Gen {
    _OPLGEN g;
    Gen(UINT rate, UINT clock) {
        oplgen_initialize(rate);
        oplgen_setvol(64);
        oplgen_reset(&g, clock);
    }
    void w(UINT r, UINT8 v) { oplgen_setreg(&g, r, v); }
    // channel 0: a silent modulator and a sustained carrier
    void tone(UINT fnum, UINT block, UINT8 ksl = 0, UINT mul = 1) {
        w(0x20, 0x21);
        w(0x40, 0x3f);
        w(0x60, 0x00);
        w(0x23, (UINT8)(0x20 | mul));
        w(0x43, (UINT8)(ksl << 6));
        w(0x63, 0xf0);
        w(0x83, 0x0f);
        w(0xc0, 0x00);
        w(0xa0, (UINT8)fnum);
        // Written last, because this write carries the key bit and the note should start with all
        // other settings in place.
        w(0xb0, (UINT8)(0x20 | (block << 2) | (fnum >> 8)));
    }
};

TEST(OplGen, PitchFromFnumAndBlockAtEachRate) {
    struct Case { UINT rate, clock, fnum, block, mul; double mult; };
    const Case cases[] = {
        {11025, 3579545, 0x245, 4, 1, 1.0}, {22050, 3579545, 0x245, 4, 1, 1.0},
        {44100, 3579545, 0x245, 4, 1, 1.0}, {48000, 3579545, 0x181, 5, 1, 1.0},
        {96000, 3579545, 0x200, 3, 2, 2.0}, {44100, 3993600, 0x245, 4, 1, 1.0},
        {22050, 3993600, 0x300, 2, 3, 3.0},
    };
    for (const auto& c : cases) {
        Gen gen(c.rate, c.clock);
        gen.tone(c.fnum, c.block, 0, c.mul);
        const auto pcm = render(oplgen_getpcm, &gen.g, c.rate);
        // For F-number 0x245 = 581 in block 4, 3579545 / 72 x 581 / 65536 is about 440.8 Hz; the
        // 3993600 Hz clock gives about 491.7 Hz.
        const double want = oplfreq(c.clock / 72.0, c.fnum, c.block, c.mult);
        EXPECT_NEAR(zerocrossfreq(channel(pcm, 0), c.rate, 500), want, want * 0.002)
            << c.rate << " Hz, clock " << c.clock;
        EXPECT_EQ(channel(pcm, 1), channel(pcm, 0));
    }
}

TEST(OplGen, KeyScaleLevelAttenuation) {
    // block 4, F-number 240h: table value 200 - 3 x 32 = 104, doubled; KSL
    // 1-3 shift it right by 2, 1, 0 in steps of 0.09375 dB
    auto level = [](UINT8 ksl) {
        Gen gen(44100, 3579545);
        gen.tone(0x240, 4, ksl);
        return peak(channel(render(oplgen_getpcm, &gen.g, 8000), 0), 2000);
    };
    const double base = level(0);
    ASSERT_GT(base, 0);
    const double steps[4] = {0, 52, 104, 208};
    for (UINT8 k = 1; k < 4; k++) {
        // Dividing by the level without key scaling cancels the volume. KSL 1 is 208 >> 2 = 52
        // steps, or 4.875 dB, a ratio of about 0.57.
        const double want = std::pow(10.0, -0.09375 * steps[k] / 20.0);
        EXPECT_NEAR(level(k) / base, want, want * 0.03) << "KSL " << (int)k;
    }
}

TEST(OplGen, RhythmModeOffKeysOffDrumChannels) {
    Gen gen(44100, 3579545);
    // 0x20 turns rhythm mode on and the low five bits key the drums, which starts both slots of
    // channels 6 to 8. Clearing the register has to release all six.
    gen.w(0xbd, 0x3f);
    for (UINT ch = 6; ch < 9; ch++) {
        for (const auto& s : gen.g.oplch[ch].slot) {
            EXPECT_EQ(s.env_mode, EM_ATTACK);
        }
    }
    gen.w(0xbd, 0x00);
    for (UINT ch = 6; ch < 9; ch++) {
        for (const auto& s : gen.g.oplch[ch].slot) {
            EXPECT_EQ(s.env_mode, EM_RELEASE);
        }
    }
}

TEST(OplGen, KeyOnRestartsOnlyAnIdleOrReleasedSlot) {
    Gen gen(44100, 3579545);
    gen.tone(0x245, 4);
    render(oplgen_getpcm, &gen.g, 100);
    // A reference into the live generator, so the checks below see each write at once.
    const OPLSLOT& car = gen.g.oplch[0].slot[1];
    const SINT32 phase = car.freq_cnt;
    // 0x32 is the value tone() wrote, so pitch and key stay as they were and the phase must not
    // jump. Only after the release caused by 0x12 does the same write restart the phase at 0.
    gen.w(0xb0, 0x32);   // key on again while sounding
    EXPECT_EQ(car.freq_cnt, phase);
    gen.w(0xb0, 0x12);   // key off: release
    EXPECT_EQ(car.env_mode, EM_RELEASE);
    gen.w(0xb0, 0x32);
    EXPECT_EQ(car.env_mode, EM_ATTACK);
    EXPECT_EQ(car.freq_cnt, 0);
}

} // namespace
