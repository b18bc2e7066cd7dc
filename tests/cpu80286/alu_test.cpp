// Arithmetic, logic and data movement: results, flags and clocks.
#include <vector>

#include "i286fixture.h"

namespace {

struct RegCase {
    const char *name;
    std::vector<UINT8> code;
    UINT16 ax, bx, dx, flags;           // before
    UINT16 ax_out, bx_out, dx_out;      // after
    UINT16 flags_out;                   // FLAGS with OF as bit 11
    SINT32 clocks;
};

class AluTest : public I286Test {};

const RegCase regcases[] = {
    // ADD AL,1 with AL=7Fh: SF, AF, OF; bits 1, 3, 5 of FLAGS are cleared
    {"add_al_overflow", {0x04, 0x01}, 0x007f, 0, 0, 0x002a, 0x0080, 0, 0, 0x0890, 3},
    // SBB AX,FFFFh with CF: 0 - 10000h = 0 with borrow
    {"sbb_ax_borrow", {0x1d, 0xff, 0xff}, 0x0000, 0, 0, 0x0001, 0x0000, 0, 0, 0x0055, 3},
    // logic clears AF, CF and OF
    {"xor_ax_ax", {0x31, 0xc0}, 0x1234, 0, 0, 0x0811, 0x0000, 0, 0, 0x0044, 2},
    {"or_al_0", {0x0c, 0x00}, 0x0080, 0, 0, 0x0811, 0x0080, 0, 0, 0x0080, 3},
    {"test_al_imm", {0xa8, 0xff}, 0x0003, 0, 0, 0x0811, 0x0003, 0, 0, 0x0004, 3},
    {"and_bx_ax", {0x21, 0xc3}, 0x0ff0, 0x00ff, 0, 0x0000, 0x0ff0, 0x00f0, 0, 0x0004, 2},
    {"cmp_ax_bx", {0x39, 0xd8}, 0x0001, 0x0002, 0, 0x0000, 0x0001, 0x0002, 0, 0x0095, 2},
    {"adc_al_imm", {0x14, 0x0f}, 0x00f0, 0, 0, 0x0001, 0x0000, 0, 0, 0x0055, 3},
    // INC and DEC keep CF
    {"inc_ax_7fff", {0x40}, 0x7fff, 0, 0, 0x0001, 0x8000, 0, 0, 0x0895, 2},
    {"dec_ax_8000", {0x48}, 0x8000, 0, 0, 0x0000, 0x7fff, 0, 0, 0x0814, 2},
    // IMUL with an immediate keeps SF, ZF, AF and PF
    {"imul_imm16_overflow", {0x69, 0xc3, 0x00, 0x10}, 0, 0x0008, 0, 0x00fe, 0x8000, 0x0008, 0, 0x08d5, 21},
    {"imul_imm8_fits", {0x6b, 0xc3, 0x01}, 0, 0x7fff, 0, 0x00d5, 0x7fff, 0x7fff, 0, 0x00d4, 21},
    // moves and conversions leave the flags
    {"mov_bl_c6", {0xc6, 0xc3, 0x12}, 0, 0xff00, 0, 0x0895, 0, 0xff12, 0, 0x0895, 2},
    {"mov_ax_c7_reg5", {0xc7, 0xe8, 0x34, 0x12}, 0, 0, 0, 0, 0x1234, 0, 0, 0, 2},
    {"cbw", {0x98}, 0x0080, 0, 0, 0, 0xff80, 0, 0, 0, 2},
    {"cwd", {0x99}, 0x8000, 0, 0, 0, 0x8000, 0, 0xffff, 0, 2},
    {"xchg_ax_bx", {0x93}, 0x1111, 0x2222, 0, 0, 0x2222, 0x1111, 0, 0, 3},
    {"mov_r8_ea_reg", {0x8a, 0xc7}, 0x0000, 0xab00, 0, 0, 0x00ab, 0xab00, 0, 0, 2},
};

} // namespace

TEST_F(AluTest, RegisterCases)
{
    for (const RegCase &c : regcases) {
        SetUp();
        code({});
        UINT32 a = codeaddr();
        for (UINT8 b : c.code) {
            mem[a++] = b;
        }
        CPU_AX = c.ax;
        CPU_BX = c.bx;
        CPU_DX = c.dx;
        CPU_FLAG = c.flags;
        const SINT32 clk = step();
        EXPECT_EQ(CPU_AX, c.ax_out) << c.name;
        EXPECT_EQ(CPU_BX, c.bx_out) << c.name;
        EXPECT_EQ(CPU_DX, c.dx_out) << c.name;
        EXPECT_EQ(CPU_FLAG, c.flags_out) << c.name;
        EXPECT_EQ(clk, c.clocks) << c.name;
        EXPECT_EQ(CPU_IP, c.code.size()) << c.name;
    }
}

// Memory forms: clocks, the in-place path below 80000h and the bus above.
TEST_F(AluTest, MemoryOperands)
{
    // ADD [BX],AL: 7 clocks, CMP [BX],AL: 6 and nothing stored
    poke16(CPU_DS_BASE + 0x10, 0x0005);
    CPU_BX = 0x10;
    CPU_AL = 3;
    code({0x00, 0x07});
    EXPECT_EQ(step(), 7);
    EXPECT_EQ(mem[CPU_DS_BASE + 0x10], 8);
    code({0x38, 0x07});
    EXPECT_EQ(step(), 6);
    EXPECT_EQ(mem[CPU_DS_BASE + 0x10], 8);
    EXPECT_EQ(CPU_FLAG & 0x00ff, P_FLAG);
    // reg,r/m memory form
    code({0x03, 0x07});     // ADD AX,[BX]
    CPU_AX = 0x100;
    EXPECT_EQ(step(), 7);
    EXPECT_EQ(CPU_AX, 0x108);
}

namespace {
UINT spy_reads;
UINT spy_writes;
UINT8 spy_rd8(UINT32 a) { spy_reads++; return mem[a]; }
UINT16 spy_rd16(UINT32 a) { spy_reads++; return static_cast<UINT16>(mem[a] | (mem[a + 1] << 8)); }
void spy_wr8(UINT32 a, UINT8 v) { spy_writes++; mem[a] = v; }
void spy_wr16(UINT32 a, UINT16 v) { spy_writes++; mem[a] = static_cast<UINT8>(v); mem[a + 1] = static_cast<UINT8>(v >> 8); }
} // namespace

TEST_F(AluTest, DirectPathBoundary)
{
    const MEM8READ r8 = memfn0.rd8[16];
    const MEM8WRITE w8 = memfn0.wr8[16];
    const MEM16READ r16 = memfn0.rd16[16];
    const MEM16WRITE w16 = memfn0.wr16[16];
    memfn0.rd8[16] = spy_rd8;
    memfn0.wr8[16] = spy_wr8;
    memfn0.rd16[16] = spy_rd16;
    memfn0.wr16[16] = spy_wr16;
    setseg(CODESEG, STACKSEG, 0x7000, EXTRASEG);
    struct {
        UINT8 opcode;
        UINT16 offset;
        UINT reads;
        UINT writes;
    } cases[] = {
        {0x00, 0xffff, 0, 0},   // byte at 7FFFFh: in place
        {0x00, 0x0000, 0, 0},   // byte at 70000h
        {0x01, 0xfffe, 0, 0},   // word at 7FFFEh: in place
        {0x01, 0xffff, 1, 1},   // word at 7FFFFh: the bus, high byte from page 16
    };
    for (const auto &c : cases) {
        spy_reads = spy_writes = 0;
        CPU_IP = 0;
        code({c.opcode, 0x06, static_cast<UINT8>(c.offset), static_cast<UINT8>(c.offset >> 8)});
        step();
        EXPECT_EQ(spy_reads, c.reads) << std::hex << c.offset;
        EXPECT_EQ(spy_writes, c.writes) << std::hex << c.offset;
    }
    // byte at 80000h goes through the bus
    setseg(CODESEG, STACKSEG, 0x8000, EXTRASEG);
    spy_reads = spy_writes = 0;
    CPU_IP = 0;
    code({0x00, 0x06, 0x00, 0x00});
    step();
    EXPECT_EQ(spy_reads, 1u);
    EXPECT_EQ(spy_writes, 1u);
    memfn0.rd8[16] = r8;
    memfn0.wr8[16] = w8;
    memfn0.rd16[16] = r16;
    memfn0.wr16[16] = w16;
}

// Effective addresses: wrap within the segment, default and override bases.
TEST_F(AluTest, EffectiveAddresses)
{
    // MOV AX,[BX+SI+10h] with BX=FFF0h: offset 0000h
    poke16(CPU_DS_BASE, 0xbeef);
    CPU_BX = 0xfff0;
    CPU_SI = 0;
    code({0x8b, 0x40, 0x10});
    EXPECT_EQ(step(), 5);
    EXPECT_EQ(CPU_AX, 0xbeef);

    // [BP+d8] with ES override, [BX] with SS override, [d16] defaults to DS
    struct {
        std::vector<UINT8> code;
        UINT32 base;
    } cases[] = {
        {{0x26, 0x8b, 0x46, 0x02}, CPU_ES_BASE},
        {{0x8b, 0x46, 0x02}, CPU_SS_BASE},
        {{0x36, 0x8b, 0x07}, CPU_SS_BASE},
        {{0x8b, 0x06, 0x02, 0x00}, CPU_DS_BASE},
    };
    CPU_BP = 0;
    CPU_BX = 2;
    for (const auto &c : cases) {
        poke16(c.base + 2, static_cast<UINT16>(c.base >> 4));
        CPU_IP = 0;
        UINT32 a = codeaddr();
        for (UINT8 b : c.code) {
            mem[a++] = b;
        }
        step();
        EXPECT_EQ(CPU_AX, c.base >> 4);
        EXPECT_EQ(CPU_SS_FIX, CPU_SS_BASE);
        EXPECT_EQ(CPU_DS_FIX, CPU_DS_BASE);
        EXPECT_EQ(CPU_PREFIX, 0);
    }
}

TEST_F(AluTest, SegmentLoads)
{
    // LDS SI,[BX] with the pointer at FFFEh: selector from offset 0000h
    CPU_BX = 0xfffe;
    poke16(CPU_DS_BASE + 0xfffe, 0x1234);
    poke16(CPU_DS_BASE, 0x5000);
    code({0xc5, 0x37});
    EXPECT_EQ(step(), 3);
    EXPECT_EQ(CPU_SI, 0x1234);
    EXPECT_EQ(CPU_DS, 0x5000);
    EXPECT_EQ(CPU_DS_BASE, 0x50000u);
    EXPECT_EQ(CPU_DS_FIX, 0x50000u);

    // XLAT with BX=FFFFh, AL=2 reads offset 0001h
    mem[CPU_DS_BASE + 1] = 0x77;
    CPU_BX = 0xffff;
    CPU_AL = 2;
    code({0xd7});
    EXPECT_EQ(step(), 5);
    EXPECT_EQ(CPU_AL, 0x77);
}

// MOV CS, LEA/LES with a register: INT 6 returning to the opcode byte.
TEST_F(AluTest, InvalidForms)
{
    setvector(6, 0x0500, 0x0010);
    const std::vector<UINT8> forms[] = {
        {0x8e, 0xc8},   // MOV CS,AX
        {0x8d, 0xc3},   // LEA AX,BX
        {0xc4, 0xc0},   // LES AX,AX
        {0x64},         // undefined
    };
    for (const auto &f : forms) {
        SetUp();
        setvector(6, 0x0500, 0x0010);
        CPU_IP = 0x20;
        UINT32 a = codeaddr();
        for (UINT8 b : f) {
            mem[a++] = b;
        }
        step();
        EXPECT_EQ(CPU_CS, 0x0500) << int(f[0]);
        EXPECT_EQ(CPU_IP, 0x0010) << int(f[0]);
        EXPECT_EQ(stackword(0), 0x20) << int(f[0]);
        EXPECT_EQ(stackword(1), CODESEG) << int(f[0]);
    }
}

// MOV SS with no clocks left still runs the next instruction in the slice.
TEST_F(AluTest, MovSsHoldsTheSlice)
{
    code({0x8e, 0xd0, 0x40, 0x40});     // MOV SS,AX; INC AX; INC AX
    CPU_AX = 0x2100;
    slice(1);
    EXPECT_EQ(CPU_SS, 0x2100);
    EXPECT_EQ(CPU_SS_FIX, 0x21000u);
    EXPECT_EQ(CPU_IP, 3);
    EXPECT_EQ(CPU_AX, 0x2101);
    EXPECT_EQ(CPU_REMAINCLOCK, -1);
    EXPECT_EQ(CPU_BASECLOCK, 3);
}
