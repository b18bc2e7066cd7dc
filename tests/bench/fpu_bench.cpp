// Emulated x87 instructions per host second in each computing set: a real-mode
// loop of FADD, FMUL, FDIV and FSQRT on registers, converging on a fixed point
// so that every value stays normal. Reports only; it judges nothing.

#include <benchmark/benchmark.h>

#include <cstring>

#include "cpucore.h"
#include "cpu386/ia32/cpu.h"
#include "cpu386/ia32/segments.h"

namespace {

// fninit ; fld1 ; fld1 ; mov cx,N ;
// loop: fadd st0,st1 ; fmul st0,st1 ; fdiv st0,st1 ; fsqrt ; dec cx ; jnz loop ; hlt
constexpr UINT8 kLoop[] = {0xdb, 0xe3, 0xd9, 0xe8, 0xd9, 0xe8, 0xb9, 0xff, 0xff, 0xd8, 0xc1, 0xd8,
                           0xc9, 0xd8, 0xf1, 0xd9, 0xfa, 0x49, 0x75, 0xf5, 0xf4};
constexpr UINT32 kIter = 0xffff;
constexpr UINT32 kX87PerIter = 4;
constexpr UINT16 kCodeSeg = 0x1000;

void BM_X87Loop(benchmark::State &state) {
    static bool initialised = false;
    if (!initialised) {
        cpu386_initialize();
        initialised = true;
    }
    i386cpuid.cpu_feature = CPU_FEATURE_FPU;
    i386cpuid.fpu_type = (UINT8)state.range(0);
    memset(mem, 0, 0x110000);
    ia32reset();
    load_segreg_idx(CPU_CS_INDEX, kCodeSeg, GP_EXCEPTION);
    memcpy(mem + ((UINT32)kCodeSeg << 4), kLoop, sizeof(kLoop));
    UINT64 x87 = 0;
    for (auto _ : state) {
        CPU_EIP = 0;
        CPU_STAT_HLT = 0;
        while (!CPU_STAT_HLT) {
            CPU_REMAINCLOCK = CPU_BASECLOCK = 0x40000000;
            ia32();
        }
        x87 += 3 + (UINT64)kIter * kX87PerIter;
    }
    state.counters["x87/s"] = benchmark::Counter((double)x87, benchmark::Counter::kIsRate);
}
// 0 the 80-bit set, 1 host double, 2 host double with exact integers
BENCHMARK(BM_X87Loop)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
