/*
 * Checks the register values that ia32reset leaves, then runs a single ADD up to the halt.
 */
#include "cpu_fixture.h"

TEST_F(CpuTest, ResetState) {
    ia32reset();
    EXPECT_EQ(CPU_EIP, 0xfff0u);
    EXPECT_EQ(CPU_CS, 0xf000);
    // Together with EIP this puts the first fetch at FFFFFFF0h.
    EXPECT_EQ(CPU_CS_BASE, 0xffff0000u);
    EXPECT_EQ(CPU_EDX, 0x672u);
    EXPECT_EQ(CPU_EFLAG, 2u);
    EXPECT_EQ(CPU_DR6, 0xffff1ff0u);
    EXPECT_EQ(CPU_MXCSR, 0x1f80u);
    EXPECT_EQ(CPU_ADRSMASK, 0x000fffffu);
}

TEST_F(CpuTest, AddRuns) {
    CPU_AX = 0x1234;
    code({0x05, 0x01, 0x00});
    run_to_hlt();
    EXPECT_EQ(CPU_AX, 0x1235);
}
