// Sound file decoding: WAVE parsing, refusal of malformed files, the three
// decoders and the rate and channel converters.
#include <gtest/gtest.h>

#include <vector>

#include "sound/getsnd/getsnd.h"
#include "wavefixture.h"

namespace {

std::vector<SINT16> decode(const std::vector<UINT8>& file, UINT rate, UINT channels, UINT maxbytes = 1 << 20) {
    std::vector<SINT16> out;
    GETSND gs = getsnd_create(file.data(), (UINT)file.size());
    if (gs == nullptr || getsnd_setmixproc(gs, rate, channels) != SUCCESS) {
        getsnd_destroy(gs);
        return out;
    }
    std::vector<UINT8> buf(maxbytes);
    const UINT n = getsnd_getpcmbyleng(gs, buf.data(), maxbytes);
    out.resize(n / 2);
    std::memcpy(out.data(), buf.data(), n);
    getsnd_destroy(gs);
    return out;
}

bool opens(const std::vector<UINT8>& file) {
    GETSND gs = getsnd_create(file.data(), (UINT)file.size());
    getsnd_destroy(gs);
    return gs != nullptr;
}

WaveSpec pcmspec(UINT16 ch, UINT16 bits, std::vector<UINT8> data, UINT32 rate = 44100) {
    WaveSpec w;
    w.channels = ch;
    w.bits = bits;
    w.block = (UINT16)(ch * bits / 8);
    w.rate = rate;
    w.data = std::move(data);
    return w;
}

TEST(GetSnd, EightBitSilenceIsZero) {
    auto out = decode(makewave(pcmspec(1, 8, std::vector<UINT8>(8, 0x80))), 44100, 1);
    EXPECT_EQ(out, std::vector<SINT16>(8, 0));
    out = decode(makewave(pcmspec(1, 8, {0x00, 0xff, 0x81})), 44100, 1);
    EXPECT_EQ(out, (std::vector<SINT16>{-32768, 127 * 256, 256}));
}

TEST(GetSnd, ChannelFolding) {
    // 16-bit stereo to mono averages, mono to stereo duplicates, 8-bit stereo folds
    EXPECT_EQ(decode(makewave(pcmspec(2, 16, pcm16({1000, 3001}))), 44100, 1), (std::vector<SINT16>{2000}));
    EXPECT_EQ(decode(makewave(pcmspec(1, 16, pcm16({-5, 7}))), 44100, 2), (std::vector<SINT16>{-5, -5, 7, 7}));
    EXPECT_EQ(decode(makewave(pcmspec(2, 8, {0x90, 0x70, 0xff, 0xff})), 44100, 1),
              (std::vector<SINT16>{0, (0xff + 0xff - 256) * 128}));
    EXPECT_EQ(decode(makewave(pcmspec(2, 16, pcm16({1, -2}))), 44100, 2), (std::vector<SINT16>{1, -2}));
}

TEST(GetSnd, DownsamplingAveragesPairs) {
    auto out = decode(makewave(pcmspec(1, 16, pcm16({100, 300, -1000, -3000, 7, 9}))), 22050, 1);
    EXPECT_EQ(out, (std::vector<SINT16>{200, -2000, 8}));
}

TEST(GetSnd, UpsamplingHoldsWithABlendedFirstSample) {
    // 22050 -> 44100: mrate 8192, each source sample yields two output samples
    auto out = decode(makewave(pcmspec(1, 16, pcm16({400, 800}), 22050)), 44100, 1);
    EXPECT_EQ(out, (std::vector<SINT16>{400, 400, 800, 800}));
}

TEST(GetSnd, ConversionAcrossSmallOutputBuffers) {
    std::vector<SINT16> src(5000);
    for (size_t i = 0; i < src.size(); i++) {
        src[i] = (SINT16)(i * 13);
    }
    const auto file = makewave(pcmspec(1, 16, pcm16(src)));
    GETSND gs = getsnd_create(file.data(), (UINT)file.size());
    ASSERT_NE(gs, nullptr);
    ASSERT_EQ(getsnd_setmixproc(gs, 44100, 1), SUCCESS);
    std::vector<SINT16> out;
    while (true) {
        SINT16 buf[7];
        const UINT n = getsnd_getpcmbyleng(gs, buf, 13);   // an odd size leaves half a frame
        out.insert(out.end(), buf, buf + n / 2);
        if (n == 0) {
            break;
        }
    }
    getsnd_destroy(gs);
    EXPECT_EQ(out, src);
}

TEST(GetSnd, RateLimits) {
    EXPECT_FALSE(opens(makewave(pcmspec(1, 16, pcm16({1}), 7999))));
    EXPECT_TRUE(opens(makewave(pcmspec(1, 16, pcm16({1}), 8000))));
    EXPECT_TRUE(opens(makewave(pcmspec(1, 16, pcm16({1}), 96000))));
    EXPECT_FALSE(opens(makewave(pcmspec(1, 16, pcm16({1}), 96001))));
    const auto file = makewave(pcmspec(1, 16, pcm16({1})));
    GETSND gs = getsnd_create(file.data(), (UINT)file.size());
    ASSERT_NE(gs, nullptr);
    EXPECT_EQ(getsnd_setmixproc(gs, 176400, 1), FAILURE);
    EXPECT_EQ(getsnd_setmixproc(gs, 44100, 3), FAILURE);
    getsnd_destroy(gs);
}

TEST(GetSnd, MalformedFilesAreRefused) {
    std::vector<std::pair<const char*, std::vector<UINT8>>> cases;
    WaveSpec ok = pcmspec(1, 16, pcm16({1, 2, 3}));
    {
        WaveSpec w = ok;
        w.type = "RMP3";
        cases.push_back({"RMP3", makewave(w)});
    }
    {
        WaveSpec w = ok;
        w.format = 3;
        w.bits = 32;
        w.block = 4;
        cases.push_back({"float", makewave(w)});
    }
    for (UINT16 ch : {0, 3}) {
        WaveSpec w = ok;
        w.channels = ch;
        cases.push_back({"channels", makewave(w)});
    }
    {
        WaveSpec w = ok;
        w.bits = 12;
        cases.push_back({"bits", makewave(w)});
    }
    {
        WaveSpec w = ok;
        w.block = 4;
        cases.push_back({"block", makewave(w)});
    }
    {
        auto f = makewave(ok);
        f[16] = 15;   // fmt chunk smaller than the format block
        cases.push_back({"fmt<16", f});
    }
    {
        auto f = makewave(ok);
        f[16] = 0xf0;
        f[17] = 0xff;
        f[18] = 0xff;
        f[19] = 0xff;   // fmt chunk beyond the file (and beyond 32 bits with +20)
        cases.push_back({"fmt huge", f});
    }
    {
        auto f = makewave(ok);
        std::memcpy(f.data() + 36, "dada", 4);   // no data chunk
        cases.push_back({"no data", f});
    }
    {
        WaveSpec w = ok;
        w.extrachunk = {1, 2, 3, 4};
        auto f = makewave(w);
        f[40] = 0xff;
        f[41] = 0xff;
        f[42] = 0xff;
        f[43] = 0xff;   // a chunk that skips past the end
        cases.push_back({"skip past end", f});
    }
    cases.push_back({"short", std::vector<UINT8>{'R', 'I', 'F', 'F', 0, 0}});
    cases.push_back({"not riff", std::vector<UINT8>(64, 0)});
    {
        auto f = makewave(ok);
        f.resize(18);
        cases.push_back({"cut in fmt", f});
    }
    {
        WaveSpec w;   // IMA ADPCM with a block smaller than one channel header
        w.format = 0x11;
        w.bits = 4;
        w.block = 0;
        w.data = {0, 0, 0, 0};
        cases.push_back({"ima block 0", makewave(w)});
        w.block = 6;
        cases.push_back({"ima block not x4", makewave(w)});
    }
    {
        WaveSpec w;   // MS ADPCM whose coefficient pairs lie outside the fmt chunk
        w.format = 2;
        w.bits = 4;
        w.block = 256;
        put16(w.fmtext, 32);    // extension size
        put16(w.fmtext, 500);   // samples per block: (256 - 6) x 2
        put16(w.fmtext, 7);     // 7 pairs claimed, none present
        w.data = std::vector<UINT8>(256, 0);
        cases.push_back({"msadpcm coefs", makewave(w)});
    }
    {
        WaveSpec w;
        w.format = 2;
        w.bits = 4;
        w.block = 256;
        put16(w.fmtext, 8);
        put16(w.fmtext, 499);   // wrong samples per block
        put16(w.fmtext, 1);
        put16(w.fmtext, 256);
        put16(w.fmtext, 0);
        w.data = std::vector<UINT8>(256, 0);
        cases.push_back({"msadpcm spb", makewave(w)});
    }
    for (const auto& c : cases) {
        EXPECT_FALSE(opens(c.second)) << c.first;
    }
    EXPECT_TRUE(opens(makewave(ok)));
}

TEST(GetSnd, TruncatedDataChunkIsReadToTheEnd) {
    auto f = makewave(pcmspec(1, 16, pcm16({5, 6, 7, 8})));
    f.resize(f.size() - 4);
    EXPECT_EQ(decode(f, 44100, 1), (std::vector<SINT16>{5, 6}));
}

TEST(GetSnd, ImaAdpcm) {
    // mono, block 36 bytes: header 4 + 32 bytes = 1 + 64 frames
    WaveSpec w;
    w.format = 0x11;
    w.bits = 4;
    w.block = 36;
    std::vector<UINT8> block = {0x10, 0x00, 0x00, 0x00};   // first sample 16, index 0
    for (int i = 0; i < 32; i++) {
        block.push_back(0x07);   // codes 7 then 0
    }
    w.data = block;
    w.data.insert(w.data.end(), block.begin(), block.begin() + 20);   // a short last block
    auto out = decode(makewave(w), 44100, 1);
    ASSERT_EQ(out.size(), 65U);   // the short block is lost
    EXPECT_EQ(out[0], 16);
    // code 7 at step 7: diff = (7 x 15) >> 3 = 13, then index 0 + 8 = 8 (step 16);
    // code 0 at step 16: diff = 16 >> 3 = 2, index 7 (step 14)
    EXPECT_EQ(out[1], 16 + 13);
    EXPECT_EQ(out[2], 16 + 13 + 2);

    // a step index above 88 starts at 0
    block[2] = 100;
    w.data = block;
    auto out2 = decode(makewave(w), 44100, 1);
    ASSERT_EQ(out2.size(), 65U);
    EXPECT_EQ(out2, out);
}

TEST(GetSnd, MsAdpcmShortLastBlockDecodesAsFarAsItGoes) {
    WaveSpec w;
    w.format = 2;
    w.bits = 4;
    w.block = 16;
    put16(w.fmtext, 8);    // extension: spb, numcoef, one pair
    put16(w.fmtext, 20);   // (16 - 6) x 2
    put16(w.fmtext, 1);
    put16(w.fmtext, 256);
    put16(w.fmtext, 0);
    // header: predictor 0, delta 16, sample1 100, sample2 50; then codes
    std::vector<UINT8> block = {0x00, 16, 0, 100, 0, 50, 0};
    for (int i = 0; i < 9; i++) {
        block.push_back(0x11);
    }
    w.data = block;
    w.data.insert(w.data.end(), block.begin(), block.begin() + 9);   // 2 code bytes
    auto out = decode(makewave(w), 44100, 1);
    ASSERT_EQ(out.size(), 20U + 6U);
    EXPECT_EQ(out[0], 50);
    EXPECT_EQ(out[1], 100);
    // prediction (100 x 256 + 50 x 0) >> 8 + 1 x 16
    EXPECT_EQ(out[2], 116);
    EXPECT_EQ(out[20], 50);
    EXPECT_EQ(out[21], 100);
}

TEST(GetSnd, MsAdpcmOddStereoBlockStaysInItsBuffer) {
    WaveSpec w;
    w.format = 2;
    w.channels = 2;
    w.bits = 4;
    w.block = 33;   // (33 / 2 - 6) x 2 = 20 frames, while the bytes would give 21
    put16(w.fmtext, 8);
    put16(w.fmtext, 20);
    put16(w.fmtext, 1);
    put16(w.fmtext, 256);
    put16(w.fmtext, 0);
    w.data = std::vector<UINT8>(33, 0x22);
    w.data[0] = 0;
    w.data[1] = 0;
    auto out = decode(makewave(w), 44100, 2);
    EXPECT_EQ(out.size(), 40U);
}

TEST(GetSnd, MsAdpcmPredictorBeyondTheTable) {
    WaveSpec w;
    w.format = 2;
    w.bits = 4;
    w.block = 16;
    put16(w.fmtext, 8);
    put16(w.fmtext, 20);
    put16(w.fmtext, 1);
    put16(w.fmtext, 256);
    put16(w.fmtext, 0);
    w.data = {0x05, 16, 0, 100, 0, 50, 0, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11};
    auto out = decode(makewave(w), 44100, 1);
    ASSERT_EQ(out.size(), 20U);
    EXPECT_EQ(out[2], 116);   // decoded with the first pair
}

// Code 8 triples the step each time: a long block of them must stay defined.
TEST(GetSnd, MsAdpcmRunawayStepStaysBounded) {
    WaveSpec w;
    w.format = 2;
    w.bits = 4;
    w.block = 1024;
    put16(w.fmtext, 8);
    put16(w.fmtext, (1024 - 6) * 2);
    put16(w.fmtext, 1);
    put16(w.fmtext, 256);
    put16(w.fmtext, 0);
    w.data = std::vector<UINT8>(1024, 0x88);
    w.data[0] = 0;
    w.data[1] = 0xff;   // delta 7FFFh
    w.data[2] = 0x7f;
    auto out = decode(makewave(w), 44100, 1);
    ASSERT_EQ(out.size(), (1024U - 6) * 2);
    EXPECT_EQ(out.back(), -32768);
}

} // namespace
