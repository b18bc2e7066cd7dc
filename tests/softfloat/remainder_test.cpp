// One step of the x87's partial remainder against the host's FPREM and
// FPREM1: the value bit for bit, the flags, and C0-C3 (the quotient's low
// bits, C2 alone for a partial step, unchanged for a NaN result), over
// exponent differences from 0 to the whole range.

#include <gtest/gtest.h>

#include "oracle.h"

namespace {

// A divisor whose exponent lies 0 to 70, 0 to 200 or 0 to 16383 below the
// dividend's (down into the denormals), or any operand at all.
floatx80 divisor_for(Rng &rng, floatx80 a) {
    if (rng.chance(15)) return random_x80(rng);
    static const int spans[] = {71, 201, 16384};
    const int ea = a.high & 0x7FFF;
    const int e = ea - int(rng.below(spans[rng.below(3)]));
    UINT64 sig = rng.chance(10) ? a.low : random_significand(rng);
    if (e < 1) return floatx80{(sig >> (1 - e < 63 ? 1 - e : 63)) | 1, UINT16(rng.chance(50) ? 0x8000 : 0)};
    return floatx80{sig, UINT16((rng.chance(50) ? 0x8000 : 0) | e)};
}

void run_step(bool nearest, UINT64 seed) {
    run_oracle(mode_settings, 4, seed, [&](Rng &rng, const Setting &s, UINT16 cw) {
        const floatx80 a = random_x80(rng);
        const floatx80 b = divisor_for(rng, a);
        const HostResult h = nearest ? host_fprem1(a, b, cw) : host_fprem(a, b, cw);
        kit_setup(s);
        const floatx80_remainder r = floatx80_partial_rem(a, b, nearest);
        // a NaN result leaves the condition codes: C3 from before the step
        UINT16 cc = r.partial ? 0x0400 : 0;
        if (r.quotient & 4) cc |= 0x0100;
        if (r.quotient & 2) cc |= 0x4000;
        if (r.quotient & 1) cc |= 0x0200;
        if (floatx80_is_nan(r.value)) cc = 0x4000;
        if (x80_same(r.value, h.value) && same_flags(h.status, false) && cc == (h.status & 0x4700))
            return std::string();
        char ccs[40];
        std::snprintf(ccs, sizeof ccs, " cc host %04X kit %04X ", h.status & 0x4700, cc);
        return x80_hex(a) + " , " + x80_hex(b) + " -> host " + x80_hex(h.value) + " kit " + x80_hex(r.value) +
               ccs + flags_text(h.status);
    });
}

}  // namespace

TEST(SoftFloatOracle, PartialRemainderTruncated) { run_step(false, 41); }

TEST(SoftFloatOracle, PartialRemainderNearest) { run_step(true, 42); }
