// Run loop, prefixes, repeat prefixes, slice ending and the interrupt shadow.

#include "cpu_fixture.h"

TEST_F(CpuTest, ResetRegistersAndFirstFetch) {
    i386cpuid.cpu_feature = 1;
    ia32reset();
    EXPECT_EQ(CPU_EIP, 0xfff0u);
    EXPECT_EQ(CPU_CS, 0xf000);
    EXPECT_EQ(CPU_CS_BASE, 0xffff0000u);
    EXPECT_EQ(CPU_EDX, 0x672u);
    EXPECT_EQ(CPU_EFLAG, 2u);
    EXPECT_EQ(CPU_CR0, 0x60000010u);
    EXPECT_EQ(CPU_DR6, 0xffff1ff0u);
    EXPECT_EQ(CPU_MXCSR, 0x1f80u);
    EXPECT_EQ(CPU_ADRSMASK, 0x000fffffu);
    i386cpuid.cpu_feature = 0;
    ia32reset();
    EXPECT_EQ(CPU_CR0, 0x60000024u);

    // the first fetch reads FFFF0h through the closed A20 mask
    mem[0xffff0] = 0x40;  // INC AX
    mem[0xffff1] = 0xf4;
    run();
    EXPECT_EQ(CPU_AX, 1);
}

TEST_F(CpuTest, ShutKeepsBankAndClocksButClearsTsc) {
    CPU_ITFBANK = 1;
    CPU_RAM_D0 = 0x1234;
    CPU_CLOCK = 5555;
    CPU_BASECLOCK = 77;
    CPU_REMAINCLOCK = 33;
    CPU_TSC = 999;
    CPU_AX = 0x4321;
    ia32shut();
    EXPECT_EQ(CPU_ITFBANK, 1);
    EXPECT_EQ(CPU_RAM_D0, 0x1234);
    EXPECT_EQ(CPU_CLOCK, 5555u);
    EXPECT_EQ(CPU_BASECLOCK, 77);
    EXPECT_EQ(CPU_REMAINCLOCK, 33);
    EXPECT_EQ(CPU_TSC, 0u);
    EXPECT_EQ(CPU_AX, 0);
}

TEST_F(CpuTest, SevenPrefixesRunEighthFaults) {
    code({0x26, 0x2e, 0x36, 0x3e, 0x26, 0x2e, 0x36, 0x40});
    run_to_hlt();
    EXPECT_EQ(vector_taken(), -1);
    EXPECT_EQ(CPU_AX, 1);

    SetUp();
    code({0x26, 0x2e, 0x36, 0x3e, 0x26, 0x2e, 0x36, 0x3e, 0x40});
    run_to_hlt();
    EXPECT_EQ(vector_taken(), UD_EXCEPTION);
    EXPECT_EQ(stack16(0xfffe - 6), 0x100);  // restarts at the first prefix
    EXPECT_EQ(CPU_AX, 0);
}

TEST_F(CpuTest, PrefixOddities) {
    // F3 before a non-string instruction is ignored; F0 is accepted anywhere
    code({0xf3, 0x40, 0xf0, 0x40, 0x66, 0x66, 0x40});
    run_to_hlt();
    EXPECT_EQ(CPU_EAX, 3u);
    EXPECT_EQ(vector_taken(), -1);
}

TEST_F(CpuTest, RepWithZeroCountChargesFiveAndSkips) {
    CPU_CX = 0;
    code({0xf3, 0xa4});
    EXPECT_EQ(step(), 5);
    EXPECT_EQ(CPU_EIP, 0x102u);
}

TEST_F(CpuTest, RepCountWidthFollowsAddressSize) {
    CPU_ECX = 0x00010002;
    CPU_EDI = 0;
    CPU_AX = 0x5555;
    code({0xf3, 0xab});  // REP STOSW counts with CX
    run_to_hlt();
    EXPECT_EQ(CPU_ECX, 0x00010000u);
    EXPECT_EQ(CPU_DI, 4);

    SetUp();
    CPU_ECX = 0x00010002;
    code({0x67, 0xf3, 0xab});  // with 67h, ECX and EDI
    CPU_EDI = 0;
    CPU_REMAINCLOCK = 0x7fffffff;
    CPU_BASECLOCK = 0x7fffffff;
    ia32();
    EXPECT_EQ(CPU_ECX, 0u);
}

TEST_F(CpuTest, RepeatedStringsStopOnZf) {
    // REPE CMPSB stops at the first difference, REPNE SCASB at the first match
    const char a[] = "abXde", b[] = "abcde";
    memcpy(&data8(0x10), a, 5);
    memcpy(&data8(0x20), b, 5);
    CPU_SI = 0x10;
    CPU_DI = 0x20;
    CPU_CX = 5;
    code({0xf3, 0xa6});
    run_to_hlt();
    EXPECT_EQ(CPU_CX, 2);
    EXPECT_EQ(CPU_SI, 0x13);
    EXPECT_FALSE(flags() & Z_FLAG);

    SetUp();
    memcpy(&data8(0x20), b, 5);
    CPU_DI = 0x20;
    CPU_CX = 5;
    CPU_AL = 'c';
    code({0xf2, 0xae});
    run_to_hlt();
    EXPECT_EQ(CPU_CX, 2);
    EXPECT_EQ(CPU_DI, 0x23);
    EXPECT_TRUE(flags() & Z_FLAG);

    // REPNE MOVSB copies CX bytes like REP MOVSB
    SetUp();
    memcpy(&data8(0x10), a, 5);
    CPU_SI = 0x10;
    CPU_DI = 0x40;
    CPU_CX = 5;
    code({0xf2, 0xa4});
    run_to_hlt();
    EXPECT_EQ(memcmp(&data8(0x40), a, 5), 0);
    EXPECT_EQ(CPU_CX, 0);
}

TEST_F(CpuTest, RepMovsdResumesAcrossSlices) {
    for (int i = 0; i < 400; i++) data8(i) = (UINT8)(i * 7);
    CPU_ESI = 0;
    CPU_EDI = 0x1000;
    CPU_ECX = 100;
    code({0x66, 0xf3, 0xa5});
    run(5 + 5 * 10);  // ten elements fit
    EXPECT_EQ(CPU_ECX, 90u);
    EXPECT_EQ(CPU_EIP, 0x100u);  // back at the first prefix
    EXPECT_EQ(CPU_ESI, 40u);
    run_to_hlt();
    EXPECT_EQ(CPU_ECX, 0u);
    EXPECT_EQ(memcmp(&data8(0x1000), &data8(0), 400), 0);
}

TEST_F(CpuTest, RepMovsOverlappingCopyMatchesElementOrder) {
    // a forward byte copy onto itself shifted by one replicates the first byte
    for (int i = 0; i < 16; i++) data8(0x100 + i) = (UINT8)(i + 1);
    CPU_SI = 0x100;
    CPU_DI = 0x101;
    CPU_CX = 15;
    code({0xf3, 0xa4});
    run_to_hlt();
    for (int i = 0; i < 16; i++) EXPECT_EQ(data8(0x100 + i), 1) << i;
}

TEST_F(CpuTest, EipWrapsInSixteenBitCode) {
    CPU_EIP = 0xffff;
    mem[lin(kCodeSeg, 0xffff)] = 0x05;  // ADD AX, imm16 across the wrap
    mem[lin(kCodeSeg, 0x0000)] = 0x34;
    mem[lin(kCodeSeg, 0x0001)] = 0x12;
    mem[lin(kCodeSeg, 0x0002)] = 0xf4;
    run_to_hlt();
    EXPECT_EQ(CPU_AX, 0x1234);
    EXPECT_EQ(CPU_EIP, 2u);
}

TEST_F(CpuTest, StiRunsOneMoreInstructionThenEndsSlice) {
    code({0xfb, 0x40, 0x40, 0x40});
    const SINT32 used = run(1000);
    EXPECT_EQ(CPU_AX, 1);
    EXPECT_EQ(CPU_REMAINCLOCK, 0);
    EXPECT_EQ(CPU_BASECLOCK, used);  // elapsed time stays exact
    EXPECT_TRUE(CPU_EFLAG & I_FLAG);
}

TEST_F(CpuTest, LongRunsOfStiAndSsLoadsDoNotNest) {
    // 60000 STI bytes and as many MOV SS,AX must run without growing the host stack
    UINT32 a = lin(kCodeSeg, CPU_EIP);
    for (int i = 0; i < 30000; i++) mem[a++] = 0xfb;
    for (int i = 0; i < 15000; i++) {
        mem[a++] = 0x8e;
        mem[a++] = 0xd0;
    }
    mem[a] = 0xf4;
    CPU_AX = kStackSeg;
    for (int i = 0; i < 100000 && !CPU_STAT_HLT; i++) run(1000);
    EXPECT_TRUE(CPU_STAT_HLT);
}

TEST_F(CpuTest, SsLoadRunsNextInstructionBeforeSliceEnds) {
    CPU_AX = kStackSeg;
    code({0x8e, 0xd0, 0x40});  // MOV SS,AX ; INC AX
    run(1);
    EXPECT_EQ(CPU_AX, kStackSeg + 1);
}

TEST_F(CpuTest, HltHoldsUntilExternalInterrupt) {
    code({0xf4});
    run();
    EXPECT_TRUE(CPU_STAT_HLT);
    EXPECT_EQ(CPU_EIP, 0x100u);
    EXPECT_EQ(CPU_REMAINCLOCK, -1);
    run();
    EXPECT_EQ(CPU_EIP, 0x100u);
    ia32_interrupt(0x08, 0);
    EXPECT_FALSE(CPU_STAT_HLT);
    EXPECT_EQ(stack16(0xfffe - 6), 0x101);  // returns past the HLT
    EXPECT_EQ(CPU_CS, kVectorSeg);
}

TEST_F(CpuTest, TrapNeedsTfAndIf) {
    code({0x40, 0x40});
    set_flags(T_FLAG, 0);
    EXPECT_EQ(CPU_TRAP, 0);
    run_to_hlt();
    EXPECT_EQ(vector_taken(), -1);

    SetUp();
    code({0x40, 0x40});
    set_flags(T_FLAG | I_FLAG, I_FLAG);
    EXPECT_EQ(CPU_TRAP, 1);
    run_to_hlt();
    EXPECT_EQ(vector_taken(), DB_EXCEPTION);
    EXPECT_EQ(CPU_AX, 1);
    EXPECT_TRUE(CPU_DR6 & (1u << 14));
    EXPECT_EQ(stack16(0xfffe - 6), 0x101);
}

TEST_F(CpuTest, ThreeByteEscapeNeedsSsse3) {
    i386cpuid.cpu_feature_ecx = 0;
    code({0x0f, 0x38, 0x00, 0xc0});
    run_to_hlt();
    EXPECT_EQ(vector_taken(), UD_EXCEPTION);
}
