// EMS windows at C0000h: page registers, the megabyte select and accesses
// that cross a window boundary.
#include <cstring>

#include "cpucore.h"
#include "io/emsio.h"
#include "io/iocore.h"
#include "mem/memems.h"
#include "tests/bios/bios_fixture.h"

namespace {

class Ems : public BiosTest {
protected:
    void SetUp() override
    {
        reset([](VQ7CFG &c) { c.EXTMEM = 8; });
        CPU_ADRSMASK = 0x00FFFFFF;  // the bus with A20 on, below 16 MB
    }
    void TearDown() override
    {
        CPU_ADRSMASK = 0x000FFFFF;
        BiosTest::TearDown();
    }
};

TEST_F(Ems, PagesOfTheSelectedMegabyte)
{
    EXPECT_EQ(emsio.maxmem, 8);
    EXPECT_EQ(iocore_inp8(0x08E9), 0xFF);  // conventional memory shown
    iocore_out8(0x08E9, 0x03);
    EXPECT_EQ(iocore_inp8(0x08E9), 0x00);
    iocore_out8(0x08E3, 0x08);            // window 1: page 2 of megabyte 3
    EXPECT_EQ(emsio.addr[1], 0x308000u);
    memp_write8(0x308010, 0x5A);
    EXPECT_EQ(memp_read8(0xC4010), 0x5A);
    memp_write16(0xC4020, 0x1234);
    EXPECT_EQ(memp_read16(0x308020), 0x1234);
    iocore_out8(0x08E1, 0xFF);            // window 0: the last page of the megabyte
    EXPECT_EQ(emsio.addr[0], 0x3FC000u);
    // megabyte 0 puts the windows back
    iocore_out8(0x08E9, 0x10);            // only the low nibble counts
    EXPECT_EQ(emsio.target, 0);
    iocore_out8(0x08E3, 0x08);
    EXPECT_EQ(emsio.addr[1], 0xC4000u);
    mem[0xC4010] = 0x77;
    EXPECT_EQ(memp_read8(0xC4010), 0x77);
}

TEST_F(Ems, MegabytesBeyondTheMemoryAreIgnored)
{
    iocore_out8(0x08E9, 0x09);
    EXPECT_EQ(iocore_inp8(0x08E9), 0xFF);
    iocore_out8(0x08E3, 0x08);
    EXPECT_EQ(emsio.addr[1], 0xC4000u);
    iocore_out8(0x08E9, 0x08);
    EXPECT_EQ(iocore_inp8(0x08E9), 0x00);
}

TEST_F(Ems, AccessesCrossingAWindowSplit)
{
    iocore_out8(0x08E9, 0x02);
    for (UINT w = 0; w < 4; w++) {
        iocore_out8(0x08E1 + 2 * w, (UINT8)((w + 1) * 4));  // window w: page w + 1
    }
    memp_write32(0xCBFFE, 0x44332211);
    EXPECT_EQ(memp_read16(0x20FFFE), 0x2211);  // the end of window 2, page 3
    EXPECT_EQ(memp_read16(0x210000), 0x4433);  // window 3 is page 4
    EXPECT_EQ(memp_read32(0xCBFFE), 0x44332211u);
    // the window handlers: a word at CFFFFh takes its high byte from window 0
    memp_write8(0x213FFF, 0xAB);
    memp_write8(0x204000, 0xCD);
    EXPECT_EQ(memems_rd16(0xCFFFF), 0xCDAB);
    memems_wr16(0xCFFFF, 0x1122);
    EXPECT_EQ(memp_read8(0x213FFF), 0x22);
    EXPECT_EQ(memp_read8(0x204000), 0x11);
}

TEST_F(Ems, NoExtendedMemoryNoPorts)
{
    reset([](VQ7CFG &c) { c.EXTMEM = 0; });
    EXPECT_EQ(emsio.maxmem, 0);
    iocore_out8(0x08E9, 0x01);
    EXPECT_EQ(emsio.target, 0);
}

TEST_F(Ems, RestoreBoundsALoadedState)
{
    emsio.target = 0xF7;
    emsio.addr[0] = 0x12345678;  // beyond the memory
    emsio.addr[1] = 0x304001;    // not a page
    emsio.addr[2] = 0x900000;    // megabyte 9 of 8
    emsio.addr[3] = 0x7FC000;
    emsio_restore();
    EXPECT_EQ(emsio.target, 0x07);
    EXPECT_EQ(emsio.addr[0], 0xC0000u);
    EXPECT_EQ(emsio.addr[1], 0xC4000u);
    EXPECT_EQ(emsio.addr[2], 0xC8000u);
    EXPECT_EQ(emsio.addr[3], 0x7FC000u);
}

}  // namespace
