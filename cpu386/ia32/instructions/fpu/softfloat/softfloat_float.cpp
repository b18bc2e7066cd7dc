// Soft-float kit: conversions between extended, double and single values.

#include "cpu386/ia32/instructions/fpu/softfloat/softfloat_internal.h"

using namespace softfloat;

namespace {

// An IEEE interchange format by its field widths.
struct Format {
    int frac_bits;
    int exp_bits;
    // 127 for 8 exponent bits, 1023 for 11.
    constexpr int32 bias() const { return (1 << (exp_bits - 1)) - 1; }
    constexpr int32 exp_all_ones() const { return (1 << exp_bits) - 1; }
    constexpr UINT64 frac_mask() const { return (UINT64(1) << frac_bits) - 1; }
    constexpr UINT64 pack(bool sign, int32 exp, UINT64 frac) const {
        // The fields are ORed together unmasked, so exp and frac must already fit their widths.
        return (UINT64(sign) << (frac_bits + exp_bits)) | (UINT64(exp) << frac_bits) | frac;
    }
};
constexpr Format single_format{23, 8};
constexpr Format double_format{52, 11};

floatx80 widen(UINT64 bits, Format f) {
    float_rounded_up = false;
    const bool sign = (bits >> (f.frac_bits + f.exp_bits)) & 1;
    const int32 exp = int32(bits >> f.frac_bits) & f.exp_all_ones();
    const UINT64 frac = bits & f.frac_mask();
    // 40 for single, 11 for double.
    const int up = 63 - f.frac_bits;  // fraction bits move up to bit 62 down
    if (exp == f.exp_all_ones()) {
        if (!frac) return x80_inf(sign);
        // The move puts the source's quiet bit at bit 62, so the extended quiet-bit test below
        // works for both formats.
        const floatx80 nan = x80_pack(sign, 0x7FFF, x80_int_bit | (frac << up));
        return x80_nan_unary(nan, (nan.low & x80_quiet_bit) ? cls_qnan : cls_snan);
    }
    if (exp == 0) {
        if (!frac) return x80_zero(sign);
        raise(float_flag_denormal);
        // Every narrower denormal is normal in the extended format. The smallest single, frac 1,
        // has shift 63 and gets exponent 16383 + 1 - 127 - 23 + 63 - 63 = 16234, which is 2^-149.
        const int shift = clz64(frac);
        // frac * 2^(1 - bias - frac_bits), normalized
        return x80_pack(sign, x80_bias + 1 - f.bias() - f.frac_bits + 63 - shift, frac << shift);
    }
    return x80_pack(sign, exp - f.bias() + x80_bias, x80_int_bit | (frac << up));
}

UINT64 narrow(floatx80 a, Format f) {
    float_rounded_up = false;
    const Operand x = x80_unpack(a);
    const UINT64 quiet = UINT64(1) << (f.frac_bits - 1);
    switch (x.cls) {
    case cls_zero: return f.pack(x.sign, 0, 0);
    case cls_inf: return f.pack(x.sign, f.exp_all_ones(), 0);
    case cls_unsupported:
        raise(float_flag_invalid);
        // Sign set and only the quiet bit in the fraction: the narrow form of the default NaN,
        // FFC00000h for single.
        return f.pack(true, f.exp_all_ones(), quiet);
    case cls_snan:
    case cls_qnan:
        if (x.cls == cls_snan) raise(float_flag_invalid);
        // The top fraction bits carry over.
        return f.pack(x.sign, f.exp_all_ones(), ((a.low << 1) >> (64 - f.frac_bits)) | quiet);
    default: break;
    }
    // Like the x87's stores, no denormal flag for a denormal operand.
    const int32 exp = x.exp - x80_bias + f.bias();
    // The precision counts the integer bit, hence frac_bits + 1. exp may be below 1 here;
    // round_pack then delivers a denormal or zero with exponent field 0.
    const Rounded r = round_pack(x.sign, exp, x.sig, 0, f.frac_bits + 1, f.exp_all_ones() - 1);
    // round_pack reports infinity as exp_max + 1, which is the all-ones field.
    if (r.exp >= f.exp_all_ones()) return f.pack(x.sign, f.exp_all_ones(), 0);
    // Moves the significand down to the fraction's place; the mask drops the integer bit, which
    // these formats leave implicit.
    return f.pack(x.sign, r.exp, (r.sig >> (63 - f.frac_bits)) & f.frac_mask());
}

}  // namespace

float32 floatx80_to_float32(floatx80 a) { return float32(narrow(a, single_format)); }

float64 floatx80_to_float64(floatx80 a) { return narrow(a, double_format); }

floatx80 float32_to_floatx80(float32 a) { return widen(a, single_format); }

floatx80 float64_to_floatx80(float64 a) { return widen(a, double_format); }
