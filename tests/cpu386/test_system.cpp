// System instructions usable in real mode: descriptor-table registers, the
// machine status word, control and debug registers, MSRs and the TSC.

#include "cpu_fixture.h"
#include "headless.h"

TEST_F(CpuTest, DescriptorTableRegisters) {
    CPU_BX = 0x10;
    set16(0x10, 0x1234);
    set32(0x12, 0xaabbccdd);
    code({0x0f, 0x01, 0x17, 0x0f, 0x01, 0x07, 0x66, 0x0f, 0x01, 0x1f});  // LGDT [bx]; SGDT [bx]; LIDT [bx] (32)
    run_to_hlt();
    EXPECT_EQ(i386core.s.cpu_sysregs.gdtr_limit, 0x1234);
    EXPECT_EQ(i386core.s.cpu_sysregs.gdtr_base, 0x00bbccddu);  // 24 bits with a 16-bit operand
    EXPECT_EQ(data32(0x12), 0x00bbccddu);
    EXPECT_EQ(i386core.s.cpu_sysregs.idtr_base, 0x00bbccddu);
    EXPECT_EQ(i386core.s.cpu_sysregs.idtr_limit, 0x1234);

    SetUp();
    code({0x0f, 0x01, 0xd0});  // LGDT with a register operand
    run_to_hlt();
    EXPECT_EQ(vector_taken(), UD_EXCEPTION);
}

TEST_F(CpuTest, MachineStatusWord) {
    CPU_CR0 = 0x60000010;
    code({0x0f, 0x01, 0xe0});  // SMSW AX
    run_to_hlt();
    EXPECT_EQ(CPU_AX, 0x0010);

    // LMSW sets PE but cannot clear it
    SetUp();
    CPU_AX = 0x0001;
    CPU_BX = 0x0000;
    code({0x0f, 0x01, 0xf0, 0x0f, 0x01, 0xf3});
    run_to_hlt();
    EXPECT_EQ(CPU_CR0 & CPU_CR0_PE, CPU_CR0_PE);
    EXPECT_EQ(CPU_STAT_PM, 1);
}

TEST_F(CpuTest, ControlRegisterMoves) {
    CPU_EAX = 0x80000000;  // PG without PE
    code({0x0f, 0x22, 0xc0});
    run_to_hlt();
    EXPECT_EQ(vector_taken(), GP_EXCEPTION);

    SetUp();
    i386cpuid.cpu_feature = 0;
    CPU_EAX = 0x0000000a;  // MP and TS
    code({0x0f, 0x22, 0xc0, 0x0f, 0x20, 0xc3});  // MOV CR0,EAX ; MOV EBX,CR0
    run_to_hlt();
    EXPECT_EQ(CPU_EBX, 0x0000002cu);  // EM and NE forced, MP and ET clear
    i386cpuid.cpu_feature = 1;

    SetUp();
    const size_t before = headless.msgboxes.size();
    CPU_EAX = 0x00000008;  // DE alone: stored without a word
    code({0x0f, 0x22, 0xe0});
    run_to_hlt();
    EXPECT_EQ(CPU_CR4, 8u);
    EXPECT_EQ(headless.msgboxes.size(), before);
    SetUp();
    CPU_EAX = 0x00000010;  // PSE: stored with a warning
    code({0x0f, 0x22, 0xe0});
    run_to_hlt();
    EXPECT_EQ(CPU_CR4, 0x10u);
    ASSERT_EQ(headless.msgboxes.size(), before + 1);
    EXPECT_EQ(headless.msgboxes.back().title, "ia32_warning");

    // CR1 and CR5-CR7 do not exist: #UD, not a fatal error
    for (UINT8 modrm : {(UINT8)0xc8, (UINT8)0xe8, (UINT8)0xf8}) {
        SetUp();
        code({0x0f, 0x22, modrm});
        run_to_hlt();
        EXPECT_EQ(vector_taken(), UD_EXCEPTION);
    }
}

TEST_F(CpuTest, DebugRegisterMoves) {
    CPU_DR6 = 0;
    code({0x0f, 0x21, 0xf0});  // MOV EAX,DR6
    run_to_hlt();
    EXPECT_EQ(CPU_EAX, 0xffff0ff0u);

    // DR4 and DR5 are DR6 and DR7 while CR4.DE is clear, #UD when it is set
    SetUp();
    CPU_EAX = 0x400;
    code({0x0f, 0x23, 0xe8});  // MOV DR5,EAX
    run_to_hlt();
    EXPECT_EQ(vector_taken(), -1);
    EXPECT_EQ(CPU_DR(7), 0x400u);
    SetUp();
    CPU_CR4 = 8;
    code({0x0f, 0x23, 0xe0});
    run_to_hlt();
    EXPECT_EQ(vector_taken(), UD_EXCEPTION);

    // DR7.GD turns the access into a debug fault
    SetUp();
    CPU_DR(7) = 1u << 13;
    code({0x0f, 0x21, 0xc0});
    run_to_hlt();
    EXPECT_EQ(vector_taken(), DB_EXCEPTION);
    EXPECT_EQ(CPU_DR(7) & (1u << 13), 0u);
    EXPECT_TRUE(CPU_DR6 & (1u << 13));
}

TEST_F(CpuTest, OpcodesWithoutAFormAnswerUd) {
    struct {
        std::vector<UINT8> code;
    } cases[] = {
        {{0x0f, 0xaa}},        // RSM outside system-management mode
        {{0x0f, 0x24, 0xc0}},  // MOV EAX,TR0
        {{0x0f, 0x26, 0xc0}},
        {{0x0f, 0x00, 0xc0}},  // SLDT in real mode
        {{0x0f, 0x02, 0xc0}},  // LAR in real mode
        {{0x63, 0xc0}},        // ARPL in real mode
        {{0x0f, 0x01, 0xc8}},  // MONITOR (register form of slot 1)
    };
    for (auto &c : cases) {
        SetUp();
        UINT32 a = lin(CPU_CS, CPU_EIP);
        for (UINT8 b : c.code) mem[a++] = b;
        run_to_hlt();
        EXPECT_EQ(vector_taken(), UD_EXCEPTION) << (int)c.code[1];
    }
}

TEST_F(CpuTest, InvlpgThroughAnInvalidSegment) {
    CPU_DS_DESC.valid = 0;
    code({0x0f, 0x01, 0x3f});
    run_to_hlt();
    EXPECT_EQ(vector_taken(), GP_EXCEPTION);
}

TEST_F(CpuTest, TimeStampCounterAndMsrs) {
    i386core.s.cpu_tsc = 1000000;
    code({0x0f, 0x31, 0x66, 0x89, 0xc3, 0x66, 0x89, 0xd1, 0x40, 0x40, 0x40, 0x0f, 0x31});
    run_to_hlt();
    const UINT64 first = ((UINT64)CPU_ECX << 32) | CPU_EBX;
    const UINT64 second = ((UINT64)CPU_EDX << 32) | CPU_EAX;
    EXPECT_EQ(second - first, 2u + 2u + 3u * 2u);  // two MOVs and three INCs

    SetUp();
    CPU_ECX = 0x1b;
    CPU_EAX = 0x12345678;
    code({0x0f, 0x30, 0x0f, 0x32});  // WRMSR 1Bh, RDMSR 1Bh
    run_to_hlt();
    EXPECT_EQ(vector_taken(), -1);
    EXPECT_EQ(CPU_EAX, 0u);

    SetUp();
    CPU_ECX = 0x174;
    CPU_EAX = 0x8;
    CPU_EDX = 0;
    code({0x0f, 0x30});
    run_to_hlt();
    EXPECT_EQ(i386msr.reg.ia32_sysenter_cs, 8u);
    i386msr.reg.ia32_sysenter_cs = 0;

    SetUp();
    i386cpuid.cpu_feature |= 1u << 11;
    code({0x0f, 0x34});  // SYSENTER outside protected mode
    run_to_hlt();
    EXPECT_EQ(vector_taken(), GP_EXCEPTION);
}
