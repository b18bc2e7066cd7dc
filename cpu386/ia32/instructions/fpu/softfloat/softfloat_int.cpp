// Soft-float kit: conversions between extended values and integers.

#include "cpu386/ia32/instructions/fpu/softfloat/softfloat_internal.h"

using namespace softfloat;

namespace {

// Rounds a to an integer whose magnitude is at most limit (2^31 or 2^63,
// reached only by negative values) by the given mode; anything else gives the
// indefinite value (the most negative integer).
int64 to_integer(floatx80 a, UINT64 limit, UINT8 mode) {
    const Operand x = x80_unpack(a);
    const int64 indefinite = -int64(limit - 1) - 1;
    float_rounded_up = false;
    if (is_nan_or_unsupported(x.cls) || x.cls == cls_inf) {
        raise(float_flag_invalid);
        return indefinite;
    }
    // Like the x87's stores, no denormal flag for a denormal operand.
    if (x.cls == cls_zero) return 0;
    const int32 e = x.exp - x80_bias;
    if (e > 63) {
        raise(float_flag_invalid);
        return indefinite;
    }
    Split s = split_integer(e, x.sig);
    const bool up = round_increments(mode, x.sign, s.integer, s.fraction);
    // e == 63 leaves no fraction, so the increment cannot wrap.
    if (up) s.integer++;
    if (s.integer > limit || (s.integer == limit && !x.sign)) {
        raise(float_flag_invalid);
        return indefinite;
    }
    if (s.fraction) raise(float_flag_inexact);
    float_rounded_up = up;
    return x.sign ? int64(0 - s.integer) : int64(s.integer);
}

floatx80 from_magnitude(bool sign, UINT64 m) {
    float_rounded_up = false;
    if (!m) return x80_zero(false);
    const int shift = clz64(m);
    return x80_pack(sign, x80_bias + 63 - shift, m << shift);
}

constexpr UINT64 limit32 = UINT64(1) << 31;
constexpr UINT64 limit64 = UINT64(1) << 63;

}  // namespace

int32 floatx80_to_int32(floatx80 a) { return int32(to_integer(a, limit32, float_rounding_mode)); }

int32 floatx80_to_int32_round_to_zero(floatx80 a) {
    return int32(to_integer(a, limit32, float_round_to_zero));
}

int64 floatx80_to_int64(floatx80 a) { return to_integer(a, limit64, float_rounding_mode); }

int64 floatx80_to_int64_round_to_zero(floatx80 a) {
    return to_integer(a, limit64, float_round_to_zero);
}

floatx80 int32_to_floatx80(int32 a) {
    return from_magnitude(a < 0, a < 0 ? 0 - UINT64(int64(a)) : UINT64(a));
}

floatx80 int64_to_floatx80(int64 a) {
    return from_magnitude(a < 0, a < 0 ? 0 - UINT64(a) : UINT64(a));
}
