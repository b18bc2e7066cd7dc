// The 80-bit x87 set: registers hold true extended values and the soft-float
// kit computes with the guest's rounding control and exception flags. The
// transcendental functions go through host doubles.

#include <cmath>
#include <cstring>

#include "cpu386/ia32/instructions/fpu/fpu_esc.h"
#include "cpu386/ia32/instructions/fpu/softfloat/softfloat.h"

namespace {

// Supplies the arithmetic, loads, stores and state hooks behind the SF_ handlers. Functions take
// physical register numbers, which fpu_st derives from stack positions, and work through get and
// put. Two kit globals are shared: float_rounding_mode, set by on_control, reset_extra and
// fpu80_resume, and float_exception_flags, which report_begin loads from the status word and
// report_end merges back. Flags raised outside such a pair are overwritten by the next
// report_begin.
constexpr floatx80 kZero = {0, 0};
// The integer bit is explicit in this format, so 1.0 is bit 63 set with the exponent at its bias,
// 0x3fff.
constexpr floatx80 kOne = {0x8000000000000000ULL, 0x3fff};

// Narrows to 53 significant bits; memcpy then reinterprets the bit pattern without breaking
// aliasing rules.
double floatx80_to_c_double(floatx80 a) {
    const float64 bits = floatx80_to_float64(a);
    double d;
    memcpy(&d, &bits, 8);
    return d;
}
floatx80 c_double_to_floatx80(double d) {
    float64 bits;
    memcpy(&bits, &d, 8);
    return float64_to_floatx80(bits);
}

struct fpu_sf {
    static constexpr bool kStpClearsC1 = true;

    static floatx80 get(int r) { return {FPU_STAT.reg[r].d.low, FPU_STAT.reg[r].d.high}; }
    // Writes the value alone. The tag is left as it was, so a register has to be marked valid by
    // push or copy.
    static void put(int r, floatx80 v) {
        FPU_STAT.reg[r].d.low = v.low;
        FPU_STAT.reg[r].d.high = v.high;
    }

    // The flags of an operation accumulate into the status word.
    static void report_begin() { float_exception_flags = FPU_STATUSWORD & 0x3f; }
    // ORs, so exception bits stay set until something else clears them, and the other status bits
    // are untouched.
    static void report_end() { FPU_STATUSWORD |= float_exception_flags; }

    // The top counts down modulo 8, from 0 to 7. The slot is tagged valid before it holds a new
    // value, so the caller has to store into fpu_st(0) next.
    static void push() {
        const bool wrap = FPU_STAT.top == 0;
        FPU_STAT.top = (FPU_STAT.top - 1) & 7;
        FPU_STAT.tag[FPU_STAT.top] = TAG_Valid;
        FPU_STATUSWORD = (UINT16)((FPU_STATUSWORD & ~FP_C1) | (wrap ? FP_C1 : 0));
    }
    static void pop() {
        // The old top is tagged empty before the top moves on; its bits stay in the register.
        FPU_STAT.tag[FPU_STAT.top] = TAG_Empty;
        FPU_STAT.mmxenable = 0;
        FPU_STAT.top = (FPU_STAT.top + 1) & 7;
    }

    // Register d is the first operand and receives the result. Codes 5 and 7 swap the operands:
    // with 2 in d and 10 in s, code 5 stores 10 - 2 = 8 and code 7 stores 10 / 2 = 5.
    static void binop(int k, int d, int s) {
        const floatx80 a = get(d);
        const floatx80 b = get(s);
        report_begin();
        floatx80 v;
        switch (k) {
        case 0: v = floatx80_add(a, b); break;
        case 1: v = floatx80_mul(a, b); break;
        case 4: v = floatx80_sub(a, b); break;
        case 5: v = floatx80_sub(b, a); break;
        case 6: v = floatx80_div(a, b); break;
        default: v = floatx80_div(b, a); break;
        }
        put(d, v);
        report_end();
    }

    // 0 greater, 1 less, 2 equal, 3 unordered; raises nothing
    static int compare(int a, int b) {
        if (FPU_STAT.tag[a] >= TAG_Weird || FPU_STAT.tag[b] >= TAG_Weird) return 3;
        const floatx80 x = get(a);
        const floatx80 y = get(b);
        // NaNs are sorted out first, so the equality and less-than tests below see ordered values.
        if (floatx80_is_nan(x) || floatx80_is_nan(y)) return 3;
        if (floatx80_eq(x, y)) return 2;
        return floatx80_lt(x, y) ? 1 : 0;
    }

    // ---- loads (none reports) -----------------------------------------------------

    static void ld_f32(int r, UINT32 bits) { put(r, float32_to_floatx80(bits)); }
    static void ld_f64(int r, UINT64 bits) { put(r, float64_to_floatx80(bits)); }
    static void ld_i32(int r, SINT32 v) { put(r, int32_to_floatx80(v)); }
    static void ld_i64(int r, SINT64 v) { put(r, int64_to_floatx80(v)); }
    static void ld_f80(int r, const REG80 &m) { fpu_set_reg80(FPU_STAT.reg[r], m); }

    // Eighteen digits, most significant byte first; nibbles above 9 count as
    // they are and byte 9 gives only the sign.
    static void ld_bcd(int r, const REG80 &m) {
        UINT64 v = 0;
        // Each byte adds two digits: 0x12 in byte 1 and 0x34 in byte 0 give 12, then 12 * 100 + 34
        // = 1234. Even with nibbles of 15 throughout, the sum stays near 1.67e18 and fits a signed
        // 64-bit integer.
        for (int i = 8; i >= 0; i--) v = v * 100 + (UINT64)((m.b[i] >> 4) * 10 + (m.b[i] & 0x0f));
        if (m.b[9] & 0x80) v = 0 - v;
        put(r, int64_to_floatx80((SINT64)v));
    }

    static void ldconst(int r, int k) { put(r, k < 6 ? float64_to_floatx80(FPU_CONST_BITS[k]) : kZero); }

    // ---- stores -------------------------------------------------------------------

    static UINT32 st_f32(int r) { return floatx80_to_float32(get(r)); }
    static UINT64 st_f64(int r) { return floatx80_to_float64(get(r)); }
    static REG80 st_f80(int r) { return fpu_reg80(FPU_STAT.reg[r]); }

    // The conversion is done, and a temporary rounding mode put back, before
    // the store can fault.
    template <typename T, T (*conv)(floatx80)> static T convert(int r, bool chop) {
        report_begin();
        const UINT8 saved = float_rounding_mode;
        // Chopping overrides the guest's rounding for one conversion: 2.7 becomes 2, where
        // round-to-nearest would give 3.
        if (chop) float_rounding_mode = float_round_to_zero;
        const T v = conv(get(r));
        float_rounding_mode = saved;
        report_end();
        return v;
    }
    static SINT32 st_i32(int r, bool chop) { return convert<int32, floatx80_to_int32>(r, chop); }
    static SINT64 st_i64(int r, bool chop) { return convert<int64, floatx80_to_int64>(r, chop); }

    // Truncated toward zero; digits beyond the eighteenth are dropped.
    static REG80 st_bcd(int r) {
        UINT64 v = (UINT64)convert<int64, floatx80_to_int64>(r, true);
        REG80 m;
        memset(m.b, 0, sizeof(m.b));
        if ((SINT64)v < 0) {
            m.b[9] = 0x80;
            // Negating as unsigned gives the right magnitude even for the lowest 64-bit value,
            // where signed negation would overflow.
            v = 0 - v;
        }
        for (int i = 0; i < 9; i++) {
            // The units digit goes in the low nibble and the tens digit in the high one, so 1234
            // is stored as 0x34, then 0x12, the reverse of ld_bcd.
            m.b[i] = (UINT8)((v % 10) | (((v / 10) % 10) << 4));
            v /= 100;
        }
        return m;
    }

    // ---- register moves -----------------------------------------------------------

    static void copy(int d, int s) {
        // The tag travels with the value, so copying an empty register makes the destination
        // empty.
        FPU_STAT.reg[d] = FPU_STAT.reg[s];
        FPU_STAT.tag[d] = FPU_STAT.tag[s];
    }
    static void xch(int a, int b) {
        std::swap(FPU_STAT.reg[a], FPU_STAT.reg[b]);
        std::swap(FPU_STAT.tag[a], FPU_STAT.tag[b]);
    }
    static void ffree(int r) {
        FPU_STAT.tag[r] = TAG_Empty;
        FPU_STAT.mmxenable = 0;
    }

    // ---- ST(0) operations -----------------------------------------------------------

    static void fchs() { FPU_STAT.reg[fpu_st(0)].d.high ^= 0x8000; }
    static void fabs() { FPU_STAT.reg[fpu_st(0)].d.high &= 0x7fff; }

    static bool is_inf(floatx80 a) { return (a.high & 0x7fff) == 0x7fff && a.low == 0x8000000000000000ULL; }

    static void fxam() {
        const int r = fpu_st(0);
        const floatx80 v = get(r);
        UINT16 sw = FPU_STATUSWORD & ~(FP_C3 | FP_C2 | FP_C1 | FP_C0);
        if (v.high & 0x8000) sw |= FP_C1;
        // Emptiness is tested first because a freed register still holds its old bits. NaN comes
        // before the comparison with zero, which also matches -0; there C1 carries the sign.
        if (FPU_STAT.tag[r] == TAG_Empty) sw |= FP_C3 | FP_C0;
        else if (floatx80_is_nan(v)) sw |= FP_C0;
        else if (is_inf(v)) sw |= FP_C2 | FP_C0;
        else if (floatx80_eq(v, kZero)) sw |= FP_C3;
        else sw |= FP_C2;
        FPU_STATUSWORD = sw;
    }

    static double x_of(int i) { return floatx80_to_c_double(get(fpu_st(i))); }

    static void f2xm1() { put(fpu_st(0), c_double_to_floatx80(fpu_exp2m1(x_of(0)))); }
    // The product replaces ST(1) and the pop then makes it the new top: with 3 in ST(1) and 8 in
    // ST(0), fyl2x passes log2(8) = 3 and leaves 9.
    static void log2_times(double t) {
        const int st1 = fpu_st(1);
        put(st1, floatx80_mul(get(st1), c_double_to_floatx80(t)));
        pop();
    }
    // From 1/2 to 2 the extended x - 1 is exact and keeps the bits that the
    // double of x would drop; log2(1) is +0 in every rounding mode.
    static void fyl2x() {
        const floatx80 x = get(fpu_st(0));
        // Exponents 0x3ffe and 0x3fff cover 1/2 up to but not including 2. The sign is part of the
        // compared word, so negative values take the std::log2 path.
        if (x.high != 0x3ffe && x.high != 0x3fff) {
            log2_times(std::log2(x_of(0)));
            return;
        }
        const double d = floatx80_to_c_double(floatx80_sub(x, kOne));
        // When rounding down, 1 - 1 yields -0; the comparison matches either zero and substitutes
        // +0.
        log2_times(d == 0.0 ? 0.0 : fpu_log2p1(d));
    }
    static void fyl2xp1() { log2_times(fpu_log2p1(x_of(0))); }

    // ST(0) = f(x) with the flags reported and C2 cleared
    template <double (*f)(double)> static void unary_c2() {
        // The reported flags come from the conversions to and from double, since the host function
        // does not touch the kit's flags. C2 clear tells the guest that the operand was accepted.
        report_begin();
        put(fpu_st(0), c_double_to_floatx80(f(x_of(0))));
        FPU_STATUSWORD &= ~FP_C2;
        report_end();
    }
    static void fsin() { unary_c2<std::sin>(); }
    static void fcos() { unary_c2<std::cos>(); }
    static void fptan() {
        report_begin();
        put(fpu_st(0), c_double_to_floatx80(std::tan(x_of(0))));
        push();
        // The tangent moves to ST(1) when constant 0 of the load table is pushed above it.
        ldconst(fpu_st(0), 0);
        FPU_STATUSWORD &= ~FP_C2;
        report_end();
    }
    static void fsincos() {
        report_begin();
        double s, c;
        ::sincos(x_of(0), &s, &c);
        // Both results are computed before ST(0) is overwritten. The sine takes the operand's
        // place and the cosine is pushed, ending up in ST(0).
        put(fpu_st(0), c_double_to_floatx80(s));
        push();
        put(fpu_st(0), c_double_to_floatx80(c));
        FPU_STATUSWORD &= ~FP_C2;
        report_end();
    }
    static void fpatan() {
        report_begin();
        const double x = x_of(0);
        const double y = x_of(1);
        // atan2 uses the signs of both operands to find the quadrant: ST(1) = 1 and ST(0) = -1
        // give 3π/4. The result lands in ST(1) and becomes the top after the pop.
        put(fpu_st(1), c_double_to_floatx80(std::atan2(y, x)));
        report_end();
        pop();
    }
    static void fscale() {
        // The scale is truncated toward zero: 2.7 in ST(1) multiplies by 4, and -1.5 by 1/2.
        const double n = std::trunc(x_of(1));
        const int r = fpu_st(0);
        put(r, floatx80_mul(get(r), c_double_to_floatx80(std::pow(2.0, n))));
    }
    static void fxtract() {
        const int r = fpu_st(0);
        floatx80 s = get(r);
        // Removing the bias gives the exponent, and forcing the biased exponent to 0x3fff leaves
        // the significand. For 12.0 = 1.5 * 2^3, 3.0 replaces the operand and 1.5 is pushed above
        // it.
        const int e = (s.high & 0x7fff) - 0x3fff;
        s.high = (UINT16)((s.high & 0x8000) | 0x3fff);
        put(r, int64_to_floatx80(e));
        push();
        put(fpu_st(0), s);
    }

    static void fsqrt() {
        report_begin();
        put(fpu_st(0), floatx80_sqrt(get(fpu_st(0))));
        report_end();
    }
    static void frndint() {
        report_begin();
        put(fpu_st(0), floatx80_round_to_int(get(fpu_st(0))));
        report_end();
    }

    // ST(0) reduced by ST(1), exactly: complete, or partial with C2 set to
    // ask for another step; a NaN result leaves the condition codes
    static void remainder(bool nearest) {
        const int r = fpu_st(0);
        report_begin();
        // The quotient is truncated for fprem and rounded to nearest for fprem1: 7 by 4 leaves 3
        // with quotient 1, or -1 with quotient 2. A partial result goes back to ST(0), so the
        // guest can repeat the instruction until C2 is clear.
        const floatx80_remainder rem = floatx80_partial_rem(get(r), get(fpu_st(1)), nearest);
        put(r, rem.value);
        if (!floatx80_is_nan(rem.value)) fpu_remainder_cc(rem.quotient, rem.partial);
        report_end();
    }
    static void fprem() { remainder(false); }
    static void fprem1() { remainder(true); }

    // ---- unit state -----------------------------------------------------------------

    static void on_control() { float_rounding_mode = (UINT8)FPU_STAT.round; }
    static void reset_extra() {
        // A reset unit rounds to nearest even, and the kit's copy has to follow.
        float_rounding_mode = float_round_nearest_even;
        FPU_STAT.mmxenable = 0;
    }
    static bool env32() { return CPU_INST_OP32 != 0; }

    // Moves the full 80-bit register image without conversion, so NaN payloads survive a save and
    // restore.
    static void fx_slot_write(UINT32 off, int r) { fpu_memorywrite_f(off, fpu_reg80(FPU_STAT.reg[r])); }
    static void fx_slot_read(UINT32 off, int r) { fpu_set_reg80(FPU_STAT.reg[r], fpu_memoryread_f(off)); }
};

}  // namespace

// Builds the SF_ handlers on the static functions of fpu_sf, so their names and signatures must
// fit what the macro expects.
FPU_DEFINE_SET(SF, fpu_sf)

void fpu80_resume() { float_rounding_mode = (UINT8)((FPU_CTRLWORD >> 10) & 3); }
