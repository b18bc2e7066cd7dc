// Operand generators for the soft-float comparison with the host: random
// values weighted toward the classes and boundaries where faults hide.
#pragma once

#include "cpu386/ia32/instructions/fpu/softfloat/softfloat.h"

class Rng {
public:
    explicit Rng(UINT64 seed) : state_(seed) {}
    UINT64 next();
    UINT64 below(UINT64 n) { return next() % n; }
    bool chance(unsigned percent) { return below(100) < percent; }

private:
    UINT64 state_;
};

// A significand (integer bit included) whose low bits near a rounding
// position are runs of ones or zeros, or plain random bits.
UINT64 random_significand(Rng &rng);

// Any extended encoding: normals over the whole range and near its ends,
// zeros, denormals, pseudo-denormals, unnormals, infinities, pseudo-infinities,
// quiet, signalling and pseudo NaNs, integers and halves.
floatx80 random_x80(Rng &rng);

// Which operation a second operand is chosen for, so that the pair often
// lands on that operation's cancellations, overflows and underflows.
enum class PairKind { add, mul, div, rem };
floatx80 random_partner(Rng &rng, floatx80 a, PairKind kind);

// Values around the integer boundaries 2^31 and 2^63 and small values with
// halves, for the integer conversions and rounding to an integer.
floatx80 random_integerish(Rng &rng);

// Values whose exponents sit near the single and double ranges' overflow and
// underflow boundaries.
floatx80 random_narrowing(Rng &rng, int frac_bits, int exp_bits);

// Raw single and double images weighted toward zeros, denormals, infinities
// and NaNs.
UINT64 random_interchange(Rng &rng, int frac_bits, int exp_bits);

// Integers of every magnitude, with the extremes.
int64 random_int(Rng &rng, int bits);

inline bool x80_same(floatx80 a, floatx80 b) { return a.low == b.low && a.high == b.high; }
