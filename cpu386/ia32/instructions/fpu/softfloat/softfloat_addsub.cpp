// Soft-float kit: extended addition and subtraction.

#include "cpu386/ia32/instructions/fpu/softfloat/softfloat_internal.h"

using namespace softfloat;

namespace {

// x + y where y's sign has already been flipped for a subtraction.
floatx80 add_signed(floatx80 a, floatx80 b, Operand x, Operand y) {
    // The raw a and b go along, so in a subtraction the NaN choice sees b with its own sign; only
    // y's unpacked sign was flipped.
    if (either_nan_or_unsupported(x, y)) return x80_nan_binary(a, x.cls, b, y.cls);
    if (x.denormal || y.denormal) raise(float_flag_denormal);
    if (x.cls == cls_inf) {
        if (y.cls == cls_inf && x.sign != y.sign) return x80_invalid();
        return x80_inf(x.sign);
    }
    if (y.cls == cls_inf) return x80_inf(y.sign);
    if (x.cls == cls_zero) {
        if (y.cls == cls_zero) {
            const bool sign = x.sign == y.sign ? x.sign : float_rounding_mode == float_round_down;
            return x80_zero(sign);
        }
        // Adding zero still rounds, since the other operand may carry more bits than the selected
        // precision keeps.
        return x80_round_pack(y.sign, y.exp, y.sig, 0);
    }
    if (y.cls == cls_zero) return x80_round_pack(x.sign, x.exp, x.sig, 0);

    // Put the larger magnitude first.
    if (y.exp > x.exp || (y.exp == x.exp && y.sig > x.sig)) {
        const Operand t = x;
        x = y;
        y = t;
    }
    const int32 diff = x.exp - y.exp;
    const u128 big = u128(x.sig) << 64;
    // The low 64 bits hold what alignment shifts out. Bits are jammed only when diff exceeds 64,
    // and then a subtraction renormalizes by at most one place, so the sticky bit stays below the
    // rounding point.
    const u128 small = shift_right_jam(u128(y.sig) << 64, diff);
    int32 exp = x.exp;
    u128 r;
    if (x.sign == y.sign) {
        r = big + small;
        if (r < big) {  // carry out of bit 127
            // The carry was lost from the 128-bit sum, so it is put back as bit 127; the old bit 0
            // stays sticky.
            r = (r >> 1) | (r & 1) | (u128(1) << 127);
            exp++;
        }
    } else {
        r = big - small;
        if (!r) return x80_zero(float_rounding_mode == float_round_down);
        const UINT64 hi = UINT64(r >> 64);
        // The upper half can cancel completely: 8000000000000000h less FFFFFFFFFFFFFFFFh one
        // exponent lower leaves only bit 63 of r, giving a shift of 64.
        const int shift = hi ? clz64(hi) : 64 + clz64(UINT64(r));
        r <<= shift;
        exp -= shift;
    }
    return x80_round_pack(x.sign, exp, UINT64(r >> 64), UINT64(r));
}

}  // namespace

floatx80 floatx80_add(floatx80 a, floatx80 b) {
    float_rounded_up = false;
    return add_signed(a, b, x80_unpack(a), x80_unpack(b));
}

floatx80 floatx80_sub(floatx80 a, floatx80 b) {
    float_rounded_up = false;
    Operand y = x80_unpack(b);
    y.sign = !y.sign;
    return add_signed(a, b, x80_unpack(a), y);
}
