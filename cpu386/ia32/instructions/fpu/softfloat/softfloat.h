// Soft-float kit: IEEE 754 extended (80-bit), double and single values on
// plain integers, with the x87's rounding-control codes, exception flags and
// NaN rules. Nothing here uses the host's floating point, so the results are
// the same on every host.
#pragma once

#include "common/vq7types.h"

typedef UINT32 float32;  // single-precision bit pattern
typedef UINT64 float64;  // double-precision bit pattern
typedef SINT32 int32;
typedef SINT64 int64;
typedef bool flag;

// The x87 register format: significand with its explicit integer bit (bit 63)
// and the sign (bit 15) with the biased exponent (bias 16383).
struct floatx80 {
    UINT64 low;
    UINT16 high;
};

// Rounding modes: the x87 rounding-control codes.
enum {
    float_round_nearest_even = 0,
    float_round_down = 1,
    float_round_up = 2,
    float_round_to_zero = 3,
};

// Exception flags: the x87 status-word bits 0-5.
enum {
    float_flag_invalid = 0x01,
    float_flag_denormal = 0x02,
    float_flag_divbyzero = 0x04,
    float_flag_overflow = 0x08,
    float_flag_underflow = 0x10,
    float_flag_inexact = 0x20,
};

// Rounding mode of every operation and conversion (float_round_*).
extern UINT8 float_rounding_mode;
// Flags raised by the operations; they are only ever ORed in, the caller
// clears or seeds them.
extern UINT8 float_exception_flags;
// Significand width that floatx80_add/sub/mul/div/sqrt round to: 32 (24 bits),
// 64 (53 bits) or 80 (64 bits, the default); any other value counts as 80.
extern UINT8 floatx80_rounding_precision;
// Set by every operation but the compares: true when the delivered result is
// larger in magnitude than the exact one (the x87's C1 after an inexact
// result), false otherwise.
extern flag float_rounded_up;

// The x87 default NaN (the "real indefinite").
constexpr floatx80 floatx80_default_nan = {0xC000000000000000ULL, 0xFFFF};

// Arithmetic. Denormal and pseudo-denormal operands raise the denormal flag;
// unnormals, pseudo-infinities and pseudo-NaNs are invalid and give the
// default NaN.
floatx80 floatx80_add(floatx80 a, floatx80 b);
floatx80 floatx80_sub(floatx80 a, floatx80 b);
floatx80 floatx80_mul(floatx80 a, floatx80 b);
floatx80 floatx80_div(floatx80 a, floatx80 b);
floatx80 floatx80_sqrt(floatx80 a);
// IEEE remainder a - b * n with n = a / b rounded to the nearest integer (ties
// to even), computed exactly and completely.
floatx80 floatx80_rem(floatx80 a, floatx80 b);
// One step of the x87's partial remainder: a - b * q with q = a / b truncated
// (FPREM) or, when nearest, rounded to the nearest integer with ties to even
// (FPREM1). When the exponents of a and b lie less than 64 apart the step is
// complete and exact and quotient holds the low 64 bits of q. Otherwise it is
// partial: a is reduced exactly by a truncated multiple of b * 2^k, k being
// the difference less 32 rounded down to a multiple of 32, so that 32 to 63 of
// the difference are left for the next step; quotient is then 0. A NaN value
// (a NaN operand or an invalid operation) has neither quotient nor step: the
// x87 then leaves its condition codes as they were.
struct floatx80_remainder {
    floatx80 value;
    UINT64 quotient;
    flag partial;
};
floatx80_remainder floatx80_partial_rem(floatx80 a, floatx80 b, flag nearest);
// Rounds to an integral value by the rounding mode (not by the precision).
floatx80 floatx80_round_to_int(floatx80 a);

// Compares. eq raises invalid only for a signalling NaN (or an unsupported
// encoding); lt and le raise it for any NaN. Unordered operands compare false.
// Denormal operands raise the denormal flag.
flag floatx80_eq(floatx80 a, floatx80 b);
flag floatx80_le(floatx80 a, floatx80 b);
flag floatx80_lt(floatx80 a, floatx80 b);

// Exponent field 7FFFh with any fraction bit (bits 62-0) set.
flag floatx80_is_nan(floatx80 a);
// A NaN whose quiet bit (62) is clear.
flag floatx80_is_signaling_nan(floatx80 a);

// Conversions to integers: a NaN, an unsupported encoding or a value outside
// the range gives the integer indefinite (the most negative value) with invalid.
// Like the x87's stores, these and the narrowing conversions raise no denormal
// flag.
int32 floatx80_to_int32(floatx80 a);
int32 floatx80_to_int32_round_to_zero(floatx80 a);
int64 floatx80_to_int64(floatx80 a);
int64 floatx80_to_int64_round_to_zero(floatx80 a);

// Conversions between the formats. Narrowing rounds by the rounding mode (not
// by the precision); widening is exact, quiets a signalling NaN with invalid
// and raises the denormal flag for a denormal.
float32 floatx80_to_float32(floatx80 a);
float64 floatx80_to_float64(floatx80 a);
floatx80 int32_to_floatx80(int32 a);
floatx80 int64_to_floatx80(int64 a);
floatx80 float32_to_floatx80(float32 a);
floatx80 float64_to_floatx80(float64 a);
