// The printer and DIP-switch ports, the NEC and EPSON bank ports and the
// ROM-area memory handlers.
#include <cstring>

#include "bios_fixture.h"
#include "cpucore.h"
#include "io/iocore.h"
#include "mem/memepson.h"

namespace {

class Ports : public BiosTest {};

}  // namespace

TEST_F(Ports, DipSwitchParity)
{
    pccore.dipsw[0] = 0x00;
    EXPECT_EQ(iocore_inp8(0x841E), 0x01);
    pccore.dipsw[0] = 0xFF;
    iocore_out8(0x841E, 0x01);  // odd parity: bits 2-7 from the value
    EXPECT_EQ(pccore.dipsw[0], 0x03);
    iocore_out8(0x841E, 0x03);  // even parity: ignored
    EXPECT_EQ(pccore.dipsw[0], 0x03);
    // mirrors of the port answer the same
    EXPECT_EQ(iocore_inp8(0x811E), iocore_inp8(0x8F1E));

    struct CASE {
        UINT port;
        UINT8 write;
        UINT8 dipsw[3];
        UINT8 read;
    };
    const CASE cases[] = {
        {0x851E, 0x40, {0x00, 0x40, 0x00}, 0x40},
        {0x861E, 0x01, {0x00, 0x00, 0x01}, 0x01},
        {0x8E1E, 0x10, {0x00, 0x00, 0x80}, 0x10},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.port);
        std::memset(pccore.dipsw, 0, 3);
        iocore_out8(c.port, c.write);
        EXPECT_EQ(0, std::memcmp(pccore.dipsw, c.dipsw, 3));
        EXPECT_EQ(iocore_inp8(c.port), c.read);
    }
    EXPECT_EQ(iocore_inp8(0x891E), 0xFF);
}

TEST_F(Ports, BeeperVolumeThroughTheDipSwitchPort)
{
    vq7cfg.BEEP_VOL = 0;
    sys_updates = 0;
    iocore_out8(0x871E, 0x0D);  // odd parity, volume 3
    EXPECT_EQ(vq7cfg.BEEP_VOL, 3);
    EXPECT_TRUE(sys_updates & SYS_UPDATECFG);
    EXPECT_EQ(iocore_inp8(0x871E), 0x0C | 0x80);
}

TEST_F(Ports, PrinterStatus)
{
    reset([](VQ7CFG &c) {
        c.baseclock = 1996800;
        c.dipsw[0] = 0x84;
    });
    EXPECT_EQ(iocore_inp8(0x42), 0x80 | 0x04 | 0x08 | 0x10 | 0x20);
    reset([](VQ7CFG &c) { c.dipsw[0] = 0x00; });
    EXPECT_EQ(iocore_inp8(0x42), 0x84);
}

TEST_F(Ports, NecBankSelectsTheFirmware)
{
    const UINT8 bios = mem[0xF9724];
    iocore_out8(0x43D, 0x10);
    EXPECT_EQ(memp_read8(0xF9724), mem[0x1F9724]);
    EXPECT_EQ(memp_read16(0xF8000), (UINT16)(mem[0x1F8000] | (mem[0x1F8001] << 8)));
    iocore_out8(0x43D, 0x12);
    EXPECT_EQ(memp_read8(0xF9724), bios);
    iocore_out8(0x43B, 0xFF);
    EXPECT_EQ(iocore_inp8(0x43B), 0x04);
}

TEST_F(Ports, EpsonBanking)
{
    reset([](VQ7CFG &c) { std::strcpy(c.model, "EPSON"); });
    iocore_out8(0x43D, 0x02);
    EXPECT_EQ(CPU_ITFBANK, 0);
    iocore_out8(0x43F, 0x42);
    iocore_out8(0x43D, 0x02);
    EXPECT_EQ(CPU_ITFBANK, 1);
    iocore_out8(0x43D, 0x00);
    EXPECT_EQ(CPU_ITFBANK, 0);
    EXPECT_EQ(iocore_inp8(0xC03), 0x52);
    // writes into the ROM area land in its shadow RAM
    memp_write8(0xF0000, 0xA5);
    EXPECT_EQ(mem[0x1D0000], 0xA5);
    EXPECT_NE(mem[0xF0000], 0xA5);
    // and the shadow is copied back over the ROM image on request
    iocore_out8(0xC07, 0x2A);
    EXPECT_EQ(mem[0x1F0000], 0xA5);
}

TEST_F(Ports, D000RamFollowsItsPages)
{
    CPU_RAM_D0 = 0x0400;
    mem[0xDAFFF] = 0;
    mem[0xDB000] = 0;
    memd000_wr16(0xDAFFF, 0x1234);
    EXPECT_EQ(mem[0xDAFFF], 0x34);
    EXPECT_EQ(mem[0xDB000], 0x00);
    memd000_wr32(0xDA100, 0x11223344);
    EXPECT_EQ(mem[0xDA103], 0x11);
    memd000_wr8(0xD0000, 0x77);
    EXPECT_NE(mem[0xD0000], 0x77);
}
