// Alternative FM generator units on their own: the SSG's pitch and levels,
// the rhythm volume rule, the ADPCM-B memory and register reads, and the OPM's
// key-code pitch.
#include <unistd.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <vector>

#include "../sound/sound_testutil.h"
#include "../sound/wavefixture.h"
#include "sound/altfm/opm_flat.h"
#include "sound/altfm/opna_flat.h"

namespace {

constexpr UINT RATE = 44100;
constexpr UINT CLOCK = 7987200;

struct Chip {
    void* h = OPNA_Construct();
    explicit Chip(const char* path = "") { OPNA_Init(h, CLOCK, RATE, false, path); }
    ~Chip() { OPNA_Destruct(h); }
    void w(UINT r, UINT v) { OPNA_SetReg(h, r, v); }
    std::vector<SINT32> mix(UINT n) { return render(OPNA_Mix, h, n); }
};

TEST(AltfmSsg, TonePitchAndLevels) {
    Chip c;
    c.w(0x07, 0x3e);   // tone A only
    c.w(0x08, 0x0f);
    c.w(0x00, 284 & 0xff);
    c.w(0x01, 284 >> 8);
    // four sub-steps per sample of the clock / 4 counter: f = 7987200 / 64 / TP
    const auto s = channel(c.mix(RATE), 0);
    EXPECT_NEAR(zerocrossfreq(s, RATE, 10), 7987200.0 / 64 / 284, 0.5);
    // level 15 is EmitTable[31] = 16384 / 3 at 0 dB; one level step is 3 dB
    EXPECT_EQ(peak(s), std::trunc(16384.0 / 3));
    c.w(0x08, 0x0e);
    EXPECT_NEAR(peak(channel(c.mix(4410), 0)), 16384.0 / 3 / std::pow(1.189207115, 2), 1.0);
}

TEST(AltfmSsg, SilentWhenEverythingIsOff) {
    Chip c;
    c.w(0x07, 0x3f);
    c.w(0x08, 0);
    c.w(0x09, 0);
    c.w(0x0a, 0);
    for (SINT32 v : c.mix(1000)) {
        ASSERT_EQ(v, 0);
    }
}

class AltfmRhythm : public ::testing::Test {
protected:
    std::filesystem::path dir = std::filesystem::temp_directory_path() /
        ("vq7_altfm_rhythm_" + std::to_string(getpid()));    // ctest runs tests side by side
    void SetUp() override {
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    void drum(const char* name, const WaveSpec& spec) {
        const auto f = makewave(spec);
        std::ofstream((dir / name).string(), std::ios::binary).write(reinterpret_cast<const char*>(f.data()), f.size());
    }
    WaveSpec constant(SINT16 value) {
        WaveSpec w;
        w.data = pcm16(std::vector<SINT16>(2000, value));
        return w;
    }
    std::string path() { return dir.string() + "/"; }
};

TEST_F(AltfmRhythm, TotalVolumeRuleAndTheRymFallback) {
    for (const char* n : {"2608_BD.WAV", "2608_SD.WAV", "2608_TOP.WAV", "2608_HH.WAV", "2608_TOM.WAV", "2608_RYM.WAV"}) {
        drum(n, constant(1000));
    }
    Chip c(path().c_str());
    ASSERT_TRUE(OPNA_LoadRhythmSample(c.h, path().c_str()));
    c.w(0x11, 0x3f);
    c.w(0x18, 0xdf);
    // rhythmtvol = -(min(db, 20) * 2 / 3): 30 gives -13, -7 gives 4, 0 gives 0
    struct { int db, v; } cases[] = {{30, -13}, {-7, 4}, {0, 0}};
    for (const auto& t : cases) {
        OPNA_SetVolumeRhythmTotal(c.h, t.db);
        c.w(0x10, 0x01);
        const auto pcm = c.mix(10);
        const int tl = (int)(65536.0 * std::pow(2.0, -t.v / 8.0)) - 1;
        EXPECT_EQ(pcm[0], ((tl >> 4) * 1000) >> 12) << t.db;
        EXPECT_EQ(pcm[1], pcm[0]);
    }
}

TEST_F(AltfmRhythm, UnsuitableFilesLeaveTheRhythmSilent) {
    WaveSpec stereo = constant(1000);
    stereo.channels = 2;
    for (const char* n : {"2608_BD.WAV", "2608_SD.WAV", "2608_TOP.WAV", "2608_HH.WAV", "2608_TOM.WAV"}) {
        drum(n, constant(1000));
    }
    drum("2608_RIM.WAV", stereo);
    Chip c(path().c_str());
    EXPECT_FALSE(OPNA_LoadRhythmSample(c.h, path().c_str()));
    c.w(0x11, 0x3f);
    c.w(0x18, 0xdf);
    c.w(0x10, 0x01);
    for (SINT32 v : c.mix(100)) {
        ASSERT_EQ(v, 0);
    }
}

TEST(AltfmAdpcm, MemoryWriteAndPipelinedRead) {
    Chip c;
    c.w(0x100, 0x60);   // memory write
    c.w(0x101, 0x00);   // whole bytes
    c.w(0x102, 0);
    c.w(0x103, 0);
    c.w(0x104, 0);      // stop after one 4-byte unit
    c.w(0x105, 0);
    c.w(0x10c, 0xff);
    c.w(0x10d, 0xff);
    c.w(0x110, 0x00);   // no status bit masked
    for (UINT8 b : {0x12, 0x34, 0x56, 0x78}) {
        c.w(0x108, b);
    }
    EXPECT_EQ(OPNA_ReadStatusEx(c.h) & 0x0c, 0x0c);   // end flag and ready
    const UINT8* mem = OPNA_GetADPCMBuffer(c.h);
    EXPECT_EQ(mem[0], 0x12);
    EXPECT_EQ(mem[3], 0x78);
    c.w(0x100, 0x20);   // memory read
    c.w(0x102, 0);
    std::vector<UINT> got;
    for (int i = 0; i < 4; i++) {
        got.push_back(OPNA_GetReg(c.h, 0x108));
    }
    // the first two reads give the pipeline's old contents
    EXPECT_EQ(got[2], 0x12u);
    EXPECT_EQ(got[3], 0x34u);
    EXPECT_EQ(OPNA_GetReg(c.h, 0xff), 1u);
    EXPECT_EQ(OPNA_GetReg(c.h, 0x29), 0u);
}

TEST(AltfmOpm, KeyCodePitch) {
    void* opm = OPM_Construct();
    ASSERT_TRUE(OPM_Init(opm, 3579545, RATE, false));
    OPM_SetReg(opm, 0x20, 0xc7);   // both sides, algorithm 7
    for (UINT op = 0; op < 4; op++) {
        const UINT a = op * 8;
        OPM_SetReg(opm, 0x40 + a, 0x01);
        OPM_SetReg(opm, 0x60 + a, op == 3 ? 0 : 0x7f);
        OPM_SetReg(opm, 0x80 + a, 0x1f);
        OPM_SetReg(opm, 0xa0 + a, 0);
        OPM_SetReg(opm, 0xc0 + a, 0);
        OPM_SetReg(opm, 0xe0 + a, 0x0f);
    }
    OPM_SetReg(opm, 0x28, 0x4a);   // octave 4, note A
    OPM_SetReg(opm, 0x08, 0x40);   // slot 4 keyed
    std::vector<SINT32> pcm(RATE * 2, 0);
    OPM_Mix(opm, pcm.data(), RATE);
    // dp = ((8248 * 65536) >> 19) << 4, stepped by 2 x ratio per sample in 2^29 units per cycle
    const double ratio = std::floor((RATE / 2 + std::floor(3579545.0 / 64) * 128) / RATE);
    const double expect = ((8248 * 65536) >> 19 << 4) * 2 * ratio * RATE / std::ldexp(1.0, 29);
    const double f = zerocrossfreq(channel(pcm, 0), RATE, 64);
    EXPECT_NEAR(f, expect, expect * 0.002);
    EXPECT_NEAR(f, 440.0, 440.0 * 0.01);
    OPM_Destruct(opm);
}

} // namespace
