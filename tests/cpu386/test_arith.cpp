// Addition, subtraction, logic, multiply, divide and decimal adjustment:
// results, flags and clocks.

#include "cpu_fixture.h"

namespace {

// OF is missing here because it is held apart in CPU_OV and compared through the of field.
constexpr UINT8 kArith = S_FLAG | Z_FLAG | A_FLAG | P_FLAG | C_FLAG;

struct AluCase {
    const char *what;
    std::vector<UINT8> code;
    UINT32 eax, ebx;
    UINT8 flagsin;  // low flag byte before
    UINT32 result;  // EAX after
    UINT8 flagsout;
    // A zero mask compares no flags, as in the DIV and IDIV rows.
    UINT8 flagmask;  // flags compared
    int of;          // -1: not compared
};

class AluTest : public CpuTest, public ::testing::WithParamInterface<AluCase> {};

// Places the row's bytes at CS:EIP, adds a HLT and runs until it. The code is a vector in the
// table, so it is copied by hand.
TEST_P(AluTest, ResultAndFlags) {
    const AluCase &c = GetParam();
    CPU_EAX = c.eax;
    CPU_EBX = c.ebx;
    CPU_FLAGL = c.flagsin;
    UINT32 a = lin(CPU_CS, CPU_EIP);
    for (UINT8 b : c.code) mem[a++] = b;
    mem[a] = 0xf4;
    run_to_hlt();
    // An unexpected exception ends the row here, before register comparisons that would only
    // mislead.
    ASSERT_EQ(vector_taken(), -1);
    EXPECT_EQ(CPU_EAX, c.result);
    // Both sides are masked, so flagsout needs to be right only for the bits in flagmask.
    EXPECT_EQ(CPU_FLAGL & c.flagmask, c.flagsout & c.flagmask);
    if (c.of >= 0) {
        // CPU_OV counts as set for any nonzero value, so only its truth is compared.
        EXPECT_EQ(CPU_OV != 0, c.of != 0);
    }
}

// Rows starting with 66h work on 32-bit operands in this 16-bit code. To read one, take DAA 9A:
// 9Ah + 6 = A0h is above 9Fh, adding 60h wraps to 00, and AF, CF, ZF and PF are set. In AAD 0906,
// 9 * 10 + 6 = 96, which is 60h.
const AluCase kAluCases[] = {
    {"ADD AL,01 wraps", {0x04, 0x01}, 0xff, 0, 0, 0x00, Z_FLAG | A_FLAG | P_FLAG | C_FLAG, kArith, 0},
    {"SUB AL,01 from 80", {0x2c, 0x01}, 0x80, 0, 0, 0x7f, A_FLAG, S_FLAG | A_FLAG | C_FLAG, 1},
    {"SBB AL,FF borrow in", {0x1c, 0xff}, 0x00, 0, C_FLAG, 0x00, Z_FLAG | C_FLAG, Z_FLAG | C_FLAG, -1},
    {"ADC EAX,-1 carry in", {0x66, 0x83, 0xd0, 0xff}, 0xffffffff, 0, C_FLAG, 0xffffffff, C_FLAG, C_FLAG, -1},
    {"ADD AX,1 wraps", {0x05, 0x01, 0x00}, 0xffff, 0, 0, 0, Z_FLAG | A_FLAG | C_FLAG, Z_FLAG | A_FLAG | C_FLAG, 0},
    {"INC AX overflow keeps CF", {0x40}, 0x7fff, 0, C_FLAG, 0x8000, C_FLAG, C_FLAG, 1},
    {"INC AL from FF", {0xfe, 0xc0}, 0xff, 0, 0, 0x00, Z_FLAG, Z_FLAG | C_FLAG, 0},
    {"DEC EAX from 0", {0x66, 0x48}, 0, 0, 0, 0xffffffff, S_FLAG, S_FLAG | C_FLAG, 0},
    {"NEG 0", {0xf6, 0xd8}, 0, 0, C_FLAG, 0, Z_FLAG, Z_FLAG | C_FLAG, 0},
    {"NEG 80", {0xf6, 0xd8}, 0x80, 0, 0, 0x80, C_FLAG, C_FLAG, 1},
    {"83 /0 FF adds -1", {0x83, 0xc0, 0xff}, 5, 0, 0, 4, C_FLAG, C_FLAG, -1},
    {"82 /0 as 80", {0x82, 0xc0, 0x05}, 1, 0, 0, 6, 0, C_FLAG, -1},
    {"CMP writes nothing", {0x39, 0xd8}, 3, 5, 0, 3, C_FLAG | S_FLAG, C_FLAG | S_FLAG | Z_FLAG, 0},
    {"SUB dword borrow", {0x66, 0x29, 0xd8}, 1, 2, 0, 0xffffffff, C_FLAG | S_FLAG | A_FLAG | P_FLAG, kArith, 0},
    {"XOR EAX,EAX", {0x66, 0x31, 0xc0}, 0x1234, 0, 0xff, 0, Z_FLAG | P_FLAG, kArith, 0},
    {"AND AL,80", {0x24, 0x80}, 0xff, 0, 0, 0x80, S_FLAG, kArith, 0},
    {"OR AX,0100 parity of low byte", {0x0d, 0x00, 0x01}, 0, 0, 0, 0x100, P_FLAG, kArith, 0},
    {"TEST AL,AL", {0x84, 0xc0}, 0x80, 0, 0xff, 0x80, S_FLAG, kArith, 0},
    {"NOT keeps flags", {0xf7, 0xd0}, 0x00ff, 0, 0xd5, 0xff00, 0xd5, 0xff, -1},
    // multiply: CF = OF, SF ZF AF PF kept
    {"MUL 80*2", {0xf6, 0xe3}, 0x80, 2, Z_FLAG | P_FLAG, 0x100, Z_FLAG | P_FLAG | C_FLAG, 0xff, 1},
    {"IMUL -1*1", {0xf6, 0xeb}, 0xff, 1, 0, 0xffff, 0, C_FLAG, 0},
    {"IMUL -128*-1", {0xf6, 0xeb}, 0x80, 0xff, 0, 0x0080, C_FLAG, C_FLAG, 1},
    {"IMUL r16,imm8 80 is -128", {0x6b, 0xc0, 0x80}, 2, 0, 0, 0xff00, 0, C_FLAG, 0},
    {"IMUL EAX 40000000*2", {0x66, 0xf7, 0xeb}, 0x40000000, 2, 0, 0x80000000, C_FLAG, C_FLAG, 1},
    // division
    {"DIV 00FF by 1", {0xf6, 0xf3}, 0xff, 1, 0, 0x00ff, 0, 0, -1},
    {"IDIV -7 by 2", {0xf6, 0xfb}, 0xfff9, 2, 0, 0xfffd, 0, 0, -1},
    // decimal
    {"DAA 9A", {0x27}, 0x9a, 0, 0, 0x00, A_FLAG | C_FLAG | Z_FLAG | P_FLAG, kArith, -1},
    {"DAA FA", {0x27}, 0xfa, 0, 0, 0x60, A_FLAG | C_FLAG, A_FLAG | C_FLAG, -1},
    {"DAA 99 AF", {0x27}, 0x99, 0, A_FLAG, 0x9f, A_FLAG, A_FLAG | C_FLAG, -1},
    {"DAS 9A", {0x2f}, 0x9a, 0, 0, 0x94, A_FLAG, A_FLAG | C_FLAG, -1},
    {"DAS 03 AF", {0x2f}, 0x03, 0, A_FLAG, 0x9d, C_FLAG, C_FLAG, -1},
    {"AAA 00FA", {0x37}, 0x00fa, 0, 0, 0x0100, A_FLAG | C_FLAG, A_FLAG | C_FLAG, -1},
    {"AAA 0005", {0x37}, 0x0005, 0, 0, 0x0005, 0, A_FLAG | C_FLAG, -1},
    {"AAS 0100 AF", {0x3f}, 0x0100, 0, A_FLAG, 0x000a, A_FLAG | C_FLAG, A_FLAG | C_FLAG, -1},
    {"AAM 0A of 3F", {0xd4, 0x0a}, 0x3f, 0, 0xff, 0x0603, P_FLAG, kArith, -1},
    {"AAM 10 of FF", {0xd4, 0x10}, 0xff, 0, 0, 0x0f0f, 0, 0, -1},
    {"AAD 0A of 0906 keeps CF", {0xd5, 0x0a}, 0x0906, 0, C_FLAG, 0x0060, C_FLAG, C_FLAG, -1},
};

// GoogleTest accepts only letters, digits and underscores in these names, so the descriptions
// cannot serve. The index follows the row's position, and inserting a row renames those after it.
INSTANTIATE_TEST_SUITE_P(Cases, AluTest, ::testing::ValuesIn(kAluCases),
                         [](const ::testing::TestParamInfo<AluCase> &i) { return "c" + std::to_string(i.index); });

}  // namespace

// AL is both source and destination, so the sum must be the last write, or AL would end up with
// its old 81h. 81h + 81h = 102h leaves 02 with CF, and OF because two negatives gave a positive.
TEST_F(CpuTest, XaddOfItselfDoubles) {
    CPU_AL = 0x81;
    code({0x0f, 0xc0, 0xc0});
    run_to_hlt();
    EXPECT_EQ(CPU_AL, 0x02);
    EXPECT_TRUE(flags() & C_FLAG);
    EXPECT_NE(CPU_OV, 0u);
}

// A divide error is a fault: the saved IP is 100h, the divide itself, and EAX, EDX and the flags
// must look as if it had not run.
TEST_F(CpuTest, DivideErrorsLeaveRegistersAndFlags) {
    struct {
        std::vector<UINT8> code;
        UINT32 eax, edx, ebx;
    } cases[] = {
        {{0xf6, 0xf3}, 0x0100, 0, 1},                          // quotient 100h in a byte
        {{0xf6, 0xf3}, 0x1234, 0, 0},                          // divide by zero
        {{0xf6, 0xfb}, 0x8000, 0, 0xff},                       // -32768 / -1
        {{0xf7, 0xfb}, 0x0000, 0x8000, 3},                     // dividend 80000000h
        {{0x66, 0xf7, 0xfb}, 0x00000000, 0x80000000, 0xffffffff},  // INT64_MIN / -1
        {{0x66, 0xf7, 0xf3}, 5, 7, 7},                         // EDX not below the divisor
    };
    for (auto &c : cases) {
        // All rows share one test body, so the fixture is set up again to drop the registers,
        // stack and vector state of the row before.
        SetUp();
        CPU_EAX = c.eax;
        CPU_EDX = c.edx;
        CPU_EBX = c.ebx;
        // Sets SF, AF, PF and CF. The pushed byte is 97h because bit 1 of the flags reads as one.
        CPU_FLAGL = 0x95;
        UINT32 a = lin(CPU_CS, CPU_EIP);
        for (UINT8 b : c.code) mem[a++] = b;
        run_to_hlt();
        EXPECT_EQ(vector_taken(), DE_EXCEPTION);
        EXPECT_EQ(CPU_EAX, c.eax);
        EXPECT_EQ(CPU_EDX, c.edx);
        // The real mode frame is three words below FFFEh: flags at -2, CS at -4 and IP at -6.
        EXPECT_EQ(stack16(0xfffe - 6), 0x100);
        EXPECT_EQ(stack16(0xfffe - 2) & 0xff, 0x97);  // pushed flags unchanged
    }
}

// AAM divides AL by its immediate byte, so a zero there raises the same fault as DIV, with AX
// kept.
TEST_F(CpuTest, AamZeroIsDivideError) {
    CPU_AX = 0x1234;
    code({0xd4, 0x00});
    run_to_hlt();
    EXPECT_EQ(vector_taken(), DE_EXCEPTION);
    EXPECT_EQ(CPU_AX, 0x1234);
}

// Runs the same divide twice to show that AF is toggled, not set: it goes from 0 to 1, then back
// to 0.
TEST_F(CpuTest, FamilyFourInvertsAfOnDivide) {
    i386cpuid.cpu_family = 4;
    CPU_AX = 100;
    CPU_BL = 3;
    CPU_FLAGL = 0;
    code({0xf6, 0xf3, 0xf6, 0xf3});
    CPU_AX = 100;
    step();
    EXPECT_TRUE(flags() & A_FLAG);
    // The first divide left quotient 33 and remainder 1 in AX (0121h). Reloading 100 keeps the
    // second one identical.
    CPU_AX = 100;
    step();
    EXPECT_FALSE(flags() & A_FLAG);
    // i386cpuid is global, so the family is put back for later tests. The checks above are EXPECT,
    // which carry on after a failure, so this line is still reached.
    i386cpuid.cpu_family = 6;
}

// Each row runs a single instruction and compares the clocks that step returns. The operands are
// chosen so that none of them faults.
TEST_F(CpuTest, ClockCharges) {
    struct {
        std::vector<UINT8> code;
        SINT32 clocks;
    } cases[] = {
        {{0x04, 0x01}, 2},              // ADD AL,imm
        {{0x24, 0x01}, 3},              // AND AL,imm costs one more
        {{0x38, 0x07}, 5},              // CMP [bx],al
        {{0x80, 0x3f, 0x01}, 7},        // CMP [bx],imm through group 1
        {{0x00, 0x07}, 7},              // ADD [bx],al
        {{0xc0, 0xe0, 0x21}, 6},        // SHL AL,21h: 5 + (21h AND 1Fh)
        {{0xd3, 0xe0}, 5},              // SHL AX,CL with CL = 40h
        {{0x0f, 0xa5, 0xd8}, 3},        // SHLD AX,BX,CL
        {{0x0f, 0xb0, 0xd8}, 0},        // CMPXCHG charges nothing
        {{0xf7, 0xf3}, 17},             // DIV BX
        {{0xd4, 0x0a}, 16},             // AAM
    };
    for (auto &c : cases) {
        SetUp();
        // BX is the address for the memory rows and also the divisor for DIV BX, so it must not be
        // zero.
        CPU_BX = 0x10;
        // DIV BX needs DX below BX, or the quotient would not fit AX and the row would time a
        // fault.
        CPU_DX = 0;
        // 40h AND 1Fh is 0, so the CL rows measure the charge for a count of zero.
        CPU_CL = 0x40;
        UINT32 a = lin(CPU_CS, CPU_EIP);
        for (UINT8 b : c.code) mem[a++] = b;
        // The message is the first opcode byte in decimal, so both 0Fh rows print 15.
        EXPECT_EQ(step(), c.clocks) << (int)c.code[0];
    }
}
