// Near and far transfers, loops, software interrupts, ENTER/LEAVE and BOUND.

#include "cpu_fixture.h"

TEST_F(CpuTest, Rel8TargetWidthFollowsOperandSize) {
    // 16-bit: FFF2h + 20h wraps to 0012h
    CPU_EIP = 0xfff0;
    mem[lin(kCodeSeg, 0xfff0)] = 0xeb;
    mem[lin(kCodeSeg, 0xfff1)] = 0x20;
    mem[lin(kCodeSeg, 0x0012)] = 0xf4;
    run_to_hlt();
    EXPECT_EQ(CPU_EIP, 0x12u);
    EXPECT_EQ(vector_taken(), -1);

    // with 66h the target 00010013h is not cut and faults against the 64 KB limit
    SetUp();
    CPU_EIP = 0xfff0;
    mem[lin(kCodeSeg, 0xfff0)] = 0x66;
    mem[lin(kCodeSeg, 0xfff1)] = 0xeb;
    mem[lin(kCodeSeg, 0xfff2)] = 0x20;
    run_to_hlt();
    EXPECT_EQ(vector_taken(), GP_EXCEPTION);
    EXPECT_EQ(stack16(0xfffe - 6), 0xfff0);
}

TEST_F(CpuTest, JccNotTakenSkipsWithoutCheckAndCosts2) {
    CPU_FLAGL = 0;
    code({0x74, 0x10});  // JZ not taken
    EXPECT_EQ(step(), 2);
    EXPECT_EQ(CPU_EIP, 0x102u);
    SetUp();
    CPU_FLAGL = Z_FLAG;
    code({0x74, 0x10});
    EXPECT_EQ(step(), 7);
    EXPECT_EQ(CPU_EIP, 0x112u);
}

TEST_F(CpuTest, ConditionTable) {
    // each Jcc row against flag states that make it taken and not taken
    struct {
        UINT8 op;
        UINT8 taken_flags;
        bool taken_of;
        UINT8 not_flags;
        bool not_of;
    } rows[] = {
        {0x70, 0, true, 0, false},          {0x71, 0, false, 0, true},
        {0x72, C_FLAG, false, 0, false},    {0x73, 0, false, C_FLAG, false},
        {0x74, Z_FLAG, false, 0, false},    {0x75, 0, false, Z_FLAG, false},
        {0x76, Z_FLAG, false, 0, false},    {0x77, 0, false, C_FLAG, false},
        {0x78, S_FLAG, false, 0, false},    {0x79, 0, false, S_FLAG, false},
        {0x7a, P_FLAG, false, 0, false},    {0x7b, 0, false, P_FLAG, false},
        {0x7c, S_FLAG, false, S_FLAG, true}, {0x7d, S_FLAG, true, S_FLAG, false},
        {0x7e, 0, true, 0, false},          {0x7f, S_FLAG, true, Z_FLAG, false},
    };
    for (auto &r : rows) {
        for (int taken = 0; taken < 2; taken++) {
            SetUp();
            CPU_FLAGL = taken ? r.taken_flags : r.not_flags;
            CPU_OV = (taken ? r.taken_of : r.not_of) ? 0x800 : 0;
            code({r.op, 0x10});
            step();
            EXPECT_EQ(CPU_EIP, taken ? 0x112u : 0x102u) << std::hex << (int)r.op << " " << taken;
        }
    }
}

TEST_F(CpuTest, LoopCounts) {
    struct {
        UINT8 op;
        UINT16 cx;
        UINT8 fl;
        bool jumps;
        UINT16 cxafter;
        SINT32 clocks;
    } cases[] = {
        {0xe2, 0, 0, true, 0xffff, 8},  // LOOP with CX = 0 goes on
        {0xe2, 1, 0, false, 0, 4},
        {0xe1, 5, 0, false, 4, 4},       // LOOPE with ZF clear falls through and still counts
        {0xe0, 5, 0, true, 4, 8},
        {0xe3, 0, 0, true, 0, 8},        // JCXZ
        {0xe3, 1, 0, false, 1, 4},
    };
    for (auto &c : cases) {
        SetUp();
        CPU_CX = c.cx;
        CPU_FLAGL = c.fl;
        code({c.op, 0x10});
        EXPECT_EQ(step(), c.clocks);
        EXPECT_EQ(CPU_EIP, c.jumps ? 0x112u : 0x102u);
        EXPECT_EQ(CPU_CX, c.cxafter);
    }
    // JCXZ with 67h tests ECX
    SetUp();
    CPU_ECX = 0x10000;
    code({0x67, 0xe3, 0x10});
    step();
    EXPECT_EQ(CPU_EIP, 0x103u);
}

TEST_F(CpuTest, NearCallsAndReturns) {
    CPU_SP = 0xfffe;
    code({0xe8, 0x10, 0x00});  // CALL +10h
    mem[lin(kCodeSeg, 0x113)] = 0xc2;  // RET 4
    mem[lin(kCodeSeg, 0x114)] = 0x04;
    mem[lin(kCodeSeg, 0x115)] = 0x00;
    run_to_hlt();
    EXPECT_EQ(CPU_EIP, 0x103u);
    EXPECT_EQ(CPU_SP, 0x0002);  // FFFEh - 2 + 2 + 4 wraps

    // a return past the CS limit faults with ESP untouched
    SetUp();
    CPU_ESP = 0x100;
    mem[lin(kStackSeg, 0x100)] = 0x00;
    mem[lin(kStackSeg, 0x101)] = 0x00;
    mem[lin(kStackSeg, 0x102)] = 0x01;  // 32-bit target 00010000h
    code({0x66, 0xc3});
    run_to_hlt();
    EXPECT_EQ(vector_taken(), GP_EXCEPTION);
    EXPECT_EQ(stack16(0x100 - 6), 0x100);  // return IP of the fault
    EXPECT_EQ(CPU_SP, 0x100 - 6);          // only the #GP frame was pushed

    // CALL rel16 with 66h in 16-bit code pushes a word
    SetUp();
    code({0x66, 0xe8, 0x10, 0x00, 0x00, 0x00});
    mem[lin(kCodeSeg, 0x116)] = 0xf4;
    run_to_hlt();
    EXPECT_EQ(CPU_SP, 0xfffa);
    EXPECT_EQ(stack16(0xfffa), 0x106);
}

TEST_F(CpuTest, IndirectJumpChargesBeforeTheRead) {
    CPU_BX = 0x10;
    set16(0x10, 0x0200);
    code({0xff, 0x27});  // JMP [bx]
    EXPECT_EQ(step(), 11);
    EXPECT_EQ(CPU_EIP, 0x200u);
}

TEST_F(CpuTest, FarJumpCallAndReturn) {
    code({0xea, 0xf0, 0xff, 0x00, 0xf0});  // JMP F000:FFF0
    mem[0xffff0] = 0xf4;
    run_to_hlt();
    EXPECT_EQ(CPU_CS, 0xf000);
    EXPECT_EQ(CPU_CS_BASE, 0xf0000u);

    SetUp();
    code({0x66, 0xea, 0x00, 0x00, 0x01, 0x00, 0x00, 0xf0});  // offset 10000h
    run_to_hlt();
    EXPECT_EQ(vector_taken(), GP_EXCEPTION);
    EXPECT_EQ(stack16(0xfffe - 4), kCodeSeg);

    SetUp();
    code({0x9a, 0x00, 0x02, 0x00, 0x05});  // CALL 0500:0200
    mem[lin(0x500, 0x200)] = 0xca;         // RETF 6
    mem[lin(0x500, 0x201)] = 0x06;
    mem[lin(0x500, 0x202)] = 0x00;
    CPU_SP = 0xfffc;  // the RETF runs at SP = FFF8h
    run_to_hlt();
    EXPECT_EQ(CPU_CS, kCodeSeg);
    EXPECT_EQ(CPU_EIP, 0x105u);
    EXPECT_EQ(CPU_SP, 0x0002);

    SetUp();
    code({0xff, 0xd8});  // CALL far with a register operand
    run_to_hlt();
    EXPECT_EQ(vector_taken(), UD_EXCEPTION);
}

// JMP and CALL through a far pointer at DS:BX, with 16- and 32-bit offsets.
// The word after a 16-bit pointer holds a decoy selector.
TEST_F(CpuTest, IndirectFarTransfers) {
    struct Case {
        const char *name;
        std::vector<UINT8> code;
        bool op32;
        bool call;
    };
    const Case cases[] = {
        {"JMP FAR [bx]", {0xff, 0x2f}, false, false},
        {"JMP FAR [bx] o32", {0x66, 0xff, 0x2f}, true, false},
        {"CALL FAR [bx]", {0xff, 0x1f}, false, true},
        {"CALL FAR [bx] o32", {0x66, 0xff, 0x1f}, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        if (c.op32) {
            set32(0x10, 0x00000200);
            set16(0x14, 0x0500);
        } else {
            set16(0x10, 0x0200);
            set16(0x12, 0x0500);
            set16(0x14, 0x0600);
        }
        CPU_BX = 0x10;
        UINT32 a = lin(CPU_CS, CPU_EIP);
        for (UINT8 b : c.code) mem[a++] = b;
        mem[lin(0x500, 0x200)] = 0xf4;
        run_to_hlt();
        EXPECT_EQ(CPU_CS, 0x500);
        EXPECT_EQ(CPU_EIP, 0x200u);
        if (c.call) {
            const UINT32 w = c.op32 ? 4 : 2;
            EXPECT_EQ(CPU_SP, 0xfffe - 2 * w);
            EXPECT_EQ(stack16(0xfffe - 2 * w), 0x100 + c.code.size());
            EXPECT_EQ(stack16(0xfffe - w), kCodeSeg);
        }
    }
}

TEST_F(CpuTest, RealModeIretAndSliceEnd) {
    CPU_SP = 0x100;
    mem[lin(kStackSeg, 0x100)] = 0x00;  // IP
    mem[lin(kStackSeg, 0x101)] = 0x02;
    mem[lin(kStackSeg, 0x102)] = 0x00;  // CS
    mem[lin(kStackSeg, 0x103)] = 0x05;
    mem[lin(kStackSeg, 0x104)] = 0x02;  // FLAGS: IF and IOPL 3
    mem[lin(kStackSeg, 0x105)] = 0x32;
    CPU_EFLAG |= AC_FLAG;
    mem[lin(0x500, 0x200)] = 0x40;
    code({0xcf});
    const SINT32 used = run(100);
    EXPECT_EQ(CPU_CS, 0x500);
    EXPECT_EQ(CPU_EIP, 0x200u);
    EXPECT_EQ(CPU_EFLAG & (I_FLAG | IOPL_FLAG), I_FLAG | IOPL_FLAG);
    EXPECT_FALSE(CPU_EFLAG & AC_FLAG);  // the popped word is zero-extended
    EXPECT_EQ(CPU_REMAINCLOCK, 0);
    EXPECT_EQ(CPU_BASECLOCK, used);
    EXPECT_EQ(CPU_AX, 0);  // the slice ended before the next instruction
}

TEST_F(CpuTest, SoftwareInterrupts) {
    code({0xcd, 0x21});
    run_to_hlt();
    EXPECT_EQ(vector_taken(), 0x21);
    EXPECT_EQ(stack16(0xfffe - 6), 0x102);

    SetUp();
    CPU_OV = 0;
    code({0xce});
    EXPECT_EQ(step(), 3);
    EXPECT_EQ(CPU_EIP, 0x101u);
    SetUp();
    CPU_OV = 1;
    code({0xce});
    run_to_hlt();
    EXPECT_EQ(vector_taken(), OF_EXCEPTION);
    EXPECT_EQ(stack16(0xfffe - 6), 0x101);

    SetUp();
    code({0xf1});  // INT1
    run_to_hlt();
    EXPECT_EQ(vector_taken(), DB_EXCEPTION);
}

TEST_F(CpuTest, RealModeVectorBeyondIdtLimit) {
    i386core.s.cpu_sysregs.idtr_limit = 0x83;  // vectors 0 to 20h
    code({0xcd, 0x21});
    run_to_hlt();
    EXPECT_EQ(vector_taken(), GP_EXCEPTION);
}

TEST_F(CpuTest, EnterAndLeave) {
    CPU_SP = 0x100;
    CPU_BP = 0x1234;
    code({0xc8, 0x00, 0x00, 0x00});  // ENTER 0,0
    EXPECT_EQ(step(), 11);
    EXPECT_EQ(CPU_BP, 0xfe);
    EXPECT_EQ(stack16(0xfe), 0x1234);

    SetUp();
    CPU_SP = 0x100;
    code({0xc8, 0x08, 0x00, 0x21});  // level 33 acts as 1
    EXPECT_EQ(step(), 15);
    EXPECT_EQ(CPU_SP, 0x100 - 4 - 8);

    SetUp();
    CPU_SP = 0x100;
    CPU_BP = 0x200;
    mem[lin(kStackSeg, 0x1fe)] = 0xaa;
    mem[lin(kStackSeg, 0x1fc)] = 0xbb;
    code({0xc8, 0x00, 0x00, 0x03});  // copies two frame pointers
    EXPECT_EQ(step(), 20);
    EXPECT_EQ(stack16(0xfc), 0x00aa);
    EXPECT_EQ(stack16(0xfa), 0x00bb);
    EXPECT_EQ(stack16(0xf8), 0xfe);

    // 32-bit operands on a 16-bit stack: dword copies, addressed through BP
    SetUp();
    CPU_SP = 0x100;
    CPU_EBP = 0x200;
    mem[lin(kStackSeg, 0x1fe)] = 0xaa;
    mem[lin(kStackSeg, 0x1fa)] = 0xbb;
    code({0x66, 0xc8, 0x00, 0x00, 0x03});
    run_to_hlt();
    EXPECT_EQ(stack16(0xfc), 0x0200);  // old EBP
    EXPECT_EQ(stack16(0xfa), 0x00aa);
    EXPECT_EQ(stack16(0xf6), 0x00bb);
    EXPECT_EQ(stack16(0xf0), 0x00fc);  // frame pointer
    EXPECT_EQ(CPU_EBP, 0xfcu);
    EXPECT_EQ(CPU_ESP, 0xf0u);

    SetUp();
    CPU_ESP = 0xabcd0000;
    CPU_EBP = 0x12340100;
    mem[lin(kStackSeg, 0x100)] = 0x55;
    code({0xc9});
    run_to_hlt();
    EXPECT_EQ(CPU_ESP, 0xabcd0102u);
    EXPECT_EQ(CPU_EBP, 0x12340055u);
}

TEST_F(CpuTest, BoundIsSignedAndInclusive) {
    set16(0x10, 0xfffb);  // -5
    set16(0x12, 5);
    CPU_BX = 0x10;
    for (UINT16 index : {(UINT16)0xffff, (UINT16)5, (UINT16)0xfffb}) {
        CPU_AX = index;
        CPU_EIP = 0x100;
        CPU_STAT_HLT = 0;
        code({0x62, 0x07});
        run_to_hlt();
        EXPECT_EQ(vector_taken(), -1) << index;
    }
    CPU_AX = 6;
    CPU_EIP = 0x100;
    CPU_STAT_HLT = 0;
    run_to_hlt();
    EXPECT_EQ(vector_taken(), BR_EXCEPTION);
    EXPECT_EQ(stack16(0xfffe - 6), 0x100);
}
