// The host-double x87 sets: registers are host doubles; the exact-integer
// form (kExact) keeps beside each an exact 64-bit integer copy, so integers
// survive a round trip through the register file.

#include <bit>
#include <cmath>
#include <cstring>

#include "cpu386/ia32/instructions/fpu/fpu_esc.h"

namespace {


// Truncating conversions with one fixed answer, the integer indefinite, for
// NaNs and values out of range.
SINT64 dbl_to_i64(double x) {
    // The test is negated so that a NaN, which fails both compares, also gets the fixed answer,
    // and the cast never sees a value whose conversion is undefined. The upper bound is 2^63
    // itself, exclusive, because INT64_MAX has no exact double.
    if (!(x >= -9223372036854775808.0 && x < 9223372036854775808.0)) return INT64_MIN;
    return (SINT64)x;
}
SINT32 dbl_to_i32(double x) {
    if (!(x >= -2147483648.0 && x < 2147483648.0)) return INT32_MIN;
    return (SINT32)x;
}
UINT32 dbl_to_u32(double x) {
    // Here the fixed answer is 0, not an integer indefinite, so st_bcd gets a zero digit from a
    // NaN.
    if (!(x >= 0.0 && x < 4294967296.0)) return 0;
    return (UINT32)x;
}

// v / 2^shift rounded to the nearest integer, ties to even (shift >= 1).
UINT64 round_shift(UINT64 v, int shift) {
    // Beyond 64 the value is below one half and rounds to 0. Exactly 64 needs its own branches,
    // since shifting a 64-bit integer by its full width is undefined.
    if (shift > 64) return 0;
    const UINT64 q = shift == 64 ? 0 : v >> shift;
    const UINT64 rest = shift == 64 ? v : v & ((1ULL << shift) - 1);
    const UINT64 half = 1ULL << (shift - 1);
    // With shift 2, 11 (2.75) has rest 3 over half 2 and gives 3; the ties 10 (2.5) and 14 (3.5)
    // give 2 and 4.
    return q + (rest > half || (rest == half && (q & 1)));
}

UINT64 dbl_bits(double d) { return std::bit_cast<UINT64>(d); }
double bits_dbl(UINT64 b) { return std::bit_cast<double>(b); }

// All state lives in FPU_STAT, and register arguments are physical numbers, not ST(i). The double
// is present in both forms. In the exact form a set int_regvalid flag makes the integer stores
// prefer the copy, so code that writes R(r) directly must also set, drop or deliberately keep the
// copy.
template <bool kExact> struct fpu_hostdbl {
    static constexpr bool kStpClearsC1 = false;

    static double &R(int r) { return FPU_STAT.reg[r].d64; }
    static SINT64 copy_of(int r) { return (SINT64)FPU_STAT.int_reg[r].l64.m12; }
    // Does not test kExact or touch the double: callers reach it inside an exact-only branch or
    // after has_copy, and keep R(r) in step themselves.
    static void set_copy(int r, SINT64 v) {
        FPU_STAT.int_reg[r].l64.m12 = (UINT64)v;
        FPU_STAT.int_regvalid[r] = 1;
    }
    // Constantly false in the plain form, so its stores go through the double.
    static bool has_copy(int r) { return kExact && FPU_STAT.int_regvalid[r]; }
    static void drop_copy(int r) {
        if constexpr (kExact) FPU_STAT.int_regvalid[r] = 0;
    }
    // a double written by anything but the exact loads
    static void set(int r, double v) {
        R(r) = v;
        drop_copy(r);
    }

    // Moves TOP down modulo 8 (0 becomes 7) without looking at the old tag. The slot keeps its
    // previous double and copy flag, so the caller must follow with a load that settles both.
    static void push() {
        FPU_STAT.top = (FPU_STAT.top - 1) & 7;
        FPU_STAT.tag[FPU_STAT.top] = TAG_Valid;
    }
    // Empties the slot before TOP moves off it. The double itself stays behind; only the tag and
    // the copy flag change.
    static void pop() {
        FPU_STAT.tag[FPU_STAT.top] = TAG_Empty;
        drop_copy(FPU_STAT.top);
        FPU_STAT.top = (FPU_STAT.top + 1) & 7;
    }

    // A zero divisor sets ZE; unmasked, the destination is left as it was.
    static void divide(int d, double num, double den) {
        // Negative zero compares equal here too. The early return pairs with the ZE test in esc6,
        // which then skips its pop.
        if (den == 0.0) {
            FPU_STATUSWORD |= FP_ZE;
            if (!(FPU_CTRLWORD & FP_ZE)) return;
        }
        set(d, num / den);
    }

    // Both operands are read before the write, so d and s may be the same register. Values 2 and 3
    // of k do not arrive, as the callers turn them into compares. Results go through set, so a sum
    // of two exact integers keeps no copy.
    static void binop(int k, int d, int s) {
        const double a = R(d);
        const double b = R(s);
        switch (k) {
        case 0: set(d, a + b); return;
        case 1: set(d, a * b); return;
        case 4: set(d, a - b); return;
        case 5: set(d, b - a); return;
        case 6: divide(d, a, b); return;
        case 7: divide(d, b, a); return;
        }
    }

    // 0 greater, 1 less, 2 equal, 3 unordered; a NaN counts as greater
    static int compare(int a, int b) {
        // Tags are judged before values, because a popped slot still holds its old double. The
        // scratch slot is tagged valid by fpu_reset_words so that memory operands pass this test.
        if (FPU_STAT.tag[a] > TAG_Zero || FPU_STAT.tag[b] > TAG_Zero) return 3;
        if (R(a) == R(b)) return 2;
        return R(a) < R(b) ? 1 : 0;
    }

    // ---- loads ----------------------------------------------------------------

    static void ld_f32(int r, UINT32 bits) {
        float f;
        memcpy(&f, &bits, 4);
        set(r, (double)f);
    }
    static void ld_f64(int r, UINT64 bits) { set(r, bits_dbl(bits)); }
    static void ld_i64(int r, SINT64 v) {
        // The double may round: 9007199254740993 (2^53 + 1) becomes 9007199254740992, while the
        // copy keeps the last digit for a later FISTP or FSTP. The scratch slot needs no copy,
        // since arithmetic and compares read only doubles.
        R(r) = (double)v;
        if constexpr (kExact) {
            if (r == FP_SCRATCH) FPU_STAT.int_regvalid[r] = 0;
            else set_copy(r, v);
        }
    }
    static void ld_i32(int r, SINT32 v) { ld_i64(r, v); }

    // An 80-bit image to the nearest double (ties to even): infinities stay
    // infinities, NaNs quiet NaNs with their sign and upper payload, values
    // beyond the double range infinities and below it denormals or zeros.
    // Encodings without the integer bit that the processor refuses
    // (unnormals, pseudo-infinities and pseudo-NaNs) give its default NaN.
    static double narrow80(const REG80 &m) {
        UINT64 sig;
        memcpy(&sig, m.b, 8);
        const UINT64 sign = (UINT64)(m.w[4] >> 15) << 63;
        const int e = m.w[4] & 0x7fff;
        if (e && !(sig >> 63)) return bits_dbl(0xFFF8000000000000ULL);
        if (e == 0x7fff) {
            const UINT64 frac = (sig >> 11) & 0x000FFFFFFFFFFFFFULL;
            // Shifting left by one discards the integer bit, so zero means an empty fraction: an
            // infinity and not a NaN.
            if (!(sig << 1)) return bits_dbl(sign | 0x7FF0000000000000ULL);
            return bits_dbl(sign | 0x7FF8000000000000ULL | frac);
        }
        if (!sig) return bits_dbl(sign);
        // the leading bit's double exponent field; a denormal's field 0
        // weighs as 1
        const int n = std::countl_zero(sig);
        // Moves from exponent bias 16383 to 1023: 1.0 has e = 0x3fff and n = 0, giving 1023. Only
        // denormal images have n above 0, and their de is so low that they round to zero.
        const int de = (e ? e : 1) - n - 0x3fff + 1023;
        if (de >= 0x7ff) return bits_dbl(sign | 0x7FF0000000000000ULL);
        // With the leading one at bit 63, a shift by 11 lands it on bit 52, where it adds one to
        // the exponent field; hence de - 1 below. For 1.0, field 1022 plus that bit makes 1023.
        sig <<= n;
        // a carry out of the significand steps the exponent, up to infinity
        if (de >= 1) return bits_dbl(sign | (((UINT64)(de - 1) << 52) + round_shift(sig, 11)));
        // Each step of de below 1 drops one more bit. 2^-1074 has de = -51 and shift 63, giving 1,
        // the smallest denormal; 2^-1075 has shift 64, a tie that goes to 0. A carry into bit 52
        // correctly forms the smallest normal.
        return bits_dbl(sign | round_shift(sig, 12 - de));
    }

    static void ld_f80(int r, const REG80 &m) {
        R(r) = narrow80(m);
        if constexpr (kExact) {
            // Cleared first, so that each early return below leaves the register without a copy.
            FPU_STAT.int_regvalid[r] = 0;
            if (std::isnan(R(r))) return;  // a refused encoding has no integer
            UINT64 sig;
            memcpy(&sig, m.b, 8);
            const int e = m.w[4] & 0x7fff;
            const bool neg = (m.w[4] & 0x8000) != 0;
            // Negative zero also takes this path. Its sign survives in the double, which st_f80
            // uses when the copy is 0.
            if (e == 0 && sig == 0) {
                set_copy(r, 0);
                return;
            }
            // The value is sig * 2^(k - 63). For 5.0, k = 2 and frac = 61, so the top three bits,
            // 101, are the integer. Infinities have k above 63 and leave here.
            const int k = e - 0x3fff;
            if (k < 0 || k > 63) return;
            const int frac = 63 - k;
            // A set bit below the binary point means the value is no integer.
            if (frac && (sig & ((1ULL << frac) - 1))) return;
            const UINT64 n = sig >> frac;
            // The range is lopsided: -2^63 fits a signed 64-bit integer and +2^63 does not.
            // Negating in unsigned arithmetic keeps the -2^63 case defined.
            if (!neg && n < (1ULL << 63)) set_copy(r, (SINT64)n);
            else if (neg && n <= (1ULL << 63)) set_copy(r, (SINT64)(0 - n));
        }
    }

    // Nine packed bytes and a nineteenth digit in the low nibble of byte 9.
    static void ld_bcd(int r, const REG80 &m) {
        // Eighteen digits stay below 10^18, so the sum is exact in 64 bits and is rounded only on
        // conversion to double.
        UINT64 sum = 0;
        UINT64 scale = 1;
        for (int i = 0; i < 9; i++) {
            sum += (UINT64)((m.b[i] & 0x0f) + 10 * (m.b[i] >> 4)) * scale;
            scale *= 100;
        }
        double v = (double)sum + (double)((UINT64)(m.b[9] & 0x0f) * 1000000000000000000ULL);
        // Flipping the sign bit lets a packed negative zero load as -0.0.
        if (m.b[9] & 0x80) v = bits_dbl(dbl_bits(v) ^ (1ULL << 63));
        set(r, v);
    }

    static void ldconst(int r, int k) {
        R(r) = bits_dbl(FPU_CONST_BITS[k]);
        // After a push the slot may still carry an old copy flag, which would make a store return
        // the old integer; so the flag is settled for each constant.
        if constexpr (kExact) {
            if (k == 6) set_copy(r, 0);
            else FPU_STAT.int_regvalid[r] = 0;
        }
    }

    // ---- stores ---------------------------------------------------------------

    static UINT32 st_f32(int r) {
        const float f = (float)R(r);
        UINT32 bits;
        memcpy(&bits, &f, 4);
        return bits;
    }
    static UINT64 st_f64(int r) { return dbl_bits(R(r)); }

    // A double to its 80-bit value: exact, denormals normalized, a NaN quiet
    // with its sign and payload.
    static REG80 widen80(double d) {
        const UINT64 bits = dbl_bits(d);
        const UINT16 sign = (UINT16)((bits >> 48) & 0x8000);
        const int e = (int)((bits >> 52) & 0x7ff);
        const UINT64 frac = bits & 0x000FFFFFFFFFFFFFULL;
        UINT64 sig;
        int exp;
        if (e == 0x7ff) {
            // Bit 63 is the explicit integer bit, which doubles leave implicit. Bit 62, the quiet
            // bit, is added only for a nonzero fraction, so infinities stay infinities.
            sig = 0x8000000000000000ULL | (frac << 11) | (frac ? 0x4000000000000000ULL : 0);
            exp = 0x7fff;
        } else if (e) {
            sig = 0x8000000000000000ULL | (frac << 11);
            exp = e - 1023 + 0x3fff;
        } else if (frac) {
            // A double denormal is a normal number in the wider format. For frac = 1, n is 63,
            // which gives sig = 2^63 and exp = 0x3fff - 1074.
            const int n = std::countl_zero(frac);
            sig = frac << n;
            exp = 0x3fff - 1074 + 63 - n;  // frac * 2^-1074
        } else {
            sig = 0;
            exp = 0;
        }
        REG80 m;
        memcpy(m.b, &sig, 8);
        m.d.h = (UINT16)(sign | exp);
        return m;
    }

    static REG80 st_f80(int r) {
        // A zero copy goes to widen80, which keeps the sign of -0.0; the normalizing shift below
        // would also be undefined for zero.
        if (has_copy(r) && copy_of(r) != 0) {
            const SINT64 v = copy_of(r);
            REG80 m;
            // The magnitude 2^63 cannot be had by negating a signed 64-bit value. The word 0xc03e
            // is the sign bit with exponent 0x3fff + 63.
            if (v == INT64_MIN) {
                const UINT64 sig = 0x8000000000000000ULL;
                memcpy(m.b, &sig, 8);
                m.d.h = 0xc03e;
                return m;
            }
            const UINT64 mag = v < 0 ? (UINT64)-v : (UINT64)v;
            // For 5, n = 61, so sig is 5 << 61 and the exponent 0x403e - 61 = 0x4001, the same
            // image ld_f80 decodes to 5.
            const int n = std::countl_zero(mag);
            const UINT64 sig = mag << n;
            memcpy(m.b, &sig, 8);
            m.d.h = (UINT16)((0x403e - n) | (v < 0 ? 0x8000 : 0));
            return m;
        }
        return widen80(R(r));
    }

    static double fround(double x) {
        switch (FPU_STAT.round) {
        case ROUND_Down: return std::floor(x);
        case ROUND_Up: return std::ceil(x);
        // Chop leaves the fraction in place and relies on the caller's truncating conversion.
        case ROUND_Chop: return x;
        default: break;
        }
        // The distance from the floor works for either sign: 2.5 gives 2, 3.5 gives 4, and -2.5
        // has floor -3, which is odd, so it gives -2. For an infinity d is a NaN, both compares
        // fail, and f is returned still infinite.
        const double f = std::floor(x);
        const double d = x - f;
        if (d > 0.5) return f + 1.0;
        if (d < 0.5) return f;
        return (dbl_to_i64(f) & 1) ? f + 1.0 : f;
    }

    // FROUND under the rounding control, or under chop for FISTTP; the
    // control is put back before the store can fault
    static double rounded(int r, bool chop) {
        if (!chop) return fround(R(r));
        const FP_RND saved = FPU_STAT.round;
        FPU_STAT.round = ROUND_Chop;
        const double v = fround(R(r));
        FPU_STAT.round = saved;
        return v;
    }
    static SINT32 st_i32(int r, bool chop) {
        if (has_copy(r)) return (SINT32)(UINT32)copy_of(r);
        return dbl_to_i32(rounded(r, chop));
    }
    static SINT64 st_i64(int r, bool chop) {
        // A copy is already an integer, so neither the rounding control nor chop applies.
        if (has_copy(r)) return copy_of(r);
        return dbl_to_i64(rounded(r, chop));
    }

    // The magnitude is truncated digit by digit; byte 9 takes a nineteenth.
    static REG80 st_bcd(int r) {
        const UINT64 bits = dbl_bits(R(r));
        double x = bits_dbl(bits & ~(1ULL << 63));
        REG80 m;
        for (int i = 0; i < 9; i++) {
            // Each pass peels two digits off the low end: 1234 gives q1 = 123, lo = 4, q2 = 12, hi
            // = 3, byte 0x34, and leaves 12. A fraction disappears in the first pass, as 12.7
            // gives lo = 2.7, cut to 2.
            const double q1 = (double)dbl_to_i64(std::floor(x / 10.0));
            const UINT32 lo = dbl_to_u32(x - 10.0 * q1);
            const double q2 = (double)dbl_to_i64(std::floor(q1 / 10.0));
            const UINT32 hi = dbl_to_u32(q1 - 10.0 * q2);
            m.b[i] = (UINT8)(lo | (hi << 4));
            x = q2;
        }
        // The remainder by ten discards anything above the nineteenth digit. The sign comes from
        // the original bits, since x holds the magnitude.
        m.b[9] = (UINT8)(dbl_to_u32(x - 10.0 * std::floor(x / 10.0)) | ((bits >> 63) ? 0x80 : 0));
        return m;
    }

    // ---- register moves ---------------------------------------------------------

    static void copy(int d, int s) {
        FPU_STAT.reg[d] = FPU_STAT.reg[s];
        FPU_STAT.tag[d] = FPU_STAT.tag[s];
        // The flag travels with the integer, so FLD ST(i) and FST ST(i) keep exactness, and a
        // source without a copy clears the destination's.
        if constexpr (kExact) {
            FPU_STAT.int_reg[d] = FPU_STAT.int_reg[s];
            FPU_STAT.int_regvalid[d] = FPU_STAT.int_regvalid[s];
        }
    }
    static void xch(int a, int b) {
        std::swap(FPU_STAT.reg[a], FPU_STAT.reg[b]);
        std::swap(FPU_STAT.tag[a], FPU_STAT.tag[b]);
        if constexpr (kExact) {
            std::swap(FPU_STAT.int_reg[a], FPU_STAT.int_reg[b]);
            std::swap(FPU_STAT.int_regvalid[a], FPU_STAT.int_regvalid[b]);
        }
    }

    static void ffree(int r) { FPU_STAT.tag[r] = TAG_Empty; }

    // ---- ST(0) operations ---------------------------------------------------------

    static void fchs() {
        const int r = fpu_st(0);
        R(r) = bits_dbl(dbl_bits(R(r)) ^ (1ULL << 63));
        if (has_copy(r)) {
            // +2^63 has no signed 64-bit form, so the copy goes and the double, which holds that
            // power of two exactly, stands alone.
            if (copy_of(r) == INT64_MIN) drop_copy(r);
            else set_copy(r, -copy_of(r));
        }
    }
    static void fabs() {
        const int r = fpu_st(0);
        R(r) = bits_dbl(dbl_bits(R(r)) & ~(1ULL << 63));
        if (has_copy(r)) {
            if (copy_of(r) < 0 && copy_of(r) != INT64_MIN) set_copy(r, -copy_of(r));
            else drop_copy(r);
        }
    }
    static void fxam() {
        const int r = fpu_st(0);
        UINT16 sw = FPU_STATUSWORD & ~(FP_C3 | FP_C2 | FP_C1 | FP_C0);
        if (dbl_bits(R(r)) >> 63) sw |= FP_C1;
        // Emptiness is tested before the value because a popped slot still holds its old number.
        // C1 reports the sign bit even then.
        if (FPU_STAT.tag[r] == TAG_Empty) sw |= FP_C3 | FP_C0;
        else if (R(r) == 0.0) sw |= FP_C3;
        else sw |= FP_C2;
        FPU_STATUSWORD = sw;
    }

    // A program reads C2 set as an unfinished argument reduction and loops; the host functions
    // finish in one call, so it must be clear.
    static void clear_c2() { FPU_STATUSWORD &= ~FP_C2; }

    static void f2xm1() { set(fpu_st(0), fpu_exp2m1(R(fpu_st(0)))); }
    static void log2_times(double t) {
        // The product goes into ST(1), and the pop then makes that slot ST(0). The number is taken
        // first because fpu_st depends on TOP.
        const int st1 = fpu_st(1);
        set(st1, R(st1) * t);
        pop();
    }
    static void fyl2x() { log2_times(std::log2(R(fpu_st(0)))); }
    static void fyl2xp1() { log2_times(fpu_log2p1(R(fpu_st(0)))); }
    static void fptan() {
        set(fpu_st(0), std::tan(R(fpu_st(0))));
        // The tangent stays in its slot and becomes ST(1), with 1.0 on top.
        push();
        ldconst(fpu_st(0), 0);
        clear_c2();
    }
    static void fpatan() {
        const int st1 = fpu_st(1);
        set(st1, std::atan2(R(st1), R(fpu_st(0))));
        pop();
    }
    static void fxtract() {
        const int r = fpu_st(0);
        const double x = R(r);
        // The exponent replaces the operand and the significand is pushed above it: 12 has field
        // 1026, so e = 3 and the new ST(0) is 12 / 8 = 1.5. x is read beforehand because set
        // overwrites it.
        const int e = (int)((dbl_bits(x) >> 52) & 0x7ff) - 1023;
        set(r, (double)e);
        push();
        set(fpu_st(0), x / std::pow(2.0, (double)e));
    }
    static void fprem() {
        const int r = fpu_st(0);
        const double a = R(r);
        const double b = R(fpu_st(1));
        // The quotient is cut toward zero: 17 by 5 gives q = 3 and remainder 2, with C3 and C1 set
        // from the low bits of q. The reduction is reported complete, so C2 ends clear.
        const SINT64 q = dbl_to_i64(a / b);
        set(r, a - (double)q * b);
        fpu_remainder_cc((UINT64)q, false);
    }
    static void fprem1() {
        const int r = fpu_st(0);
        const double a = R(r);
        const double b = R(fpu_st(1));
        const double d = a / b;
        const double f = std::floor(d);
        // The quotient goes to the nearest integer, ties to even: 18 by 5 is 3.6, so q = 4 and the
        // remainder is -2. A quotient of 2.5 stays at 2, and 3.5 becomes 4.
        const double rest = d - f;
        SINT64 q;
        if (rest > 0.5) {
            q = dbl_to_i64(f + 1.0);
        } else {
            q = dbl_to_i64(f);
            if (rest >= 0.5 && (q & 1)) q = dbl_to_i64(f + 1.0);
        }
        set(r, a - (double)q * b);
        fpu_remainder_cc((UINT64)q, false);
    }
    static void fsqrt() { set(fpu_st(0), std::sqrt(R(fpu_st(0)))); }
    static void fsincos() {
        // Both results are computed before the sine overwrites the operand; the cosine is pushed
        // above it.
        double s, c;
        ::sincos(R(fpu_st(0)), &s, &c);
        set(fpu_st(0), s);
        push();
        set(fpu_st(0), c);
        clear_c2();
    }
    // From 2^52 up every double is an integer and stays as it is, as do zeros,
    // infinities and NaNs; a result of zero keeps the sign of x.
    static void frndint() {
        const int r = fpu_st(0);
        const double x = R(r);
        SINT64 n;
        if (std::fabs(x) < 4503599627370496.0) {
            n = dbl_to_i64(fround(x));
            // Converting through an integer loses the sign of zero, so -0.3 rounded to nearest
            // needs copysign to become -0.0. R(r) is written directly, because set would drop the
            // copy.
            R(r) = std::copysign((double)n, x);
        } else if (x >= -9223372036854775808.0 && x < 9223372036854775808.0) {
            n = (SINT64)x;
        } else {
            return;
        }
        if constexpr (kExact) {
            // An existing copy is kept, since it is already an integer and n comes from a double
            // that may have been rounded.
            if (!FPU_STAT.int_regvalid[r]) set_copy(r, n);
        }
    }
    static void fscale() {
        const int r = fpu_st(0);
        set(r, R(r) * std::pow(2.0, (double)dbl_to_i64(R(fpu_st(1)))));
    }
    static void fsin() {
        set(fpu_st(0), std::sin(R(fpu_st(0))));
        clear_c2();
    }
    static void fcos() {
        set(fpu_st(0), std::cos(R(fpu_st(0))));
        clear_c2();
    }

    // ---- unit state -----------------------------------------------------------------

    static void on_control() {}
    // FNINIT leaves the doubles in place, so the flags have to be cleared here for old copies not
    // to outlive the reset.
    static void reset_extra() {
        if constexpr (kExact) memset(FPU_STAT.int_regvalid, 0, 8);
    }
    static bool env32() { return CPU_CS_DESC.d != 0; }

    static void fx_slot_write(UINT32 off, int r) {
        const UINT64 bits = dbl_bits(R(r));
        fpu_memorywrite_d(off, (UINT32)bits);
        fpu_memorywrite_d(off + 4, (UINT32)(bits >> 32));
        if constexpr (kExact) {
            // The slot carries the raw double in bytes 0-7 and the copy in bytes 8-15, a layout
            // that fx_slot_read of the same form takes back. Zero stands for no copy.
            const UINT64 v = has_copy(r) ? (UINT64)copy_of(r) : 0;
            fpu_memorywrite_d(off + 8, (UINT32)v);
            fpu_memorywrite_d(off + 12, (UINT32)(v >> 32));
        } else {
            fpu_memorywrite_d(off + 8, 0x0000ffff);
            fpu_memorywrite_d(off + 12, 0);
        }
    }
    static void fx_slot_read(UINT32 off, int r) {
        const UINT32 lo = fpu_memoryread_d(off);
        R(r) = bits_dbl(lo | ((UINT64)fpu_memoryread_d(off + 4) << 32));
        if constexpr (kExact) {
            const UINT32 vlo = fpu_memoryread_d(off + 8);
            const UINT64 v = vlo | ((UINT64)fpu_memoryread_d(off + 12) << 32);
            FPU_STAT.int_reg[r].l64.m12 = v;
            // A copy of 0 comes back as no copy, which changes no stored value: the double is then
            // zero too, and st_f80 ignores zero copies anyway.
            FPU_STAT.int_regvalid[r] = v != 0;
        }
    }
};

using fpu_db = fpu_hostdbl<false>;
using fpu_db2 = fpu_hostdbl<true>;

}  // namespace

// The handlers are defined outside the unnamed namespace to give them external linkage, while the
// two instantiations behind them stay local.
FPU_DEFINE_SET(DB, fpu_db)
FPU_DEFINE_SET(DB2, fpu_db2)
