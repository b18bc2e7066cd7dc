// 0Fh instructions: descriptor tables, MSW, LOADALL and protected-mode bases.
#include <vector>

#include "i286fixture.h"

namespace {

class SystemTest : public I286Test {
protected:
    void SetUp() override
    {
        I286Test::SetUp();
        setvector(6, 0x0f00, 0x0000);
    }

    // Runs the code at CS:0100 and tells whether it raised INT 6 at 0100h.
    bool faults(std::initializer_list<UINT8> bytes)
    {
        setseg(CODESEG, STACKSEG, DATASEG, EXTRASEG);
        CPU_SP = 0x1000;
        CPU_IP = 0x100;
        code(bytes);
        step();
        return CPU_CS == 0x0f00 && stackword(0) == 0x100;
    }
};

} // namespace

TEST_F(SystemTest, InvalidForms)
{
    EXPECT_TRUE(faults({0x0f, 0x00, 0xd0}));        // LLDT in real mode
    EXPECT_TRUE(faults({0x0f, 0x06}));              // CLTS
    EXPECT_TRUE(faults({0x0f, 0x02, 0xc0}));        // LAR
    EXPECT_TRUE(faults({0x0f, 0x03, 0xc0}));        // LSL
    EXPECT_TRUE(faults({0x0f, 0x01, 0xc0}));        // SGDT with a register
    EXPECT_TRUE(faults({0x0f, 0x01, 0xd8}));        // LIDT with a register
    EXPECT_FALSE(faults({0x0f, 0x01, 0xe0}));       // SMSW AX
}

TEST_F(SystemTest, MachineStatusWord)
{
    // LMSW works in real mode and can set PE; it never clears it
    CPU_AX = 0x0001;
    code({0x0f, 0x01, 0xf0});
    EXPECT_EQ(step(), 3);
    EXPECT_EQ(CPU_MSW, 0x0001);
    CPU_IP = 0;
    CPU_AX = 0xfff0;
    EXPECT_EQ(step(), 3);
    EXPECT_EQ(CPU_MSW, 0xfff1);
    CPU_IP = 0;
    CPU_AX = 0;
    step();
    EXPECT_EQ(CPU_MSW, 0x0001);
}

TEST_F(SystemTest, DescriptorTables)
{
    // LGDT then SGDT: limit, base, base24 + FF00h
    const UINT8 table[] = {0x34, 0x12, 0x12, 0x34, 0x56, 0x99};
    std::memcpy(mem + CPU_DS_BASE + 0x10, table, 6);
    code({0x0f, 0x01, 0x16, 0x10, 0x00, 0x0f, 0x01, 0x06, 0x20, 0x00});
    EXPECT_EQ(step(), 11);
    EXPECT_EQ(CPU_GDTR.limit, 0x1234);
    EXPECT_EQ(CPU_GDTR.base, 0x3412);
    EXPECT_EQ(CPU_GDTR.base24, 0x56);
    EXPECT_EQ(step(), 11);
    const UINT8 stored[] = {0x34, 0x12, 0x12, 0x34, 0x56, 0xff};
    EXPECT_EQ(std::memcmp(mem + CPU_DS_BASE + 0x20, stored, 6), 0);

    // protected mode: LLDT caches the descriptor; segment loads use tables
    CPU_MSW = 1;
    CPU_GDTR.base = 0x0000;
    CPU_GDTR.base24 = 0x05;        // GDT at 50000h
    const UINT8 ldtdesc[] = {0xff, 0x00, 0x45, 0x23, 0x01, 0x82};     // LDT at 12345h
    std::memcpy(mem + 0x50000 + 0x18, ldtdesc, 6);
    const UINT8 datadesc[] = {0xff, 0xff, 0x00, 0x00, 0x06, 0x92};    // base 60000h
    std::memcpy(mem + 0x12345 + 0x08, datadesc, 6);
    CPU_IP = 0;
    CPU_AX = 0x0018;
    code({0x0f, 0x00, 0xd0, 0xb8, 0x0f, 0x00, 0x8e, 0xd8});
    EXPECT_EQ(step(), 17);
    EXPECT_EQ(CPU_LDTR, 0x0018);
    EXPECT_EQ(CPU_LDTRC.base + (CPU_LDTRC.base24 << 16), 0x12345u);
    EXPECT_EQ(CPU_LDTRC.limit, 0x00ff);
    step();
    step();                         // MOV DS,AX with selector 000Fh (LDT)
    EXPECT_EQ(CPU_DS, 0x000f);
    EXPECT_EQ(CPU_DS_BASE, 0x60000u);
    EXPECT_EQ(CPU_DS_FIX, 0x60000u);

    // VERR leaves ZF whatever the selector
    CPU_IP = 0;
    code({0x0f, 0x00, 0xe0});
    CPU_FLAG = Z_FLAG;
    EXPECT_EQ(step(), 14);
    EXPECT_EQ(CPU_FLAG & Z_FLAG, Z_FLAG);

    // interrupts still use the real-mode table and segment x 16
    setvector(0x30, 0x0123, 0x0004);
    CPU_IP = 0;
    code({0xcd, 0x30});
    step();
    EXPECT_EQ(CPU_CS_BASE, 0x1230u);
}

TEST_F(SystemTest, Loadall)
{
    UINT8 *b = mem + 0x800;
    poke16(0x804, 0x0001);          // MSW
    poke16(0x818, 0x0a01);          // FLAGS: OF, IF, CF (TF clear)
    poke16(0x81a, 0x1234);          // IP
    poke16(0x822, 0x2000);          // CS
    poke16(0x834, 0xaaaa);          // AX
    poke16(0x82c, 0x0ffe);          // SP
    b[0x3c] = 0x00; b[0x3d] = 0x10; b[0x3e] = 0x03;     // CS base 31000h
    b[0x48] = 0x56; b[0x49] = 0x34; b[0x4a] = 0x12;     // DS base 123456h
    poke16(0x84e, 0x5678);
    b[0x50] = 0x9a;
    poke16(0x852, 0x00ff);
    code({0x0f, 0x05});
    slice(1000);
    EXPECT_EQ(CPU_REMAINCLOCK, 0);
    EXPECT_EQ(CPU_BASECLOCK, 195);
    EXPECT_EQ(CPU_IP, 0x1234);
    EXPECT_EQ(CPU_CS, 0x2000);
    EXPECT_EQ(CPU_CS_BASE, 0x31000u);
    EXPECT_EQ(CPU_DS_BASE, 0x123456u);
    EXPECT_EQ(CPU_DS_FIX, 0x123456u);
    EXPECT_EQ(CPU_AX, 0xaaaa);
    EXPECT_EQ(CPU_MSW, 1);
    EXPECT_EQ(CPU_FLAG, 0x0201);
    EXPECT_NE(CPU_OV, 0u);
    EXPECT_EQ(CPU_GDTR.base, 0x5678);
    EXPECT_EQ(CPU_GDTR.base24, 0x9a);
    EXPECT_EQ(CPU_GDTR.limit, 0x00ff);
    EXPECT_EQ(CPU_TRAP, 0);

    // TF with IF sets trap; TF alone does not
    for (UINT16 flags : {0x0300, 0x0100}) {
        SetUp();
        poke16(0x818, flags);
        code({0x0f, 0x05});
        step();
        EXPECT_EQ(CPU_TRAP, flags == 0x0300 ? 1 : 0) << flags;
    }

    // with fewer clocks left than it costs, the slice is not cut short
    SetUp();
    code({0x0f, 0x05});
    slice(100);
    EXPECT_EQ(CPU_REMAINCLOCK, 100 - 195);
    EXPECT_EQ(CPU_BASECLOCK, 100);
}

TEST_F(SystemTest, ShutdownLeavesProtectedMode)
{
    CPU_MSW = 1;
    CPU_ADRSMASK = 0xffffff;
    CPU_GDTR.limit = 0x1000;
    CPU_CLOCK = 12345;
    CPU_BASECLOCK = 100;
    CPU_REMAINCLOCK = 7;
    CPU_RAM_D0 = 0xf0f0;
    CPU_ITFBANK = 1;
    CPU_TYPE = 0;
    i286c_shut();
    EXPECT_EQ(CPU_MSW, 0);
    EXPECT_EQ(CPU_ADRSMASK, 0xfffffu);
    EXPECT_EQ(CPU_GDTR.limit, 0);
    EXPECT_EQ(CPU_CLOCK, 12345u);
    EXPECT_EQ(CPU_BASECLOCK, 100);
    EXPECT_EQ(CPU_REMAINCLOCK, 7);
    EXPECT_EQ(CPU_RAM_D0, 0xf0f0);
    EXPECT_EQ(CPU_ITFBANK, 1);
    EXPECT_EQ(CPU_CS, 0xf000);
    EXPECT_EQ(CPU_CS_BASE, 0xf0000u);
    EXPECT_EQ(CPU_IP, 0xfff0);
}
