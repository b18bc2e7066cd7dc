// Emulated SIMD instructions per host second: real-mode loops of
// PADDD/PMULLW/MOVDQA and of ADDPS/MULPS on registers. Only the SIMD
// instructions are counted; the loop's DEC and JNZ run in the same time.
// Reports only; it judges nothing.

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "cpucore.h"
#include "cpu386/ia32/cpu.h"
#include "cpu386/ia32/segments.h"

namespace {

constexpr UINT32 kIter = 0xffff;
constexpr UINT16 kCodeSeg = 0x1000;

// mov cx, FFFFh ; loop: body ; dec cx ; jnz loop ; hlt
std::vector<UINT8> make_loop(const std::vector<UINT8> &body) {
    std::vector<UINT8> code = {0xb9, 0xff, 0xff};
    code.insert(code.end(), body.begin(), body.end());
    code.push_back(0x49);
    code.push_back(0x75);
    code.push_back((UINT8)(-(int)(body.size() + 3)));
    code.push_back(0xf4);
    return code;
}

void run_loop(benchmark::State &state, const std::vector<UINT8> &body, UINT32 simd_per_iter) {
    static bool initialised = false;
    if (!initialised) {
        cpu386_initialize();
        initialised = true;
    }
    i386cpuid.cpu_feature = 0x07800001;
    i386cpuid.cpu_feature_ecx = 0x00980201;
    memset(mem, 0, 0x110000);
    ia32reset();
    load_segreg_idx(CPU_CS_INDEX, kCodeSeg, GP_EXCEPTION);
    const std::vector<UINT8> code = make_loop(body);
    memcpy(mem + ((UINT32)kCodeSeg << 4), code.data(), code.size());
    UINT64 n = 0;
    for (auto _ : state) {
        CPU_EIP = 0;
        CPU_STAT_HLT = 0;
        while (!CPU_STAT_HLT) {
            CPU_REMAINCLOCK = CPU_BASECLOCK = 0x40000000;
            ia32();
        }
        n += (UINT64)kIter * simd_per_iter;
    }
    state.counters["simd/s"] = benchmark::Counter((double)n, benchmark::Counter::kIsRate);
}

void BM_SimdInteger(benchmark::State &state) {
    run_loop(state,
             {
                 0x66, 0x0f, 0xfe, 0xc1,  // paddd xmm0, xmm1
                 0x66, 0x0f, 0xd5, 0xd3,  // pmullw xmm2, xmm3
                 0x66, 0x0f, 0x6f, 0xe0,  // movdqa xmm4, xmm0
                 0x66, 0x0f, 0xfe, 0xec,  // paddd xmm5, xmm4
                 0x66, 0x0f, 0xd5, 0xf7,  // pmullw xmm6, xmm7
                 0x66, 0x0f, 0x6f, 0xfa,  // movdqa xmm7, xmm2
             },
             6);
}
BENCHMARK(BM_SimdInteger)->Unit(benchmark::kMillisecond);

void BM_SimdFloat(benchmark::State &state) {
    run_loop(state,
             {
                 0x0f, 0x58, 0xc1,  // addps xmm0, xmm1
                 0x0f, 0x59, 0xd3,  // mulps xmm2, xmm3
                 0x0f, 0x58, 0xe1,  // addps xmm4, xmm1
                 0x0f, 0x59, 0xeb,  // mulps xmm5, xmm3
                 0x0f, 0x58, 0xf1,  // addps xmm6, xmm1
                 0x0f, 0x59, 0xfb,  // mulps xmm7, xmm3
             },
             6);
}
BENCHMARK(BM_SimdFloat)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
