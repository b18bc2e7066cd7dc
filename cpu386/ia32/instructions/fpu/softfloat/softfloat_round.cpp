// Soft-float kit: rounding of exact results to a format's precision and range.

#include "cpu386/ia32/instructions/fpu/softfloat/softfloat_internal.h"

namespace softfloat {

namespace {

struct Kept {
    u128 value;   // the kept top bits, not yet shifted back
    bool inexact;
    bool increment;
};

// Rounds v (128 bits) to its top prec bits by the rounding mode.
Kept round_bits(bool sign, u128 v, int prec) {
    const u128 rest = v << prec;  // the dropped bits, the half at bit 127
    const UINT64 fraction = UINT64(rest >> 64) | (UINT64(rest) != 0);
    Kept k{v >> (128 - prec), rest != 0, false};
    k.increment = round_increments(float_rounding_mode, sign, UINT64(k.value), fraction);
    if (k.increment) k.value++;
    return k;
}

Rounded overflow(bool sign, int prec, int32 exp_max) {
    raise(float_flag_overflow | float_flag_inexact);
    const UINT8 mode = float_rounding_mode;
    const bool to_inf = mode == float_round_nearest_even || (mode == float_round_up && !sign) ||
                        (mode == float_round_down && sign);
    float_rounded_up = to_inf;
    if (to_inf) return {exp_max + 1, 0};
    return {exp_max, ~UINT64(0) << (64 - prec)};
}

}  // namespace

Rounded round_pack(bool sign, int32 exp, UINT64 sig0, UINT64 sig1, int prec, int32 exp_max) {
    if (exp > exp_max) return overflow(sign, prec, exp_max);

    const u128 v = (u128(sig0) << 64) | sig1;
    if (exp >= 1) {
        Kept k = round_bits(sign, v, prec);
        if (k.inexact) raise(float_flag_inexact);
        float_rounded_up = k.increment;
        if (k.value >> prec) {  // carried into a new leading bit
            k.value >>= 1;
            if (++exp > exp_max) return overflow(sign, prec, exp_max);
        }
        return {exp, UINT64(k.value << (64 - prec))};
    }

    // Below the normal range: x86 calls the result tiny only if, rounded with
    // an unbounded exponent, it would still be below the smallest normal.
    bool tiny = true;
    if (exp == 0) tiny = !(round_bits(sign, v, prec).value >> prec);
    Kept k = round_bits(sign, shift_right_jam(v, 1 - exp), prec);
    if (k.inexact) raise(tiny ? float_flag_underflow | float_flag_inexact : float_flag_inexact);
    float_rounded_up = k.increment;
    const UINT64 sig = UINT64(k.value << (64 - prec));
    // Rounding up to the smallest normal gives it its exponent.
    return {(sig & x80_int_bit) ? 1 : 0, sig};
}

}  // namespace softfloat
