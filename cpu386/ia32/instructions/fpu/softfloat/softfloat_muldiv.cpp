// Soft-float kit: extended multiplication and division.

#include "cpu386/ia32/instructions/fpu/softfloat/softfloat_internal.h"

using namespace softfloat;

// Multiplies and divides 80-bit extended values. Both operations clear float_rounded_up first so
// that early returns report no rounding up, then settle NaNs, infinities and zeros in a fixed
// order. What is left becomes an integer significand with its top bit set plus round bits, which
// x80_round_pack rounds and fits to the range.
floatx80 floatx80_mul(floatx80 a, floatx80 b) {
    float_rounded_up = false;
    const Operand x = x80_unpack(a);
    const Operand y = x80_unpack(b);
    if (either_nan_or_unsupported(x, y)) return x80_nan_binary(a, x.cls, b, y.cls);
    const bool sign = x.sign != y.sign;
    if (x.cls == cls_inf || y.cls == cls_inf) {
        if (x.cls == cls_zero || y.cls == cls_zero) return x80_invalid();
        if (x.denormal || y.denormal) raise(float_flag_denormal);
        return x80_inf(sign);
    }
    if (x.denormal || y.denormal) raise(float_flag_denormal);
    if (x.cls == cls_zero || y.cls == cls_zero) return x80_zero(sign);

    u128 p = u128(x.sig) * y.sig;  // in [2^126, 2^128)
    int32 exp = x.exp + y.exp - x80_bias + 1;
    // 1.0 * 1.0 gives p = 2^126 and exp = bias + 1; the shift and the decrement bring that back to
    // bias.
    if (!(p >> 127)) {
        p <<= 1;
        exp--;
    }
    return x80_round_pack(sign, exp, UINT64(p >> 64), UINT64(p));
}

floatx80 floatx80_div(floatx80 a, floatx80 b) {
    float_rounded_up = false;
    const Operand x = x80_unpack(a);
    const Operand y = x80_unpack(b);
    if (either_nan_or_unsupported(x, y)) return x80_nan_binary(a, x.cls, b, y.cls);
    const bool sign = x.sign != y.sign;
    if (x.cls == cls_inf) {
        if (y.cls == cls_inf) return x80_invalid();
        if (y.denormal) raise(float_flag_denormal);
        return x80_inf(sign);
    }
    if (y.cls == cls_zero) {
        if (x.cls == cls_zero) return x80_invalid();
        // Returning before the denormal check means a denormal divided by zero raises
        // divide-by-zero alone.
        raise(float_flag_divbyzero);
        return x80_inf(sign);
    }
    if (x.denormal || y.denormal) raise(float_flag_denormal);
    if (y.cls == cls_inf || x.cls == cls_zero) return x80_zero(sign);

    // A 64-bit quotient with bit 63 set, and the remainder as round bits.
    int32 exp = x.exp - y.exp + x80_bias;
    u128 n;
    // Picking the shift by this comparison keeps the quotient in [2^63, 2^64), so it fits q
    // exactly.
    if (x.sig >= y.sig) {
        n = u128(x.sig) << 63;
    } else {
        n = u128(x.sig) << 64;
        exp--;
    }
    const UINT64 q = UINT64(n / y.sig);
    const UINT64 r = UINT64(n) - q * y.sig;
    UINT64 rest = 0;
    if (r) {
        // Comparing r with y.sig - r avoids 2 * r, which could overflow.
        const UINT64 other = y.sig - r;
        rest = r == other ? x80_int_bit : r > other ? x80_int_bit | 1 : 1;
    }
    return x80_round_pack(sign, exp, q, rest);
}
