// Soft-float kit: NaN results by the x87's rules.

#include "cpu386/ia32/instructions/fpu/softfloat/softfloat_internal.h"

namespace softfloat {

namespace {

floatx80 quiet(floatx80 a) { return floatx80{a.low | x80_quiet_bit, a.high}; }

}  // namespace

floatx80 x80_nan_unary(floatx80 a, Class c) {
    if (c == cls_unsupported) return x80_invalid();
    if (c == cls_snan) raise(float_flag_invalid);
    return quiet(a);
}

floatx80 x80_nan_binary(floatx80 a, Class ca, floatx80 b, Class cb) {
    if (ca == cls_unsupported || cb == cls_unsupported) return x80_invalid();
    if (ca == cls_snan || cb == cls_snan) raise(float_flag_invalid);
    if (!is_nan_or_unsupported(cb)) return quiet(a);
    if (!is_nan_or_unsupported(ca)) return quiet(b);
    // Two NaNs: a quiet one before a signalling one, else the larger
    // significand, else the positive one.
    if (ca != cb) return quiet(ca == cls_qnan ? a : b);
    if (a.low != b.low) return quiet(b.low > a.low ? b : a);
    return quiet(b.high < a.high ? b : a);
}

}  // namespace softfloat
