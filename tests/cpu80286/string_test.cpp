// String instructions and repeat prefixes, including slice breaks.
#include "i286fixture.h"

namespace {
class StringTest : public I286Test {};
} // namespace

TEST_F(StringTest, SingleOperations)
{
    // STOSB with DF at DI=0: writes offset 0, DI becomes FFFFh
    CPU_FLAG = D_FLAG;
    CPU_AL = 0x5a;
    CPU_DI = 0;
    code({0xaa});
    EXPECT_EQ(step(), 3);
    EXPECT_EQ(mem[CPU_ES_BASE], 0x5a);
    EXPECT_EQ(CPU_DI, 0xffff);

    // a segment override moves the source, never the destination
    CPU_FLAG = 0;
    CPU_IP = 0;
    mem[CPU_SS_BASE + 0x40] = 0x99;
    CPU_SI = 0x40;
    CPU_DI = 0x80;
    code({0x36, 0xa4});
    EXPECT_EQ(step(), 5);
    EXPECT_EQ(mem[CPU_ES_BASE + 0x80], 0x99);
    EXPECT_EQ(CPU_SI, 0x41);
    EXPECT_EQ(CPU_DI, 0x81);

    // CMPSW compares source - destination; SCASB AL - destination
    CPU_IP = 0;
    poke16(CPU_DS_BASE + 0x10, 0x0001);
    poke16(CPU_ES_BASE + 0x20, 0x0002);
    CPU_SI = 0x10;
    CPU_DI = 0x20;
    code({0xa7, 0xae});
    EXPECT_EQ(step(), 8);
    EXPECT_EQ(CPU_FLAG & (C_FLAG | S_FLAG | Z_FLAG), C_FLAG | S_FLAG);
    mem[CPU_ES_BASE + 0x22] = 0x30;
    CPU_AL = 0x30;
    EXPECT_EQ(step(), 7);
    EXPECT_EQ(CPU_FLAG & Z_FLAG, Z_FLAG);
    EXPECT_EQ(CPU_DI, 0x23);

    // LODSW
    CPU_IP = 0;
    poke16(CPU_DS_BASE + 0x12, 0xabcd);
    code({0xad});
    EXPECT_EQ(step(), 5);
    EXPECT_EQ(CPU_AX, 0xabcd);
    EXPECT_EQ(CPU_SI, 0x14);
}

TEST_F(StringTest, ZeroCount)
{
    // 5 clocks (STOS 4), nothing moved, flags kept
    struct {
        UINT8 op;
        SINT32 clocks;
    } cases[] = {{0xa4, 5}, {0xa6, 5}, {0xaa, 4}, {0xae, 5}, {0xac, 5}};
    for (const auto &c : cases) {
        SetUp();
        CPU_CX = 0;
        CPU_FLAG = C_FLAG | Z_FLAG;
        CPU_SI = 0x10;
        CPU_DI = 0x20;
        code({0xf3, c.op});
        EXPECT_EQ(step(), c.clocks) << int(c.op);
        EXPECT_EQ(CPU_FLAG, C_FLAG | Z_FLAG) << int(c.op);
        EXPECT_EQ(CPU_SI, 0x10);
        EXPECT_EQ(CPU_DI, 0x20);
        EXPECT_EQ(CPU_IP, 2);
    }
}

// REP MOVSW of 1000 words with 100 clocks: 24 words, then a restart.
TEST_F(StringTest, SliceBreakAndResume)
{
    for (UINT i = 0; i < 2000; i++) {
        mem[CPU_DS_BASE + i] = static_cast<UINT8>(i * 7);
    }
    CPU_CX = 1000;
    CPU_SI = 0;
    CPU_DI = 0;
    code({0xf3, 0xa5, 0xf4});
    slice(100);
    EXPECT_EQ(CPU_CX, 976);
    EXPECT_EQ(CPU_SI, 48);
    EXPECT_EQ(CPU_IP, 0);
    EXPECT_EQ(CPU_REMAINCLOCK, -1);
    EXPECT_EQ(mem[CPU_ES_BASE + 47], static_cast<UINT8>(47 * 7));
    EXPECT_EQ(mem[CPU_ES_BASE + 48], 0);
    // later slices finish the copy and reach the HLT
    for (int n = 0; n < 100 && CPU_IP != 2; n++) {
        slice(1000);
    }
    EXPECT_EQ(CPU_CX, 0);
    EXPECT_EQ(CPU_IP, 2);
    EXPECT_EQ(std::memcmp(mem + CPU_ES_BASE, mem + CPU_DS_BASE, 2000), 0);
}

// The restart goes back to the first prefix and keeps the override.
TEST_F(StringTest, RestartKeepsPrefixes)
{
    for (const auto &seq : {std::initializer_list<UINT8>{0x26, 0xf3, 0xa4}, std::initializer_list<UINT8>{0xf3, 0x26, 0xa4}}) {
        SetUp();
        CPU_IP = 0x10;
        code(seq);
        mem[CPU_CS_BASE + 0x13] = 0xf4;
        for (UINT i = 0; i < 64; i++) {
            mem[CPU_ES_BASE + i] = static_cast<UINT8>(i + 1);
        }
        CPU_CX = 32;
        CPU_SI = 0;
        CPU_DI = 0x100;
        slice(20);
        EXPECT_EQ(CPU_IP, 0x10);
        EXPECT_LT(CPU_CX, 32);
        while (CPU_CX) {
            slice(20);
        }
        EXPECT_EQ(CPU_IP, 0x13);
        EXPECT_EQ(mem[CPU_ES_BASE + 0x100 + 31], 32);
        EXPECT_EQ(CPU_DS_FIX, CPU_DS_BASE);
    }
}

TEST_F(StringTest, CompareRepeats)
{
    // REPE CMPSB stops at the first difference, past it
    const UINT8 a[] = {1, 2, 3, 4, 5};
    const UINT8 b[] = {1, 2, 9, 4, 5};
    std::memcpy(mem + CPU_DS_BASE, a, 5);
    std::memcpy(mem + CPU_ES_BASE, b, 5);
    CPU_CX = 5;
    CPU_SI = 0;
    CPU_DI = 0;
    code({0xf3, 0xa6});
    EXPECT_EQ(step(), 5 + 3 * 9);
    EXPECT_EQ(CPU_CX, 2);
    EXPECT_EQ(CPU_SI, 3);
    EXPECT_EQ(CPU_FLAG & Z_FLAG, 0);

    // REPNE SCASB finding AL at the third byte; runs past the slice end
    CPU_IP = 0;
    const UINT8 s[] = {7, 8, 0x42, 9};
    std::memcpy(mem + CPU_ES_BASE + 0x10, s, 4);
    CPU_AL = 0x42;
    CPU_CX = 4;
    CPU_DI = 0x10;
    code({0xf2, 0xae});
    slice(1);
    EXPECT_EQ(CPU_CX, 1);
    EXPECT_EQ(CPU_DI, 0x13);
    EXPECT_EQ(CPU_FLAG & Z_FLAG, Z_FLAG);
    EXPECT_EQ(CPU_IP, 2);
    EXPECT_EQ(CPU_REMAINCLOCK, 1 - 5 - 3 * 8);
}
