// The 80286 program's accelerator has no PCI bus.
#include <gtest/gtest.h>

#include "wab/cirrus_vga_extern.h"
#include "wab/cirrus_vga_state.h"

// Selects SR08 through the index port and checks that the data port returns the stored 12h and
// leaves the register unchanged.
TEST(CirrusRegsI286, Sr08KeepsItsValueWithoutPci)
{
    cirrusvga = CirrusVGAState{};
    vq7clvga.gd54xxtype = 0xa0;
    cirrusvga.device_id = 0xb8;
    cirrusvga.sr[0x08] = 0x12;
    vga_ioport_write_wrap(0x3c4, 0x08);
    EXPECT_EQ(vga_ioport_read_wrap(0x3c5), 0x12);
    EXPECT_EQ(cirrusvga.sr[0x08], 0x12);
}
