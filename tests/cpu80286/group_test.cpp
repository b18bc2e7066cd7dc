// Immediate, unary and shift groups.
#include <vector>

#include "i286fixture.h"

namespace {

class GroupTest : public I286Test {};

// One table row: instruction bytes, register values before, expected values after. BX and CX are
// inputs only and are not compared afterwards. AX and DX are compared as whole words, so byte
// operations must also leave the right AH.
struct Case {
    const char *name;
    std::vector<UINT8> code;
    UINT16 ax, bx, cx, dx, flags;
    UINT16 ax_out, dx_out;
    // The core's FLAGS are ANDed with flags_mask and then compared with flags_out, so flags_out
    // may only hold bits that are also in the mask. A mask of 0 with an output of 0 checks no
    // flags, as the divide rows do.
    UINT16 flags_mask, flags_out;   // FLAGS with OF as bit 11
    SINT32 clocks;
};

// Bits 0-11, which includes OF as bit 11; bits 12-15 are left out of the comparison.
constexpr UINT16 ALL = 0x0fff;

// Some rows worked through: div16 divides 10005h by 3, giving 5557h remainder 0. idiv_bl_m2
// divides 7 by -2, giving AL=FDh (-3) and AH=01h. shl_al_cl40 shifts by 40 & 31 = 8, so the single
// set bit ends in CF, yet 5 + 40 = 45 clocks are charged. sar_80_7 last shifts out bit 6, a 0,
// while one more step shifts out the sign and sets CF.
const Case cases[] = {
    // 80h-83h
    {"add_al_imm8", {0x80, 0xc0, 0x01}, 0x00ff, 0, 0, 0, 0, 0, 0, ALL, C_FLAG | Z_FLAG | P_FLAG | A_FLAG, 3},
    {"cmp_ax_imm8_sext", {0x83, 0xf8, 0xff}, 0xffff, 0, 0, 0, 0, 0xffff, 0, ALL, Z_FLAG | P_FLAG, 3},
    {"sub_ax_imm16", {0x81, 0xe8, 0x01, 0x00}, 0x8000, 0, 0, 0, 0, 0x7fff, 0, ALL, O_FLAG | A_FLAG | P_FLAG, 3},
    // F6h/F7h
    {"mul_keeps_szap", {0xf6, 0xe3}, 0x0010, 0x0010, 0, 0, S_FLAG | Z_FLAG | P_FLAG, 0x0100, 0, ALL,
     S_FLAG | Z_FLAG | P_FLAG | C_FLAG | O_FLAG, 13},
    {"mul16", {0xf7, 0xe3}, 0x8000, 0x0004, 0, 0, 0, 0x0000, 0x0002, C_FLAG | O_FLAG, C_FLAG | O_FLAG, 21},
    {"imul8_fits", {0xf6, 0xeb}, 0x00ff, 0x00ff, 0, 0, C_FLAG, 0x0001, 0, C_FLAG | O_FLAG, 0, 13},
    {"neg_0", {0xf6, 0xd8}, 0x0000, 0, 0, 0, C_FLAG, 0x0000, 0, C_FLAG | O_FLAG, 0, 2},
    {"neg_80", {0xf6, 0xd8}, 0x0080, 0, 0, 0, 0, 0x0080, 0, C_FLAG | O_FLAG, C_FLAG | O_FLAG, 2},
    {"not_ax", {0xf7, 0xd0}, 0x1234, 0, 0, 0, 0x0895, 0xedcb, 0, ALL, 0x0895, 2},
    {"test_imm", {0xf6, 0xc0, 0x80}, 0x0081, 0, 0, 0, C_FLAG, 0x0081, 0, ALL, S_FLAG, 2},
    {"div_bl_2", {0xf6, 0xf3}, 0x0100, 0x0002, 0, 0, 0, 0x0080, 0, 0, 0, 14},
    {"idiv_bl_m2", {0xf6, 0xfb}, 0x0007, 0x00fe, 0, 0, 0, 0x01fd, 0, 0, 0, 17},
    {"div16", {0xf7, 0xf3}, 0x0005, 0x0003, 0, 0x0001, 0, 0x5557, 0x0000, 0, 0, 22},
    // FEh/FFh: reg 2 of FEh increments, INC keeps CF
    {"fe_reg2_inc", {0xfe, 0xd0}, 0x007f, 0, 0, 0, C_FLAG, 0x0080, 0, ALL, C_FLAG | S_FLAG | A_FLAG | O_FLAG, 2},
    {"fe_reg3_dec", {0xfe, 0xd8}, 0x0001, 0, 0, 0, 0, 0x0000, 0, ALL, Z_FLAG | P_FLAG, 2},
    // shifts by one
    {"shl_al_1_af", {0xd0, 0xe0}, 0x0081, 0, 0, 0, 0, 0x0002, 0, ALL, C_FLAG | A_FLAG | O_FLAG, 2},
    {"rol_ax_1", {0xd1, 0xc0}, 0x8001, 0, 0, 0, 0, 0x0003, 0, C_FLAG | O_FLAG, C_FLAG | O_FLAG, 2},
    {"sar_al_1", {0xd0, 0xf8}, 0x0081, 0, 0, 0, 0, 0x00c0, 0, ALL, C_FLAG | S_FLAG | P_FLAG | A_FLAG, 2},
    // count forms: clocks 5 + count, count unmasked for the clocks
    {"shl_al_cl40", {0xd2, 0xe0}, 0x0001, 0, 40, 0, 0, 0x0000, 0, C_FLAG | Z_FLAG, C_FLAG | Z_FLAG, 45},
    {"shl_al_cl32_nothing", {0xd2, 0xe0}, 0x0081, 0, 32, 0, 0x0895, 0x0081, 0, ALL, 0x0895, 37},
    {"shl_al_cl9", {0xd2, 0xe0}, 0x00ff, 0, 9, 0, C_FLAG, 0x0000, 0, C_FLAG, 0, 14},
    {"shl_al_cl8", {0xd2, 0xe0}, 0x0001, 0, 8, 0, 0, 0x0000, 0, C_FLAG, C_FLAG, 13},
    {"rcl_al_9", {0xc0, 0xd0, 0x09}, 0x005a, 0, 0, 0, C_FLAG, 0x005a, 0, C_FLAG, C_FLAG, 14},
    {"rol_al_8", {0xc0, 0xc0, 0x08}, 0x0081, 0, 0, 0, 0, 0x0081, 0, C_FLAG, C_FLAG, 13},
    {"rol_al_2_of", {0xc0, 0xc0, 0x02}, 0x0040, 0, 0, 0, 0, 0x0001, 0, C_FLAG | O_FLAG, C_FLAG | O_FLAG, 7},
    {"shl_ax_cl1_noaf", {0xd3, 0xe0}, 0x4000, 0, 1, 0, A_FLAG, 0x8000, 0, ALL, S_FLAG | P_FLAG | O_FLAG, 6},
    {"rol_ax_2_keeps_of", {0xc1, 0xc0, 0x02}, 0x0001, 0, 0, 0, O_FLAG, 0x0004, 0, O_FLAG | C_FLAG, O_FLAG, 7},
    {"shl_ax_2_clears_of", {0xc1, 0xe0, 0x02}, 0x0001, 0, 0, 0, O_FLAG, 0x0004, 0, O_FLAG, 0, 7},
    {"sar_80_7", {0xc0, 0xf8, 0x07}, 0x0080, 0, 0, 0, C_FLAG, 0x00ff, 0, C_FLAG, 0, 12},
    {"sar_80_8", {0xc0, 0xf8, 0x08}, 0x0080, 0, 0, 0, 0, 0x00ff, 0, C_FLAG, C_FLAG, 13},
    {"sar_8000_31", {0xc1, 0xf8, 0x1f}, 0x8000, 0, 0, 0, 0, 0xffff, 0, C_FLAG | S_FLAG, C_FLAG | S_FLAG, 36},
    {"reg6_is_shl", {0xd0, 0xf0}, 0x0040, 0, 0, 0, 0, 0x0080, 0, C_FLAG, 0, 2},
    {"rcr_ax_17", {0xd3, 0xd8}, 0x1234, 0, 17, 0, C_FLAG, 0x1234, 0, C_FLAG, C_FLAG, 22},
};

} // namespace

TEST_F(GroupTest, RegisterCases)
{
    for (const Case &c : cases) {
        // The framework calls SetUp once per test, so each row repeats it; otherwise IP, memory
        // and registers would carry over from the previous row.
        SetUp();
        // code() takes only an initializer_list, so the vector is copied to CS:IP by hand.
        UINT32 a = codeaddr();
        for (UINT8 b : c.code) {
            mem[a++] = b;
        }
        CPU_AX = c.ax;
        CPU_BX = c.bx;
        CPU_CX = c.cx;
        CPU_DX = c.dx;
        CPU_FLAG = c.flags;
        const SINT32 clk = step();
        EXPECT_EQ(CPU_AX, c.ax_out) << c.name;
        EXPECT_EQ(CPU_DX, c.dx_out) << c.name;
        EXPECT_EQ(CPU_FLAG & c.flags_mask, c.flags_out) << c.name;
        EXPECT_EQ(clk, c.clocks) << c.name;
        // IP started at 0, so it must equal the encoded length; a skipped or doubly fetched
        // immediate shows up here.
        EXPECT_EQ(CPU_IP, c.code.size()) << c.name;
    }
}

// Divide errors return to the F6h/F7h byte with the registers untouched.
TEST_F(GroupTest, DivideErrors)
{
    // Each quotient misses its range: 0100h / 1 = 256 does not fit AL, FF80h / FFh is -128 / -1 =
    // +128, and 20000h / 2 = 10000h does not fit AX. 80000000h / -1 does not even fit a signed
    // 32-bit value, so plain C++ int division would be undefined there.
    struct {
        const char *name;
        std::vector<UINT8> code;
        // The order here is AX, DX, BX, unlike in Case.
        UINT16 ax, dx, bx;
    } errs[] = {
        {"div_quotient_256", {0xf6, 0xf3}, 0x0100, 0, 0x0001},
        {"div_by_zero", {0xf6, 0xf3}, 0x0100, 0, 0x0000},
        {"idiv_plus_128", {0xf6, 0xfb}, 0xff80, 0, 0x00ff},
        {"idiv16_80000000", {0xf7, 0xfb}, 0x0000, 0x8000, 0x0001},
        {"idiv16_80000000_m1", {0xf7, 0xfb}, 0x0000, 0x8000, 0xffff},
        {"div16_overflow", {0xf7, 0xf3}, 0x0000, 0x0002, 0x0002},
    };
    for (const auto &e : errs) {
        SetUp();
        // This must follow SetUp, which zeroes the memory holding the vector table.
        setvector(0, 0x0c00, 0x0004);
        CPU_IP = 0x30;
        UINT32 a = codeaddr();
        for (UINT8 b : e.code) {
            mem[a++] = b;
        }
        CPU_AX = e.ax;
        CPU_DX = e.dx;
        CPU_BX = e.bx;
        step();
        EXPECT_EQ(CPU_CS, 0x0c00) << e.name;
        // The instruction is two bytes long, so a return address past it would be 32h.
        EXPECT_EQ(stackword(0), 0x30) << e.name;
        EXPECT_EQ(CPU_AX, e.ax) << e.name;
        EXPECT_EQ(CPU_DX, e.dx) << e.name;
    }
}

TEST_F(GroupTest, MemoryOperands)
{
    // NOT of a word in place
    poke16(CPU_DS_BASE + 0x20, 0x00ff);
    code({0xf7, 0x16, 0x20, 0x00});
    EXPECT_EQ(step(), 7);
    EXPECT_EQ(peek16(CPU_DS_BASE + 0x20), 0xff00);

    // 81h with a displacement: the immediate follows it
    CPU_IP = 0;
    poke16(CPU_DS_BASE + 0x22, 0x0001);
    // The bytes after the ModRM byte are displacement 0022h, then immediate 0010h: 0001h + 0010h =
    // 0011h, and IP ends at 6.
    code({0x81, 0x06, 0x22, 0x00, 0x10, 0x00});
    EXPECT_EQ(step(), 7);
    EXPECT_EQ(peek16(CPU_DS_BASE + 0x22), 0x0011);
    EXPECT_EQ(CPU_IP, 6);

    // D3h on a word at an odd address: count 0 still writes through the bus
    CPU_IP = 0;
    poke16(CPU_DS_BASE + 0x25, 0xa55a);
    CPU_CL = 0;
    CPU_FLAG = C_FLAG;
    code({0xd3, 0x26, 0x25, 0x00});
    EXPECT_EQ(step(), 8);
    EXPECT_EQ(peek16(CPU_DS_BASE + 0x25), 0xa55a);
    // FLAGS are compared whole: a count of 0 must leave CF set and set nothing else.
    EXPECT_EQ(CPU_FLAG, C_FLAG);

    // C0h: the count byte after the displacement
    CPU_IP = 0;
    mem[CPU_DS_BASE + 0x30] = 0x01;
    code({0xc0, 0x26, 0x30, 0x00, 0x03});
    // The count adds to the clocks, 8 + 3 = 11, and 01h shifted left by 3 gives 08h.
    EXPECT_EQ(step(), 8 + 3);
    EXPECT_EQ(mem[CPU_DS_BASE + 0x30], 0x08);
}

// The steps build on each other without a SetUp between them. CS and IP stay where the last
// transfer led, and code() writes its bytes there.
TEST_F(GroupTest, IndirectTransfers)
{
    // FFh /2 CALL near through memory, /4 JMP through a register
    poke16(CPU_DS_BASE + 0x40, 0x1234);
    CPU_IP = 0x10;
    code({0xff, 0x16, 0x40, 0x00});
    EXPECT_EQ(step(), 11);
    EXPECT_EQ(CPU_IP, 0x1234);
    // The call is four bytes long: 10h + 4 = 14h.
    EXPECT_EQ(stackword(0), 0x14);
    CPU_BX = 0x2000;
    // Placed at offset 1234h, where the call has just landed. The register form jumps to the value
    // of BX itself, not to a word read from DS:BX.
    code({0xff, 0xe3});
    EXPECT_EQ(step(), 7);
    EXPECT_EQ(CPU_IP, 0x2000);

    // FFh /3 CALL far through memory: CS and IP pushed, pointer read
    CPU_SP = 0x1000;
    // A far pointer in memory holds the offset first and the segment two bytes above it.
    poke16(CPU_DS_BASE + 0x50, 0x0010);
    poke16(CPU_DS_BASE + 0x52, 0x0d00);
    code({0xff, 0x1e, 0x50, 0x00});
    EXPECT_EQ(step(), 16);
    EXPECT_EQ(CPU_CS, 0x0d00);
    EXPECT_EQ(CPU_CS_BASE, 0xd000u);
    EXPECT_EQ(CPU_IP, 0x0010);
    EXPECT_EQ(stackword(0), 0x2004);
    EXPECT_EQ(stackword(1), CODESEG);

    // FFh /3 with a register: INT 6 after 16 clocks, at the FFh byte
    setvector(6, 0x0e00, 0x0000);
    // CS is still 0D00h from the far call, so these bytes go to D020h.
    CPU_IP = 0x20;
    code({0xff, 0xd8});
    // 16 clocks for the instruction and 20 for entering the interrupt.
    EXPECT_EQ(step(), 16 + 20);
    EXPECT_EQ(CPU_CS, 0x0e00);
    EXPECT_EQ(stackword(0), 0x20);

    // FFh /6 PUSH SP stores the old SP; FFh /7 POP into memory
    CPU_SP = 0x0800;
    CPU_IP = 0;
    // Both instructions are stored at once and run by the two steps below, now in segment 0E00h.
    code({0xff, 0xf4, 0xff, 0x3e, 0x60, 0x00});
    EXPECT_EQ(step(), 3);
    // The pushed word is 0800h, not the decremented 07FEh.
    EXPECT_EQ(stackword(0), 0x0800);
    EXPECT_EQ(step(), 5);
    EXPECT_EQ(peek16(CPU_DS_BASE + 0x60), 0x0800);
    EXPECT_EQ(CPU_SP, 0x0800);
}
