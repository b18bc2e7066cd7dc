// Shifts, rotates and the double-precision shifts.

#include "cpu_fixture.h"

namespace {

// One instruction with its inputs and expected state. The overflow flag has its own fields because
// the CPU keeps it in CPU_OV, outside the flag byte; flagmask picks the flag bits that are
// compared.
struct ShiftCase {
    const char *what;
    std::vector<UINT8> code;
    UINT32 eax, ebx;
    UINT8 cl;
    UINT8 flagsin;
    bool ovin;
    UINT32 result;
    UINT8 flagsout;
    UINT8 flagmask;
    bool ovout;
};

class ShiftTest : public CpuTest, public ::testing::WithParamInterface<ShiftCase> {};

TEST_P(ShiftTest, ResultAndFlags) {
    const ShiftCase &c = GetParam();
    CPU_EAX = c.eax;
    CPU_EBX = c.ebx;
    CPU_CL = c.cl;
    CPU_FLAGL = c.flagsin;
    CPU_OV = c.ovin ? 1 : 0;
    UINT32 a = lin(CPU_CS, CPU_EIP);
    // The bytes go in by hand, followed by F4h (HLT) to end the run.
    for (UINT8 b : c.code) mem[a++] = b;
    mem[a] = 0xf4;
    run_to_hlt();
    // All 32 bits are compared, so an 8-bit or 16-bit operation that spills into the upper part of
    // EAX fails.
    EXPECT_EQ(CPU_EAX, c.result);
    EXPECT_EQ(CPU_FLAGL & c.flagmask, c.flagsout & c.flagmask);
    // CPU_OV counts as set with any nonzero value, so only that is tested.
    EXPECT_EQ(CPU_OV != 0, c.ovout);
}

constexpr UINT8 SZAPC = S_FLAG | Z_FLAG | A_FLAG | P_FLAG | C_FLAG;

// Counts are taken modulo 32: 21h acts as 1 and 25h as 5. A count of 0 leaves result and flags
// alone. RCL on a byte turns through nine bits, carry included, so nine steps restore it. SHRD
// AX,BX,16 moves BX into AX, and CF is the last bit out, bit 15 of 8000h. SHLD EAX,EBX,4 shifts
// 12345678h to 23456780h and fills in Ah, the top digit of EBX.
const ShiftCase kShiftCases[] = {
    {"SHL AL,1 C0", {0xd0, 0xe0}, 0xc0, 0, 0, 0, false, 0x80, C_FLAG | A_FLAG | S_FLAG, SZAPC, false},
    {"SHL AL,CL 0 changes nothing", {0xd2, 0xe0}, 0x81, 0, 0, 0xd5, true, 0x81, 0xd5, 0xff, true},
    {"SHL AL,CL 9", {0xd2, 0xe0}, 0xff, 0, 9, 0, true, 0x00, Z_FLAG, Z_FLAG | C_FLAG, true},
    {"SHL AL,CL 21h acts as 1", {0xd2, 0xe0}, 0xc0, 0, 0x21, 0, false, 0x80, C_FLAG, C_FLAG, false},
    {"SHL AX,CL 16", {0xd3, 0xe0}, 0x0001, 0, 16, 0, false, 0, C_FLAG | Z_FLAG, C_FLAG | Z_FLAG, false},
    {"SHR AX,1 sets AF", {0xd1, 0xe8}, 0x8001, 0, 0, 0, false, 0x4000, C_FLAG | A_FLAG, C_FLAG | A_FLAG, true},
    {"SHR AX,CL 1 clears AF", {0xd3, 0xe8}, 0x8001, 0, 1, A_FLAG, false, 0x4000, C_FLAG, C_FLAG | A_FLAG, true},
    {"SAR AL,CL 20", {0xd2, 0xf8}, 0x80, 0, 20, 0, false, 0xff, C_FLAG | S_FLAG, C_FLAG | S_FLAG, false},
    {"SHR EAX,CL 3 keeps OF", {0x66, 0xd3, 0xe8}, 0x80, 0, 3, 0, true, 0x10, 0, C_FLAG, true},
    {"SAR by 1 clears OF", {0xd1, 0xf8}, 0x0002, 0, 0, 0, true, 0x0001, 0, C_FLAG, false},
    {"ROL AL,CL 8", {0xd2, 0xc0}, 0x81, 0, 8, 0, false, 0x81, C_FLAG, C_FLAG, false},
    {"ROR AX,CL 17 like 1 but OF 0", {0xd3, 0xc8}, 0x0001, 0, 17, 0, true, 0x8000, C_FLAG, C_FLAG, false},
    {"RCL AL,CL 9 full circle", {0xd2, 0xd0}, 0x80, 0, 9, C_FLAG, false, 0x80, C_FLAG, C_FLAG, false},
    {"RCR EAX,CL 2 clears OF", {0x66, 0xd3, 0xd8}, 0x80000000, 0, 2, 0, true, 0x20000000, 0, C_FLAG, false},
    {"rotates keep SZAP", {0xd0, 0xc0}, 0x01, 0, 0, S_FLAG | Z_FLAG | A_FLAG | P_FLAG, false, 0x02,
     S_FLAG | Z_FLAG | A_FLAG | P_FLAG, SZAPC, false},
    {"C0 /4 imm 25h shifts by 5", {0xc0, 0xe0, 0x25}, 0x01, 0, 0, 0, false, 0x20, 0, C_FLAG, false},
    {"SHRD AX,BX,16", {0x0f, 0xac, 0xd8, 0x10}, 0x8000, 0x1234, 0, 0, true, 0x1234, C_FLAG, C_FLAG, false},
    {"SHRD AX,BX,17", {0x0f, 0xac, 0xd8, 0x11}, 0x0001, 0x0003, 0, 0, false, 0x8001, C_FLAG, C_FLAG, true},
    {"SHRD EAX,EBX,CL 0", {0x66, 0x0f, 0xad, 0xd8}, 0x12345678, 1, 0, 0xd5, true, 0x12345678, 0xd5, 0xff, true},
    {"SHLD EAX,EBX,4", {0x66, 0x0f, 0xa4, 0xd8, 0x04}, 0x12345678, 0xabcdef01, 0, 0, false, 0x2345678a, C_FLAG,
     C_FLAG, false},
    {"SHLD AX,BX,20 leaves the word", {0x0f, 0xa4, 0xd8, 0x14}, 0x1234, 0xffff, 0, 0x44, true, 0x1234, 0x44, 0xff,
     true},
};

// Test names may hold only letters, digits and underscores, so cases are named by position: c0, c1
// and so on. Inserting a case renames those after it.
INSTANTIATE_TEST_SUITE_P(Cases, ShiftTest, ::testing::ValuesIn(kShiftCases),
                         [](const ::testing::TestParamInfo<ShiftCase> &i) { return "c" + std::to_string(i.index); });

}  // namespace
