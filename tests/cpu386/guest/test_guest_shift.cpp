// Shift and rotate tables run by a guest program, held against a bit-by-bit
// reference of the shift rules.

#include "guest_machine.h"

namespace {

// The order matters: the values index kOpName, and the test casts its loop counter to this type.
enum Op { ROL, ROR, RCL, RCR, SHL, SHR, SAR };

bool parity(UINT32 v) {
    int n = 0;
    for (int i = 0; i < 8; i++) n += (v >> i) & 1;
    return (n & 1) == 0;
}

struct Result {
    UINT32 r;
    UINT16 flags;
};

// One shift of d (w bits) by count; by1 is the D0/D1 form.
Result reference(Op op, UINT32 d, UINT32 count, UINT16 fin, int w, bool by1) {
    // Shifting a 32-bit value by 32 is undefined in C++, so the full width gets its own mask.
    const UINT32 mask = w == 32 ? 0xffffffffu : (1u << w) - 1;
    d &= mask;
    // Counts are cut to five bits at every width: 33 acts as 1, and 32 acts as 0, which returns
    // the operand and flags untouched.
    const UINT32 c = count & 0x1f;
    if (c == 0) return {d, fin};
    auto bit = [&](UINT32 v, int n) -> UINT32 { return n < 0 || n >= 32 ? 0 : (v >> n) & 1; };
    bool cf = fin & 1;
    bool of = fin & 0x800;
    UINT16 low = fin & 0xd5;  // S Z A P C
    UINT32 r = d;
    if (op == SHL || op == SHR || op == SAR) {
        const bool sign = bit(d, w - 1);
        // Going one bit at a time makes counts beyond the width come out by themselves: a byte 81h
        // shifted left by 8 leaves CF = 1, by 9 leaves CF = 0.
        for (UINT32 i = 0; i < c; i++) {
            if (op == SHL) {
                cf = bit(r, w - 1);
                r = (r << 1) & mask;
            } else {
                cf = r & 1;
                r = (r >> 1) | ((op == SAR && sign) ? (1u << (w - 1)) : 0);
            }
        }
        // Only a count of 1 computes OF; larger counts keep the incoming one. SHL sets it when the
        // top two bits of the operand differ.
        if (c == 1) of = op == SHL ? bit(d, w - 1) ^ bit(d, w - 2) : op == SHR ? sign : false;
        // AF ends up clear only for SHR and SAR on words and dwords in the CL form.
        const bool af = op == SHL || w == 8 || by1;
        low = (UINT16)((bit(r, w - 1) ? 0x80 : 0) | (r == 0 ? 0x40 : 0) | (af ? 0x10 : 0) |
                       (parity(r) ? 0x04 : 0) | (cf ? 1 : 0));
    } else {
        UINT32 steps = c;
        // Full turns are dropped, leaving 1 to w steps: a byte rotated by 9 takes 1 step, by 8
        // takes 8. RCL and RCR also pass through CF, so their cycle is w + 1 and they run the
        // whole count.
        if ((op == ROL || op == ROR) && w != 32) steps = ((c - 1) & (w - 1)) + 1;
        const bool cfin = cf;
        for (UINT32 i = 0; i < steps; i++) {
            if (op == ROL || op == RCL) {
                const bool out = bit(r, w - 1);
                // RCL feeds in the old carry, so cf may only be replaced after this line.
                r = ((r << 1) & mask) | (op == ROL ? out : cf);
                cf = out;
            } else {
                const bool out = r & 1;
                r = (r >> 1) | ((op == ROR ? out : cf) ? (1u << (w - 1)) : 0);
                cf = out;
            }
        }
        if (op == ROL) cf = r & 1;
        if (op == ROR) cf = bit(r, w - 1);
        // Byte rotates derive OF from the final value at any nonzero count. Wider ones do so only
        // for a count of 1 and otherwise clear it.
        if (w == 8) {
            of = (op == ROL || op == RCL) ? (bit(r, 7) ^ cf) : (bit(r, 7) ^ bit(r, 6));
        } else if (c == 1) {
            switch (op) {
            case ROL: of = bit(r, w - 1) ^ cf; break;
            case ROR: of = bit(r, w - 1) ^ bit(r, w - 2); break;
            case RCL: of = bit(d, w - 1) ^ bit(d, w - 2); break;
            // RCR by 1 moves the incoming carry into the top bit and the old top bit below it. OF
            // is their difference, hence the saved cfin.
            default: of = cfin ^ bit(d, w - 1); break;
            }
        } else {
            of = false;
        }
        low = (UINT16)((low & ~1) | (cf ? 1 : 0));
    }
    return {r, (UINT16)(0x0002 | low | (of ? 0x800 : 0))};
}

const UINT16 kFlagsIn[2] = {0x0002, 0x08d7};
const UINT32 kVals[] = {0x00000000, 0x00000001, 0x80000081, 0x7fff7fff, 0xc0c0c0c0, 0x12345678};
const UINT8 kCounts[] = {0, 1, 2, 7, 8, 9, 15, 16, 17, 31, 32, 33};
const char *const kOpName[] = {"rol", "ror", "rcl", "rcr", "shl", "shr", "sar"};

// Reads one six-byte row, a dword result and a flags word, and advances the caller's addr whether
// or not it matches. Returns 1 on a mismatch so the caller can count.
int check(UINT32 &addr, int w, Op op, UINT32 val, UINT32 count, UINT16 fin, bool by1) {
    const UINT32 mask = w == 32 ? 0xffffffffu : (1u << w) - 1;
    const Result e = reference(op, val, count, fin, w, by1);
    const UINT32 got = guest_d(addr);
    const UINT16 f = guest_w(addr + 4);
    addr += 6;
    // Narrow forms must leave the upper bits alone: SHL of the low byte of 12345678h by 1 gives
    // 123456F0h.
    const UINT32 expect = (val & ~mask) | e.r;
    if (got == expect && f == e.flags) return 0;
    ADD_FAILURE() << kOpName[op] << w << (by1 ? " by 1 " : " by cl ") << std::hex << val << "," << count
                  << " flags in " << fin << ": got " << got << "/" << f << ", expected " << expect << "/" << e.flags;
    return 1;
}

}  // namespace

TEST(GuestShift, TablesMatchTheShiftRules) {
    ASSERT_TRUE(guest_run("shift.bin"));
    UINT32 addr = 0x10000;
    int bad = 0;
    const int widths[3] = {8, 16, 32};
    // After ten failures the remaining rows are stepped over without checking, so bad stops at 10.
    for (int w : widths)
        for (int op = 0; op < 7; op++)
            for (UINT32 v : kVals)
                for (UINT8 c : kCounts)
                    for (UINT16 fin : kFlagsIn)
                        if (bad < 10) bad += check(addr, w, (Op)op, v, c, fin, false);
                        else addr += 6;
    // The by-one rows follow the 3024 CL rows, at 146E0h, and lack the count loop.
    for (int w : widths)
        for (int op = 0; op < 7; op++)
            for (UINT32 v : kVals)
                for (UINT16 fin : kFlagsIn)
                    if (bad < 10) bad += check(addr, w, (Op)op, v, 1, fin, true);
                    else addr += 6;
    EXPECT_EQ(bad, 0);
    pccore_term();
}
