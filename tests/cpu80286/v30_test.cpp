// Where the V30 differs from the 80286, side by side.
#include <vector>

#include "i286fixture.h"

namespace {

class V30Test : public I286Test {
protected:
    static void SetUpTestSuite()
    {
        v30cinit();
    }

    void load(const std::vector<UINT8> &bytes)
    {
        SetUp();
        setvector(0, 0x0500, 0x0000);
        setvector(6, 0x0600, 0x0000);
        UINT32 a = codeaddr();
        for (UINT8 b : bytes) {
            mem[a++] = b;
        }
    }
};

} // namespace

TEST_F(V30Test, PushSp)
{
    for (bool v30 : {false, true}) {
        load({0x54});
        CPU_SP = 0x1000;
        v30 ? v30step() : step();
        EXPECT_EQ(peek16(CPU_SS_BASE + 0x0ffe), v30 ? 0x0ffe : 0x1000);
    }
}

TEST_F(V30Test, FlagsImage)
{
    // PUSHF after POPF of 0000h: F002h on the V30
    load({0x9d, 0x9c});
    poke16(CPU_SS_BASE + 0x1000, 0x0000);
    v30step();
    v30step();
    EXPECT_EQ(stackword(0), 0xf002);
    // POPF always ends the slice
    load({0x9d, 0x40, 0x40});
    CPU_REMAINCLOCK = 100;
    CPU_BASECLOCK = 100;
    v30c();
    EXPECT_EQ(CPU_IP, 1);
    EXPECT_EQ(CPU_BASECLOCK, 5);
    // SAHF and LAHF keep bit 1 set
    load({0x9e, 0x9f});
    CPU_AH = 0x00;
    v30step();
    EXPECT_EQ(CPU_FLAG & 0xff, 0x02);
    v30step();
    EXPECT_EQ(CPU_AH, 0x02);
}

TEST_F(V30Test, DecimalAdjust)
{
    // AAM with 0: divides by 10 on the V30, INT 0 on the 80286
    for (bool v30 : {false, true}) {
        load({0xd4, 0x00});
        CPU_AX = 0x0025;
        v30 ? v30step() : step();
        if (v30) {
            EXPECT_EQ(CPU_AX, 0x0307);
        } else {
            EXPECT_EQ(CPU_CS, 0x0500);
        }
    }
    // AAD 16h still multiplies by 10
    load({0xd5, 0x16});
    CPU_AX = 0x0203;
    EXPECT_EQ(v30step(), 14);
    EXPECT_EQ(CPU_AX, 0x0017);
}

TEST_F(V30Test, OpcodesOfItsOwn)
{
    // 66h: two-clock no-operation
    load({0x66});
    EXPECT_EQ(v30step(), 2);
    EXPECT_EQ(CPU_IP, 1);
    EXPECT_EQ(CPU_CS, CODESEG);
    // D6h is XLAT
    load({0xd6});
    mem[CPU_DS_BASE + 0x13] = 0x5e;
    CPU_BX = 0x10;
    CPU_AL = 3;
    EXPECT_EQ(v30step(), 5);
    EXPECT_EQ(CPU_AL, 0x5e);
    // MOV CS,AX loads CS and the next fetch comes from it
    load({0x8e, 0xc8});
    mem[0x50002] = 0x40;
    CPU_AX = 0x5000;
    v30step();
    EXPECT_EQ(CPU_CS, 0x5000);
    EXPECT_EQ(CPU_CS_BASE, 0x50000u);
    v30step();
    EXPECT_EQ(CPU_AX, 0x5001);
}

TEST_F(V30Test, DivideErrorReturnsAfter)
{
    for (bool v30 : {false, true}) {
        load({0xf6, 0xf3});
        CPU_AX = 0x1000;
        CPU_BX = 0;
        v30 ? v30step() : step();
        EXPECT_EQ(CPU_CS, 0x0500);
        EXPECT_EQ(stackword(0), v30 ? 2 : 0);
    }
}

TEST_F(V30Test, ShiftCounts)
{
    struct {
        const char *name;
        std::vector<UINT8> code;
        UINT16 ax, cx, flags;
        UINT16 ax286, flags286;
        UINT16 axv30, flagsv30;
    } cases[] = {
        // SHL AL,CL with CL=32: V30 shifts 9 times
        {"shl_cl32", {0xd2, 0xe0}, 0x00ff, 32, C_FLAG, 0x00ff, C_FLAG, 0x0000, 0},
        // ROL AL,CL with CL=32: V30 rotates by 16 and sets CF/OF from the result
        {"rol_cl32", {0xd2, 0xc0}, 0x0081, 32, O_FLAG, 0x0081, O_FLAG, 0x0081, C_FLAG},
        // C0h E0h 01h shifts by one, also behind REP
        {"shl_imm1", {0xc0, 0xe0, 0x01}, 0x0041, 0, 0, 0x0082, O_FLAG, 0x0082, O_FLAG},
        {"rep_shl_imm1", {0xf3, 0xc0, 0xe0, 0x01}, 0x0041, 0, 0, 0x0082, O_FLAG, 0x0082, O_FLAG},
    };
    for (const auto &c : cases) {
        for (bool v30 : {false, true}) {
            load(c.code);
            CPU_AX = c.ax;
            CPU_CX = c.cx;
            CPU_FLAG = c.flags;
            v30 ? v30step() : step();
            EXPECT_EQ(CPU_AX, v30 ? c.axv30 : c.ax286) << c.name << v30;
            EXPECT_EQ(CPU_FLAG & (C_FLAG | O_FLAG), v30 ? c.flagsv30 : c.flags286) << c.name << v30;
        }
    }
}

TEST_F(V30Test, PrefixesStayOnTheV30)
{
    // ES: then AAM 0 still runs the V30 form
    load({0x26, 0xd4, 0x00});
    CPU_AX = 0x0025;
    v30step();
    EXPECT_EQ(CPU_AX, 0x0307);
    EXPECT_EQ(CPU_DS_FIX, CPU_DS_BASE);
    // REPNE + 66h is the V30 no-operation
    load({0xf2, 0x66});
    v30step();
    EXPECT_EQ(CPU_CS, CODESEG);
    EXPECT_EQ(CPU_IP, 2);
}
