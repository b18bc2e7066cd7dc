// Soft-float kit: exact remainders of extended values, complete (IEEE) and in
// the x87's partial steps.

#include "cpu386/ia32/instructions/fpu/softfloat/softfloat_internal.h"

using namespace softfloat;

namespace {

// m * 2^(exp - bias - 63) for an exactly representable m, packed.
floatx80 pack_exact(bool sign, int32 exp, UINT64 m) {
    if (!m) return x80_zero(sign);
    const int shift = clz64(m);
    const Rounded r = round_pack(sign, exp - shift, m << shift, 0, 64, x80_exp_max);
    return x80_pack(sign, r.exp, r.sig);
}

// NaNs, infinities and zeros, which decide the result alone; true when they did.
bool rem_special(floatx80 a, const Operand &x, floatx80 b, const Operand &y, floatx80 *out) {
    float_rounded_up = false;
    if (either_nan_or_unsupported(x, y)) {
        *out = x80_nan_binary(a, x.cls, b, y.cls);
        return true;
    }
    if (x.cls == cls_inf || y.cls == cls_zero) {
        *out = x80_invalid();
        return true;
    }
    if (x.denormal || y.denormal) raise(float_flag_denormal);
    if (x.cls == cls_zero) {
        *out = a;
        return true;
    }
    if (y.cls == cls_inf) {
        *out = pack_exact(x.sign, x.exp, x.sig);
        return true;
    }
    return false;
}

// x - y * q for finite non-zero x and y, with q = x / y truncated or, when
// nearest, rounded to the nearest integer (ties to even); q's low 64 bits.
floatx80_remainder reduce(const Operand &x, const Operand &y, bool nearest) {
    const int32 diff = x.exp - y.exp;
    if (diff < 0) {
        // |x| < |y|: q is 0, or 1 when rounding and |x| passes half of |y|
        // (for diff -1 that is x.sig > y.sig).
        if (!nearest || diff < -1 || x.sig <= y.sig) return {pack_exact(x.sign, x.exp, x.sig), 0, false};
        return {pack_exact(!x.sign, x.exp, 2 * y.sig - x.sig), 1, false};
    }
    // Long division of x.sig * 2^diff by y.sig.
    UINT64 r = x.sig;
    UINT64 q = r >= y.sig;
    if (q) r -= y.sig;
    for (int32 left = diff; left > 0;) {
        const int step = left > 64 ? 64 : left;
        const u128 n = u128(r) << step;
        const UINT64 part = UINT64(n / y.sig);
        r = UINT64(n - u128(part) * y.sig);
        q = step == 64 ? part : (q << step) | part;
        left -= step;
    }
    bool sign = x.sign;
    const UINT64 other = y.sig - r;  // distance to the next multiple
    if (nearest && (r > other || (r == other && (q & 1)))) {
        r = other;
        sign = !sign;
        q++;
    }
    return {pack_exact(sign, y.exp, r), q, false};
}

}  // namespace

floatx80 floatx80_rem(floatx80 a, floatx80 b) {
    const Operand x = x80_unpack(a);
    const Operand y = x80_unpack(b);
    floatx80 special;
    if (rem_special(a, x, b, y, &special)) return special;
    return reduce(x, y, true).value;
}

floatx80_remainder floatx80_partial_rem(floatx80 a, floatx80 b, flag nearest) {
    const Operand x = x80_unpack(a);
    Operand y = x80_unpack(b);
    floatx80 special;
    if (rem_special(a, x, b, y, &special)) return {special, 0, false};
    const int32 diff = x.exp - y.exp;
    if (diff < 64) return reduce(x, y, nearest);
    // Partial: a truncated multiple of b * 2^k, which leaves 32 to 63 of the
    // difference for the next step.
    y.exp += (diff - 32) & ~31;
    return {reduce(x, y, false).value, 0, true};
}
