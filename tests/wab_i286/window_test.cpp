// The accelerator's windows through the 80286 program's memory bus.
#include <gtest/gtest.h>

#include "../wab/wabtest.h"
#include "cpucore.h"
#include "io/gdc.h"

namespace {

const ::testing::Environment *const g_env = ::testing::AddGlobalTestEnvironment(new WabMachineEnvironment);

void boot(UINT16 type)
{
    wab_boot(type);
    gdc.analog = 0;
}

// 3CEh/3CFh: 0CAEh/0CAFh on the built-in models, 4EE0h/4FE0h on the boards
void gr(UINT index, UINT8 v)
{
    const bool board = vq7clvga.gd54xxtype >= 0x100;
    iocore_out8(board ? 0x4ee0 : 0xcae, (UINT8)index);
    iocore_out8(board ? 0x4fe0 : 0xcaf, v);
}

TEST(WabWindowI286, BankedWindowOfTheBuiltInModel)
{
    boot(0x5b);
    gr(0x0b, 0x01);
    gr(0x09, 0x02);
    gr(0x0a, 0x04);
    memp_write8(0xf60010, 0x5a);
    memp_write16(0xf64010, 0x1234);
    EXPECT_EQ(cirrusvga.vram_ptr[0x2010], 0x5a);
    EXPECT_EQ(cirrusvga.vram_ptr[0x4010], 0x34);
    EXPECT_EQ(cirrusvga.vram_ptr[0x4011], 0x12);
    EXPECT_EQ(memp_read16(0xf64010), 0x1234);
    EXPECT_EQ(memp_read8(0xf60010), 0x5a);
}

TEST(WabWindowI286, BoardWindowAndRegisterWindow)
{
    boot(0x100);
    EXPECT_EQ(vq7clvga.pciMMIO_Addr, 0xf10000u);
    gr(0x0b, 0x21);
    gr(0x0a, 0x02);
    memp_write8(0xe4000, 0x77);
    EXPECT_EQ(cirrusvga.vram_ptr[0x8000], 0x77);
    // register window: 3C4h is the sequencer index, 8000h on the transfer registers
    memp_write8(0xf10000 + 0x3c4, 0x13);
    memp_write8(0xf10000 + 0x3c5, 0x42);
    EXPECT_EQ(cirrusvga.sr[0x13], 0x42);
    memp_write8(0xf18000 + 0x08, 0x09);
    EXPECT_EQ(cirrusvga.gr[0x20], 0x09);
}

TEST(WabWindowI286, PciModelHasNoWindowsWithoutAPciBus)
{
    boot(0xa0);
    EXPECT_EQ(vq7clvga.pciLFB_Addr, 0u);
    EXPECT_EQ(vq7clvga.VRAMWindowAddr2, 0u);
    EXPECT_EQ(iocore_inp8(0xfab), 0xff);    // no control ports either
}

}  // namespace
