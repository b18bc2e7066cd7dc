// Sound-board dispatcher: reset and bind by identifier, volumes, joystick,
// extended-mode switch and the sound ROM loader.
#include <filesystem>
#include <fstream>

#include "keystat.h"
#include "machine_fixture.h"
#include "sound/fmboard.h"
#include "sound/soundrom.h"

namespace {

// Exercises the board dispatcher and the sound ROM loader through the global chip records, volume
// settings and emulated memory they change. Each test gets constructed boards and a private
// directory, named by process id, that biospath points to, so the loader finds just the ROM files
// a test writes. Tests choose a board with fmboard_reset, and the port test also rebuilds the I/O
// table before binding. TearDown removes the directory and the boards before the machine beneath
// them.
class FmBoardTest : public SoundMachine {
protected:
    std::filesystem::path dir;
    void SetUp() override {
        SoundMachine::SetUp();
        enable_altfm = 0;
        fmboard_construct();
        dir = std::filesystem::temp_directory_path() / ("vq7sndrom" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        std::snprintf(vq7cfg.biospath, sizeof(vq7cfg.biospath), "%s", dir.c_str());
        soundrom_reset();
    }
    void TearDown() override {
        std::filesystem::remove_all(dir);
        fmboard_destruct();
        SoundMachine::TearDown();
    }
    void writefile(const char* name, size_t size, UINT8 fill) {
        std::vector<char> data(size, (char)fill);
        std::ofstream(dir / name, std::ios::binary).write(data.data(), data.size());
    }
};

TEST_F(FmBoardTest, SameIdentifierKeepsTheChipRecords) {
    fmboard_reset(&vq7cfg, SOUNDID_PC_9801_86);
    // Marks on the second chip show whether a reset cleared the records.
    g_opna[1].s.reg[0x40] = 0x12;
    g_opna[1].s.cCaps = 0x1f;
    fmboard_reset(&vq7cfg, SOUNDID_PC_9801_86);
    EXPECT_EQ(g_opna[1].s.reg[0x40], 0x12);
    // another identifier clears every record first
    fmboard_reset(&vq7cfg, SOUNDID_PC_9801_86_ADPCM);
    EXPECT_EQ(g_opna[1].s.reg[0x40], 0xff);
    EXPECT_EQ(g_opna[1].s.cCaps, 0);
    // The new board sets up the first chip again after the clearing, while the second stays
    // without capabilities.
    EXPECT_EQ(g_opna[0].s.cCaps, 0xbf);
}

TEST_F(FmBoardTest, UnknownIdentifierFitsNoBoard) {
    fmboard_reset(&vq7cfg, SOUNDID_PC_9801_86);
    fmboard_reset(&vq7cfg, (SOUNDID)0x33);
    EXPECT_EQ(g_nSoundID, SOUNDID_NONE);
    iocore_build();
    fmboard_bind();
    EXPECT_EQ(iocore_inp8(0x188), 0xff);
    EXPECT_EQ(iocore_inp8(0xa460), 0xff);
    // the beeper still plays
    StreamTap tap;
    tap.regist();
    g_beep.lastenable = 1;
    // Moves time on so that sound_sync has a stretch of samples to produce for the tap.
    CPU_CLOCK += 100000;
    sound_sync();
    EXPECT_NE(tap.pcm[0], 0);
}

TEST_F(FmBoardTest, Volumes) {
    vq7cfg.vol_master = 50;
    vq7cfg.vol_fm = 64;
    vq7cfg.vol_ssg = 100;
    vq7cfg.vol_adpcm = 128;
    vq7cfg.vol_pcm = 90;
    vq7cfg.vol_rhythm = 30;
    fmboard_reset(&vq7cfg, SOUNDID_PC_9801_86);
    fmboard_updatevolume();
    // FM 64 at master 50 gives 32, and 32 x 5 >> 2 = 40. The other volumes are halved the same
    // way, such as PCM 90 to 45.
    EXPECT_EQ(opncfg.fmvol, (SINT32)((32 * 5) >> 2));   // 50 x (15 x 64 / 15) / 100
    EXPECT_EQ(psggencfg.volume[15], (SINT32)((50U * psggencfg.voltbl[15]) >> 9));
    EXPECT_EQ(adpcmcfg.vol, 64U);
    EXPECT_EQ(pcm86cfg.vol, 45U);
    EXPECT_EQ(rhythmcfg.vol, 15U);
}

TEST_F(FmBoardTest, JoystickThroughTheSsgPort) {
    fmboard_reset(&vq7cfg, SOUNDID_PC_9801_86);
    POPNA opna = &g_opna[0];
    EXPECT_EQ(fmboard_getjoy(opna), 0xff);   // KEY_MODE 0 connects nothing
    vq7cfg.BTN_RAPID = 1;
    const UINT8 a = fmboard_getjoy(opna);
    // Read twice in a row so that a rapid-fire phase would show; with no button held, the low six
    // bits stay set both times.
    const UINT8 b = fmboard_getjoy(opna);
    EXPECT_EQ(a & 0x3f, 0x3f);
    EXPECT_EQ(b & 0x3f, 0x3f);
    // The top two bits come from the chip's interrupt setting, not from the stick.
    opna->s.intr = 0x40;
    EXPECT_EQ(fmboard_getjoy(opna) & 0xc0, 0x40);
}

TEST_F(FmBoardTest, ExtendedModeSwitchGoesToTheRegisteredBoard) {
    fmboard_extenable(1);   // nothing registered: nothing happens
    fmboard_reset(&vq7cfg, SOUNDID_PC_9801_86);
    fmboard_extenable(1);
    EXPECT_EQ(g_opna[0].s.extend, 1);
    fmboard_extenable(0);
    EXPECT_EQ(g_opna[0].s.extend, 0);
    fmboard_reset(&vq7cfg, SOUNDID_NONE);
    // The extend field is already 0 here, so a 1 afterwards would mean the former board was still
    // registered.
    fmboard_extenable(1);
    EXPECT_EQ(g_opna[0].s.extend, 0);
}

TEST_F(FmBoardTest, SoundRomSizesAndFallbacks) {
    const UINT8 entry[9] = {0x01, 0x00, 0x00, 0x00, 0xd2, 0x00, 0x08, 0x00, 0xcb};
    std::memset(mem + 0xcc000, 0, 0x4000);
    // One byte short of the 16384 required. With no other file to fall back on, the loader leaves
    // the nine entry bytes at 2E00h and an empty name.
    writefile("sound26.rom", 16383, 0x26);
    soundrom_load(0xcc000, "26");
    EXPECT_STREQ(soundrom.name, "");
    EXPECT_EQ(std::memcmp(mem + 0xcc000 + 0x2e00, entry, 9), 0);
    EXPECT_EQ(mem[0xcc000], 0x00);   // the short file was not copied

    writefile("sound.rom", 16384, 0x55);
    // The short sound26.rom is still there, so the loader passes over it and takes the general
    // file.
    soundrom_load(0xcc000, "26");
    EXPECT_STREQ(soundrom.name, "sound.rom");
    EXPECT_EQ(mem[0xcc000 + 0x3fff], 0x55);

    writefile("sound86.rom", 16384, 0x86);
    soundrom_load(0xcc000, "86");
    EXPECT_STREQ(soundrom.name, "sound86.rom");
    EXPECT_EQ(soundrom.address, 0xcc000U);
    EXPECT_EQ(mem[0xcc000], 0x86);

    writefile("sound14.rom", 16385, 0x14);   // too long as well
    soundrom_load(0xcc000, "14");
    EXPECT_STREQ(soundrom.name, "sound.rom");
}

TEST_F(FmBoardTest, SoundRomPositions) {
    writefile("soundSPB.rom", 16384, 0x5b);
    // Position 4 is refused, leaving address and name empty even though the file exists.
    soundrom_loadex(4, "SPB");
    EXPECT_EQ(soundrom.address, 0U);
    EXPECT_STREQ(soundrom.name, "");
    // All bits are set first so that the cleared ones stand out: position 2 clears the lowest four
    // and position 3 the next four.
    CPU_RAM_D0 = 0xffff;
    soundrom_loadex(2, "SPB");
    EXPECT_EQ(soundrom.address, 0xd0000U);
    EXPECT_EQ(mem[0xd0000], 0x5b);
    EXPECT_EQ(CPU_RAM_D0, 0xfff0);
    soundrom_loadex(3, "SPB");
    EXPECT_EQ(CPU_RAM_D0, 0xff00);
    soundrom_loadex(0, "SPB");
    // Positions lie 4000h apart from C8000h, which puts position 2 at D0000h.
    EXPECT_EQ(soundrom.address, 0xc8000U);
}

} // namespace
