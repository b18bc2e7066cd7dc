// Emulated instructions per host second of the 80286 and V30 cores: a register
// loop, a memory-operand loop and a REP MOVSW block copy, in real mode on
// plain memory. Reports only; it judges nothing.

#include <benchmark/benchmark.h>

#include <cstring>
#include <initializer_list>

#include "cpucore.h"

namespace {

constexpr UINT16 kCodeSeg = 0x1000;
constexpr UINT16 kDataSeg = 0x2000;
constexpr UINT16 kExtraSeg = 0x3000;

void setup(bool v30, std::initializer_list<UINT8> code)
{
    static bool initialised = false;
    if (!initialised) {
        v30cinit();
        initialised = true;
    }
    std::memset(mem, 0, 0x110000);
    CPU_TYPE = v30 ? 1 : 0;
    i286c_reset();
    CPU_CS = kCodeSeg;
    CPU_CS_BASE = kCodeSeg << 4;
    CPU_SS = CPU_DS = kDataSeg;
    CPU_SS_BASE = CPU_SS_FIX = CPU_DS_BASE = CPU_DS_FIX = kDataSeg << 4;
    CPU_ES = kExtraSeg;
    CPU_ES_BASE = kExtraSeg << 4;
    CPU_SP = 0xfffe;
    UINT32 a = kCodeSeg << 4;
    for (UINT8 b : code) {
        mem[a++] = b;
    }
}

// Runs from CS:0 to the HLT.
void run_to_hlt(bool v30)
{
    CPU_IP = 0;
    i286core.s.hlt = 0;
    while (!i286core.s.hlt) {
        CPU_REMAINCLOCK = CPU_BASECLOCK = 0x100000;
        v30 ? v30c() : i286c();
    }
}

void report(benchmark::State &state, const char *name, UINT64 count)
{
    state.counters[name] = benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsRate);
}

// loop: inc ax ; add bx,ax ; loop loop ; hlt
void register_loop(benchmark::State &state, bool v30)
{
    constexpr UINT16 kIter = 60000;
    setup(v30, {0x40, 0x01, 0xc3, 0xe2, 0xfb, 0xf4});
    UINT64 insts = 0;
    for (auto _ : state) {
        CPU_CX = kIter;
        run_to_hlt(v30);
        insts += 3 * kIter + 1;
    }
    benchmark::DoNotOptimize(CPU_BX);
    report(state, "inst/s", insts);
}

// mov cx,FFFFh ; loop: add [bx],ax ; inc word [bx+4] ; not byte [bx+6] ;
// shl word [bx+8],1 ; rol byte [bx+10],cl ; neg ax ; dec cx ; jnz loop ; hlt
void memory_loop(benchmark::State &state, bool v30)
{
    constexpr UINT32 kIter = 0xffff;
    setup(v30, {0xb9, 0xff, 0xff, 0x01, 0x07, 0xff, 0x47, 0x04, 0xf6, 0x57, 0x06, 0xd1, 0x67,
                0x08, 0xd2, 0x47, 0x0a, 0xf7, 0xd8, 0x49, 0x75, 0xed, 0xf4});
    UINT64 insts = 0;
    for (auto _ : state) {
        CPU_BX = 0x100;
        run_to_hlt(v30);
        insts += 1 + kIter * 8 + 1;
    }
    report(state, "inst/s", insts);
}

// xor si,si ; xor di,di ; mov cx,8000h ; rep movsw ; hlt  (64 KB per run)
void rep_movsw(benchmark::State &state, bool v30)
{
    constexpr UINT32 kWords = 0x8000;
    setup(v30, {0x31, 0xf6, 0x31, 0xff, 0xb9, 0x00, 0x80, 0xf3, 0xa5, 0xf4});
    UINT64 words = 0;
    for (auto _ : state) {
        run_to_hlt(v30);
        words += kWords;
    }
    report(state, "movsw/s", words);
    state.SetBytesProcessed(static_cast<int64_t>(words) * 2);
}

void BM_I286RegisterLoop(benchmark::State &state) { register_loop(state, false); }
void BM_V30RegisterLoop(benchmark::State &state) { register_loop(state, true); }
void BM_I286MemoryOperands(benchmark::State &state) { memory_loop(state, false); }
void BM_V30MemoryOperands(benchmark::State &state) { memory_loop(state, true); }
void BM_I286RepMovsw(benchmark::State &state) { rep_movsw(state, false); }
void BM_V30RepMovsw(benchmark::State &state) { rep_movsw(state, true); }

BENCHMARK(BM_I286RegisterLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_V30RegisterLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_I286MemoryOperands)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_V30MemoryOperands)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_I286RepMovsw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_V30RepMovsw)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
