// Entry points, slices, interrupts, extended memory and EMS frames.
#include "debugsub.h"
#include "i286fixture.h"

namespace {
class StateTest : public I286Test {};
} // namespace

TEST_F(StateTest, ResetKeepsTheProcessorType)
{
    CPU_AX = 0x1234;
    CPU_CLOCK = 99;
    CPU_MSW = 1;
    CPU_TYPE = 1;
    i286c_reset();
    EXPECT_EQ(CPU_TYPE, 1);
    // The reset zeroes registers, clock, MSW and flags but spares CPU_TYPE, hence the manual
    // return to 0 at the end.
    EXPECT_EQ(CPU_AX, 0);
    EXPECT_EQ(CPU_CLOCK, 0u);
    EXPECT_EQ(CPU_MSW, 0);
    EXPECT_EQ(CPU_FLAG, 0);
    EXPECT_EQ(CPU_CS, 0xf000);
    EXPECT_EQ(CPU_CS_BASE, 0xf0000u);
    EXPECT_EQ(CPU_IP, 0xfff0);
    EXPECT_EQ(CPU_ADRSMASK, 0xfffffu);
    CPU_TYPE = 0;
}

// A slice entered with one clock still runs a whole instruction.
TEST_F(StateTest, SliceOverdraw)
{
    code({0xb8, 0x01, 0x00, 0xb8, 0x02, 0x00});
    slice(1);
    EXPECT_EQ(CPU_AX, 1);
    EXPECT_EQ(CPU_IP, 3);
    // MOV AX,imm16 takes 2 clocks, so 1 - 2 leaves -1. The second MOV must not start: AX stays 1
    // and IP stops after three bytes.
    EXPECT_EQ(CPU_REMAINCLOCK, -1);
}

TEST_F(StateTest, InterruptEntry)
{
    setvector(0x0a, 0x1234, 0x5678);
    CPU_FLAG = T_FLAG | I_FLAG | C_FLAG;
    CPU_TRAP = 1;
    // Overflow is held in CPU_OV, where nonzero means set, and not in CPU_FLAG. The pushed image
    // below must merge it in as O_FLAG.
    CPU_OV = 0x80;
    CPU_IP = 0x0042;
    CPU_REMAINCLOCK = 100;
    i286c_interrupt(0x0a);
    EXPECT_EQ(CPU_CS, 0x1234);
    EXPECT_EQ(CPU_CS_BASE, 0x12340u);
    EXPECT_EQ(CPU_IP, 0x5678);
    EXPECT_EQ(CPU_SP, 0x1000 - 6);
    EXPECT_EQ(stackword(0), 0x0042);
    EXPECT_EQ(stackword(1), CODESEG);
    EXPECT_EQ(stackword(2), T_FLAG | I_FLAG | C_FLAG | O_FLAG);
    EXPECT_EQ(CPU_FLAG, C_FLAG);
    EXPECT_EQ(CPU_TRAP, 0);
    EXPECT_NE(CPU_OV, 0u);
    EXPECT_EQ(CPU_REMAINCLOCK, 80);
}

TEST_F(StateTest, ExtendedMemorySizes)
{
    i286c_setextsize(0);
    EXPECT_EQ(CPU_EXTMEM, nullptr);
    EXPECT_EQ(CPU_EXTMEMSIZE, 0u);
    EXPECT_EQ(CPU_EXTLIMIT16, 0u);
    i286c_setextsize(0x200000);
    ASSERT_NE(CPU_EXTMEM, nullptr);
    // The limit is the block size plus the first megabyte: 200000h + 100000h = 300000h. Size 0
    // gives limit 0, not 100000h.
    EXPECT_EQ(CPU_EXTLIMIT16, 0x300000u);
    UINT8 *block = CPU_EXTMEM;
    block[5] = 0x42;
    // Moves frame 3 off its default so that the reset shows. The default is C0000h + 3 * 4000h =
    // CC000h.
    i286c_setemm(3, 0x200000);
    // the same size again keeps the block but resets the frames
    i286c_setextsize(0x200000);
    EXPECT_EQ(CPU_EXTMEM, block);
    EXPECT_EQ(block[5], 0x42);
    EXPECT_EQ(CPU_EMS[3], mem + 0xcc000);
    // 13 MB ends below F00000h; anything larger is capped there
    i286c_setextsize(0xd00000);
    EXPECT_EQ(CPU_EXTLIMIT16, 0xe00000u);
    i286c_setextsize(0xf00000);
    // Uncapped, F00000h + 100000h would give 1000000h.
    EXPECT_EQ(CPU_EXTLIMIT16, 0xf00000u);
}

TEST_F(StateTest, EmsFrames)
{
    i286c_setextsize(0x200000);
    i286c_setemm(1, 0x10c000);
    EXPECT_EQ(CPU_EMS[1], mem + 0x10c000);
    i286c_setemm(6, 0x200000);      // frame number taken AND 3
    // Frame 6 AND 3 is 2. Offsets into the block count from 100000h, so 200000h lands at
    // CPU_EXTMEM + 100000h, whereas 10C000h above still lies in mem.
    EXPECT_EQ(CPU_EMS[2], CPU_EXTMEM + 0x100000);
    i286c_setemm(0, 0x2fc000);      // the last 16 KB of the block
    EXPECT_EQ(CPU_EMS[0], CPU_EXTMEM + 0x1fc000);
    // A frame spans 4000h bytes: 2FC000h ends exactly at the limit 300000h, but 2FD000h would end
    // at 301000h.
    i286c_setemm(0, 0x2fd000);      // not wholly inside: default frame
    EXPECT_EQ(CPU_EMS[0], mem + 0xc0000);
    i286c_setextsize(0x100000);
    // With 1 MB the limit is 200000h, so this address is the first one past the block.
    i286c_setemm(2, 0x200000);
    EXPECT_EQ(CPU_EMS[2], mem + 0xc8000);
}

// A loaded image may hold anything; the mask and the type come back legal.
TEST_F(StateTest, LoadedStateIsValidated)
{
    struct {
        UINT32 mask;
        UINT8 type;
        UINT32 mask_out;
        UINT8 type_out;
    } cases[] = {
        {0x00ffffff, 0x01, 0x00ffffff, 0x01},
        {0x000fffff, 0x00, 0x000fffff, 0x00},
        {0xffffffff, 0xff, 0x000fffff, 0x01},
        {0x00000000, 0x02, 0x000fffff, 0x00},
    };
    for (const auto &c : cases) {
        CPU_ADRSMASK = c.mask;
        CPU_TYPE = c.type;
        i286c_validate();
        // A mask that is neither of the two legal values becomes FFFFFh. The type keeps only bit
        // 0, so FFh gives 1 and 02h gives 0.
        EXPECT_EQ(CPU_ADRSMASK, c.mask_out);
        EXPECT_EQ(CPU_TYPE, c.type_out);
    }
    CPU_TYPE = 0;
}

TEST_F(StateTest, RegisterText)
{
    CPU_AX = 0x1234;
    CPU_BX = 0xabcd;
    CPU_IP = 0x0100;
    CPU_FLAG = D_FLAG | I_FLAG | Z_FLAG | C_FLAG;
    CPU_OV = 1;
    EXPECT_STREQ(debugsub_regs(),
                 "AX=1234  BX=abcd  CX=0000  DX=0000  SP=1000  BP=0000  SI=0000  DI=0000\n"
                 "DS=3000  ES=4000  SS=2000  CS=1000  IP=0100   OV DN EI PL ZR NA PO CY\n");
    // The flag text depends on the argument alone: CPU_OV is still 1 here, yet it prints NV.
    EXPECT_STREQ(debugsub_flags(0), "NV UP DI PL NZ NA PO NC");
}
