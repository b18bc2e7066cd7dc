// Fixed cases of the x87 rules that the random comparison may reach only
// rarely: invalid operations and their default NaN, the NaN choice, signed
// zeros, precision control, masked overflow and underflow, integer and
// narrow-float boundaries. Expected values follow from IEEE 754 and the x87's
// documented responses.

#include <gtest/gtest.h>

#include "oracle.h"

namespace {

// Runs fixed operand tables through the soft-float kit and compares encodings, exception flags
// and, for arithmetic, the rounding direction with stated expectations. Each operation follows a
// kit_setup that takes mode and precision, and its outcome is read back from float_exception_flags
// and float_rounded_up, so setup, operation and checks must stay in that order. Arithmetic rows go
// through apply and then host_apply, and both must give the one expected result; conversions and
// compares are checked on the kit alone.
constexpr UINT8 IE = float_flag_invalid, DE = float_flag_denormal, ZE = float_flag_divbyzero,
                OE = float_flag_overflow, UE = float_flag_underflow, PE = float_flag_inexact;
// These values also reach host_control_word, which puts their low two bits straight into the x87's
// rounding field, so the kit's mode numbers have to match the hardware's.
constexpr UINT8 RN = float_round_nearest_even, RD = float_round_down, RU = float_round_up,
                RZ = float_round_to_zero;

// Takes sign and exponent first, then the significand, the reverse of floatx80's member order.
// x(0xC000, 0x8000000000000000) is -2: sign bit set, exponent 0x4000 - 0x3FFF = 1, significand
// 1.0.
constexpr floatx80 x(UINT16 high, UINT64 low) { return floatx80{low, high}; }

// The integer bit is explicit in this format, so even 1.0 has bit 63 set; three is
// 0xC000000000000000, or 1.5, times 2^1. The tables below copy these objects, so they must be
// defined first: namespace-scope objects of one file are initialized in order of definition.
const floatx80 one = x(0x3FFF, 0x8000000000000000), two = x(0x4000, 0x8000000000000000),
               three = x(0x4000, 0xC000000000000000), half = x(0x3FFE, 0x8000000000000000),
               zero = x(0, 0), neg_zero = x(0x8000, 0), inf = x(0x7FFF, 0x8000000000000000),
               neg_inf = x(0xFFFF, 0x8000000000000000), max = x(0x7FFE, 0xFFFFFFFFFFFFFFFF),
               nan = floatx80_default_nan;

// A new operation needs a case in both apply and host_apply, as neither switch has a default:
// without one, apply hands back a and host_apply a zeroed result.
enum class Op { add, sub, mul, div, sqrt, rem, round };

struct ArithCase {
    const char *what;
    Op op;
    UINT8 mode;
    UINT8 precision;
    // The one-operand operations, sqrt and round, ignore b; their rows pass zero.
    floatx80 a, b;
    floatx80 expected;
    UINT8 flags;
    // Up means larger in magnitude: -2.5 rounded up to -2 has false here, a negative overflow to
    // -inf has true.
    bool rounded_up;
};

// The expected patterns can be worked out by hand. 1/3 has the significand 0xAAAA... without end:
// at 24 bits the discarded part starts 1010, over half, so 0xAAAAAA becomes 0xAAAAAB; at 53 bits
// it starts 0101, under half, and is dropped. 0xFFFFFFFFFFFFFFFF with exponent 1 times a half lies
// midway between the largest denormal and the smallest normal, and the tie goes to the even
// normal. The exact denormal result has no UE, since masked underflow is flagged only together
// with a loss of accuracy.
const ArithCase arith_cases[] = {
    {"inf - inf", Op::add, RN, 80, inf, neg_inf, nan, IE, false},
    {"0 * inf", Op::mul, RN, 80, zero, inf, nan, IE, false},
    {"0 / 0", Op::div, RN, 80, neg_zero, zero, nan, IE, false},
    {"1 / -0", Op::div, RN, 80, one, neg_zero, neg_inf, ZE, false},
    {"sqrt -1", Op::sqrt, RN, 80, x(0xBFFF, 0x8000000000000000), zero, nan, IE, false},
    {"sqrt -0", Op::sqrt, RN, 80, neg_zero, zero, neg_zero, 0, false},
    {"sqrt 2", Op::sqrt, RN, 80, two, zero, x(0x3FFF, 0xB504F333F9DE6484), PE, false},
    {"sqrt 2 up", Op::sqrt, RU, 80, two, zero, x(0x3FFF, 0xB504F333F9DE6485), PE, true},
    {"sqrt of the largest", Op::sqrt, RN, 80, max, zero, x(0x5FFE, 0xFFFFFFFFFFFFFFFF), PE, false},
    {"sqrt of the largest, up: carry", Op::sqrt, RU, 80, max, zero, x(0x5FFF, 0x8000000000000000), PE, true},
    {"sqrt of the smallest denormal", Op::sqrt, RN, 80, x(0, 1), zero, x(0x1FE0, 0xB504F333F9DE6484), DE | PE,
     false},
    {"x - x nearest", Op::sub, RN, 80, three, three, zero, 0, false},
    {"x - x down", Op::sub, RD, 80, three, three, neg_zero, 0, false},
    {"-0 + -0", Op::add, RN, 80, neg_zero, neg_zero, neg_zero, 0, false},
    {"1/3 at 24 bits", Op::div, RN, 32, one, three, x(0x3FFD, 0xAAAAAB0000000000), PE, true},
    {"1/3 at 53 bits", Op::div, RN, 64, one, three, x(0x3FFD, 0xAAAAAAAAAAAAA800), PE, false},
    {"1/3 at 64 bits", Op::div, RN, 80, one, three, x(0x3FFD, 0xAAAAAAAAAAAAAAAB), PE, true},
    {"overflow nearest", Op::mul, RN, 80, max, two, inf, OE | PE, true},
    {"overflow toward zero", Op::mul, RZ, 80, max, two, max, OE | PE, false},
    {"overflow toward zero at 24 bits", Op::mul, RZ, 32, max, two, x(0x7FFE, 0xFFFFFF0000000000), OE | PE, false},
    {"overflow down, negative", Op::mul, RD, 80, max, x(0xC000, 0x8000000000000000), neg_inf, OE | PE, true},
    {"exact denormal result", Op::mul, RN, 80, x(0x0001, 0x8000000000000000), half, x(0, 0x4000000000000000), 0,
     false},
    // tiny after rounding even though it rounds up to the smallest normal
    {"rounds up to the smallest normal", Op::mul, RN, 80, x(0x0001, 0xFFFFFFFFFFFFFFFF), half,
     x(0x0001, 0x8000000000000000), UE | PE, true},
    {"pseudo-denormal operand", Op::add, RN, 80, x(0, 0x8000000000000000), zero, x(0x0001, 0x8000000000000000), DE,
     false},
    {"denormal operand", Op::mul, RN, 80, x(0, 0x0000000000000001), two, x(0, 0x0000000000000002), DE, false},
    {"unnormal operand", Op::add, RN, 80, x(0x3FFF, 0x4000000000000000), one, nan, IE, false},
    {"pseudo-infinity operand", Op::mul, RN, 80, x(0x7FFF, 0), one, nan, IE, false},
    {"signalling NaN quieted", Op::add, RN, 80, x(0x7FFF, 0x8000000000000001), one, x(0x7FFF, 0xC000000000000001),
     IE, false},
    {"quiet NaN before signalling", Op::mul, RN, 80, x(0x7FFF, 0x8000000000000009), x(0xFFFF, 0xC000000000000001),
     x(0xFFFF, 0xC000000000000001), IE, false},
    {"larger significand", Op::div, RN, 80, x(0x7FFF, 0xC000000000000001), x(0xFFFF, 0xC000000000000002),
     x(0xFFFF, 0xC000000000000002), 0, false},
    {"equal significands: the positive", Op::add, RN, 80, x(0xFFFF, 0xC000000000000005),
     x(0x7FFF, 0xC000000000000005), x(0x7FFF, 0xC000000000000005), 0, false},
    {"remainder 7 by 2", Op::rem, RN, 80, x(0x4001, 0xE000000000000000), two, x(0xBFFF, 0x8000000000000000), 0,
     false},
    {"remainder 5 by 2", Op::rem, RN, 80, x(0x4001, 0xA000000000000000), two, one, 0, false},
    {"remainder by inf", Op::rem, RN, 80, three, inf, three, 0, false},
    {"remainder of inf", Op::rem, RN, 80, inf, three, nan, IE, false},
    {"round 2.5 nearest", Op::round, RN, 80, x(0x4000, 0xA000000000000000), zero, two, PE, false},
    {"round -2.5 up", Op::round, RU, 80, x(0xC000, 0xA000000000000000), zero, x(0xC000, 0x8000000000000000), PE,
     false},
    {"round -0.75 up", Op::round, RU, 80, x(0xBFFE, 0xC000000000000000), zero, neg_zero, PE, false},
    {"round 0.75 up", Op::round, RU, 80, x(0x3FFE, 0xC000000000000000), zero, one, PE, true},
    {"round ignores precision", Op::round, RN, 32, x(0x403E, 0xFFFFFFFFFFFFFFFF), zero,
     x(0x403E, 0xFFFFFFFFFFFFFFFF), 0, false},
};

floatx80 apply(Op op, floatx80 a, floatx80 b) {
    switch (op) {
    case Op::add: return floatx80_add(a, b);
    case Op::sub: return floatx80_sub(a, b);
    case Op::mul: return floatx80_mul(a, b);
    case Op::div: return floatx80_div(a, b);
    case Op::sqrt: return floatx80_sqrt(a);
    case Op::rem: return floatx80_rem(a, b);
    case Op::round: return floatx80_round_to_int(a);
    }
    return a;
}

HostResult host_apply(Op op, floatx80 a, floatx80 b, UINT16 cw) {
    switch (op) {
    case Op::add: return host_add(a, b, cw);
    case Op::sub: return host_sub(a, b, cw);
    case Op::mul: return host_mul(a, b, cw);
    case Op::div: return host_div(a, b, cw);
    case Op::sqrt: return host_sqrt(a, cw);
    case Op::rem: return host_rem(a, b, cw);
    case Op::round: return host_round_to_int(a, cw);
    }
    return {};
}

}  // namespace

// The table is checked against the host as well, so that it holds what the
// x87 really does.
TEST(SoftFloatEdge, Arithmetic) {
    for (const ArithCase &c : arith_cases) {
        // The flag check below is for equality, so flags of an earlier row must not be left over
        // when this one runs.
        kit_setup({c.mode, c.precision, 0});
        const floatx80 r = apply(c.op, c.a, c.b);
        // Compares encodings, which tells -0 from +0 and one NaN from another; a numeric compare
        // would do neither.
        EXPECT_TRUE(x80_same(r, c.expected)) << c.what << ": " << x80_hex(r);
        EXPECT_EQ(float_exception_flags, c.flags) << c.what;
        EXPECT_EQ(float_rounded_up, c.rounded_up) << c.what;
        // The host's result is held to the same expected value, so a wrong table entry fails here
        // even if the kit agrees with it.
        const HostResult h = host_apply(c.op, c.a, c.b, host_control_word(c.mode, c.precision));
        EXPECT_TRUE(x80_same(h.value, c.expected)) << c.what << ": host " << x80_hex(h.value);
        // The low six status bits are the exception flags; the mask drops the stack fault, summary
        // and condition bits above them. The kit's float_flag values must use the same bit
        // positions for one flags column to serve both.
        EXPECT_EQ(h.status & 0x3F, c.flags) << c.what << ": host";
        if (c.op != Op::rem) {  // its C1 is a quotient bit
            EXPECT_EQ((h.status >> 9) & 1, c.rounded_up ? 1 : 0) << c.what << ": host";
        }
    }
}

namespace {

enum class Conv { to_i32, to_i32_rz, to_i64, to_f32, from_f32, from_f64, from_i64 };

struct ConvCase {
    const char *what;
    Conv conv;
    UINT8 mode;
    floatx80 a;  // operand of the conversions from extended
    UINT64 bits;  // operand of the conversions to extended, else the result
    floatx80 expected;  // result of the conversions to extended
    UINT8 flags;
};

const floatx80 none{};

// 0x80000000 is both the masked answer to an invalid conversion and the true result -2^31, so the
// flags column tells them apart. 2^31 - 0.5 ties to the even 2^31, which does not fit, giving IE;
// -(2^31 + 0.5) ties to -2^31, which does, giving PE. For single results 2^-150 is half the
// smallest denormal: the tie goes to zero, while 1.5 times it rounds up to 0x00000001.
const ConvCase conv_cases[] = {
    {"2^31 - 0.5 rounds out of range", Conv::to_i32, RN, x(0x401D, 0xFFFFFFFF00000000), 0x80000000, none, IE},
    {"2^31 - 0.5 toward zero", Conv::to_i32, RZ, x(0x401D, 0xFFFFFFFF00000000), 0x7FFFFFFF, none, PE},
    {"-(2^31 + 0.5) to even", Conv::to_i32, RN, x(0xC01E, 0x8000000080000000), 0x80000000, none, PE},
    {"-(2^31 + 0.5) down", Conv::to_i32, RD, x(0xC01E, 0x8000000080000000), 0x80000000, none, IE},
    {"-3e10", Conv::to_i32, RN, x(0xC021, 0xDF84758000000000), 0x80000000, none, IE},
    {"-1.5 nearest", Conv::to_i32, RN, x(0xBFFF, 0xC000000000000000), 0xFFFFFFFE, none, PE},
    {"-1.5 truncated whatever the mode", Conv::to_i32_rz, RU, x(0xBFFF, 0xC000000000000000), 0xFFFFFFFF, none, PE},
    {"NaN", Conv::to_i32, RN, nan, 0x80000000, none, IE},
    {"2^63", Conv::to_i64, RN, x(0x403E, 0x8000000000000000), 0x8000000000000000, none, IE},
    {"-2^63", Conv::to_i64, RN, x(0xC03E, 0x8000000000000000), 0x8000000000000000, none, 0},
    {"1 + 2^-24 to even", Conv::to_f32, RN, x(0x3FFF, 0x8000008000000000), 0x3F800000, none, PE},
    {"1 + 2^-24 up", Conv::to_f32, RU, x(0x3FFF, 0x8000008000000000), 0x3F800001, none, PE},
    {"2^128 nearest", Conv::to_f32, RN, x(0x407F, 0x8000000000000000), 0x7F800000, none, OE | PE},
    {"2^128 toward zero", Conv::to_f32, RZ, x(0x407F, 0x8000000000000000), 0x7F7FFFFF, none, OE | PE},
    {"2^-149 exact", Conv::to_f32, RN, x(0x3F6A, 0x8000000000000000), 0x00000001, none, 0},
    {"2^-150 to even", Conv::to_f32, RN, x(0x3F69, 0x8000000000000000), 0x00000000, none, UE | PE},
    {"1.5 * 2^-150", Conv::to_f32, RN, x(0x3F69, 0xC000000000000000), 0x00000001, none, UE | PE},
    {"signalling NaN keeps its top bits", Conv::to_f32, RN, x(0x7FFF, 0xA000000000000000), 0x7FE00000, none, IE},
    {"unsupported gives the single default NaN", Conv::to_f32, RN, x(0x3FFF, 0x4000000000000000), 0xFFC00000, none,
     IE},
    {"single signalling NaN", Conv::from_f32, RN, none, 0x7F800001, x(0x7FFF, 0xC000010000000000), IE},
    {"single smallest denormal", Conv::from_f32, RN, none, 0x00000001, x(0x3F6A, 0x8000000000000000), DE},
    {"double smallest denormal", Conv::from_f64, RN, none, 0x0000000000000001, x(0x3BCD, 0x8000000000000000), DE},
    {"double -0", Conv::from_f64, RN, none, 0x8000000000000000, neg_zero, 0},
    {"most negative int64", Conv::from_i64, RN, none, 0x8000000000000000, x(0xC03E, 0x8000000000000000), 0},
};

}  // namespace

TEST(SoftFloatEdge, Conversions) {
    for (const ConvCase &c : conv_cases) {
        kit_setup({c.mode, 80, 0});
        UINT64 bits = 0;
        floatx80 value{};
        switch (c.conv) {
        // The cast to UINT32 stops sign extension: -2 must become 0xFFFFFFFE, as the table has it,
        // not 0xFFFFFFFFFFFFFFFE.
        case Conv::to_i32: bits = UINT32(floatx80_to_int32(c.a)); break;
        case Conv::to_i32_rz: bits = UINT32(floatx80_to_int32_round_to_zero(c.a)); break;
        case Conv::to_i64: bits = UINT64(floatx80_to_int64(c.a)); break;
        case Conv::to_f32: bits = floatx80_to_float32(c.a); break;
        case Conv::from_f32: value = float32_to_floatx80(float32(c.bits)); break;
        case Conv::from_f64: value = float64_to_floatx80(c.bits); break;
        case Conv::from_i64: value = int64_to_floatx80(int64(c.bits)); break;
        }
        // Decides which column is the expected result, so a new conversion to extended has to be
        // added here as well as to the switch.
        const bool to_x80 = c.conv == Conv::from_f32 || c.conv == Conv::from_f64 || c.conv == Conv::from_i64;
        if (to_x80) {
            EXPECT_TRUE(x80_same(value, c.expected)) << c.what << ": " << x80_hex(value);
        } else {
            EXPECT_EQ(bits, c.bits) << c.what;
        }
        EXPECT_EQ(float_exception_flags, c.flags) << c.what;
    }
}

// Equality is quiet and less-than is signalling: a quiet NaN leaves eq without a flag but makes lt
// invalid, hence the two flag columns.
TEST(SoftFloatEdge, Compares) {
    struct Case {
        const char *what;
        floatx80 a, b;
        bool eq, lt, le;
        UINT8 eq_flags, lt_flags;
    };
    // An exponent field of 0 has the same scale as 1, so the pseudo-denormal (0,
    // 0x8000000000000000) equals the normal (1, 0x8000000000000000) and still raises DE.
    const Case cases[] = {
        {"+0 and -0", zero, neg_zero, true, false, true, 0, 0},
        {"pseudo-denormal equals its normal form", x(0, 0x8000000000000000), x(0x0001, 0x8000000000000000), true,
         false, true, DE, DE},
        {"-inf below the most negative finite", neg_inf, x(0xFFFE, 0xFFFFFFFFFFFFFFFF), false, true, true, 0, 0},
        {"quiet NaN", nan, one, false, false, false, 0, IE},
        {"signalling NaN", x(0x7FFF, 0x8000000000000001), one, false, false, false, IE, IE},
        {"unnormal", x(0x3FFF, 0x4000000000000000), one, false, false, false, IE, IE},
    };
    for (const Case &c : cases) {
        kit_setup({RN, 80, 0});
        EXPECT_EQ(floatx80_eq(c.a, c.b), c.eq) << c.what;
        EXPECT_EQ(float_exception_flags, c.eq_flags) << c.what;
        // Set up afresh for each compare, so that flags raised by eq do not show up in the check
        // of lt.
        kit_setup({RN, 80, 0});
        EXPECT_EQ(floatx80_lt(c.a, c.b), c.lt) << c.what;
        EXPECT_EQ(float_exception_flags, c.lt_flags) << c.what;
        kit_setup({RN, 80, 0});
        EXPECT_EQ(floatx80_le(c.a, c.b), c.le) << c.what;
    }
}
