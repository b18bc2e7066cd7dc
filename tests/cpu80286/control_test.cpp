// Jumps, calls, stack, flags, adjustments, BOUND, prefixes and the BIOS trap.
#include <vector>

#include "i286fixture.h"
#include "io/iocore.h"
#include "io/pic.h"

namespace {

class ControlTest : public I286Test {
protected:
    void TearDown() override
    {
        pic = _PIC();
        I286Test::TearDown();
    }
};

UINT fetches16;
UINT8 count_rd8(UINT32 a)
{
    fetches16++;
    return mem[a];
}

} // namespace

TEST_F(ControlTest, ConditionalJumps)
{
    // not taken: 3 clocks and the displacement byte is never read
    const MEM8READ saved = memfn0.rd8[16];
    memfn0.rd8[16] = count_rd8;
    setseg(0x7000, STACKSEG, DATASEG, EXTRASEG);
    CPU_IP = 0xffff;
    mem[0x7ffff] = 0x74;    // JZ, ZF clear
    fetches16 = 0;
    EXPECT_EQ(step(), 3);
    EXPECT_EQ(CPU_IP, 0x0001);
    EXPECT_EQ(fetches16, 0u);
    memfn0.rd8[16] = saved;

    // taken with the displacement at FFFEh: the target wraps to 007Eh
    setseg(CODESEG, STACKSEG, DATASEG, EXTRASEG);
    CPU_IP = 0xfffd;
    code({0xeb, 0x7f});
    EXPECT_EQ(step(), 7);
    EXPECT_EQ(CPU_IP, 0x007e);

    // the sixteen conditions against one flag state: ZF and OF set
    const bool taken[16] = {true, false, false, true, true, false, true, false,
                            false, true, false, true, true, false, true, false};
    for (UINT cc = 0; cc < 16; cc++) {
        CPU_IP = 0x100;
        code({static_cast<UINT8>(0x70 + cc), 0x10});
        CPU_FLAG = Z_FLAG | O_FLAG;
        step();
        EXPECT_EQ(CPU_IP, taken[cc] ? 0x112 : 0x102) << cc;
    }
}

TEST_F(ControlTest, Loops)
{
    struct {
        UINT8 opcode;
        UINT16 cx;
        UINT16 flags;
        UINT16 cx_out;
        bool taken;
        SINT32 clocks;
    } cases[] = {
        {0xe2, 2, 0, 1, true, 8},
        {0xe2, 1, 0, 0, false, 4},
        {0xe1, 5, Z_FLAG, 4, true, 8},
        {0xe1, 5, 0, 4, false, 4},
        {0xe0, 5, 0, 4, true, 8},
        {0xe3, 0, 0, 0, true, 8},
        {0xe3, 1, 0, 1, false, 4},
    };
    for (const auto &c : cases) {
        CPU_IP = 0x200;
        code({c.opcode, 0xfe});
        CPU_CX = c.cx;
        CPU_FLAG = c.flags;
        EXPECT_EQ(step(), c.clocks) << int(c.opcode);
        EXPECT_EQ(CPU_CX, c.cx_out) << int(c.opcode);
        EXPECT_EQ(CPU_IP, c.taken ? 0x200 : 0x202) << int(c.opcode);
    }
}

TEST_F(ControlTest, CallsAndReturns)
{
    // CALL far: old CS pushed first, return address after the 5 bytes
    CPU_IP = 0x0100;
    code({0x9a, 0x34, 0x12, 0x00, 0x50});
    EXPECT_EQ(step(), 13);
    EXPECT_EQ(CPU_CS, 0x5000);
    EXPECT_EQ(CPU_CS_BASE, 0x50000u);
    EXPECT_EQ(CPU_IP, 0x1234);
    EXPECT_EQ(stackword(0), 0x0105);
    EXPECT_EQ(stackword(1), CODESEG);

    // RET far imm16 back, releasing 4 more bytes
    code({0xca, 0x04, 0x00});
    EXPECT_EQ(step(), 15);
    EXPECT_EQ(CPU_CS, CODESEG);
    EXPECT_EQ(CPU_IP, 0x0105);
    EXPECT_EQ(CPU_SP, 0x1000 + 4);

    // CALL near and RET near
    CPU_SP = 0x1000;
    CPU_IP = 0x0200;
    code({0xe8, 0x10, 0x00});
    EXPECT_EQ(step(), 7);
    EXPECT_EQ(CPU_IP, 0x0213);
    EXPECT_EQ(stackword(0), 0x0203);
    code({0xc3});
    EXPECT_EQ(step(), 11);
    EXPECT_EQ(CPU_IP, 0x0203);
}

TEST_F(ControlTest, StackEdges)
{
    // PUSH SP with SP=0 stores 0000h at SS:FFFEh
    CPU_SP = 0;
    mem[CPU_SS_BASE + 0xfffe] = 0xaa;
    code({0x54});
    EXPECT_EQ(step(), 3);
    EXPECT_EQ(CPU_SP, 0xfffe);
    EXPECT_EQ(peek16(CPU_SS_BASE + 0xfffe), 0x0000);

    // PUSHA with SP=8 wraps to FFF8h; POPA skips the SP image
    CPU_IP = 0;
    CPU_SP = 8;
    CPU_AX = 1;
    CPU_CX = 2;
    CPU_DX = 3;
    CPU_BX = 4;
    CPU_BP = 5;
    CPU_SI = 6;
    CPU_DI = 7;
    code({0x60, 0x61});
    EXPECT_EQ(step(), 17);
    EXPECT_EQ(CPU_SP, 0xfff8);
    EXPECT_EQ(stackword(3), 8);     // the SP image
    EXPECT_EQ(stackword(0), 7);
    EXPECT_EQ(peek16(CPU_SS_BASE + 6), 1);
    CPU_AX = CPU_DI = 0;
    EXPECT_EQ(step(), 19);
    EXPECT_EQ(CPU_SP, 8);
    EXPECT_EQ(CPU_AX, 1);
    EXPECT_EQ(CPU_DI, 7);

    // ENTER 8,2 copies one frame pointer; LEAVE undoes it
    CPU_IP = 0x10;
    CPU_SP = 0x100;
    CPU_BP = 0x200;
    poke16(CPU_SS_BASE + 0x1fe, 0xcafe);
    code({0xc8, 0x08, 0x00, 0x02, 0xc9});
    EXPECT_EQ(step(), 12 + 8);
    EXPECT_EQ(CPU_BP, 0xfe);
    EXPECT_EQ(CPU_SP, 0xfa - 8);
    EXPECT_EQ(peek16(CPU_SS_BASE + 0xfe), 0x200);
    EXPECT_EQ(peek16(CPU_SS_BASE + 0xfc), 0xcafe);
    EXPECT_EQ(peek16(CPU_SS_BASE + 0xfa), 0xfe);
    EXPECT_EQ(step(), 5);
    EXPECT_EQ(CPU_SP, 0x100);
    EXPECT_EQ(CPU_BP, 0x200);
}

// PUSHF and interrupt frames: bits 12-15 clear, bit 11 from OF.
TEST_F(ControlTest, PushedFlags)
{
    setvector(0x21, 0x0600, 0x0000);
    code({0x9c, 0xcd, 0x21});
    CPU_FLAG = 0xf800 | I_FLAG | C_FLAG;    // bits 11-15 as the core never holds them
    CPU_OV = 0;
    slice(1);                               // PUSHF
    EXPECT_EQ(stackword(0), 0x0201);
    CPU_FLAG = 0xf000 | I_FLAG | C_FLAG;
    CPU_OV = 1;
    slice(1);                               // INT 21h
    EXPECT_EQ(CPU_CS, 0x0600);
    EXPECT_EQ(stackword(2), 0x0a01);
    EXPECT_EQ(stackword(0), 0x0003);
    EXPECT_EQ(CPU_FLAG & (I_FLAG | T_FLAG), 0);
    EXPECT_NE(CPU_OV, 0u);
}

TEST_F(ControlTest, FlagInstructions)
{
    // SAHF sets bits 1, 3, 5; an ADD clears them again
    CPU_AH = 0xff;
    code({0x9e, 0x04, 0x00, 0x9f});
    EXPECT_EQ(step(), 2);
    EXPECT_EQ(CPU_FLAG & 0xff, 0xff);
    step();
    EXPECT_EQ(CPU_FLAG & 0x2a, 0);
    step();
    EXPECT_EQ(CPU_AH, CPU_FLAG & 0xff);

    struct {
        UINT8 opcode;
        UINT16 in;
        UINT16 out;
    } cases[] = {
        {0xf5, 0x0000, C_FLAG}, {0xf8, 0x00ff, 0x00fe}, {0xf9, 0, C_FLAG},
        {0xfc, D_FLAG, 0}, {0xfd, 0, D_FLAG}, {0xfa, I_FLAG, 0},
    };
    for (const auto &c : cases) {
        CPU_IP = 0x40;
        code({c.opcode});
        CPU_FLAG = c.in;
        EXPECT_EQ(step(), 2);
        EXPECT_EQ(CPU_FLAG, c.out) << int(c.opcode);
    }
    // SETALC charges nothing
    CPU_IP = 0x40;
    code({0xd6});
    CPU_FLAG = C_FLAG;
    EXPECT_EQ(step(), 0);
    EXPECT_EQ(CPU_AL, 0xff);
}

TEST_F(ControlTest, Adjustments)
{
    struct {
        const char *name;
        std::vector<UINT8> code;
        UINT16 ax, flags;
        UINT16 ax_out, flags_mask, flags_out;
    } cases[] = {
        // SUB AL,7 then AAS with AX=0205h
        {"sub_aas", {0x2c, 0x07, 0x3f}, 0x0205, 0, 0x0108, A_FLAG | C_FLAG, A_FLAG | C_FLAG},
        {"aaa", {0x37}, 0x000b, 0, 0x0101, A_FLAG | C_FLAG, A_FLAG | C_FLAG},
        {"aaa_none", {0x37}, 0x12f5, C_FLAG, 0x1205, A_FLAG | C_FLAG, 0},
        {"daa", {0x27}, 0x009a, 0, 0x0000, 0xff, C_FLAG | A_FLAG | Z_FLAG | P_FLAG},
        {"das", {0x2f}, 0x009a, 0, 0x0034, C_FLAG | A_FLAG, C_FLAG | A_FLAG},
        {"aam_10_zero", {0xd4, 0x0a}, 0x0000, S_FLAG, 0x0000, S_FLAG | Z_FLAG, Z_FLAG},
        {"aam_10", {0xd4, 0x0a}, 0x0063, 0, 0x0909, 0xff, P_FLAG},
        {"aad_10", {0xd5, 0x0a}, 0x0909, 0, 0x0063, 0xff, P_FLAG},
    };
    for (const auto &c : cases) {
        SetUp();
        UINT32 a = codeaddr();
        for (UINT8 b : c.code) {
            mem[a++] = b;
        }
        CPU_AX = c.ax;
        CPU_FLAG = c.flags;
        while (CPU_IP < c.code.size()) {
            step();
        }
        EXPECT_EQ(CPU_AX, c.ax_out) << c.name;
        EXPECT_EQ(CPU_FLAG & c.flags_mask, c.flags_out) << c.name;
    }
}

// The faults of this group and their return addresses.
TEST_F(ControlTest, Faults)
{
    struct {
        const char *name;
        std::vector<UINT8> code;
        UINT16 bx;
        UINT vect;
        UINT16 ret;
    } cases[] = {
        {"aam_0", {0xd4, 0x00}, 0, 0, 0x0100},
        // BOUND compares unsigned: 0005h is outside FFF0h..0010h
        {"bound_unsigned", {0x62, 0x07}, 0x0005, 5, 0x0102},
        {"bound_register", {0x62, 0xc0}, 0, 6, 0x0102},
        {"arpl_register", {0x63, 0xc0}, 0, 6, 0x0102},
        {"arpl_memory", {0x63, 0x46, 0x00}, 0, 6, 0x0103},
        {"into", {0xce}, 0, 4, 0x0101},
        {"int3", {0xcc}, 0, 3, 0x0101},
    };
    for (const auto &c : cases) {
        SetUp();
        for (UINT v = 0; v < 8; v++) {
            setvector(v, 0x0700, static_cast<UINT16>(v * 0x10));
        }
        CPU_IP = 0x100;
        UINT32 a = codeaddr();
        for (UINT8 b : c.code) {
            mem[a++] = b;
        }
        CPU_BX = 0;
        CPU_AX = c.bx;
        poke16(CPU_DS_BASE + 0, 0xfff0);
        poke16(CPU_DS_BASE + 2, 0x0010);
        CPU_FLAG = O_FLAG;
        step();
        EXPECT_EQ(CPU_CS, 0x0700) << c.name;
        EXPECT_EQ(CPU_IP, c.vect * 0x10) << c.name;
        EXPECT_EQ(stackword(0), c.ret) << c.name;
    }
    // BOUND inside the limits does nothing
    SetUp();
    CPU_AX = 0x0005;
    poke16(CPU_DS_BASE + 0, 0x0000);
    poke16(CPU_DS_BASE + 2, 0x0010);
    code({0x62, 0x07});
    EXPECT_EQ(step(), 13);
    EXPECT_EQ(CPU_CS, CODESEG);
}

TEST_F(ControlTest, Prefixes)
{
    setvector(6, 0x0800, 0x0000);
    // seven segment prefixes are accepted, the eighth raises INT 6
    for (UINT n : {7u, 8u}) {
        SetUp();
        setvector(6, 0x0800, 0x0000);
        UINT32 a = codeaddr();
        for (UINT i = 0; i < n; i++) {
            mem[a++] = 0x26;
        }
        mem[a++] = 0x40;    // INC AX
        step();
        if (n == 7) {
            EXPECT_EQ(CPU_AX, 1);
            EXPECT_EQ(CPU_IP, 8);
        } else {
            EXPECT_EQ(CPU_CS, 0x0800);
            EXPECT_EQ(stackword(0), 8);
        }
        EXPECT_EQ(CPU_PREFIX, 0);
        EXPECT_EQ(CPU_DS_FIX, CPU_DS_BASE);
    }
    // REP and segment prefix in either order; REP NOP is one NOP
    for (const std::vector<UINT8> &seq : {std::vector<UINT8>{0xf3, 0x26, 0xa4}, std::vector<UINT8>{0x26, 0xf3, 0xa4}}) {
        SetUp();
        UINT32 a = codeaddr();
        for (UINT8 b : seq) {
            mem[a++] = b;
        }
        mem[CPU_ES_BASE + 0x10] = 0x11;
        mem[CPU_ES_BASE + 0x11] = 0x22;
        CPU_SI = 0x10;
        CPU_DI = 0x20;
        CPU_CX = 2;
        step();
        EXPECT_EQ(mem[CPU_ES_BASE + 0x20], 0x11);
        EXPECT_EQ(mem[CPU_ES_BASE + 0x21], 0x22);
        EXPECT_EQ(CPU_CX, 0);
        EXPECT_EQ(CPU_IP, 3);
    }
    SetUp();
    code({0xf3, 0x90});
    EXPECT_EQ(step(), 3);
    EXPECT_EQ(CPU_IP, 2);
}

// POPF setting TF ends the slice; the next slice runs one instruction and INT 1.
TEST_F(ControlTest, TrapAfterPopf)
{
    setvector(1, 0x0900, 0x0000);
    mem[0x9000] = 0xf4;
    poke16(CPU_SS_BASE + 0x1000, T_FLAG);
    code({0x9d, 0x40, 0x40});
    slice(100);
    EXPECT_EQ(CPU_IP, 1);
    EXPECT_EQ(CPU_TRAP, 1);
    EXPECT_EQ(CPU_REMAINCLOCK, 0);
    EXPECT_EQ(CPU_BASECLOCK, 5);
    slice(100);
    EXPECT_EQ(CPU_AX, 1);
    EXPECT_EQ(CPU_CS, 0x0900);
    EXPECT_EQ(CPU_TRAP, 0);
    EXPECT_EQ(CPU_FLAG & (T_FLAG | I_FLAG), 0);
    EXPECT_EQ(stackword(0), 2);
}

// STI with a request pending: one more instruction, then the slice ends.
TEST_F(ControlTest, StiWindow)
{
    pic.pi[0].irr = 0x01;
    pic.pi[0].imr = 0x00;
    code({0xfb, 0x40, 0x40, 0x40});
    slice(100);
    EXPECT_EQ(CPU_IP, 2);
    EXPECT_EQ(CPU_AX, 1);
    EXPECT_EQ(CPU_REMAINCLOCK, -1);
    EXPECT_EQ(CPU_BASECLOCK, 3);
    // without a request the slice goes on
    pic = _PIC();
    SetUp();
    code({0xfb, 0x40, 0x40, 0x40});
    slice(8);
    EXPECT_EQ(CPU_IP, 4);
}

TEST_F(ControlTest, Halt)
{
    // HLT with IF clear consumes every slice
    code({0xf4});
    for (int i = 0; i < 3; i++) {
        slice(1000);
        EXPECT_EQ(CPU_IP, 0);
        EXPECT_EQ(CPU_REMAINCLOCK, -1);
    }
    // an interrupt on the waiting HLT returns after it
    setvector(8, 0x0a00, 0x0000);
    i286c_interrupt(8);
    EXPECT_EQ(stackword(0), 1);

    // an interrupt before a HLT has run returns onto the HLT
    SetUp();
    setvector(8, 0x0a00, 0x0000);
    code({0xf4});
    i286c_interrupt(8);
    EXPECT_EQ(stackword(0), 0);
}

// NOP in F8000h-FFFFFh enters the BIOS and resets the segment bases.
TEST_F(ControlTest, BiosTrap)
{
    for (UINT16 ip : {0x7fffu, 0x8000u}) {
        SetUp();
        setseg(0xf000, STACKSEG, DATASEG, EXTRASEG);
        CPU_IP = ip;
        code({0x90});
        CPU_DS_BASE = 0x123450;
        step();
        EXPECT_EQ(CPU_DS_BASE, ip == 0x8000 ? 0x30000u : 0x123450u) << ip;
    }
}

TEST_F(ControlTest, Iret)
{
    // IRET pops IP, CS, FLAGS: OF from bit 11, bits 11-15 dropped
    poke16(CPU_SS_BASE + 0x1000, 0x0050);
    poke16(CPU_SS_BASE + 0x1002, 0x0b00);
    poke16(CPU_SS_BASE + 0x1004, 0xfa01);
    code({0xcf});
    EXPECT_EQ(step(), 31);
    EXPECT_EQ(CPU_IP, 0x0050);
    EXPECT_EQ(CPU_CS_BASE, 0xb000u);
    EXPECT_EQ(CPU_FLAG, 0x0a01);        // OF shown as bit 11 by the single step
    EXPECT_EQ(CPU_TRAP, 0);
    EXPECT_EQ(CPU_SP, 0x1006);
}

namespace {
UINT32 seen_inport;
UINT seen_port;
UINT8 seen_value;
UINT8 probe_inp(UINT port)
{
    seen_port = port;
    seen_inport = CPU_INPADRS;
    return 0x42;
}
void probe_out(UINT port, UINT8 value)
{
    seen_port = port;
    seen_value = value;
}
} // namespace

// IN AL,imm8 shows the address of the next instruction to the port handler.
TEST_F(ControlTest, Ports)
{
    iocore_create();
    iocore_build();
    iocore_attachinp(0xa0, probe_inp);
    iocore_attachout(0x1234, probe_out);
    code({0xe4, 0xa0, 0xec, 0xee});
    step();
    EXPECT_EQ(CPU_AL, 0x42);
    EXPECT_EQ(seen_inport, CPU_CS_BASE + 2);
    EXPECT_EQ(CPU_INPADRS, 0u);
    // IN AL,DX does not
    CPU_DX = 0x00a0;
    seen_inport = 1;
    step();
    EXPECT_EQ(seen_inport, 0u);
    CPU_DX = 0x1234;
    CPU_AL = 0x99;
    step();
    EXPECT_EQ(seen_port, 0x1234u);
    EXPECT_EQ(seen_value, 0x99);
    iocore_destroy();
}
