// Soft-float kit: rounding an extended value to an integral value.

#include "cpu386/ia32/instructions/fpu/softfloat/softfloat_internal.h"

using namespace softfloat;

// Rounds to an integral value by the current rounding mode: the significand is split into integer
// and fraction, the integer is bumped if the mode asks for it, and the result is normalised again.
floatx80 floatx80_round_to_int(floatx80 a) {
    const Operand x = x80_unpack(a);
    float_rounded_up = false;
    if (is_nan_or_unsupported(x.cls)) return x80_nan_unary(a, x.cls);
    if (x.cls == cls_zero || x.cls == cls_inf) return a;
    if (x.denormal) raise(float_flag_denormal);
    const int32 e = x.exp - x80_bias;
    if (e >= 63) return a;  // no fraction bits

    Split s = split_integer(e, x.sig);
    if (s.fraction) {
        raise(float_flag_inexact);
        if (round_increments(float_rounding_mode, x.sign, s.integer, s.fraction)) {
            s.integer++;
            float_rounded_up = true;
        }
    }
    if (!s.integer) return x80_zero(x.sign);
    // An integer of 3 has 62 leading zeros, giving exponent bias + 1 and significand 3 << 62.
    const int shift = clz64(s.integer);
    return x80_pack(x.sign, x80_bias + 63 - shift, s.integer << shift);
}
