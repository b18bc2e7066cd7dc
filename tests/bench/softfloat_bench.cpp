// Throughput of the soft-float kit's extended add, multiply, divide and
// square root on normal operands at full precision, rounding to nearest.
// Reports only; it judges nothing.

#include <benchmark/benchmark.h>

#include <vector>

#include "cpu386/ia32/instructions/fpu/softfloat/softfloat.h"

namespace {

constexpr size_t kCount = 1024;  // operands cycled through, cache-resident

std::vector<floatx80> operands(UINT64 seed) {
    std::vector<floatx80> v(kCount);
    UINT64 s = seed;
    for (floatx80 &x : v) {
        s = s * 6364136223846793005ULL + 1442695040888963407ULL;
        // exponents within +-2^31 of one, so no result overflows or underflows
        x.low = s | 0x8000000000000000ULL;
        x.high = UINT16(0x3FFF - 31 + (s >> 58));
    }
    return v;
}

template <floatx80 (*Op)(floatx80, floatx80)>
void binary(benchmark::State &state) {
    const std::vector<floatx80> a = operands(1), b = operands(2);
    float_rounding_mode = float_round_nearest_even;
    floatx80_rounding_precision = 80;
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Op(a[i], b[i]));
        i = (i + 1) % kCount;
    }
    state.SetItemsProcessed(state.iterations());
}

void sqrt_op(benchmark::State &state) {
    const std::vector<floatx80> a = operands(3);
    float_rounding_mode = float_round_nearest_even;
    floatx80_rounding_precision = 80;
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(floatx80_sqrt(a[i]));
        i = (i + 1) % kCount;
    }
    state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(binary<floatx80_add>)->Name("floatx80_add");
BENCHMARK(binary<floatx80_sub>)->Name("floatx80_sub");
BENCHMARK(binary<floatx80_mul>)->Name("floatx80_mul");
BENCHMARK(binary<floatx80_div>)->Name("floatx80_div");
BENCHMARK(sqrt_op)->Name("floatx80_sqrt");

BENCHMARK_MAIN();
