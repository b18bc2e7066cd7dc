// Flag instructions, LEA, XLAT, CPUID, SALC, the no-coprocessor escapes and
// exception nesting.

#include <string>

#include "cpu_fixture.h"
#include "cpu386/ia32/debug.h"
#include "headless.h"

TEST_F(CpuTest, LahfSahf) {
    CPU_FLAGL = 0xff;
    code({0x9f});
    run_to_hlt();
    // Bits 3 and 5 read as zero and bit 1 as one, so FFh becomes D7h. SAHF below applies the same
    // rule in the other direction.
    EXPECT_EQ(CPU_AH, 0xd7);

    SetUp();
    CPU_AH = 0xff;
    CPU_OV = 1;
    code({0x9e});
    run_to_hlt();
    EXPECT_EQ(CPU_FLAGL, 0xd7);
    // SAHF loads the low flag byte only, so the overflow state, kept apart in CPU_OV, must
    // survive.
    EXPECT_NE(CPU_OV, 0u);
}

TEST_F(CpuTest, PushfImage) {
    CPU_OV = 0x80;  // OF only in ovflag
    code({0x9c});
    run_to_hlt();
    // PUSHF has to merge the separately kept overflow into the image, and bit 1 is pushed as one.
    EXPECT_EQ(stack16(0xfffc) & O_FLAG, O_FLAG);
    EXPECT_EQ(stack16(0xfffc) & 2, 2);

    SetUp();
    CPU_EFLAG |= RF_FLAG | AC_FLAG;
    code({0x66, 0x9c});
    run_to_hlt();
    // The 32-bit push takes four bytes, so its low word lies at FFFAh and its high word at FFFCh.
    const UINT32 pushed = stack16(0xfffa) | ((UINT32)stack16(0xfffc) << 16);
    EXPECT_EQ(pushed & (RF_FLAG | VM_FLAG), 0u);
    EXPECT_EQ(pushed & AC_FLAG, AC_FLAG);
}

TEST_F(CpuTest, PopfInRealModeChangesIoplAndIfAndEndsSlice) {
    CPU_SP = 0x100;
    CPU_EFLAG |= AC_FLAG;
    mem[lin(kStackSeg, 0x100)] = 0xd5;
    mem[lin(kStackSeg, 0x101)] = 0x3a;  // IOPL 3, IF, OF
    // The INC AX after POPF is a probe: the budget of 100 would let it run, so AX staying 0 shows
    // that POPF ended the slice.
    code({0x9d, 0x40});
    run(100);
    EXPECT_EQ(CPU_EFLAG & (IOPL_FLAG | I_FLAG), IOPL_FLAG | I_FLAG);
    EXPECT_NE(CPU_OV, 0u);
    EXPECT_FALSE(CPU_EFLAG & AC_FLAG);  // zero-extended word
    EXPECT_EQ(CPU_AX, 0);               // slice ended after POPF
}

TEST_F(CpuTest, EflagsMaskOfTheIdentity) {
    // Bits set in this mask cannot be turned on: AC is refused while ID, outside the mask, goes
    // through.
    i386cpuid.cpu_eflags_mask = AC_FLAG;
    set_eflags(AC_FLAG | ID_FLAG, 0);
    EXPECT_FALSE(CPU_EFLAG & AC_FLAG);
    EXPECT_TRUE(CPU_EFLAG & ID_FLAG);
    i386cpuid.cpu_eflags_mask = 0;
    set_eflags(AC_FLAG, 0);
    EXPECT_TRUE(CPU_EFLAG & AC_FLAG);
    // 16-bit writes never touch bit 16 and above, nor IF/IOPL without the mask
    set_flags(0, 0);
    EXPECT_TRUE(CPU_EFLAG & AC_FLAG);
    CPU_EFLAG |= I_FLAG;
    set_flags(0, 0);
    EXPECT_TRUE(CPU_EFLAG & I_FLAG);
}

TEST_F(CpuTest, ClearAndSetFlagInstructions) {
    // CMC inverts the carry that STC has just set, so CF must end up clear.
    code({0xf9, 0xfd, 0xf5, 0xfa});  // STC STD CMC CLI
    CPU_EFLAG |= I_FLAG;
    run_to_hlt();
    EXPECT_FALSE(flags() & C_FLAG);
    EXPECT_TRUE(CPU_EFLAG & D_FLAG);
    EXPECT_FALSE(CPU_EFLAG & I_FLAG);
}

TEST_F(CpuTest, LeaForms) {
    CPU_BX = 0xffff;
    CPU_SI = 0x1112;
    code({0x8d, 0x80, 0x34, 0x12});  // LEA AX,[bx+si+1234h] = 12345h
    run_to_hlt();
    EXPECT_EQ(CPU_AX, 0x2345);

    SetUp();
    CPU_EAX = 0xffffffff;
    CPU_BX = 0xffff;
    CPU_SI = 2;
    // FFFFh + 2 wraps to 1 in 16 bits. EAX starts as all ones, so a result of 1 proves that the
    // upper half is written too.
    code({0x66, 0x8d, 0x00});  // LEA EAX,[bx+si]: 16-bit offset zero-extended
    run_to_hlt();
    EXPECT_EQ(CPU_EAX, 1u);

    SetUp();
    CPU_EBX = 0x12345678;
    // Here the address is 32 bits wide and the operand 16, so 12345678h is cut to 5678h.
    code({0x67, 0x8d, 0x03});  // LEA AX,[ebx]
    run_to_hlt();
    EXPECT_EQ(CPU_EAX, 0x5678u);

    SetUp();
    // A register operand has no address to load, so this form raises #UD.
    code({0x8d, 0xc0});
    run_to_hlt();
    EXPECT_EQ(vector_taken(), UD_EXCEPTION);
}

TEST_F(CpuTest, XlatOffsetAndSegment) {
    CPU_BX = 0xffff;
    CPU_AL = 1;
    // BX + AL is 10000h, which wraps to offset 0.
    data8(0) = 0x42;
    code({0xd7});
    run_to_hlt();
    EXPECT_EQ(CPU_AL, 0x42);

    SetUp();
    load_segreg_idx(CPU_ES_INDEX, 0x4000, GP_EXCEPTION);
    mem[0x40005] = 0x77;
    CPU_BX = 5;
    CPU_AL = 0;
    // The ES prefix moves the table: 4000:0005 is 40005h.
    code({0x26, 0xd7});
    run_to_hlt();
    EXPECT_EQ(CPU_AL, 0x77);
}

TEST_F(CpuTest, SalcAndUd2) {
    CPU_FLAGL = C_FLAG;
    code({0xd6});
    run_to_hlt();
    // SALC fills AL with the carry, so a set CF gives FFh.
    EXPECT_EQ(CPU_AL, 0xff);
    SetUp();
    code({0x0f, 0x0b});
    run_to_hlt();
    EXPECT_EQ(vector_taken(), UD_EXCEPTION);
}

TEST_F(CpuTest, LoadallAnswersUd) {
    for (UINT8 op : {(UINT8)0x05, (UINT8)0x07}) {
        SetUp();
        code({0x0f, op});
        run_to_hlt();
        EXPECT_EQ(vector_taken(), UD_EXCEPTION);
    }
}

TEST_F(CpuTest, Cpuid) {
    memcpy(i386cpuid.cpu_vendor, "GenuineIntel", 12);
    i386cpuid.cpu_family = 15;
    i386cpuid.cpu_model = 2;
    i386cpuid.cpu_stepping = 9;
    CPU_EAX = 0;
    code({0x0f, 0xa2});
    EXPECT_EQ(step(), 0);
    EXPECT_EQ(CPU_EAX, 1u);
    // The vendor text is returned in the order EBX, EDX, ECX, four little-endian characters each:
    // "Genu", "ineI", "ntel".
    EXPECT_EQ(CPU_EBX, 0x756e6547u);
    EXPECT_EQ(CPU_EDX, 0x49656e69u);
    EXPECT_EQ(CPU_ECX, 0x6c65746eu);

    struct {
        UINT32 family, model, stepping;
        // Stepping is in bits 0 to 3, the low model digit in bits 4 to 7 and the family from bit
        // 8. Model 17h needs a second digit, so its 1 goes to bit 16: 00010679h.
        UINT32 signature;
    } sigs[] = {{15, 2, 9, 0x00000f29}, {6, 0x17, 9, 0x00010679}};
    for (auto &s : sigs) {
        i386cpuid.cpu_family = s.family;
        i386cpuid.cpu_model = s.model;
        i386cpuid.cpu_stepping = s.stepping;
        // EIP goes back to 100h to execute the same CPUID bytes again with another leaf.
        CPU_EIP = 0x100;
        CPU_EAX = 1;
        step();
        EXPECT_EQ(CPU_EAX, s.signature);
    }

    CPU_EIP = 0x100;
    // Leaf 3 is above the highest leaf reported, 1, and leaves EAX and EBX untouched.
    CPU_EAX = 3;
    CPU_EBX = 0x12;
    step();
    EXPECT_EQ(CPU_EAX, 3u);
    EXPECT_EQ(CPU_EBX, 0x12u);

    memcpy(i386cpuid.cpu_vendor, "AuthenticAMD", 12);
    struct {
        UINT32 family, model;
        // The family in bits 8 to 11 of leaf 80000001h can differ from the configured one: 6 is
        // reported as 7, and 5 becomes 6 for model 8 but stays 5 for model 5.
        UINT32 reported;
    } amd[] = {{6, 1, 7}, {5, 8, 6}, {5, 5, 5}};
    for (auto &a : amd) {
        i386cpuid.cpu_family = a.family;
        i386cpuid.cpu_model = a.model;
        CPU_EIP = 0x100;
        CPU_EAX = 0x80000001;
        step();
        EXPECT_EQ((CPU_EAX >> 8) & 0x0f, a.reported);
    }
}

TEST_F(CpuTest, CpuidBrandTextCarriesTheClock) {
    const UINT32 saved = pccore.realclock;
    pccore.realclock = 39936000;
    memset(i386cpuid.cpu_brandstring, 0, sizeof(i386cpuid.cpu_brandstring));
    strcpy(i386cpuid.cpu_brandstring, "Vorn Processor ");
    // Three leaves of 16 bytes, plus one byte that stays zero to end the string.
    char text[49] = {};
    for (UINT32 leaf = 0; leaf < 3; leaf++) {
        CPU_EIP = 0x100;
        CPU_EAX = 0x80000002 + leaf;
        code({0x0f, 0xa2});
        step();
        const UINT32 regs[4] = {CPU_EAX, CPU_EBX, CPU_ECX, CPU_EDX};
        memcpy(text + leaf * 16, regs, 16);
    }
    // The clock is cut to whole megahertz, not rounded: 39936000 Hz gives 39.
    EXPECT_STREQ(text, "Vorn Processor 39 MHz");

    // a 63-character brand leaves no room for the clock
    memset(i386cpuid.cpu_brandstring, 'x', 63);
    i386cpuid.cpu_brandstring[63] = 0;
    CPU_EIP = 0x100;
    CPU_EAX = 0x80000004;
    step();
    // The third leaf covers characters 32 to 47, which are plain brand text, 78h being 'x'.
    EXPECT_EQ(CPU_EAX, 0x78787878u);
    pccore.realclock = saved;
}

TEST_F(CpuTest, NoCoprocessorProbe) {
    i386cpuid.cpu_feature = 0;
    // The reset comes after the feature bits are cleared, so the CPU starts up without a
    // coprocessor.
    ia32reset();
    SetUp();
    CPU_BX = 0x10;
    // Both words start as zero, so FFFFh afterwards proves that the stores took place.
    set16(0x10, 0);
    set16(0x12, 0);
    // FNINIT (with WAIT) ; FNSTSW AX ; FNSTCW [bx] ; FNSTSW [bx+2]
    code({0x9b, 0xdb, 0xe3, 0xdf, 0xe0, 0xd9, 0x3f, 0xdd, 0x7f, 0x02});
    run_to_hlt();
    // The probing instructions raise nothing and answer all ones, whereas real arithmetic such as
    // the FADD below raises #NM.
    EXPECT_EQ(vector_taken(), -1);
    EXPECT_EQ(CPU_AX, 0xffff);
    EXPECT_EQ(data16(0x10), 0xffff);
    EXPECT_EQ(data16(0x12), 0xffff);

    SetUp();
    code({0xd8, 0xc1});  // FADD ST0,ST1
    run_to_hlt();
    EXPECT_EQ(vector_taken(), NM_EXCEPTION);
    SetUp();
    code({0x0f, 0xae, 0xf8});  // SFENCE
    run_to_hlt();
    EXPECT_EQ(vector_taken(), UD_EXCEPTION);
    i386cpuid.cpu_feature = 1;
}

TEST_F(CpuTest, RealModeWordAtSegmentEndReadsPastIt) {
    data8(0xffff) = 0x34;
    // This byte lies just behind the 64 KB segment. The high half of the word comes from here and
    // not from offset 0.
    mem[lin(kDataSeg, 0x10000)] = 0x12;
    CPU_BX = 0xffff;
    code({0x8b, 0x07});
    run_to_hlt();
    EXPECT_EQ(CPU_AX, 0x1234);
}

TEST_F(CpuTest, BiosTrapOnlyInTheRomArea) {
    code({0x90});
    EXPECT_EQ(step(), 0);
    EXPECT_EQ(CPU_EIP, 0x101u);
}

TEST_F(CpuTest, TripleFaultReachesTheFatalExitAndUnwinds) {
    // every vector points at a #GP-raising byte and a stack that pushes
    // never fail in real mode, so make the IDT too short: #GP then nests.
    i386core.s.cpu_sysregs.idtr_limit = 3;
    const size_t before = headless.msgboxes.size();
    code({0xcd, 0x21});
    run();
    // ASSERT stops the test here if no new message box appeared, since back() on an empty list is
    // undefined.
    ASSERT_GT(headless.msgboxes.size(), before);
    EXPECT_EQ(headless.msgboxes.back().title, "ia32_panic");
    EXPECT_NE(headless.msgboxes.back().text.find("exception: catch triple fault!\neax="), std::string::npos);
    EXPECT_EQ(pcstat.screendispflag, 0);
}

TEST_F(CpuTest, RegisterText) {
    CPU_EFLAG = D_FLAG | I_FLAG | 2;
    CPU_OV = 0;
    const std::string t = cpu_reg2str();
    // Overflow is taken as clear from CPU_OV, and the flags left out of CPU_EFLAG show their clear
    // names.
    EXPECT_NE(t.find("NV DN EI TF=0 PL NZ NA PO NC"), std::string::npos) << t;
    // rfind with position 0 matches only at the start, so the text must begin with "eax=".
    EXPECT_EQ(t.rfind("eax=", 0), 0u);
}
