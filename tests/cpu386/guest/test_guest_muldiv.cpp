// Multiply, divide and decimal-adjust tables run by a guest program (divide
// errors caught by its vector 0 handler), held against a plain reference.

#include "guest_machine.h"

namespace {

// PF looks at the low eight bits only, so v = 0100h counts no ones and gives true, just as 0 does.
bool parity(UINT32 v) {
    int n = 0;
    for (int i = 0; i < 8; i++) n += (v >> i) & 1;
    return (n & 1) == 0;
}
// Builds SF, ZF and PF from the low byte alone. A result of 00 gives 44h (ZF and PF), and 80h
// gives 80h, because one set bit is odd parity.
UINT16 szp8(UINT32 r) {
    r &= 0xff;
    return (UINT16)((r & 0x80) | (r == 0 ? 0x40 : 0) | (parity(r) ? 4 : 0));
}

// One result row, in the word order the guest stores it: AX, DX, flags, then 1 if the divide error
// handler ran and 0 if not.
struct Case {
    UINT16 ax, dx, flags, fault;
};

// Works out the expected row for op 0 to 3 (the order of kMulName) on bytes when w is 8 and on
// words otherwise. Byte forms hand dx back unchanged. A divide that faults returns the input
// registers and flags with fault set to 1.
Case mul_ref(int op, int w, UINT16 ax, UINT16 dx, UINT16 src, UINT16 fin, bool family4) {
    Case c{ax, dx, fin, 0};
    const auto muldone = [&](bool ov) {
        // SF, ZF, AF and PF pass through from fin, while CF and OF are set or cleared together.
        // With fin = 08D7h and no overflow the result is 00D6h.
        c.flags = (UINT16)(0x0002 | (fin & 0xd4) | (ov ? 0x801 : 0));
    };
    const auto divdone = [&]() {
        // Family 4 toggles AF on a divide that succeeds, so 0002h becomes 0012h. Other families
        // leave the flags as they came in. Faulting divides return before this step.
        if (family4) c.flags ^= 0x10;
    };
    if (w == 8) {
        const UINT8 al = (UINT8)ax;
        switch (op) {
        case 0: {
            const UINT32 r = (UINT32)al * (UINT8)src;
            c.ax = (UINT16)r;
            muldone((r >> 8) != 0);
            break;
        }
        case 1: {
            const SINT32 r = (SINT8)al * (SINT8)src;
            c.ax = (UINT16)r;
            // The product overflows when AL sign-extended no longer equals it. FFh * 01h is -1 and
            // fits, so CF and OF stay clear although AH is FFh.
            muldone(r < -128 || r > 127);
            break;
        }
        case 2: {
            const UINT32 s = (UINT8)src;
            // The zero test must come first, or the host itself would divide by zero. AX = 0100h
            // by 1 needs a quotient of 100h, which does not fit AL and faults.
            if (s == 0 || ax / s > 0xff) return {ax, dx, fin, 1};
            c.ax = (UINT16)((ax / s) | ((ax % s) << 8));
            divdone();
            break;
        }
        case 3: {
            const SINT32 s = (SINT8)src;
            if (s == 0) return {ax, dx, fin, 1};
            // C++ division truncates toward zero and the remainder takes the dividend's sign, as
            // IDIV does: FFF9h (-7) by 2 gives -3 and -1, so AX = FFFDh. The 32-bit type lets
            // -32768 / -1 reach the range check as 32768.
            const SINT32 d = (SINT16)ax, q = d / s, m = d % s;
            if (q < -128 || q > 127) return {ax, dx, fin, 1};
            c.ax = (UINT16)(((UINT8)q) | ((UINT8)m << 8));
            divdone();
            break;
        }
        }
        return c;
    }
    const UINT32 dxax = ((UINT32)dx << 16) | ax;
    switch (op) {
    case 0: {
        // The cast keeps the product unsigned. Two UINT16 operands would promote to int, and FFFFh
        // * FFFFh would overflow it.
        const UINT32 r = (UINT32)ax * src;
        c.ax = (UINT16)r;
        c.dx = (UINT16)(r >> 16);
        muldone(c.dx != 0);
        break;
    }
    case 1: {
        const SINT32 r = (SINT16)ax * (SINT16)src;
        c.ax = (UINT16)r;
        c.dx = (UINT16)((UINT32)r >> 16);
        muldone(r < -32768 || r > 32767);
        break;
    }
    case 2:
        if (src == 0 || dxax / src > 0xffff) return {ax, dx, fin, 1};
        c.ax = (UINT16)(dxax / src);
        c.dx = (UINT16)(dxax % src);
        divdone();
        break;
    case 3: {
        const SINT64 s = (SINT16)src;
        // Dividend 80000000h faults for every divisor: even by -32768 the quotient is 65536, too
        // large for AX.
        if (s == 0 || dxax == 0x80000000u) return {ax, dx, fin, 1};
        const SINT64 d = (SINT32)dxax, q = d / s, m = d % s;
        if (q < -32768 || q > 32767) return {ax, dx, fin, 1};
        c.ax = (UINT16)q;
        c.dx = (UINT16)m;
        divdone();
        break;
    }
    }
    return c;
}

// Works out the expected row for op 0 to 5 in the order of kBcdName. None of these cases faults,
// and each expects DX to keep 5A5Ah.
Case bcd_ref(int op, UINT8 al, UINT8 ah, UINT16 fin) {
    UINT16 f = fin & 0x11;  // AF, CF
    switch (op) {
    case 0:
    case 1: {
        const bool das = op == 1;
        if ((f & 0x10) || (al & 0x0f) > 9) {
            // The carry has to be judged before AL changes. For DAA, FAh + 6 wraps to 00, and only
            // the CF set here makes the second step add 60h.
            if (das ? al < 6 : al >= 0xfa) f |= 1;
            al = (UINT8)(das ? al - 6 : al + 6);
            f |= 0x10;
        }
        // This tests AL after the low digit was fixed. DAA of 9Ah has reached A0h and wraps to 00
        // with CF, while DAS of 9Ah has reached 94h and stops there.
        if ((f & 1) || al > 0x9f) {
            al = (UINT8)(das ? al - 0x60 : al + 0x60);
            f |= 1;
        }
        return {(UINT16)(al | (ah << 8)), 0x5a5a, (UINT16)(0x0002 | f | szp8(al)), 0};
    }
    case 2:
    case 3: {
        if ((fin & 0x10) || (al & 0x0f) > 9) {
            // AH moves by exactly one, with no carry out of AL: AAA with AL = FAh and AH = 12h
            // gives 1300h.
            ah = (UINT8)(op == 2 ? ah + 1 : ah - 1);
            al = (UINT8)((op == 2 ? al + 6 : al - 6) & 0x0f);
            return {(UINT16)(al | (ah << 8)), 0x5a5a, (UINT16)(fin | 0x11), 0};
        }
        // Even without an adjustment the high digit of AL is cleared, along with AF and CF.
        return {(UINT16)((al & 0x0f) | (ah << 8)), 0x5a5a, (UINT16)(fin & ~0x11), 0};
    }
    case 4:
        return {(UINT16)((al % 10) | ((al / 10) << 8)), 0x5a5a, (UINT16)(0x0002 | szp8(al % 10)), 0};
    default: {
        // The sum is cut to a byte: with AH = 12h, AL = 80h gives 128 + 180 = 308, stored as 34h.
        // AH becomes zero.
        const UINT8 r = (UINT8)(al + ah * 10);
        return {r, 0x5a5a, (UINT16)(0x0002 | (fin & 0x3b) | szp8(r)), 0};
    }
    }
}

// Each case runs once with the arithmetic flags clear and once with all of them set, which shows
// both kept and changed flags.
const UINT16 kFlagsIn[2] = {0x0002, 0x08d7};
const UINT16 kBcdFlags[4] = {0x0002, 0x0003, 0x0012, 0x0013};
const UINT16 kAx8[] = {0x0000, 0x0001, 0x007f, 0x0080, 0x00ff, 0x0100, 0x7f00, 0x8000, 0xff80, 0xfff9, 0x1234, 0xffff};
const UINT8 kSrc8[] = {0x00, 0x01, 0x02, 0x07, 0x7f, 0x80, 0xfe, 0xff};
// Each pair is DX first, then AX.
const UINT16 kDxAx16[][2] = {{0x0000, 0x0000}, {0x0000, 0x0001}, {0x0000, 0xffff}, {0x0001, 0x0000}, {0x7fff, 0xffff},
                             {0x8000, 0x0000}, {0xffff, 0xffff}, {0xffff, 0x8000}, {0x1234, 0x5678}};
const UINT16 kSrc16[] = {0x0000, 0x0001, 0x0002, 0x7fff, 0x8000, 0xffff, 0x1234};
const char *const kMulName[] = {"mul", "imul", "div", "idiv"};
const char *const kBcdName[] = {"daa", "das", "aaa", "aas", "aam", "aad"};

struct Checker {
    UINT32 addr = 0x10000;
    int bad = 0;
    // Compares the next guest row with e. The address moves on before the comparison returns, so
    // one mismatch does not shift the rows after it. Failures past the tenth are counted but not
    // printed.
    void next(const Case &e, const char *what, unsigned a, unsigned b, unsigned fin) {
        const Case g{guest_w(addr), guest_w(addr + 2), guest_w(addr + 4), guest_w(addr + 6)};
        addr += 8;
        if (g.ax == e.ax && g.dx == e.dx && g.flags == e.flags && g.fault == e.fault) return;
        if (bad++ < 10) {
            ADD_FAILURE() << what << std::hex << " " << a << "," << b << " in " << fin << ": got ax " << g.ax
                          << " dx " << g.dx << " fl " << g.flags << " de " << g.fault << ", expected ax " << e.ax
                          << " dx " << e.dx << " fl " << e.flags << " de " << e.fault;
        }
    }
};

}  // namespace

// Rows carry no key, so the loop nesting and the table contents must follow the order in which the
// guest program stores its results. Adding a value on one side only misaligns everything behind
// it.
TEST(GuestMulDiv, TablesMatchTheReference) {
    ASSERT_TRUE(guest_run("muldiv.bin"));
    const bool family4 = i386cpuid.cpu_family == 4;
    Checker k;
    for (int op = 0; op < 4; op++)
        for (UINT16 ax : kAx8)
            for (UINT8 s : kSrc8)
                for (UINT16 fin : kFlagsIn) k.next(mul_ref(op, 8, ax, 0x5a5a, s, fin, family4), kMulName[op], ax, s, fin);
    // The 768 byte cases before this take 1800h bytes, so the word cases start at 11800h.
    for (int op = 0; op < 4; op++)
        for (auto &p : kDxAx16)
            for (UINT16 s : kSrc16)
                for (UINT16 fin : kFlagsIn)
                    k.next(mul_ref(op, 16, p[1], p[0], s, fin, family4), kMulName[op], (p[0] << 16) | p[1], s, fin);
    for (int op = 0; op < 6; op++)
        for (int al = 0; al < 256; al++)
            for (UINT16 fin : kBcdFlags) k.next(bcd_ref(op, (UINT8)al, 0x12, fin), kBcdName[op], al, 0x12, fin);
    EXPECT_EQ(k.bad, 0);
    pccore_term();
}
