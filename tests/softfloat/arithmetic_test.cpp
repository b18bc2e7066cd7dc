// The kit's arithmetic against the host x87, bit for bit with flags, in every
// rounding mode and precision.

#include <gtest/gtest.h>

#include "oracle.h"

namespace {

using KitBinary = floatx80 (*)(floatx80, floatx80);
using HostBinary = HostResult (*)(floatx80, floatx80, UINT16);

// The function pointers and operand class that differ between two-operand tests; the draw, run and
// compare steps in run_binary are shared.
struct BinaryOp {
    KitBinary kit;
    HostBinary host;
    PairKind pairs;
    bool check_c1;  // the remainder's C1 is a quotient bit
};

// The partner b is drawn from a, so a must come first. kit_setup runs right before the kit call
// because same_flags receives only the host status and takes the kit's flags from shared state. An
// empty string reports agreement.
void run_binary(const BinaryOp &op, const Setting *settings, int count, UINT64 seed) {
    run_oracle(settings, count, seed, [&](Rng &rng, const Setting &s, UINT16 cw) {
        const floatx80 a = random_x80(rng);
        const floatx80 b = random_partner(rng, a, op.pairs);
        const HostResult h = op.host(a, b, cw);
        kit_setup(s);
        const floatx80 r = op.kit(a, b);
        // Both returns must be std::string, since the lambda's return type is deduced; a bare ""
        // would not compile.
        if (x80_same(r, h.value) && same_flags(h.status, op.check_c1)) return std::string();
        return x80_hex(a) + " , " + x80_hex(b) + " -> host " + x80_hex(h.value) + " kit " + x80_hex(r) + " " +
               flags_text(h.status);
    });
}

using KitUnary = floatx80 (*)(floatx80);
using HostUnary = HostResult (*)(floatx80, UINT16);

template <class Gen>
void run_unary(KitUnary kit, HostUnary host, const Setting *settings, int count, UINT64 seed, Gen gen) {
    run_oracle(settings, count, seed, [&](Rng &rng, const Setting &s, UINT16 cw) {
        const floatx80 a = gen(rng);
        const HostResult h = host(a, cw);
        kit_setup(s);
        const floatx80 r = kit(a);
        if (x80_same(r, h.value) && same_flags(h.status, true)) return std::string();
        return x80_hex(a) + " -> host " + x80_hex(h.value) + " kit " + x80_hex(r) + " " + flags_text(h.status);
    });
}

// Squares of random values and their neighbours: exact and nearly exact roots.
floatx80 near_square(Rng &rng) {
    if (rng.chance(60)) return random_x80(rng);
    // Setting bit 31 keeps root in 2^31 to 2^32-1, so its square lies between 2^62 and 2^64 and
    // cannot overflow.
    const UINT64 root = (rng.next() >> 32) | 0x80000000u;
    UINT64 sq = root * root;
    const int step = int(rng.below(3)) - 1;
    // A step of -1 converts to 2^64-1, and the unsigned addition wraps to subtract one.
    sq += UINT64(step);
    const int lead = 63 - __builtin_clzll(sq);
    // The shift puts the leading one in bit 63, as a normal significand requires. For root
    // 0x80000000 and step 0, sq is 2^62, lead is 62 and the significand becomes
    // 0x8000000000000000. The value is sq times 2^(k-32) with k from -100 to 99, so a perfect
    // square keeps an exact root only when k is even.
    return floatx80{sq << (63 - lead), UINT16(0x3FFF + lead - 32 + int(rng.below(200)) - 100)};
}

}  // namespace

TEST(SoftFloatOracle, Add) {
    run_binary({floatx80_add, host_add, PairKind::add, true}, arithmetic_settings, 12, 1);
}

TEST(SoftFloatOracle, Sub) {
    run_binary({floatx80_sub, host_sub, PairKind::add, true}, arithmetic_settings, 12, 2);
}

TEST(SoftFloatOracle, Mul) {
    run_binary({floatx80_mul, host_mul, PairKind::mul, true}, arithmetic_settings, 12, 3);
}

TEST(SoftFloatOracle, Div) {
    run_binary({floatx80_div, host_div, PairKind::div, true}, arithmetic_settings, 12, 4);
}

TEST(SoftFloatOracle, Rem) {
    // A remainder is exact, so precision control does not alter it.
    run_binary({floatx80_rem, host_rem, PairKind::rem, false}, mode_settings, 4, 5);
}

TEST(SoftFloatOracle, Sqrt) {
    run_unary(floatx80_sqrt, host_sqrt, arithmetic_settings, 12, 6, near_square);
}

TEST(SoftFloatOracle, RoundToInt) {
    run_unary(floatx80_round_to_int, host_round_to_int, arithmetic_settings, 12, 7,
              [](Rng &rng) { return rng.chance(50) ? random_integerish(rng) : random_x80(rng); });
}
