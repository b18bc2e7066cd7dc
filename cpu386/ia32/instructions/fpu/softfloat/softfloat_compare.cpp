// Soft-float kit: extended comparisons and NaN tests.

#include "cpu386/ia32/instructions/fpu/softfloat/softfloat_internal.h"

using namespace softfloat;

namespace {

enum Order { less, equal, greater, unordered };

// Orders two operands; invalid for an unsupported one, for a signalling NaN,
// and for a quiet NaN too when quiet_nan_invalid.
Order compare(floatx80 a, floatx80 b, bool quiet_nan_invalid) {
    const Operand x = x80_unpack(a);
    const Operand y = x80_unpack(b);
    if (either_nan_or_unsupported(x, y)) {
        if (quiet_nan_invalid || x.cls >= cls_snan || y.cls >= cls_snan) raise(float_flag_invalid);
        return unordered;
    }
    if (x.denormal || y.denormal) raise(float_flag_denormal);
    if (x.cls == cls_zero && y.cls == cls_zero) return equal;
    if (x.sign != y.sign) return x.sign ? less : greater;
    // Same sign, at most one zero: order the magnitudes.
    Order mag;
    if (x.cls == cls_zero) mag = less;
    else if (y.cls == cls_zero) mag = greater;
    else if (x.cls == cls_inf || y.cls == cls_inf)
        mag = x.cls == y.cls ? equal : x.cls == cls_inf ? greater : less;
    else if (x.exp != y.exp) mag = x.exp < y.exp ? less : greater;
    else mag = x.sig == y.sig ? equal : x.sig < y.sig ? less : greater;
    if (x.sign && mag != equal) return mag == less ? greater : less;
    return mag;
}

}  // namespace

flag floatx80_eq(floatx80 a, floatx80 b) { return compare(a, b, false) == equal; }

flag floatx80_le(floatx80 a, floatx80 b) {
    const Order o = compare(a, b, true);
    return o == less || o == equal;
}

flag floatx80_lt(floatx80 a, floatx80 b) { return compare(a, b, true) == less; }

flag floatx80_is_nan(floatx80 a) { return (a.high & 0x7FFF) == 0x7FFF && (a.low << 1) != 0; }

flag floatx80_is_signaling_nan(floatx80 a) {
    return floatx80_is_nan(a) && !(a.low & x80_quiet_bit);
}
