// Operand generators for the soft-float comparison with the host.

#include "operands.h"

// Produces pseudo-random operands that favour rounding ties, range limits and special encodings.
// Every generator draws from the caller's Rng, whose state advances by a fixed step per draw, so a
// seed and the order of calls determine the whole sequence; adding or moving a draw changes all
// later operands. random_significand and make supply the pieces, random_x80 covers the extended
// format as a whole, and the others aim at one operation or conversion.
UINT64 Rng::next() {
    // splitmix64
    UINT64 z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

namespace {

constexpr int bias = 0x3FFF;
constexpr UINT64 int_bit = 0x8000000000000000ULL;

// Does not set the integer bit, which lets callers build denormals and unnormals. An exponent
// outside 15 bits wraps silently, so computed ones go through clamp_exp first.
floatx80 make(bool sign, int exp, UINT64 sig) {
    return floatx80{sig, UINT16((sign ? 0x8000 : 0) | (exp & 0x7FFF))};
}

// Limits to the normal exponents: 0 would mean zero or denormal, 0x7FFF infinity or NaN.
int clamp_exp(int e) { return e < 1 ? 1 : e > 0x7FFE ? 0x7FFE : e; }

}  // namespace

UINT64 random_significand(Rng &rng) {
    UINT64 sig = rng.next();
    switch (rng.below(6)) {
    case 0: {
        // a run of equal bits below a random position near 64, 53 or 24 bits
        static const int positions[] = {0, 1, 2, 10, 11, 12, 39, 40, 41};
        const int at = positions[rng.below(9)] + int(rng.below(3));
        const UINT64 low = (UINT64(1) << at) - 1;
        sig = rng.chance(50) ? (sig | low) : (sig & ~low);
        // With at = 10 and zeros below, setting bit 10 leaves exactly half a unit of a 53-bit
        // significand, whose last bit is bit 11.
        if (rng.chance(30)) sig ^= UINT64(1) << at;  // make it a halfway case
        break;
    }
    case 1: sig = rng.chance(50) ? ~UINT64(0) : 0; break;
    case 2: sig &= ~UINT64(0) << rng.below(64); break;  // few significant bits
    default: break;
    }
    return sig | int_bit;
}

floatx80 random_x80(Rng &rng) {
    const bool sign = rng.chance(50);
    const UINT64 r = rng.below(100);
    // The bounds on r are cumulative, so a band's share is the difference from the bound before
    // it: 30% here, 15% on the next line.
    if (r < 30) return make(sign, int(bias - 70 + rng.below(140)), random_significand(rng));
    if (r < 45) return make(sign, int(1 + rng.below(0x7FFE)), random_significand(rng));
    if (r < 53) {
        const int e = rng.chance(50) ? int(1 + rng.below(4)) : int(0x7FFE - rng.below(4));
        return make(sign, e, random_significand(rng));
    }
    if (r < 57) return make(sign, 0, 0);
    if (r < 61) return make(sign, 0x7FFF, int_bit);
    if (r < 65) return make(sign, 0x7FFF, int_bit | 0x4000000000000000ULL | (rng.next() >> (2 + rng.below(62))));
    if (r < 69) return make(sign, 0x7FFF, int_bit | ((rng.next() >> 2) | 1) >> rng.below(62));
    if (r < 77) return make(sign, 0, (random_significand(rng) & ~int_bit) >> rng.below(64));
    if (r < 80) return make(sign, 0, random_significand(rng));  // pseudo-denormal
    if (r < 83) return make(sign, int(1 + rng.below(0x7FFE)), rng.next() >> (1 + rng.below(63)));  // unnormal
    if (r < 85) return make(sign, 0x7FFF, rng.chance(50) ? 0 : rng.next() >> 1);  // pseudo-inf/NaN
    return random_integerish(rng);
}

floatx80 random_partner(Rng &rng, floatx80 a, PairKind kind) {
    if (rng.chance(50)) return random_x80(rng);
    const int ea = a.high & 0x7FFF;
    const bool sign = rng.chance(50);
    UINT64 sig = random_significand(rng);
    // Differs from a in one or two bits, so that a subtraction cancels nearly everything.
    if (rng.chance(25)) sig = a.low ^ (UINT64(1) << rng.below(64)) ^ (rng.chance(50) ? 1 : 0);
    if (rng.chance(10)) sig = a.low;
    // The integer bit may be missing after copying a denormal's significand or flipping bit 63.
    sig |= int_bit;
    const int delta = int(rng.below(140)) - 70;
    switch (kind) {
    case PairKind::add:
        if (rng.chance(20)) return make(sign, ea == 0 ? 0 : ea, rng.chance(50) ? a.low : sig & ~int_bit);
        return make(sign, clamp_exp(ea + (rng.chance(70) ? delta / 20 : delta)), sig);
    // A product's exponent is about ea + eb - bias. For ea = 0x7000 the first choice centres eb on
    // 0x4FFD, giving 0x7FFE, the overflow edge; the second centres the product on 0, the underflow
    // edge.
    case PairKind::mul:
        // products near the largest and the smallest exponents
        if (rng.chance(50)) return make(sign, clamp_exp(0x7FFE + bias - ea + delta / 10), sig);
        return make(sign, clamp_exp(bias - ea + delta), sig);
    case PairKind::div:
        if (rng.chance(50)) return make(sign, clamp_exp(ea - 0x7FFE + bias + delta / 10), sig);
        return make(sign, clamp_exp(ea + bias - 1 + delta), sig);
    case PairKind::rem:
        // Up to 199 binades below a, so that many remainders need several FPREM1 steps.
        return make(sign, clamp_exp(ea - int(rng.below(200))), sig);
    }
    return a;
}

floatx80 random_integerish(Rng &rng) {
    const bool sign = rng.chance(50);
    switch (rng.below(4)) {
    case 0: {
        // near 2^31 and 2^63, on both sides
        const int e = rng.chance(50) ? 30 + int(rng.below(3)) : 62 + int(rng.below(3));
        UINT64 sig = int_bit;
        if (rng.chance(70)) sig |= rng.next() >> (1 + rng.below(63));
        if (rng.chance(30)) sig = ~UINT64(0) << rng.below(64);
        return make(sign, bias + e, sig);
    }
    case 1: {
        // small integers and the halves between them
        const UINT64 n = rng.below(8);
        // Counts halves: n = 2 with the extra one gives 5, lead is 2, and the result has exponent
        // bias + 1 and significand 0xA000000000000000, which is 2.5.
        const UINT64 twice = 2 * n + (rng.chance(60) ? 1 : 0);
        // Zero has no leading bit, and __builtin_clzll(0) is undefined.
        if (!twice) return make(sign, 0, 0);
        const int lead = 63 - __builtin_clzll(twice);
        return make(sign, bias + lead - 1, twice << (63 - lead));
    }
    case 2: return make(sign, bias - 70 + int(rng.below(140)), random_significand(rng));
    default: return make(sign, bias - int(rng.below(8)), random_significand(rng));
    }
}

floatx80 random_narrowing(Rng &rng, int frac_bits, int exp_bits) {
    if (rng.chance(15)) return random_x80(rng);
    // For single, with 23 and 8 bits, this is 127, and the edges are 127, -126, -149 and -127,
    // each then shifted by -3 to 3.
    const int fbias = (1 << (exp_bits - 1)) - 1;
    // around the largest exponent, the smallest normal and the smallest denormal
    const int edges[] = {fbias, 1 - fbias, 1 - fbias - frac_bits, -fbias};
    const int e = edges[rng.below(4)] + int(rng.below(7)) - 3;
    UINT64 sig = random_significand(rng);
    if (rng.chance(30)) {
        // a run around the narrow format's last bit
        const int at = 63 - frac_bits + int(rng.below(5)) - 2;
        const UINT64 low = (UINT64(1) << at) - 1;
        sig = rng.chance(50) ? (sig | low) : (sig & ~low);
    }
    return make(rng.chance(50), bias + e, sig | int_bit);
}

UINT64 random_interchange(Rng &rng, int frac_bits, int exp_bits) {
    const UINT64 sign = rng.below(2) << (frac_bits + exp_bits);
    const UINT64 exp_max = (UINT64(1) << exp_bits) - 1;
    const UINT64 frac_mask = (UINT64(1) << frac_bits) - 1;
    UINT64 frac = rng.next() & frac_mask;
    if (rng.chance(20)) frac >>= rng.below(frac_bits);
    UINT64 exp;
    switch (rng.below(6)) {
    case 0: exp = 0; break;
    case 1: exp = exp_max; break;
    case 2: exp = rng.chance(50) ? 1 : exp_max - 1; break;
    // A cleared fraction makes these exact zeros and infinities; cases 0 and 1 mostly give
    // denormals and NaNs.
    case 3: frac = 0; exp = rng.chance(50) ? 0 : exp_max; break;
    default: exp = rng.below(exp_max + 1); break;
    }
    return sign | (exp << frac_bits) | frac;
}

int64 random_int(Rng &rng, int bits) {
    const UINT64 r = rng.next();
    switch (rng.below(4)) {
    case 0: {
        static const int64 edges[] = {0, 1, -1, INT32_MAX, INT32_MIN, INT64_MAX, INT64_MIN};
        const int64 e = edges[rng.below(7)];
        return bits == 32 ? int64(int32(e)) : e;
    }
    // The first shift varies the magnitude, the second brings a 32-bit request into range; both
    // keep the sign.
    case 1: return int64(r) >> rng.below(64) >> (64 - bits);
    default: return bits == 32 ? int64(int32(r)) : int64(r);
    }
}
