/*
 * Writes small WAV files through the wavefile calls and compares the finished bytes with the
 * 44-byte PCM header and the samples that went in. Files are read back only after wavefile_close,
 * when the sizes in the header must be final. Refused parameters are checked both by the null
 * handle and by the absence of a file.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/wavefile.h"
#include "tests/common/testtmp.h"

namespace {

// Builds a little-endian number from its highest byte down: 22h 56h gives 5622h, which is 22050.
// The cast to UINT8 stops bytes from 80h up from being sign-extended.
UINT32 le(const std::string &s, size_t off, int bytes) {
    UINT32 v = 0;
    for (int i = bytes - 1; i >= 0; i--) {
        v = (v << 8) | static_cast<UINT8>(s[off + i]);
    }
    return v;
}

TEST(WaveFile, HeaderAfterClose) {
    TestTmpDir tmp;
    WAVEFILEH wh = wavefile_create(tmp.path("a.wav").c_str(), 22050, 16, 2);
    ASSERT_NE(wh, nullptr);
    std::vector<UINT8> samples(10000);
    for (size_t i = 0; i < samples.size(); i++) {
        // The changing pattern makes a lost, doubled or swapped byte visible in the final
        // comparison.
        samples[i] = static_cast<UINT8>(i * 7);
    }
    // uneven pieces across the 4096-byte buffer
    EXPECT_EQ(wavefile_write(wh, samples.data(), 1), 0u);
    // This piece runs from byte 1 to 5001 and so crosses 4096; the next ends at 10000 and crosses
    // 8192.
    EXPECT_EQ(wavefile_write(wh, samples.data() + 1, 5000), 0u);
    EXPECT_EQ(wavefile_write(wh, samples.data() + 5001, 4999), 0u);
    wavefile_close(wh);

    const std::string f = tmp.read("a.wav");
    ASSERT_EQ(f.size(), 10044u);
    EXPECT_EQ(f.substr(0, 4), "RIFF");
    // The RIFF size leaves out its own 8-byte header: 10044 - 8 = 10036.
    EXPECT_EQ(le(f, 4, 4), 10036u);
    EXPECT_EQ(f.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(le(f, 16, 4), 16u);
    EXPECT_EQ(le(f, 20, 2), 1u);
    EXPECT_EQ(le(f, 22, 2), 2u);
    EXPECT_EQ(le(f, 24, 4), 22050u);
    // Bytes per second are the rate times the frame size: 22050 * 2 channels * 2 bytes = 88200.
    EXPECT_EQ(le(f, 28, 4), 88200u);
    EXPECT_EQ(le(f, 32, 2), 4u);
    EXPECT_EQ(le(f, 34, 2), 16u);
    EXPECT_EQ(f.substr(36, 4), "data");
    EXPECT_EQ(le(f, 40, 4), 10000u);
    EXPECT_EQ(f.substr(44), std::string(samples.begin(), samples.end()));
}

// Each row has a single bad value: 12 bits, rate 0, 3 channels or 0 channels. The refusal has to
// come before the file is created.
TEST(WaveFile, RefusedFormatsCreateNoFile) {
    TestTmpDir tmp;
    struct {
        UINT rate, bits, channels;
    } cases[] = {{22050, 12, 2}, {0, 16, 2}, {44100, 16, 3}, {44100, 8, 0}};
    for (const auto &c : cases) {
        EXPECT_EQ(wavefile_create(tmp.path("bad.wav").c_str(), c.rate, c.bits, c.channels),
                  nullptr);
        EXPECT_FALSE(tmp.exists("bad.wav"));
    }
    EXPECT_EQ(wavefile_create(nullptr, 44100, 16, 2), nullptr);
    EXPECT_EQ(wavefile_create(tmp.path("no/dir.wav").c_str(), 44100, 16, 2), nullptr);
}

// With no samples written, closing must still leave a complete header with a data size of 0. One
// channel of 8 bits makes a frame of one byte, so the byte rate equals the sample rate.
TEST(WaveFile, EmptyMonoFile) {
    TestTmpDir tmp;
    WAVEFILEH wh = wavefile_create(tmp.path("m.wav").c_str(), 8000, 8, 1);
    ASSERT_NE(wh, nullptr);
    wavefile_close(wh);
    const std::string f = tmp.read("m.wav");
    ASSERT_EQ(f.size(), 44u);
    EXPECT_EQ(le(f, 28, 4), 8000u);
    EXPECT_EQ(le(f, 32, 2), 1u);
    EXPECT_EQ(le(f, 40, 4), 0u);
}

}  // namespace
