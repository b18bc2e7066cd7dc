// Emulated IA-32 instructions per host second: a register ALU loop, a
// memory-operand loop, a REP MOVSD block copy and a loop that raises and
// handles a #GP per iteration, in real mode on plain memory.
// Reports only; it judges nothing.

#include <benchmark/benchmark.h>

#include <cstring>
#include <initializer_list>

#include "cpucore.h"
#include "cpu386/ia32/cpu.h"
#include "cpu386/ia32/segments.h"

namespace {

constexpr UINT16 kCodeSeg = 0x1000;
constexpr UINT16 kDataSeg = 0x3000;

void setup(std::initializer_list<UINT8> code) {
    static bool initialised = false;
    if (!initialised) {
        cpu386_initialize();
        initialised = true;
    }
    memset(mem, 0, 0x110000);
    ia32reset();
    load_segreg_idx(CPU_CS_INDEX, kCodeSeg, GP_EXCEPTION);
    load_segreg_idx(CPU_SS_INDEX, 0x2000, GP_EXCEPTION);
    load_segreg_idx(CPU_DS_INDEX, kDataSeg, GP_EXCEPTION);
    load_segreg_idx(CPU_ES_INDEX, 0x5000, GP_EXCEPTION);
    CPU_ESP = 0xfffe;
    CPU_EIP = 0;
    UINT32 a = (UINT32)kCodeSeg << 4;
    for (UINT8 b : code) mem[a++] = b;
}

// Runs from CS:0 to the HLT; returns the clocks used.
UINT64 run_to_hlt() {
    CPU_EIP = 0;
    CPU_STAT_HLT = 0;
    UINT64 clocks = 0;
    while (!CPU_STAT_HLT) {
        CPU_REMAINCLOCK = CPU_BASECLOCK = 0x40000000;
        ia32();
        clocks += (UINT64)(CPU_BASECLOCK - CPU_REMAINCLOCK);
    }
    return clocks;
}

// mov cx,N ; loop: add ax,bx ; xor dx,ax ; inc si ; sub di,dx ; adc bp,si ; dec cx ; jnz loop ; hlt
void BM_RegisterAlu(benchmark::State &state) {
    constexpr UINT32 kIter = 0xffff;
    setup({0xb9, 0xff, 0xff, 0x01, 0xd8, 0x31, 0xc2, 0x46, 0x29, 0xd7, 0x11, 0xf5, 0x49, 0x75, 0xf4, 0xf4});
    UINT64 insts = 0;
    for (auto _ : state) {
        run_to_hlt();
        insts += 1 + kIter * 7 + 1;
    }
    state.counters["inst/s"] = benchmark::Counter((double)insts, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RegisterAlu)->Unit(benchmark::kMillisecond);

// mov cx,N ; loop: add [bx],ax ; mov dx,[bx+2] ; inc word [bx+4] ; or [bx+si+6],dx ;
// mov [bx+8],cx ; dec cx ; jnz loop ; hlt
void BM_MemoryOperands(benchmark::State &state) {
    constexpr UINT32 kIter = 0xffff;
    setup({0xb9, 0xff, 0xff, 0x01, 0x07, 0x8b, 0x57, 0x02, 0xff, 0x47, 0x04, 0x09, 0x50,
           0x06, 0x89, 0x4f, 0x08, 0x49, 0x75, 0xef, 0xf4});
    UINT64 insts = 0;
    for (auto _ : state) {
        CPU_BX = 0x100;
        CPU_SI = 0;
        run_to_hlt();
        insts += 1 + kIter * 7 + 1;
    }
    state.counters["inst/s"] = benchmark::Counter((double)insts, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MemoryOperands)->Unit(benchmark::kMillisecond);

// xor si,si ; xor di,di ; mov ecx,4000h ; rep movsd ; hlt  (64 KB per run)
void BM_RepMovsd(benchmark::State &state) {
    constexpr UINT32 kDwords = 0x4000;
    setup({0x31, 0xf6, 0x31, 0xff, 0x66, 0xb9, 0x00, 0x40, 0x00, 0x00, 0xf3, 0x66, 0xa5, 0xf4});
    UINT64 elements = 0;
    for (auto _ : state) {
        run_to_hlt();
        elements += kDwords;
    }
    state.counters["movsd/s"] = benchmark::Counter((double)elements, benchmark::Counter::kIsRate);
    state.SetBytesProcessed((int64_t)elements * 4);
}
BENCHMARK(BM_RepMovsd)->Unit(benchmark::kMillisecond);

// mov cx,N ; loop: int 40h ; dec cx ; jnz loop ; hlt, with the vector table
// cut to 14 entries: each INT 40h raises #GP, whose handler at CS:100h steps
// over the INT and returns: push bp ; mov bp,sp ; add word [bp+2],2 ; pop bp ; iret
void BM_FaultPerIteration(benchmark::State &state) {
    constexpr UINT32 kIter = 0x4000;
    setup({0xb9, 0x00, 0x40, 0xcd, 0x40, 0x49, 0x75, 0xfb, 0xf4});
    const UINT8 handler[] = {0x55, 0x89, 0xe5, 0x83, 0x46, 0x02, 0x02, 0x5d, 0xcf};
    memcpy(mem + ((UINT32)kCodeSeg << 4) + 0x100, handler, sizeof(handler));
    const UINT32 vector = 13 * 4;
    mem[vector] = 0x00;
    mem[vector + 1] = 0x01;
    mem[vector + 2] = kCodeSeg & 0xff;
    mem[vector + 3] = kCodeSeg >> 8;
    i386core.s.cpu_sysregs.idtr_limit = 13 * 4 + 3;
    UINT64 faults = 0;
    for (auto _ : state) {
        run_to_hlt();
        faults += kIter;
    }
    state.counters["faults/s"] = benchmark::Counter((double)faults, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FaultPerIteration)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
