// GPIB board: fitted only with the memory-switch bit and a whole ROM file;
// the setting ports and the command that marks the guest's information block.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "boards_fixture.h"
#include "cbus/gpibio.h"
#include "cpucore.h"

namespace {

// Fits the GPIB board from a ROM file in a temporary directory and checks its ports and its effect
// on guest memory. A test writes the ROM and sets vq7cfg first, then calls fit(), which decides
// whether the board is present. The directory belongs to a single test: SetUp() creates it and
// TearDown() removes it.
class Gpib : public BoardMachine {
protected:
    std::string dir;
    void SetUp() override {
        BoardMachine::SetUp();
        // mkdtemp() replaces the X characters in place, so the template has to be a writable
        // array.
        char tmpl[] = "/tmp/vq7gpibXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        std::snprintf(vq7cfg.biospath, sizeof(vq7cfg.biospath), "%s/", dir.c_str());
        CPU_RAM_D0 = 0xffff;
    }
    void TearDown() override {
        // rmdir() succeeds only on an empty directory, so the ROM file goes first; it may not
        // exist, which does no harm.
        std::remove((dir + "/gpib.rom").c_str());
        rmdir(dir.c_str());
        BoardMachine::TearDown();
    }
    void writerom(size_t size) {
        FILE* fp = std::fopen((dir + "/gpib.rom").c_str(), "wb");
        ASSERT_NE(fp, nullptr);
        for (size_t i = 0; i < size; i++) {
            // Each byte differs from its neighbour, so a shifted copy would show: offset 1 holds
            // 01h ^ 5Ah = 5Bh.
            std::fputc((int)(i & 0xff) ^ 0x5a, fp);
        }
        std::fclose(fp);
    }
    void fit() {
        iocore_build();
        gpibio_reset(&vq7cfg);
        gpibio_bind();
    }
};

TEST_F(Gpib, NeedsTheSwitchAndAWholeRom) {
    // 28h differs from 08h in bit 5, the switch that enables the board. The 8191-byte row is one
    // byte short of a whole ROM.
    struct { UINT8 memsw3; size_t rom; bool fitted; } cases[] = {
        {0x08, 8192, false}, {0x28, 0, false}, {0x28, 8191, false}, {0x28, 8192, true}};
    for (const auto& c : cases) {
        std::remove((dir + "/gpib.rom").c_str());
        if (c.rom) {
            writerom(c.rom);
        }
        // The filler and the all-ones map are restored for each row, so a load or a cleared bit
        // can only come from this fit().
        std::memset(mem + 0xd4000, 0xee, 8192);
        CPU_RAM_D0 = 0xffff;
        vq7cfg.memsw[3] = c.memsw3;
        fit();
        EXPECT_EQ(gpib.enable, c.fitted) << c.rom;
        EXPECT_EQ(iocore_inp8(0x99), c.fitted ? 0xa0 : 0xff) << c.rom;
        EXPECT_EQ(iocore_inp8(0x9b), c.fitted ? 0xa0 : 0xff) << c.rom;
        EXPECT_EQ(mem[0xd4001], c.fitted ? (0x01 ^ 0x5a) : 0xee) << c.rom;
        // FFCFh has bits 4 and 5 cleared, one for each 4 KB block of the 8 KB ROM at D4000h.
        EXPECT_EQ(CPU_RAM_D0, c.fitted ? 0xffcf : 0xffff) << c.rom;
    }
    EXPECT_EQ(iocore_inp8(0xc3), 0xff);
}

TEST_F(Gpib, SettingPorts) {
    writerom(8192);
    vq7cfg.memsw[3] = 0x28;
    // The low five bits of port 99h are the address: 03h reads as 03h. Port 9Bh gives the same
    // value with bit 7 set, so 60h becomes E0h.
    struct { UINT8 irq, mode, addr, p99, p9b; } cases[] = {
        {12, 1, 0, 0xa0, 0xa0}, {10, 1, 0, 0x60, 0xe0}, {13, 1, 0x1f, 0xff, 0xff},
        {5, 0, 0x03, 0x03, 0x83}};
    for (const auto& c : cases) {
        vq7cfg.gpibirq = c.irq;
        vq7cfg.gpibmode = c.mode;
        vq7cfg.gpibaddr = c.addr;
        fit();
        EXPECT_EQ(iocore_inp8(0x99), c.p99) << (int)c.irq;
        EXPECT_EQ(iocore_inp8(0x9b), c.p9b) << (int)c.irq;
    }
}

TEST_F(Gpib, CommandMarksTheInformationBlock) {
    writerom(8192);
    vq7cfg.memsw[3] = 0x28;
    vq7cfg.gpibexio = 0x40;
    fit();
    // block at 1234:0010 -> 12350h
    mem[0x5c2] = 0x34;
    mem[0x5c3] = 0x12;
    mem[0x5c4] = 0x10;
    mem[0x5c5] = 0x00;
    // The segment is stored at 5C2h and the offset at 5C4h, low byte first: 1234h x 16 + 10h =
    // 12350h.
    const UINT32 l = 0x12350;
    // Only 10h directly after 11h marks the block. A second 11h does not start the pair again, so
    // 11h, 11h, 10h writes nothing.
    struct { std::vector<UINT8> cmds; bool writes; } cases[] = {
        {{0x11, 0x10}, true}, {{0x11, 0x11, 0x10}, false}, {{0x11, 0x12, 0x10}, false}};
    for (const auto& c : cases) {
        mem[l + 2] = 0;
        mem[l + 3] = 0;
        for (UINT8 b : c.cmds) {
            iocore_out8(0xcb, b);
        }
        EXPECT_EQ(mem[l + 2], c.writes ? 0x3f : 0x00);
        EXPECT_EQ(mem[l + 3], c.writes ? 0x7f : 0x00);
    }
    // the copy of the block at the extra base
    mem[l + 2] = 0;
    iocore_out8(0x4b, 0x11);
    iocore_out8(0x4b, 0x10);
    EXPECT_EQ(mem[l + 2], 0x3f);
    EXPECT_EQ(iocore_inp8(0x45), 0xff);
    // vq7cfg is global and outlives this test, so the extra base is taken out again.
    vq7cfg.gpibexio = 0;
}

} // namespace
