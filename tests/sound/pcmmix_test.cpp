// PCM sample mixer: loading, track mixing, looping and the track mask.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "sound/pcmmix.h"
#include "sound_testutil.h"
#include "wavefixture.h"

namespace {

// Mixes PCM tracks whose state the tests fill in by hand, then checks the output frames and the
// playing bits. pcmmix_getpcm receives the address of the whole structure, so the tracks must
// directly follow the header. Bit n of playing and enable belongs to track n, and a finished track
// has its playing bit cleared. The last test covers the loader that decodes a wave file into such
// a sample.
struct Mixer {
    PMIXHDR hdr;
    PMIXTRK trk[8];
};

struct MixFixture : ::testing::Test {
    Mixer mix{};
    std::vector<SINT16> sample;

    void SetUp() override {
        sample.resize(100);
        for (size_t i = 0; i < sample.size(); i++) {
            sample[i] = (SINT16)(i * 10 - 500);
        }
        mix.hdr.enable = 0xff;
    }
    void start(UINT n, UINT flag, SINT32 vol = 4096) {
        PMIXTRK& t = mix.trk[n];
        // data keeps the start and length for a loop to return to, while pcm and remain are the
        // moving position. Volume 4096 is unity, because the product is shifted right by 12.
        t.data.sample = sample.data();
        t.data.samples = (UINT)sample.size();
        t.pcm = t.data.sample;
        t.remain = t.data.samples;
        t.flag = flag;
        t.volume = vol;
        mix.hdr.playing |= 1U << n;
    }
};

TEST_F(MixFixture, OneShotTrackEndsAndClearsItsBit) {
    start(0, PMIXFLAG_L | PMIXFLAG_R);
    // 160 frames outlast the 100 samples, so the track ends in the middle of the buffer and the
    // rest must stay silent.
    auto pcm = render(pcmmix_getpcm, &mix, 160);
    for (UINT i = 0; i < 160; i++) {
        const SINT32 expect = (i < 100) ? sample[i] : 0;
        ASSERT_EQ(pcm[i * 2], expect) << i;
        ASSERT_EQ(pcm[i * 2 + 1], expect) << i;
    }
    EXPECT_EQ(mix.hdr.playing, 0U);
    EXPECT_EQ(mix.trk[0].remain, 0U);
}

TEST_F(MixFixture, LoopingTrackWraps) {
    start(0, PMIXFLAG_L | PMIXFLAG_LOOP);
    auto pcm = render(pcmmix_getpcm, &mix, 250);
    for (UINT i = 0; i < 250; i++) {
        ASSERT_EQ(pcm[i * 2], sample[i % 100]) << i;
        ASSERT_EQ(pcm[i * 2 + 1], 0) << i;
    }
    // Two full passes use 200 frames and the third has played 50 of its 100 samples.
    EXPECT_EQ(mix.trk[0].remain, 50U);
    EXPECT_EQ(mix.hdr.playing, 1U);
}

TEST_F(MixFixture, VolumeAndSides) {
    start(1, PMIXFLAG_R, 2048);   // half, rounded toward minus infinity
    start(2, 0);                  // no side: plays silently
    auto pcm = render(pcmmix_getpcm, &mix, 100);
    for (UINT i = 0; i < 100; i++) {
        ASSERT_EQ(pcm[i * 2], 0);
        ASSERT_EQ(pcm[i * 2 + 1], (sample[i] * 2048) >> 12);
    }
    // The track without a side uses up its samples too, so its bit is cleared along with the
    // other.
    EXPECT_EQ(mix.hdr.playing, 0U);
}

TEST_F(MixFixture, TracksBeyondTheMaskAreNotVisited) {
    // 3Fh covers tracks 0-5. Track 6 is neither mixed nor ended, so its bit 40h stays set.
    mix.hdr.enable = 0x3f;
    start(6, PMIXFLAG_L);
    auto pcm = render(pcmmix_getpcm, &mix, 10);
    EXPECT_EQ(peak(channel(pcm, 0)), 0);
    EXPECT_EQ(mix.hdr.playing, 0x40U);
}

TEST_F(MixFixture, EmptySampleEndsAtOnceEvenWhenLooping) {
    start(0, PMIXFLAG_L | PMIXFLAG_LOOP);
    // A loop with no samples could never advance, so the track has to end despite its loop flag.
    mix.trk[0].data.samples = 0;
    mix.trk[0].remain = 0;
    render(pcmmix_getpcm, &mix, 10);
    EXPECT_EQ(mix.hdr.playing, 0U);
}

TEST(PcmMix, RegistDecodesToMonoAtTheOutputRate) {
    WaveSpec w;
    w.channels = 2;
    w.block = 4;
    w.rate = 22050;
    // Left and right are averaged: 100 and 300 give 200, -50 and -150 give -100. Doubling the rate
    // turns the two frames into four samples.
    w.data = pcm16({100, 300, -50, -150});
    const auto file = makewave(w);
    PMIXDAT dat{};
    ASSERT_EQ(pcmmix_regist(&dat, file.data(), (UINT)file.size(), 44100), SUCCESS);
    ASSERT_EQ(dat.samples, 4U);
    EXPECT_EQ(dat.sample[0], 200);
    EXPECT_EQ(dat.sample[3], -100);
    // The decoded buffer belongs to the caller and is released with free.
    std::free(dat.sample);

    PMIXDAT none{};
    // An output rate eight times that of the file is refused, as are a file cut to 10 bytes and
    // one without sample data.
    EXPECT_EQ(pcmmix_regist(&none, file.data(), (UINT)file.size(), 176400), FAILURE);
    EXPECT_EQ(pcmmix_regist(&none, file.data(), 10, 44100), FAILURE);
    EXPECT_EQ(none.sample, nullptr);
    w.data.clear();
    const auto empty = makewave(w);
    EXPECT_EQ(pcmmix_regist(&none, empty.data(), (UINT)empty.size(), 44100), FAILURE);
}

} // namespace
