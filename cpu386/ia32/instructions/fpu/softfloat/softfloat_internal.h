// Soft-float kit: operand classes, packing and the shared rounding step.
#pragma once

#include "cpu386/ia32/instructions/fpu/softfloat/softfloat.h"

namespace softfloat {

using u128 = unsigned __int128;

constexpr int32 x80_bias = 0x3FFF;
constexpr int32 x80_exp_max = 0x7FFE;  // largest finite exponent field
constexpr UINT64 x80_int_bit = 0x8000000000000000ULL;
constexpr UINT64 x80_quiet_bit = 0x4000000000000000ULL;

enum Class : UINT8 { cls_zero, cls_finite, cls_inf, cls_qnan, cls_snan, cls_unsupported };

// An operand taken apart. Finite values are normalized: bit 63 of sig is set
// and exp is the biased exponent of that form (below 1 for denormals).
struct Operand {
    Class cls;
    bool sign;
    bool denormal;  // a denormal or pseudo-denormal encoding
    int32 exp;
    UINT64 sig;
};

inline int clz64(UINT64 v) { return __builtin_clzll(v); }

// v >> count, with every bit shifted out ORed into bit 0.
inline u128 shift_right_jam(u128 v, int32 count) {
    if (count <= 0) return v;
    if (count >= 128) return v != 0;
    return (v >> count) | ((v << (128 - count)) != 0);
}

inline Operand x80_unpack(floatx80 a) {
    Operand o;
    o.sign = (a.high >> 15) != 0;
    o.denormal = false;
    o.exp = a.high & 0x7FFF;
    o.sig = a.low;
    if (o.exp == 0x7FFF) {
        if (!(o.sig & x80_int_bit)) o.cls = cls_unsupported;
        else if (!(o.sig << 1)) o.cls = cls_inf;
        else o.cls = (o.sig & x80_quiet_bit) ? cls_qnan : cls_snan;
    } else if (o.exp == 0) {
        if (!o.sig) {
            o.cls = cls_zero;
        } else {
            // The field exponent 0 weighs as 1; normalize to the usual form.
            const int shift = clz64(o.sig);
            o.cls = cls_finite;
            o.denormal = true;
            o.sig <<= shift;
            o.exp = 1 - shift;
        }
    } else {
        // Unnormals (integer bit clear, pseudo-zeros included) are not supported.
        o.cls = (o.sig & x80_int_bit) ? cls_finite : cls_unsupported;
    }
    return o;
}

inline bool is_nan_or_unsupported(Class c) { return c >= cls_qnan; }
inline bool either_nan_or_unsupported(const Operand &x, const Operand &y) {
    return is_nan_or_unsupported(x.cls) || is_nan_or_unsupported(y.cls);
}

inline floatx80 x80_pack(bool sign, int32 exp, UINT64 sig) {
    return floatx80{sig, UINT16((sign ? 0x8000 : 0) | exp)};
}

inline floatx80 x80_zero(bool sign) { return x80_pack(sign, 0, 0); }
inline floatx80 x80_inf(bool sign) { return x80_pack(sign, 0x7FFF, x80_int_bit); }

inline void raise(UINT8 flags) { float_exception_flags |= flags; }

inline floatx80 x80_invalid() {
    raise(float_flag_invalid);
    return floatx80_default_nan;
}

// Result of a NaN or unsupported operand of a one-operand operation.
floatx80 x80_nan_unary(floatx80 a, Class c);
// Result when either operand of a two-operand operation is a NaN or
// unsupported: invalid and the default NaN for an unsupported one, else the
// x87's choice between the NaNs, quieted (invalid for a signalling one).
floatx80 x80_nan_binary(floatx80 a, Class ca, floatx80 b, Class cb);

// A rounded value in a 64-bit-aligned form: a normal result has bit 63 of sig
// set and exp in 1..exp_max; a denormal or zero result has exp 0; an overflow
// to infinity has exp exp_max + 1 and sig 0.
struct Rounded {
    int32 exp;
    UINT64 sig;
};

// Rounds sig0:sig1 (sig0 normalized, the value sig0.sig1 * 2^(exp - bias))
// to prec significant bits in a format whose largest finite exponent field is
// exp_max and whose denormals have field exponent 0, by float_rounding_mode.
// Raises overflow, underflow (tiny after rounding and inexact) and inexact,
// and sets float_rounded_up.
Rounded round_pack(bool sign, int32 exp, UINT64 sig0, UINT64 sig1, int prec, int32 exp_max);

// The precision that floatx80_rounding_precision selects.
inline int x80_precision() {
    switch (floatx80_rounding_precision) {
    case 32: return 24;
    case 64: return 53;
    default: return 64;
    }
}

// The fraction below an integer's last bit, kept as round bits: bit 63 weighs
// one half, any lower bit set stands for a non-zero rest.
struct Split {
    UINT64 integer;
    UINT64 fraction;
};

// Integer and fraction parts of sig * 2^(e - 63), for e < 64.
inline Split split_integer(int32 e, UINT64 sig) {
    if (e >= 63) return {sig, 0};
    if (e >= 0) return {sig >> (63 - e), sig << (e + 1)};
    if (e == -1) return {0, sig};
    if (e >= -64) return {0, (sig >> (-1 - e)) | ((sig << (65 + e)) != 0)};
    return {0, 1};
}

// Whether an integer with the given round bits is rounded away from zero.
inline bool round_increments(UINT8 mode, bool sign, UINT64 integer, UINT64 fraction) {
    if (!fraction) return false;
    switch (mode) {
    case float_round_nearest_even:
        return fraction > x80_int_bit || (fraction == x80_int_bit && (integer & 1));
    case float_round_down: return sign;
    case float_round_up: return !sign;
    default: return false;
    }
}

// Rounds an extended result by the rounding precision and packs it.
inline floatx80 x80_round_pack(bool sign, int32 exp, UINT64 sig0, UINT64 sig1) {
    const int prec = x80_precision();
    // Full precision with a normal result and no carry: the common case.
    if (prec == 64 && exp >= 1 && exp <= x80_exp_max && ~sig0) {
        const bool up = round_increments(float_rounding_mode, sign, sig0, sig1);
        if (sig1) raise(float_flag_inexact);
        float_rounded_up = up;
        return x80_pack(sign, exp, sig0 + up);
    }
    const Rounded r = round_pack(sign, exp, sig0, sig1, prec, x80_exp_max);
    if (r.exp > x80_exp_max) return x80_inf(sign);
    return x80_pack(sign, r.exp, r.sig);
}

}  // namespace softfloat
