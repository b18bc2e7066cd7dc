// Speed of the OPL generators: one second of every channel sounding at
// 44100 Hz per iteration, so the "realtime" counter is the factor faster
// than real time. Run build-*/bin/bench_sound_opl by hand.
#include <benchmark/benchmark.h>

#include <vector>

#include "sound/oplgen.h"
#include "sound/ymf/fmopl.h"
#include "sound/ymf/ymf262.h"

namespace {

constexpr int RATE = 44100;

// Bit 8 of reg picks the register bank: each bank has an address port and, one above it, a data
// port. Register 0x105 goes out as 0x05 on port 2, then the value on port 3. The address must go
// first, since the data write lands in the register latched last.
void ymfwrite(ymf::Instance* c, UINT reg, UINT8 v) {
    const int bank = (reg & 0x100) ? 2 : 0;
    YMF262Write(c, bank, (int)(reg & 0xff));
    YMF262Write(c, bank + 1, v);
}

// All 18 channels keyed, with feedback; vibrato and tremolo on every
// operator when `lfo`; channels 0-2 of each bank as four-operator pairs when
// `fourop`.
ymf::Instance* ymfprogram(bool fourop, bool lfo) {
    ymf::Instance* c = YMF262Init(14400000, RATE);
    // Turns on OPL3 mode. It comes first because the second bank and the four-operator pairs
    // depend on it.
    ymfwrite(c, 0x105, 1);
    // One bit for each of the six possible pairs, so 0x3f joins channels 0-2 with 3-5 in both
    // banks and leaves 6-8 as two-operator channels.
    ymfwrite(c, 0x104, fourop ? 0x3f : 0x00);
    ymfwrite(c, 0xbd, 0xc0);
    // First operator slot of each channel; the second lies three higher, which is why 3-5 and
    // 11-13 are missing here. Channel 4 uses slots 9 and 12.
    static const UINT8 offs[9] = {0, 1, 2, 8, 9, 10, 16, 17, 18};
    for (UINT bank = 0; bank < 0x200; bank += 0x100) {
        for (UINT ch = 0; ch < 9; ch++) {
            for (UINT op = 0; op < 2; op++) {
                const UINT o = bank + offs[ch] + op * 3;
                // Bit 5 holds the envelope at its sustain level while the key is down. No key is
                // released, so the channels stay busy however long the run lasts.
                ymfwrite(c, 0x20 + o, (UINT8)((lfo ? 0xe0 : 0x20) | (1 + op + ch % 3)));
                ymfwrite(c, 0x40 + o, op ? 0x00 : 0x18);
                ymfwrite(c, 0x60 + o, 0xf2);
                ymfwrite(c, 0x80 + o, 0x24);
                ymfwrite(c, 0xe0 + o, (UINT8)(ch & 7));
            }
            // The high nibble sends the channel to all four outputs; feedback sits in bits 1-3 and
            // the connection in bit 0. Channel 3 gets 0xf7.
            ymfwrite(c, bank + 0xc0 + ch, (UINT8)(0xf0 | ((ch & 7) << 1) | (ch & 1)));
            const UINT fnum = 0x180 + ch * 0x20;
            ymfwrite(c, bank + 0xa0 + ch, (UINT8)fnum);
            // Key-on, block 4 and the top two bits of fnum. It is written last, so the note starts
            // with its operators and pitch in place. Channel 4 has fnum 0x200 and writes 0x00,
            // then 0x32.
            ymfwrite(c, bank + 0xb0 + ch, (UINT8)(0x20 | (4 << 2) | (fnum >> 8)));
        }
    }
    return c;
}

void BM_Ymf262(benchmark::State& state) {
    const bool fourop = state.range(0) != 0;
    const bool lfo = state.range(1) != 0;
    const int block = (int)state.range(2);
    ymf::Instance* c = ymfprogram(fourop, lfo);
    std::vector<SINT16> buf(4 * (size_t)block);
    // The four outputs are separate runs of block samples in one buffer, not interleaved.
    SINT16* p[4] = {buf.data(), buf.data() + block, buf.data() + 2 * block, buf.data() + 3 * block};
    for (auto _ : state) {
        // block must divide RATE for an iteration to be exactly one second: 1 gives 44100 calls,
        // 441 gives 100.
        for (int n = 0; n < RATE; n += block) {
            YMF262UpdateOne(c, p, block);
        }
        benchmark::DoNotOptimize(buf.data());
    }
    // kIsRate divides the count by the measured time, so 200 iterations in 2 s show as 100.
    state.counters["realtime"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
    YMF262Shutdown(c);
}
// the boards pull one sample per call; blocks for comparison
BENCHMARK(BM_Ymf262)
    ->ArgNames({"fourop", "lfo", "block"})
    ->Args({0, 0, 1})
    ->Args({1, 0, 1})
    ->Args({0, 1, 1})
    ->Args({0, 0, 441})
    ->Unit(benchmark::kMillisecond);

void BM_OplGen(benchmark::State& state) {
    oplgen_initialize(RATE);
    oplgen_setvol(64);
    // The library may call this function several times while it looks for an iteration count. The
    // static object outlives each call, and every call resets and programs it again.
    static _OPLGEN g;
    oplgen_reset(&g, 3579545);
    for (UINT ch = 0; ch < 9; ch++) {
        const UINT o = (ch / 3) * 8 + ch % 3;
        for (UINT op = 0; op < 2; op++) {
            oplgen_setreg(&g, 0x20 + o + op * 3, (UINT8)(0x20 | (1 + op + ch % 3)));
            oplgen_setreg(&g, 0x40 + o + op * 3, op ? 0x00 : 0x18);
            oplgen_setreg(&g, 0x60 + o + op * 3, 0xf2);
            oplgen_setreg(&g, 0x80 + o + op * 3, 0x24);
        }
        oplgen_setreg(&g, 0xc0 + ch, (UINT8)(((ch & 7) << 1) | (ch & 1)));
        const UINT fnum = 0x180 + ch * 0x20;
        oplgen_setreg(&g, 0xa0 + ch, (UINT8)fnum);
        oplgen_setreg(&g, 0xb0 + ch, (UINT8)(0x20 | (4 << 2) | (fnum >> 8)));
    }
    // Room for 512 sample pairs, more than the 441 asked for per call.
    std::vector<SINT32> pcm(2 * 512);
    for (auto _ : state) {
        for (int n = 0; n < RATE; n += 441) {
            oplgen_getpcm(&g, pcm.data(), 441);
        }
        benchmark::DoNotOptimize(pcm.data());
    }
    state.counters["realtime"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_OplGen)->Unit(benchmark::kMillisecond);

// The OPL2 and Y8950 models: all nine channels keyed with feedback, the
// Y8950 also looping an ADPCM sample; one sample per call as a board would.
void BM_Opl2(benchmark::State& state) {
    const bool y8950 = state.range(0) != 0;
    const int block = (int)state.range(1);
    fmopl::FM_OPL* c = y8950 ? Y8950Init(3579545, RATE) : YM3812Init(3579545, RATE);
    std::vector<UINT8> mem(0x8000);
    for (size_t i = 0; i < mem.size(); i++) {
        // A varying byte pattern (11, 48, 85 and so on), so the ADPCM decoder has changing input.
        mem[i] = (UINT8)(i * 37 + 11);
    }
    auto write = y8950 ? Y8950Write : YM3812Write;
    auto w = [&](UINT reg, UINT8 v) {
        write(c, 0, (int)reg);
        write(c, 1, v);
    };
    // Enables waveform selection on the YM3812; without it the 0xe0 writes below would leave every
    // operator a sine.
    w(0x01, 0x20);
    w(0xbd, 0xc0);
    for (UINT ch = 0; ch < 9; ch++) {
        const UINT o = (ch / 3) * 8 + ch % 3;
        for (UINT op = 0; op < 2; op++) {
            w(0x20 + o + op * 3, (UINT8)(0xe0 | (1 + op + ch % 3)));
            w(0x40 + o + op * 3, op ? 0x00 : 0x18);
            w(0x60 + o + op * 3, 0xf2);
            w(0x80 + o + op * 3, 0x24);
            w(0xe0 + o + op * 3, (UINT8)(ch & 3));
        }
        w(0xc0 + ch, (UINT8)(((ch & 7) << 1) | (ch & 1)));
        const UINT fnum = 0x180 + ch * 0x20;
        w(0xa0 + ch, (UINT8)fnum);
        w(0xb0 + ch, (UINT8)(0x20 | (4 << 2) | (fnum >> 8)));
    }
    if (y8950) {
        Y8950SetDeltaTMemory(c, mem.data(), (int)mem.size());
        // Start address 0, stop address 0x1fff, playback step 0x4000 and volume, each address and
        // the step written low byte first.
        w(0x09, 0x00);
        w(0x0a, 0x00);
        w(0x0b, 0xff);
        w(0x0c, 0x1f);
        w(0x10, 0x00);
        w(0x11, 0x40);
        w(0x12, 0xc0);
        // Start, play from memory and repeat. It comes after the address, step and volume writes
        // because it sets the sample going.
        w(0x07, 0xb0);
    }
    std::vector<SINT16> buf((size_t)block);
    for (auto _ : state) {
        for (int n = 0; n < RATE; n += block) {
            (y8950 ? Y8950UpdateOne : YM3812UpdateOne)(c, buf.data(), block);
        }
        benchmark::DoNotOptimize(buf.data());
    }
    state.counters["realtime"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
    (y8950 ? Y8950Shutdown : YM3812Shutdown)(c);
}
BENCHMARK(BM_Opl2)
    ->ArgNames({"y8950", "block"})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Args({0, 441})
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
