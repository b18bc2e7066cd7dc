// Soft-float kit: extended square root.

#include <array>

#include "cpu386/ia32/instructions/fpu/softfloat/softfloat_internal.h"

using namespace softfloat;

namespace {

constexpr UINT64 isqrt_exact(UINT64 v) {
    UINT64 r = 0;
    for (UINT64 bit = UINT64(1) << 62; bit; bit >>= 2) {
        if (v >= r + bit) {
            v -= r + bit;
            r = (r >> 1) + bit;
        } else {
            r >>= 1;
        }
    }
    return r;
}

// Upper bounds of the square roots of the 64-bit values with given top ten
// bits (256 to 1023), each within 2^-9 of the root: starting points for
// Newton's method.
constexpr std::array<UINT32, 768> make_root_table() {
    std::array<UINT32, 768> t{};
    for (UINT64 i = 256; i < 1024; i++) {
        const UINT64 top = i == 1023 ? ~UINT64(0) : ((i + 1) << 54) - 1;
        const UINT64 bound = isqrt_exact(top) + 1;
        t[i - 256] = UINT32(bound > 0xFFFFFFFFu ? 0xFFFFFFFFu : bound);
    }
    return t;
}
constexpr std::array<UINT32, 768> root_table = make_root_table();

// floor(sqrt(v)) for v >= 2^62.
UINT64 isqrt64(UINT64 v) {
    // Integer Newton steps from above stay at or above the root; two of them
    // bring the table's estimate to within one of it.
    UINT64 x = root_table[(v >> 54) - 256];
    x = (x + v / x) >> 1;
    x = (x + v / x) >> 1;
    while (x * x > v) x--;
    return x;
}

}  // namespace

floatx80 floatx80_sqrt(floatx80 a) {
    float_rounded_up = false;
    const Operand x = x80_unpack(a);
    if (is_nan_or_unsupported(x.cls)) return x80_nan_unary(a, x.cls);
    if (x.cls == cls_zero) return a;
    if (x.sign) return x80_invalid();
    if (x.cls == cls_inf) return a;
    if (x.denormal) raise(float_flag_denormal);

    // x = sig * 2^(e - 63); make the exponent even so that the root of
    // n = sig << (63 + odd) is a 64-bit number with bit 63 set.
    const int32 e = x.exp - x80_bias;
    const u128 n = u128(x.sig) << (63 + (e & 1));
    const UINT64 hi = UINT64(n >> 64);
    // A 32-bit root of the top half, then one Newton step from below, which
    // lands within two of the root, and an exact correction.
    const UINT64 s = isqrt64(hi);
    const u128 d = n - (u128(s * s) << 64);  // below 2^97
    u128 root = (u128(s) << 32) + UINT64(d >> 33) / s;
    while ((root >> 64) || root * root > n) root--;
    u128 rem = n - root * root;
    while (rem > 2 * root) {
        rem -= 2 * root + 1;
        root++;
    }
    // The root of an integer is never exactly halfway between two integers.
    const UINT64 rest = rem == 0 ? 0 : rem > root ? x80_int_bit | 1 : 1;
    return x80_round_pack(false, (e >> 1) + x80_bias, UINT64(root), rest);
}
