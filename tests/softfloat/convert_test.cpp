// The kit's conversions against the host's integer and float loads and stores.

#include <gtest/gtest.h>

#include <cstdio>

#include "oracle.h"

namespace {

// Compares results as raw bits. The mask is applied to both sides because widening a negative
// 32-bit result to UINT64 sets the upper half: -1 becomes all ones, and low32 reduces it to
// 0xFFFFFFFF.
template <class Kit, class Host, class Gen>
void run_to_bits(Kit kit, Host host, Gen gen, UINT64 mask, UINT64 seed) {
    run_oracle(mode_settings, 4, seed, [&](Rng &rng, const Setting &s, UINT16 cw) {
        const floatx80 a = gen(rng);
        const HostResult h = host(a, cw);
        kit_setup(s);
        const UINT64 got = UINT64(kit(a)) & mask;
        if (got == (h.bits & mask) && same_flags(h.status, true)) return std::string();
        char buf[64];
        // The text needs at most 48 bytes with its terminator, so it fits. The host value is
        // printed unmasked, so its upper digits may differ from the kit's without being the
        // mismatch.
        std::snprintf(buf, sizeof buf, " -> host %016llX kit %016llX ", (unsigned long long)h.bits,
                      (unsigned long long)got);
        return x80_hex(a) + buf + flags_text(h.status);
    });
}

// T appears in no parameter, so callers must name it. It narrows the generated value to the source
// type before both sides see it.
template <class T, class Kit, class Host, class Gen>
void run_to_x80(Kit kit, Host host, Gen gen, UINT64 seed) {
    run_oracle(mode_settings, 4, seed, [&](Rng &rng, const Setting &s, UINT16 cw) {
        const T a = T(gen(rng));
        const HostResult h = host(a, cw);
        kit_setup(s);
        const floatx80 got = kit(a);
        if (x80_same(got, h.value) && same_flags(h.status, true)) return std::string();
        // The cast sign-extends, so an int32 of -1 prints as 18446744073709551615.
        return std::to_string(UINT64(a)) + " -> host " + x80_hex(h.value) + " kit " + x80_hex(got) + " " +
               flags_text(h.status);
    });
}

floatx80 integer_operand(Rng &rng) { return rng.chance(70) ? random_integerish(rng) : random_x80(rng); }

constexpr UINT64 low32 = 0xFFFFFFFFu;
constexpr UINT64 all64 = ~UINT64(0);

}  // namespace

TEST(SoftFloatOracle, ToInt32) {
    run_to_bits(floatx80_to_int32, host_to_int32, integer_operand, low32, 21);
}

TEST(SoftFloatOracle, ToInt32RoundToZero) {
    // The setting's rounding mode is still installed, but truncation must ignore it: 2.7 gives 2
    // even when rounding up.
    run_to_bits(floatx80_to_int32_round_to_zero, host_to_int32_truncate, integer_operand, low32, 22);
}

TEST(SoftFloatOracle, ToInt64) {
    run_to_bits(floatx80_to_int64, host_to_int64, integer_operand, all64, 23);
}

TEST(SoftFloatOracle, ToInt64RoundToZero) {
    run_to_bits(floatx80_to_int64_round_to_zero, host_to_int64_truncate, integer_operand, all64, 24);
}

TEST(SoftFloatOracle, ToFloat32) {
    // Single precision has 23 fraction and 8 exponent bits, double has 52 and 11. Narrowing to
    // either can round, overflow or underflow.
    run_to_bits(floatx80_to_float32, host_to_float32, [](Rng &rng) { return random_narrowing(rng, 23, 8); },
                low32, 25);
}

TEST(SoftFloatOracle, ToFloat64) {
    run_to_bits(floatx80_to_float64, host_to_float64, [](Rng &rng) { return random_narrowing(rng, 52, 11); },
                all64, 26);
}

TEST(SoftFloatOracle, FromInt32) {
    run_to_x80<int32>(int32_to_floatx80, host_from_int32, [](Rng &rng) { return random_int(rng, 32); }, 27);
}

TEST(SoftFloatOracle, FromInt64) {
    // The 64-bit significand holds every int64 exactly, so no rounding mode may change the result.
    run_to_x80<int64>(int64_to_floatx80, host_from_int64, [](Rng &rng) { return random_int(rng, 64); }, 28);
}

TEST(SoftFloatOracle, FromFloat32) {
    // Widening a finite value is exact too, while a signalling NaN raises invalid.
    run_to_x80<float32>(float32_to_floatx80, host_from_float32,
                        [](Rng &rng) { return random_interchange(rng, 23, 8); }, 29);
}

TEST(SoftFloatOracle, FromFloat64) {
    run_to_x80<float64>(float64_to_floatx80, host_from_float64,
                        [](Rng &rng) { return random_interchange(rng, 52, 11); }, 30);
}
