// Bit tests, scans, SETcc and CMOVcc run by a guest program, held against a
// plain reference.

#include "guest_machine.h"

namespace {

const UINT16 kFlagsIn[2] = {0x0002, 0x08d7};
const UINT32 kVals[] = {0x00000000, 0x00000001, 0x80000000, 0x00f0f000, 0xffffffff};
// Offsets beyond the operand width must wrap: 33 selects bit 1 in both widths, 255 selects bit 15
// or bit 31.
const UINT8 kOffsets[] = {0, 1, 15, 16, 31, 33, 255};
const UINT16 kCcFlags[] = {0x0002, 0x0003, 0x0042, 0x0082, 0x0006, 0x0802, 0x0882, 0x08c2, 0x0043, 0x08d7};

// Condition n of the Jcc/SETcc/CMOVcc rows for a FLAGS image.
bool condition(int n, UINT16 f) {
    const bool cf = f & 1, zf = f & 0x40, sf = f & 0x80, pf = f & 4, of = f & 0x800;
    bool c = false;
    // Conditions come in pairs, with the low bit of n inverting the test. For flags 0882, SF
    // equals OF, so condition 12 is false and 13 is true.
    switch (n >> 1) {
    case 0: c = of; break;
    case 1: c = cf; break;
    case 2: c = zf; break;
    case 3: c = cf || zf; break;
    case 4: c = sf; break;
    case 5: c = pf; break;
    case 6: c = sf != of; break;
    case 7: c = zf || sf != of; break;
    }
    return (n & 1) ? !c : c;
}

// Compares one record of a 32-bit result and a flags word at a time. The address moves on by 6
// even after a mismatch, so one wrong result does not misalign those that follow.
struct Checker {
    UINT32 addr = 0x10000;
    int bad = 0;
    void next(UINT32 r, UINT16 f, const char *what, UINT32 a, UINT32 b) {
        const UINT32 gr = guest_d(addr);
        const UINT16 gf = guest_w(addr + 4);
        addr += 6;
        if (gr == r && gf == f) return;
        if (bad++ < 10) {
            ADD_FAILURE() << what << std::hex << " " << a << "," << b << ": got " << gr << "/" << gf << ", expected "
                          << r << "/" << f;
        }
    }
};

}  // namespace

TEST(GuestBits, TablesMatchTheReference) {
    ASSERT_TRUE(guest_run("bits.bin"));
    Checker k;
    const char *const names[] = {"bt16", "bts16", "btr16", "btc16", "bt32", "bts32", "btr32", "btc32", "bt16,19",
                                 "bts32,37"};
    for (int op = 0; op < 10; op++) {
        for (UINT32 v : kVals) {
            for (UINT8 off : kOffsets) {
                for (UINT16 fin : kFlagsIn) {
                    // Rows 0 to 3 are 16-bit and 4 to 7 are 32-bit, with the low two bits choosing
                    // test, set, reset or complement. Rows 8 and 9 use a fixed bit offset instead.
                    const bool w32 = op >= 4 && op != 8;
                    int kind = op & 3;
                    UINT32 bit = w32 ? (off & 31) : (off & 15);
                    if (op == 8) {
                        kind = 0;
                        // The fixed offset wraps as well: 19 becomes bit 3 here, and 37 becomes
                        // bit 5 in the next row. Both rows still have a record for each value of
                        // off.
                        bit = 19 & 15;
                    }
                    if (op == 9) {
                        kind = 1;
                        bit = 37 & 31;
                    }
                    const UINT32 mask = 1u << bit;
                    const bool cf = v & mask;
                    // Starting from the whole of v means that the 16-bit forms must leave the
                    // upper half unchanged.
                    UINT32 r = v;
                    if (kind == 1) r |= mask;
                    if (kind == 2) r &= ~mask;
                    if (kind == 3) r ^= mask;
                    // CF takes the bit as it was before the change; the other flags are expected
                    // to stay as in fin.
                    k.next(r, (UINT16)((fin & ~1) | (cf ? 1 : 0)), names[op], v, off);
                }
            }
        }
    }
    for (int op = 0; op < 4; op++) {
        for (UINT32 v : kVals) {
            for (UINT16 fin : kFlagsIn) {
                const bool w32 = op >= 2;
                // For the 16-bit scans 80000000 counts as zero, because its low word is empty.
                const UINT32 src = w32 ? v : (v & 0xffff);
                // A zero source must leave this value in the destination. It also keeps the count
                // builtins from being called with 0, for which they are undefined.
                UINT32 r = 0x5a5a5a5a;
                if (src) {
                    const UINT32 idx = (op & 1) ? 31 - __builtin_clz(src) : __builtin_ctz(src);
                    // A 16-bit scan replaces only the low word: 00f0f000 gives 5a5a000c for bsf
                    // and 5a5a000f for bsr.
                    r = w32 ? idx : (0x5a5a0000 | idx);
                }
                k.next(r, (UINT16)((fin & ~0x40) | (src ? 0 : 0x40)), op & 1 ? "bsr" : "bsf", v, w32);
            }
        }
    }
    int bad = 0;
    for (int op = 0; op < 32; op++) {
        for (UINT16 f : kCcFlags) {
            const bool c = condition(op & 15, f);
            // SETcc replaces only the low byte of 11111111, while CMOVcc replaces the whole
            // register or nothing.
            const UINT32 expect = op < 16 ? (0x11111100 | (c ? 1 : 0)) : (c ? 0x22222222 : 0x11111111);
            // These records hold a result without flags, so they are read directly, from where the
            // checker stopped.
            const UINT32 got = guest_d(k.addr);
            k.addr += 4;
            if (got != expect && bad++ < 10) {
                ADD_FAILURE() << (op < 16 ? "set" : "cmov") << (op & 15) << " flags " << std::hex << f << ": got "
                              << got << ", expected " << expect;
            }
        }
    }
    EXPECT_EQ(k.bad + bad, 0);
    pccore_term();
}
