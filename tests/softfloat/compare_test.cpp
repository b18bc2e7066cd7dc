// The kit's compares against the host's FCOM and FUCOM.

#include <gtest/gtest.h>

#include "oracle.h"

namespace {

// Condition bits of the x87 status word: less sets C0, equal sets C3, unordered sets all three and
// greater sets none.
constexpr UINT16 c0 = 0x0100, c2 = 0x0400, c3 = 0x4000;

enum class Relation { eq, lt, le };

// eq is the quiet compare (FUCOM), lt and le the signalling one (FCOM).
void run_compare(Relation rel, UINT64 seed) {
    // FCOM raises invalid for quiet NaNs too, while FUCOM does so only for signalling ones, so the
    // host instruction has to match the kit function's kind.
    run_oracle(mode_settings, 4, seed, [&](Rng &rng, const Setting &s, UINT16 cw) {
        const floatx80 a = random_x80(rng);
        // Reusing a gives equal operands, which independent draws would rarely produce. If a is a
        // NaN, the pair is still unordered.
        const floatx80 b = rng.chance(30) ? a : random_partner(rng, a, PairKind::add);
        const HostResult h = rel == Relation::eq ? host_fucom(a, b, cw) : host_fcom(a, b, cw);
        const UINT16 cc = h.status & (c0 | c2 | c3);
        bool expected;
        switch (rel) {
        // The whole pattern is compared, not one bit: an unordered result is 0x4500 and also
        // contains C3, yet must count as false. The same holds for lt and le.
        case Relation::eq: expected = cc == c3; break;
        case Relation::lt: expected = cc == c0; break;
        default: expected = cc == c0 || cc == c3; break;
        }
        kit_setup(s);
        const bool got = rel == Relation::eq ? floatx80_eq(a, b)
                         : rel == Relation::lt ? floatx80_lt(a, b)
                                               : floatx80_le(a, b);
        if (got == expected && same_flags(h.status, false)) return std::string();
        // The shift makes the codes short decimals: 1 for less, 64 for equal, 69 for unordered.
        return x80_hex(a) + " , " + x80_hex(b) + " -> host cc " + std::to_string(cc >> 8) + " kit " +
               std::to_string(got) + " " + flags_text(h.status);
    });
}

}  // namespace

TEST(SoftFloatOracle, CompareEqual) { run_compare(Relation::eq, 11); }

TEST(SoftFloatOracle, CompareLess) { run_compare(Relation::lt, 12); }

TEST(SoftFloatOracle, CompareLessEqual) { run_compare(Relation::le, 13); }

TEST(SoftFloatNan, ClassOfEncodings) {
    struct Case {
        floatx80 v;
        bool nan;
        bool signaling;
    };
    // A NaN here needs exponent 0x7FFF and a nonzero value in the low 63 bits; it is signalling
    // when bit 62 is clear. Bit 63 does not matter, so the pseudo forms classify like their normal
    // counterparts.
    const Case cases[] = {
        {{0xC000000000000000ULL, 0xFFFF}, true, false},  // default NaN
        {{0x8000000000000001ULL, 0x7FFF}, true, true},
        {{0x8000000000000000ULL, 0x7FFF}, false, false},  // infinity
        {{0x4000000000000000ULL, 0x7FFF}, true, false},  // pseudo-NaN, quiet bit set
        {{0x0000000000000001ULL, 0xFFFF}, true, true},   // pseudo-NaN
        {{0x0000000000000000ULL, 0x7FFF}, false, false},  // pseudo-infinity
        {{0xC000000000000000ULL, 0x7FFE}, false, false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(floatx80_is_nan(c.v), c.nan) << x80_hex(c.v);
        EXPECT_EQ(floatx80_is_signaling_nan(c.v), c.signaling) << x80_hex(c.v);
    }
}
