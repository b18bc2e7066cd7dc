// ALU tables run by a guest program in the machine, held against a plain
// reference of the arithmetic and logical flag rules.

#include "guest_machine.h"

namespace {

// The order is that of the guest's table and of kOpName; check_binary casts its loop counter to
// this type.
enum Op { ADD, ADC, SUB, SBB, AND, OR, XOR, CMP };

struct Out {
    UINT32 r;
    UINT16 flags;
};

// Only the low eight bits count, whatever the operand width. Zero has an even number of ones and
// gives true.
bool parity(UINT32 v) {
    int n = 0;
    for (int i = 0; i < 8; i++) n += (v >> i) & 1;
    return (n & 1) == 0;
}

// SF, ZF and PF of a result of w bits.
UINT16 szp(UINT32 r, int w) {
    // A shift of a 32-bit value by 32 is undefined, so the full width has its own mask.
    const UINT32 mask = w == 32 ? 0xffffffff : (1u << w) - 1;
    r &= mask;
    UINT16 f = 0;
    if (r >> (w - 1)) f |= 0x80;
    if (r == 0) f |= 0x40;
    if (parity(r)) f |= 0x04;
    return f;
}

// Works in 64 bits so that the carry out of a 32-bit operation is still visible. The logical
// operations leave CF, OF and AF clear.
Out reference(Op op, UINT32 a, UINT32 b, UINT16 fin, int w) {
    const UINT64 mask = w == 32 ? 0xffffffffull : (1ull << w) - 1;
    const UINT64 msb = 1ull << (w - 1);
    const UINT32 cin = fin & 1;
    UINT64 r = 0;
    bool cf = false, of = false;
    switch (op) {
    case ADD:
    case ADC: {
        const UINT64 c = op == ADC ? cin : 0;
        r = (UINT64)a + b + c;
        // Tested before r is masked: in 8 bits, ff + 01 = 100 exceeds ff and sets the carry.
        cf = r > mask;
        // Overflow means that both operands differ in sign from the result, as in 7f + 01 = 80.
        of = ((a ^ r) & (b ^ r) & msb) != 0;
        break;
    }
    case SUB:
    case SBB:
    case CMP: {
        const UINT64 c = op == SBB ? cin : 0;
        r = ((UINT64)a - b - c) & mask;
        // The sum b + c is made in 64 bits, since ffffffff plus a borrow would wrap to 0 in 32.
        cf = (UINT64)a < (UINT64)b + c;
        // Overflow needs operands of different sign and a result whose sign differs from a, as in
        // 80 - 01 = 7f.
        of = ((a ^ r) & (a ^ b) & msb) != 0;
        break;
    }
    case AND: r = a & b; break;
    case OR: r = a | b; break;
    case XOR: r = a ^ b; break;
    }
    r &= mask;
    UINT16 f = 0x0002 | szp((UINT32)r, w);
    // AF is the carry or borrow into bit 4, recovered by the exclusive or: 0f + 01 = 10 gives 1e,
    // which has bit 4 set.
    if (op == ADD || op == ADC || op == SUB || op == SBB || op == CMP) f |= (a ^ b ^ r) & 0x10;
    if (cf) f |= 0x01;
    if (of) f |= 0x800;
    // CMP sets flags only, so the expected operand is the unchanged a.
    return {op == CMP ? a : (UINT32)r, f};
}

// The first image has just the fixed bit 1; the second also sets CF, PF, AF, ZF, SF and OF.
// Together they show whether old flags leak into a result.
const UINT16 kFlagsIn[2] = {0x0002, 0x08d7};
const UINT32 kVals8[] = {0x00, 0x01, 0x0f, 0x10, 0x7f, 0x80, 0x81, 0xfe, 0xff, 0x5a};
const UINT32 kVals16[] = {0x0000, 0x0001, 0x000f, 0x00ff, 0x0100, 0x7fff,
                          0x8000, 0x8001, 0xfffe, 0xffff, 0x1234, 0xa5f0};
const UINT32 kVals32[] = {0x00000000, 0x00000001, 0x0000ffff, 0x7fffffff,
                          0x80000000, 0xfffffffe, 0xffffffff, 0x12345678};
const char *const kOpName[] = {"add", "adc", "sub", "sbb", "and", "or", "xor", "cmp"};

// Walks the guest's results in the order they were stored, so the nesting of the loops and the
// order of the values must match the guest program. The caller's addr is advanced past the table,
// ready for the next one.
template <size_t N>
void check_binary(UINT32 &addr, const UINT32 (&vals)[N], int w) {
    int bad = 0;
    for (int op = 0; op < 8; op++) {
        for (UINT32 a : vals) {
            for (UINT32 b : vals) {
                for (UINT16 fin : kFlagsIn) {
                    const Out e = reference((Op)op, a, b, fin, w);
                    UINT32 r;
                    // A 32-bit record takes 6 bytes, the others 4. The 8-bit result also occupies
                    // a word, whose upper byte is ignored.
                    if (w == 32) {
                        r = guest_d(addr);
                        addr += 4;
                    } else {
                        r = guest_w(addr) & (w == 8 ? 0xff : 0xffff);
                        addr += 2;
                    }
                    const UINT16 f = guest_w(addr);
                    addr += 2;
                    // Ten mismatches are printed at most, but bad counts them all for the final
                    // check.
                    if ((r != e.r || f != e.flags) && bad++ < 10) {
                        ADD_FAILURE() << kOpName[op] << w << " " << std::hex << a << "," << b << " flags in " << fin
                                      << ": got " << r << "/" << f << ", expected " << e.r << "/" << e.flags;
                    }
                }
            }
        }
    }
    EXPECT_EQ(bad, 0);
}

}  // namespace

TEST(GuestAlu, TablesMatchTheFlagRules) {
    ASSERT_TRUE(guest_run("alu.bin"));
    UINT32 addr = 0x10000;
    // The tables follow each other without a gap. This one has 8 * 10 * 10 * 2 = 1600 records of 4
    // bytes, so the 16-bit table starts at 11900h.
    check_binary(addr, kVals8, 8);
    check_binary(addr, kVals16, 16);
    check_binary(addr, kVals32, 32);

    // INC, DEC, NEG, NOT on words
    for (int op = 0; op < 4; op++) {
        for (UINT32 a : kVals16) {
            for (UINT16 fin : kFlagsIn) {
                UINT32 r = 0;
                UINT16 f = fin;
                switch (op) {
                case 0:
                    r = (a + 1) & 0xffff;
                    // INC and DEC keep the incoming CF. INC overflows only from 7fff to 8000, DEC
                    // only from 8000 to 7fff.
                    f = (UINT16)(0x0002 | (fin & 1) | szp(r, 16) | ((a ^ r) & 0x10) | (a == 0x7fff ? 0x800 : 0));
                    break;
                case 1:
                    r = (a - 1) & 0xffff;
                    f = (UINT16)(0x0002 | (fin & 1) | szp(r, 16) | ((a ^ r) & 0x10) | (a == 0x8000 ? 0x800 : 0));
                    break;
                case 2:
                    r = (0 - a) & 0xffff;
                    // NEG sets CF for any operand but zero; 8000 is its own negative and
                    // overflows.
                    f = (UINT16)(0x0002 | (a ? 1 : 0) | szp(r, 16) | ((a ^ r) & 0x10) | (a == 0x8000 ? 0x800 : 0));
                    break;
                case 3:
                    // NOT changes no flags, so f stays equal to fin.
                    r = ~a & 0xffff;
                    break;
                }
                EXPECT_EQ(guest_w(addr), r) << op << " " << std::hex << a;
                EXPECT_EQ(guest_w(addr + 2), f) << op << " " << std::hex << a << " in " << fin;
                addr += 4;
            }
        }
    }
    // guest_run leaves the machine running, so it is shut down here once the results have been
    // read.
    pccore_term();
}
