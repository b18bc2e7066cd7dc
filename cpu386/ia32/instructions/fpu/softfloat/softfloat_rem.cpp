// Soft-float kit: the exact IEEE remainder of extended values.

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

}  // namespace

floatx80 floatx80_rem(floatx80 a, floatx80 b) {
    float_rounded_up = false;
    const Operand x = x80_unpack(a);
    const Operand y = x80_unpack(b);
    if (either_nan_or_unsupported(x, y)) return x80_nan_binary(a, x.cls, b, y.cls);
    if (x.cls == cls_inf || y.cls == cls_zero) return x80_invalid();
    if (x.denormal || y.denormal) raise(float_flag_denormal);
    if (x.cls == cls_zero) return a;
    if (y.cls == cls_inf) return pack_exact(x.sign, x.exp, x.sig);

    const int32 diff = x.exp - y.exp;
    if (diff < -1) return pack_exact(x.sign, x.exp, x.sig);  // below half of y
    if (diff == -1) {
        // |x| lies in [|y|/4, |y|): past the half only when x.sig > y.sig.
        if (x.sig <= y.sig) return pack_exact(x.sign, x.exp, x.sig);
        return pack_exact(!x.sign, x.exp, 2 * y.sig - x.sig);
    }
    // Long division of x.sig * 2^diff by y.sig, keeping the last quotient bit.
    UINT64 r = x.sig;
    bool odd = r >= y.sig;
    if (odd) r -= y.sig;
    for (int32 left = diff; left > 0;) {
        const int step = left > 64 ? 64 : left;
        const u128 n = u128(r) << step;
        const UINT64 q = UINT64(n / y.sig);
        r = UINT64(n - u128(q) * y.sig);
        odd = q & 1;
        left -= step;
    }
    bool sign = x.sign;
    const UINT64 other = y.sig - r;  // distance to the next multiple
    if (r > other || (r == other && odd)) {
        r = other;
        sign = !sign;
    }
    return pack_exact(sign, y.exp, r);
}
