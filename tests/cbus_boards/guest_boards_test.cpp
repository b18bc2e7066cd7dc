// The boards in the whole headless machine: a port table per identifier, and
// guest programs at the reset vector that play a tone (measured in the mixed
// stream) or send bytes (seen at a recording port object).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "../sound/sound_testutil.h"
#include "boards_fixture.h"
#include "cbus/mpu98ii.h"
#include "cbus/pc9861k.h"
#include "cpucore.h"
#include "headless.h"
#include "keystat.h"
#include "pccore.h"
#include "sound/sound.h"
#include "statsave.h"
#include "tests/common/filebytes.h"
#include "cbus/board14.h"
#include "cbus/boardsb16.h"
#include <unistd.h>

namespace {

class GuestBoards : public ::testing::Test {
protected:
    void TearDown() override { pccore_term(); }

    // Powers the machine on with the given board and the guest in place of the BIOS.
    void boot(SOUNDID id, const char* guest) {
        headless_reset();
        keystat_initialize();
        vq7cfg = vq7cfg_default;
        vq7cfg.ITF_WORK = 0;
        vq7cfg.SOUND_SW = (UINT8)id;
        // the built-in generators are measured; a second power-on in one process
        // trips the alternative generator's list (see the report)
        vq7cfg.usealtfm = 0;
        configure(vq7cfg);
        pccore_init();
        pccore_reset();
        CPU_ITFBANK = 0;
        if (guest) {
            const std::vector<UINT8> image = readbytes(guest);
            ASSERT_EQ(image.size(), 0x10000u) << guest;
            std::memcpy(mem + 0xf0000, image.data(), image.size());
        }
    }
    virtual void configure(VQ7CFG& cfg) { (void)cfg; }

    void runfor(double seconds) {
        const UINT64 clocks = (UINT64)(pccore_realclock64() * seconds);
        const UINT32 start = CPU_CLOCK;
        while ((UINT64)(CPU_CLOCK - start) < clocks) {
            pccore_exec(FALSE);
            ASSERT_TRUE(headless.msgboxes.empty()) << headless.msgboxes[0].text;
        }
    }
};

TEST_F(GuestBoards, PortTable) {
    struct ROW {
        SOUNDID id;
        UINT port;
        UINT8 write;    // written first to `wport` when wport is not 0
        UINT wport;
        UINT8 read;
    } rows[] = {
        {SOUNDID_PC_9801_118, 0xa460, 0, 0, 0x80},
        {SOUNDID_PC_9801_118, 0xa460, 0x01, 0xa460, 0x81},
        {SOUNDID_PC_9801_118, 0x0f40, 0, 0, 0x23},
        {SOUNDID_PC_9801_118, 0x148f, 0x00, 0x148e, 0xf3},
        {SOUNDID_PC_9801_118, 0x148c + 1, 0, 0, 0x80},     // the -118's MIDI pair: idle status
        {SOUNDID_SB16, 0x25d2, 0x22, 0x24d2, 0xfc},   // (FFh + FFh) x 2 after the mixer reset
        {SOUNDID_SB16, 0x26d2, 0, 0, 0xff},
        {SOUNDID_SB16, 0x2dd2, 0, 0, 0x00},
        {SOUNDID_PC_9801_26K, 0x18c, 0, 0, 0xff},
        {SOUNDID_PC_9801_14, 0x08e, 0, 0, 0x08},
        {SOUNDID_PC_9801_14, 0x18e, 0, 0, 0x80},
        {SOUNDID_NONE, 0x188, 0, 0, 0xff},
    };
    for (const ROW& r : rows) {
        boot(r.id, nullptr);
        if (r.wport) {
            iocore_out8(r.wport, r.write);
        }
        EXPECT_EQ(iocore_inp8(r.port), r.read) << std::hex << r.id << " " << r.port;
        pccore_term();
    }
    // SB16 mixer and DSP in the whole machine
    boot(SOUNDID_SB16, nullptr);
    iocore_out8(0x24d2, 0x22);
    iocore_out8(0x25d2, 0x9a);
    const UINT8 expect[][2] = {{0x30, 0xa0}, {0x31, 0x90}, {0x22, 0x60}};
    for (const auto& e : expect) {
        iocore_out8(0x24d2, e[0]);
        EXPECT_EQ(iocore_inp8(0x25d2), e[1]);
    }
    iocore_out8(0x26d2, 0x01);
    EXPECT_EQ(iocore_inp8(0x2cd2), 0xff);
    iocore_out8(0x26d2, 0x00);
    EXPECT_EQ(iocore_inp8(0x2cd2), 0x00);
    EXPECT_EQ(iocore_inp8(0x2ad2), 0xaa);
    iocore_out8(0x2cd2, 0xe1);
    EXPECT_EQ(iocore_inp8(0x2ad2), 0x04);
    EXPECT_EQ(iocore_inp8(0x2ad2), 0x0c);
    // the default MPU-PC98II with a device
    FakeCommng midi;
    cm_mpu98 = &midi;
    EXPECT_EQ(iocore_inp8(0xe0d2), 0x80);
    EXPECT_EQ(iocore_inp8(0xe0d0), 0xfe);
    iocore_out8(0xe0d2, 0xac);
    EXPECT_EQ(iocore_inp8(0xe0d0), 0xfe);
    EXPECT_EQ(iocore_inp8(0xe0d0), 0x01);
    cm_mpu98 = nullptr;
}

struct TONECASE {
    SOUNDID id;
    const char* guest;
    int ch;
    double freq;
};

class GuestTone : public GuestBoards, public ::testing::WithParamInterface<TONECASE> {};

TEST_P(GuestTone, FrequencyInTheMixedStream) {
    const TONECASE& c = GetParam();
    boot(c.id, c.guest);
    StreamTap tap;
    tap.regist();
    runfor(0.15);
    ASSERT_GT(tap.frames(), 1000u);
    const double f = zerocrossfreq(channel(tap.pcm, c.ch), soundcfg.rate, 200);
    EXPECT_NEAR(f, c.freq, c.freq * 0.02) << c.guest;
}

INSTANTIATE_TEST_SUITE_P(
    Boards, GuestTone,
    ::testing::Values(TONECASE{SOUNDID_PC_9801_26K, VQ7_GUEST_DIR "/boards/opn26k.bin", 0, 487.5},
                      // the same program on the boards whose chip also answers at 188h/18Ah
                      TONECASE{SOUNDID_PC_9801_118, VQ7_GUEST_DIR "/boards/opn26k.bin", 0, 487.5},
                      TONECASE{SOUNDID_SPEAKBOARD, VQ7_GUEST_DIR "/boards/opn26k.bin", 0, 487.5},
                      TONECASE{SOUNDID_AMD98, VQ7_GUEST_DIR "/boards/amd98.bin", 1, 487.5},
                      TONECASE{SOUNDID_SB16, VQ7_GUEST_DIR "/boards/sb16dma.bin", 0, 441.0},
                      // C of octave 0: 440 x 2^(-9/12 - 3) on the table, bit 16 of the phase
                      // toggles 16 times per table cycle
                      TONECASE{SOUNDID_PC_9801_14, VQ7_GUEST_DIR "/boards/board14.bin", 0,
                               16 * 440.0 * 0.5946035575013605 / 8}));

TEST_F(GuestBoards, MpuNoteOnReachesThePort) {
    boot(SOUNDID_NONE, VQ7_GUEST_DIR "/boards/mpuuart.bin");
    FakeCommng midi;
    cm_mpu98 = &midi;
    runfor(0.05);
    cm_mpu98 = nullptr;
    ASSERT_EQ(midi.sent.size(), 51u);
    EXPECT_EQ(std::vector<UINT8>(midi.sent.begin() + 48, midi.sent.end()),
              (std::vector<UINT8>{0x90, 0x3c, 0x7f}));
}

class GuestSerial : public GuestBoards {
protected:
    void configure(VQ7CFG& cfg) override { cfg.pc9861enable = 1; }
};

TEST_F(GuestSerial, Pc9861kBytesReachThePort) {
    boot(SOUNDID_NONE, VQ7_GUEST_DIR "/boards/pc9861k.bin");
    FakeCommng serial(COMCONNECT_SERIAL);
    cm_pc9861ch1 = &serial;
    runfor(0.05);
    cm_pc9861ch1 = nullptr;
    EXPECT_EQ(serial.sent, (std::vector<UINT8>{'O', 'K'}));
    EXPECT_EQ(pc9861k.ch1.pos, 3u);
    // the fake stands in before the first access, so the reset speed applies
    EXPECT_EQ(pc9861k.ch1.clk, (SINT32)(9ull * pccore.realclock / pc9861k.ch1.speed));
}

// The boards' parts of a state file come back, and a damaged SB16 record is refused.
TEST_F(GuestBoards, StateFileRestoresTheBoards) {
    char tmpl[] = "/tmp/vq7boardsXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string path = std::string(tmpl) + "/sb16.sav";
    auto save = [&path]() {
        statsave_save(path.c_str());
        g_u8ControlState = 0;
        return statsave_save_d();
    };
    auto load = [&path]() {
        statsave_load(path.c_str());
        g_u8ControlState = 0;
        return statsave_load_d();
    };
    boot(SOUNDID_SB16, VQ7_GUEST_DIR "/boards/sb16dma.bin");
    runfor(0.02);
    iocore_out8(0x24d2, 0x30);
    iocore_out8(0x25d2, 0x80);
    mpu98.tempo = 77;
    ASSERT_EQ(save(), 0);
    iocore_out8(0x25d2, 0x10);
    mpu98.tempo = 100;
    EXPECT_EQ(load() & STATFLAG_FAILURE, 0);
    EXPECT_EQ(g_sb16.mixreg[0x30], 0x80);
    EXPECT_EQ(g_sb16.mixregexp[0x30], 63u);
    EXPECT_EQ(mpu98.tempo, 77);

    // the same file with the DSP's channel out of range
    FILE* fp = std::fopen(path.c_str(), "r+b");
    ASSERT_NE(fp, nullptr);
    std::vector<UINT8> f;
    int c;
    while ((c = std::fgetc(fp)) != EOF) {
        f.push_back((UINT8)c);
    }
    // find the board record by its mixer image: 30h = 80h, 31h-35h = FFh
    const UINT8 mix[] = {0x80, 0xff, 0xff, 0xff, 0xff, 0xff};
    size_t at = 0;
    for (size_t i = 0; i + sizeof(mix) < f.size(); i++) {
        if (std::memcmp(&f[i], mix, sizeof(mix)) == 0 && i >= 5 + 0x30) {
            at = i - 5 - 0x30;   // start of the record
            break;
        }
    }
    ASSERT_NE(at, 0u);
    f[at + 1] = 7;   // dmach
    std::fseek(fp, 0, SEEK_SET);
    std::fwrite(f.data(), 1, f.size(), fp);
    std::fclose(fp);
    iocore_out8(0x25d2, 0x10);
    EXPECT_NE(load() & STATFLAG_FAILURE, 0);
    EXPECT_EQ(g_sb16.dmach, 3);
    EXPECT_EQ(g_sb16.mixreg[0x30], 0x10);   // nothing else changed
    std::remove(path.c_str());
    rmdir(tmpl);
}

} // namespace
