// Synthesizer MIDI processing: pitch of a generated sine patch, voice
// stealing, running status, GM and GS resets, bend and gain rules, level.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "../sound/sound_testutil.h"
#include "patchfixture.h"
#include "sound/morvelle/midictrl.h"

namespace {

// Drives the synthesizer through its public MIDI calls, with one generated sine patch as its only
// instrument, and checks either the rendered PCM or the voice and channel state in the handle.
// Each test gets a new module and handle from the fixture, so it starts from power-on state.
// Messages change that state at once, while voices move on in time when play() renders; several
// tests rely on nothing being rendered between two messages.
constexpr UINT RATE = 44100;

class Synth : public ::testing::Test {
protected:
    SynthFolder folder{"vq7_synth_midi"};
    MIDIMOD mod = nullptr;
    MIDIHDL hdl = nullptr;

    // The patch and its configuration are written before the module is created and loaded; the
    // tone[0][0] check stops a test that would otherwise play without an instrument.
    void SetUp() override {
        // a sine of period 50 at 22050 Hz is 441 Hz: the root
        PatchWave w;
        w.samples = sine(50, 40);
        folder.write("sine.pat", makepatch({w}));
        folder.write("timidity.cfg", "bank 0\n0 sine\n");
        mod = midimod_create(RATE);
        ASSERT_NE(mod, nullptr);
        midimod_loadall(mod);
        ASSERT_NE(mod->tone[0][0], nullptr);
        hdl = midiout_create(mod, 512);
        ASSERT_NE(hdl, nullptr);
    }
    // The handle was created from the module, so it goes first.
    void TearDown() override {
        midiout_destroy(hdl);
        midimod_destroy(mod);
    }
    // Packs the status into the low byte and the data above it: 0x90, 69, 127 becomes 0x7f4590.
    void msg(UINT8 a, UINT8 b, UINT8 c = 0) { midiout_shortmsg(hdl, a | (b << 8) | (c << 16)); }
    void sysex(std::vector<UINT8> m) { midiout_longmsg(hdl, m.data(), (UINT)m.size()); }
    std::vector<SINT32> play(UINT frames) {
        std::vector<SINT32> pcm(frames * 2, 0);
        midiout_get32(hdl, pcm.data(), frames);
        return pcm;
    }
    int voices(UINT8 phase) {
        int n = 0;
        for (const auto& v : hdl->voice) {
            n += v.phase == phase;
        }
        return n;
    }
};

TEST_F(Synth, SinePatchAtNote69IsA440) {
    msg(0x90, 69, 127);
    const auto s = channel(play(RATE), 0);
    // The root is 441 Hz, so a patch played without resampling would miss this tolerance.
    EXPECT_NEAR(zerocrossfreq(s, RATE, 100), 440.0, 0.1);
}

TEST_F(Synth, FullScaleVoiceLevel) {
    msg(0x90, 69, 127);
    // master 127 x gaintbl[16] / 2, volume 90, expression 127, velocity 127,
    // auto amp 4194304 / 32767, centre 155 / 256, then >> 4 and >> 13
    const int level = 127 * (256 >> 1);
    const int chlevel = (level * 90 * 127) >> 14;
    const int vol = (4194304 / 32767 * ((127 * chlevel) >> 7)) >> 5;
    const int gain = ((vol * 155) >> 8) >> 4;
    const double top = (32767.0 * gain) / 8192;
    const double p = peak(channel(play(4410), 0));
    EXPECT_LE(p, top + 1);
    EXPECT_GE(p, top * 0.995);
    EXPECT_NEAR(top, 6800, 50);
}

TEST_F(Synth, TwentyFifthNoteStealsTheQuietestReleasedVoice) {
    for (int i = 0; i < 24; i++) {
        // Notes 40 to 63 are all different, so no note cuts another, and note 40 + i lands in
        // voice i.
        msg(0x90, (UINT8)(40 + i), (UINT8)(100 + i % 20));
    }
    EXPECT_EQ(voices(VOICE_ON), 24);
    msg(0x90, 90, 100);   // every voice held: dropped
    for (const auto& v : hdl->voice) {
        EXPECT_NE(v.note, 90);
    }
    msg(0x80, 45, 0);     // velocity 105 (voice 5)
    msg(0x80, 50, 0);     // velocity 110 (voice 10)
    ASSERT_EQ(hdl->voice[5].phase, VOICE_OFF);
    // The steal below depends on this order: the lower envleft marks the quieter voice.
    ASSERT_LT(hdl->voice[5].envleft, hdl->voice[10].envleft);
    msg(0x90, 91, 100);
    EXPECT_EQ(hdl->voice[5].note, 91);
    EXPECT_EQ(hdl->voice[5].phase, VOICE_ON);
    EXPECT_EQ(hdl->voice[10].phase, VOICE_OFF);
}

TEST_F(Synth, SameKeyCutsTheSoundingVoice) {
    msg(0x90, 60, 100);
    msg(0x90, 60, 100);
    // A retriggered key goes to VOICE_REL, not the VOICE_OFF of a normal key-up, and is gone
    // within 100 frames.
    EXPECT_EQ(hdl->voice[0].phase, VOICE_REL);
    EXPECT_EQ(hdl->voice[1].phase, VOICE_ON);
    play(100);
    EXPECT_EQ(hdl->voice[0].phase, VOICE_FREE);
}

TEST_F(Synth, RunningStatus) {
    msg(0x90, 0x3c, 0x64);
    // The low byte 0x3e is below 0x80, hence data, and the earlier 0x90 still applies.
    midiout_shortmsg(hdl, 0x3e | (0x64 << 8));
    EXPECT_EQ(voices(VOICE_ON), 2);
    EXPECT_EQ(hdl->voice[0].note, 0x3c);
    EXPECT_EQ(hdl->voice[1].note, 0x3e);
    EXPECT_EQ(hdl->voice[1].channel, &hdl->channel[0]);
}

TEST_F(Synth, BankSelectAfterGmAndGsResets) {
    msg(0xb0, 0, 5);
    EXPECT_EQ(hdl->channel[0].bank, 0);
    // GS reset; the checksum 0x41 brings 0x40 + 0x00 + 0x7f + 0x00 to a multiple of 128.
    sysex({0xf0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7f, 0x00, 0x41, 0xf7});
    msg(0xb0, 0, 5);
    EXPECT_EQ(hdl->channel[0].bank, 5);
    sysex({0xf0, 0x7e, 0x7f, 0x09, 0x01, 0xf7});   // GM reset again
    EXPECT_EQ(hdl->channel[0].bank, 0);
    msg(0xb0, 0, 5);
    EXPECT_EQ(hdl->channel[0].bank, 0);
}

TEST_F(Synth, GsRhythmPartAndControllerReset) {
    ASSERT_TRUE(hdl->channel[9].flag & CHANNEL_RHYTHM);
    // part 0 (channel 9), parameter 15h = 0: a normal part
    sysex({0xf0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x10, 0x15, 0x00, 0x1b, 0xf7});
    EXPECT_FALSE(hdl->channel[9].flag & CHANNEL_RHYTHM);
    msg(0xb9, 121, 0);
    EXPECT_TRUE(hdl->channel[9].flag & CHANNEL_RHYTHM);
    // part 1 is channel 0
    sysex({0xf0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x11, 0x15, 0x01, 0x19, 0xf7});
    EXPECT_TRUE(hdl->channel[0].flag & CHANNEL_RHYTHM);
}

TEST_F(Synth, PitchBendRangeAndFactor) {
    msg(0xb0, 100, 0);
    msg(0xb0, 101, 0);
    msg(0xb0, 6, 30);
    EXPECT_EQ(hdl->channel[0].pitchsens, 24);
    // The parameter selected above stays selected, so this data entry sets the range again.
    msg(0xb0, 6, 2);
    msg(0xe0, 0x7f, 0x7f);   // 16383: d = 16382
    // 8191 x 2 = 16382 is one whole semitone of 8192 plus 8190, and 8190 / 128 gives 63 steps of
    // 1/64 semitone.
    const float expect = (float)std::pow(2.0, 1 / 12.0) * (float)std::pow(2.0, 63 / 768.0);
    EXPECT_FLOAT_EQ(hdl->channel[0].pitchfactor, expect);
    msg(0xe0, 0x00, 0x40);
    EXPECT_EQ(hdl->channel[0].pitchfactor, 1.0f);
}

TEST_F(Synth, GainIsClamped) {
    midiout_setgain(hdl, -40);
    EXPECT_EQ(hdl->gain, -16);
    midiout_setgain(hdl, 40);
    EXPECT_EQ(hdl->gain, 8);
    // The level follows the clamped gain, not the 40 asked for.
    EXPECT_EQ(hdl->level, 127 * (1024 >> 1));
}

TEST_F(Synth, SustainPedalHoldsTheNote) {
    msg(0xb0, 64, 127);
    msg(0x90, 60, 100);
    msg(0x80, 60, 0);
    EXPECT_EQ(hdl->voice[0].phase, VOICE_SUSTAIN);
    msg(0xb0, 64, 0);
    EXPECT_EQ(hdl->voice[0].phase, VOICE_OFF);
}

TEST(SynthVersion, Text) {
    char buf[32];
    EXPECT_EQ(midiout_getver(buf, sizeof(buf)), 0x11600u);
    EXPECT_STREQ(buf, "MORVELLE 1.16");
}

} // namespace
