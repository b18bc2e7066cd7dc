// Rhythm unit: samples from the BIOS folder, key on and dump, levels and pan.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "machine_fixture.h"
#include "sound/rhythm.h"
#include "sound_testutil.h"
#include "wavefixture.h"

namespace {

// Drives the rhythm unit through register writes and checks both its track state and the mixed
// output. Before each test the fixture points the BIOS path at a folder named after the process id
// and resets the unit. Tests that need drums write wave files there first and then call
// rhythm_bind, which picks them up, before keying them on through register 0x10.
class RhythmTest : public SoundMachine {
protected:
    std::filesystem::path dir;
    _RHYTHM rhy;

    void SetUp() override {
        SoundMachine::SetUp();
        dir = std::filesystem::temp_directory_path() / ("vq7rhythm" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        std::snprintf(vq7cfg.biospath, sizeof(vq7cfg.biospath), "%s", dir.c_str());
        // One test expects no drums after binding and another expects two, so samples kept from an
        // earlier test must not survive into this one.
        rhythm_deinitialize();
        rhythm_setvol(64);
        rhythm_reset(&rhy);
    }
    void TearDown() override {
        std::filesystem::remove_all(dir);
        SoundMachine::TearDown();
    }
    void writedrum(const char* name, SINT16 level, size_t samples) {
        WaveSpec w;
        w.data = pcm16(std::vector<SINT16>(samples, level));
        const auto f = makewave(w);
        std::ofstream(dir / name, std::ios::binary).write(reinterpret_cast<const char*>(f.data()), f.size());
    }
    void reg(UINT r, UINT8 v) { rhythm_setreg(&rhy, r, v); }
};

TEST_F(RhythmTest, VolumeTable) {
    EXPECT_EQ(rhythmcfg.voltbl[0], 32768U);
    EXPECT_EQ(rhythmcfg.voltbl[40], 4096U);   // -3 x 40 / 40 = 2^-3
    EXPECT_EQ(rhythmcfg.voltbl[95], (UINT)(32768.0 * std::pow(2.0, -3.0 * 95 / 40)));
}

TEST_F(RhythmTest, MissingFilesLeaveTheDrumsSilent) {
    rhythm_bind(&rhy);
    EXPECT_EQ(rhythm_getcaps(), 0U);
    reg(0x10, 0x3f);
    EXPECT_EQ(rhy.hdr.playing, 0U);
}

TEST_F(RhythmTest, SamplesLoadAndPlay) {
    writedrum("2608_bd.wav", 1000, 300);
    writedrum("2608_rim.wav", -2000, 100);
    std::ofstream(dir / "2608_sd.wav") << "not a wave";
    rhythm_bind(&rhy);
    // Bits 0 and 5 stand for the bass drum and the rim; the unreadable snare file sets no bit.
    EXPECT_EQ(rhythm_getcaps(), 0x21U);
    reg(0x11, 0x3f);   // total level: index 0
    reg(0x18, 0xdf);   // bass drum both sides, level 1Fh: index 0
    reg(0x10, 0x01);
    EXPECT_EQ(rhy.hdr.playing, 1U);
    EXPECT_EQ(rhy.trk[0].volume, (SINT32)((64 * 32768) >> 10));
    auto pcm = render(pcmmix_getpcm, &rhy, 400);
    // The track volume is (64 * 32768) >> 10 = 2048, so a sample of 1000 comes out as 500.
    EXPECT_EQ(pcm[0], (1000 * 2048) >> 12);
    EXPECT_EQ(pcm[1], pcm[0]);
    EXPECT_EQ(pcm[299 * 2], pcm[0]);
    // The buffer interleaves left and right, so frame 300, the first past the 300-sample drum, is
    // at index 600.
    EXPECT_EQ(pcm[300 * 2], 0);
    EXPECT_EQ(rhy.hdr.playing, 0U);
}

TEST_F(RhythmTest, KeyOnRestartsAndDumpStops) {
    writedrum("2608_bd.wav", 1000, 300);
    rhythm_bind(&rhy);
    reg(0x18, 0xc0);
    reg(0x10, 0x01);
    render(pcmmix_getpcm, &rhy, 100);
    EXPECT_EQ(rhy.trk[0].remain, 200U);
    reg(0x10, 0x01);
    EXPECT_EQ(rhy.trk[0].remain, 300U);
    // Bit 7 turns the write into a dump of the drums in the low bits, so 0x80 alone stops nothing
    // and 0x81 stops the bass drum.
    reg(0x10, 0x80);   // dump without drum bits
    EXPECT_EQ(rhy.hdr.playing, 1U);
    reg(0x10, 0x81);
    EXPECT_EQ(rhy.hdr.playing, 0U);
}

TEST_F(RhythmTest, LevelsAndPan) {
    reg(0x11, 0x00);
    // Both levels count downwards into the table: 63 - 0 for the total plus 31 - 0 for the
    // instrument gives 94.
    reg(0x1d, 0x00);   // total 0 and instrument 0: index 94
    EXPECT_EQ(rhy.trk[5].volume, (SINT32)((64 * rhythmcfg.voltbl[94]) >> 10));
    EXPECT_EQ(rhy.trk[5].flag, 0U);   // no pan bits: the mixer plays it silently
    reg(0x1d, 0x80);
    EXPECT_EQ(rhy.trk[5].flag, (UINT)PMIXFLAG_L);
    reg(0x1d, 0x40);
    EXPECT_EQ(rhy.trk[5].flag, (UINT)PMIXFLAG_R);
}

} // namespace
