// Speed of the alternative FM generator and of the software MIDI synthesizer
// (Google Benchmark): one second of 44.1 kHz stereo per iteration; the
// "realtime" counter is seconds of sound per host second.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "sound/altfm/opna_flat.h"
#include "sound/morvelle/midiout.h"
#include "x/fileaccess.h"

namespace {

// Measures two sound generators by rendering one second of audio per iteration in chunks of 512
// stereo frames. Each benchmark first writes its own input files to a temporary directory, so no
// external samples are needed, then sets up its generator outside the timed loop. Inside the loop
// it retriggers sounds and pulls chunks until RATE frames are done. Afterwards the generator is
// destroyed and the directory removed.
constexpr UINT RATE = 44100;
constexpr UINT CHUNK = 512;

// Appends the low bytes of x, least significant first: 0x1234 with bytes = 2 gives 34 12. bytes
// may be at most 4, the width of x.
void put(std::vector<UINT8>& v, UINT32 x, int bytes) {
    for (int i = 0; i < bytes; i++) {
        v.push_back((UINT8)(x >> (i * 8)));
    }
}

void writefile(const std::filesystem::path& p, const std::vector<UINT8>& d) {
    // The stream is a temporary, so the file is flushed and closed when this statement ends,
    // before a generator opens it.
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(d.data()), d.size());
}

// Makes two seconds of mono 16-bit noise as a WAV file. The fixed seed keeps the input equal
// between runs and different between drums.
std::vector<UINT8> drumwave(int seed) {
    std::vector<UINT8> f;
    const UINT32 samples = RATE * 2;
    f.insert(f.end(), {'R', 'I', 'F', 'F'});
    // The 36 is WAVE (4), the fmt chunk (8 + 16) and the data header (8); with 88200 samples the
    // field holds 176436.
    put(f, 36 + samples * 2, 4);
    f.insert(f.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put(f, 16, 4);
    put(f, 1, 2);
    put(f, 1, 2);
    put(f, RATE, 4);
    put(f, RATE * 2, 4);
    put(f, 2, 2);
    put(f, 16, 2);
    f.insert(f.end(), {'d', 'a', 't', 'a'});
    put(f, samples * 2, 4);
    UINT32 x = 12345u + seed;
    for (UINT32 i = 0; i < samples; i++) {
        x = x * 1103515245u + 12345u;
        // The range is -8192 to 8191. The subtraction wraps in unsigned arithmetic, and the cast
        // keeps the right 16-bit pattern: 0 becomes 0xe000, which is -8192.
        put(f, (UINT16)(((x >> 16) & 0x3fff) - 0x2000), 2);
    }
    return f;
}

// Six FM channels (with the LFO on every channel when the argument is 1),
// three SSG tones with noise and envelope, six drums.
void BM_AltfmOpnaOneSecond(benchmark::State& state) {
    const auto dir = std::filesystem::temp_directory_path() / "vq7bench_altfm";
    std::filesystem::create_directories(dir);
    const char* names[6] = {"2608_BD.WAV", "2608_SD.WAV", "2608_TOP.WAV", "2608_HH.WAV", "2608_TOM.WAV", "2608_RIM.WAV"};
    for (int i = 0; i < 6; i++) {
        writefile(dir / names[i], drumwave(i));
    }
    // The separator is added because dir.string() ends without one.
    const std::string path = dir.string() + "/";
    void* chip = OPNA_Construct();
    OPNA_Init(chip, 7987200, RATE, false, path.c_str());
    auto w = [chip](UINT r, UINT v) { OPNA_SetReg(chip, r, v); };
    // Bit 7 enables all six FM channels, so it is set before the last three are programmed.
    w(0x29, 0x80);
    w(0x22, state.range(0) ? 0x0b : 0x00);
    static const UINT16 fnum[6] = {0x26a, 0x28f, 0x2b6, 0x2df, 0x30b, 0x339};
    for (UINT ch = 0; ch < 6; ch++) {
        // Channels 3 to 5 use the second register bank: channel 4 has base 0x101.
        const UINT base = (ch < 3) ? ch : 0x100 + ch - 3;
        w(base + 0xb0, 0x38 | (ch & 7));
        w(base + 0xb4, 0xc0 | 0x33);
        for (UINT op = 0; op < 4; op++) {
            w(base + 0x30 + op * 4, 0x01 + op);
            // The last operator is a carrier in every algorithm, so it gets level 0, the loudest;
            // the others are attenuated.
            w(base + 0x40 + op * 4, op == 3 ? 0x00 : 0x20);
            w(base + 0x50 + op * 4, 0x1f);
            w(base + 0x60 + op * 4, 0x85);
            w(base + 0x70 + op * 4, 0x02);
            w(base + 0x80 + op * 4, 0x24);
        }
        // The high byte must go first, as the chip latches it until the low byte arrives. For
        // 0x26a the writes are 0x22, then 0x6a.
        w(base + 0xa4, (4 << 3) | (fnum[ch] >> 8));
        w(base + 0xa0, fnum[ch] & 0xff);
        // Key-on codes skip 3, so channel 3 is sent as 0xf4; the upper four bits start all
        // operators.
        w(0x28, 0xf0 | (ch < 3 ? ch : ch + 1));
    }
    w(0x00, 0xfe);
    w(0x02, 0xaa);
    w(0x04, 0x80);
    w(0x06, 0x0f);
    // Mixer bits are active low: 0x18 leaves all three tones on and noise on the third channel
    // only.
    w(0x07, 0x18);
    w(0x08, 0x0f);
    w(0x09, 0x0c);
    w(0x0a, 0x1a);
    w(0x0b, 0x40);
    w(0x0d, 0x0e);
    w(0x11, 0x3f);
    for (UINT i = 0; i < 6; i++) {
        w(0x18 + i, 0xdf);
    }
    std::vector<SINT32> buf(CHUNK * 2);
    for (auto _ : state) {
        // All six drums restart every iteration. Their samples last two seconds, so they outlast
        // the second being rendered.
        w(0x10, 0x3f);
        for (UINT done = 0; done < RATE; done += CHUNK) {
            // 44100 is 86 chunks of 512 plus 68 frames, so the last chunk is shorter.
            const UINT n = std::min(CHUNK, RATE - done);
            std::fill(buf.begin(), buf.end(), 0);
            OPNA_Mix(chip, buf.data(), n);
        }
        benchmark::DoNotOptimize(buf.data());
    }
    state.counters["realtime"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
    OPNA_Destruct(chip);
    std::filesystem::remove_all(dir);
}
// CPU time of the whole process is measured, so work done on other threads would count too.
BENCHMARK(BM_AltfmOpnaOneSecond)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// 24 voices of a looping 16-bit patch with envelope, tremolo and vibrato.
void BM_SynthTwentyFourVoices(benchmark::State& state) {
    const auto dir = std::filesystem::temp_directory_path() / "vq7bench_synth";
    std::filesystem::create_directories(dir);
    std::vector<UINT8> f(239, 0);
    // The lengths include the terminating zero: 11 + 1 here and 9 + 1 below.
    std::memcpy(f.data(), "GF1PATCH110", 12);
    std::memcpy(f.data() + 12, "ID#000002", 10);
    f[198] = 1;
    const UINT32 samples = 22050;
    // Sizes and loop points are in bytes, so sample 1000 is written as 2000. The loop runs from
    // there to the end of the data, which lets held notes continue.
    std::vector<UINT8> r(96, 0);
    auto set = [&r](int at, UINT32 x, int bytes) {
        for (int i = 0; i < bytes; i++) {
            r[at + i] = (UINT8)(x >> (i * 8));
        }
    };
    set(8, samples * 2, 4);
    set(12, 1000 * 2, 4);
    set(16, samples * 2, 4);
    set(20, 22050, 2);
    set(26, 20000000, 4);
    set(30, 441000, 4);
    const UINT8 env[6] = {0x3f, 0x30, 0x20, 0x10, 0x3f, 0x3f};
    const UINT8 pos[6] = {250, 200, 180, 100, 0, 0};
    std::memcpy(&r[37], env, 6);
    std::memcpy(&r[43], pos, 6);
    r[50] = 40;    // tremolo rate and depth
    r[51] = 30;
    r[53] = 50;    // vibrato rate and depth
    r[54] = 20;
    r[55] = 0x01 | 0x04 | 0x20 | 0x40;   // 16-bit, looping, sustain, envelope
    f.insert(f.end(), r.begin(), r.end());
    for (UINT32 i = 0; i < samples; i++) {
        // A period of 50 samples at 22050 Hz is 441 Hz, matching the 441000 stored above in
        // thousandths of a hertz.
        const SINT16 s = (SINT16)(20000 * std::sin(2 * M_PI * i / 50.0));
        f.push_back((UINT8)s);
        f.push_back((UINT8)(s >> 8));
    }
    writefile(dir / "tone.pat", f);
    std::ofstream(dir / "timidity.cfg") << "bank 0\n0 tone keep=env\n";
    file_setcd((dir.string() + "/x").c_str());
    MIDIMOD mod = midimod_create(RATE);
    if (!mod) {
        state.SkipWithError("no synthesizer module");
        return;
    }
    // The patch is loaded before the timed loop, so file reading isn't measured.
    midimod_loadall(mod);
    MIDIHDL hdl = midiout_create(mod, CHUNK);
    std::vector<SINT32> buf(CHUNK * 2);
    for (auto _ : state) {
        for (UINT i = 0; i < 24; i++) {
            // Status, note and velocity are packed from the low byte up: i = 0 gives 0x642490.
            // Eight channels get three notes each, from 36 to 82, and no note-off is sent.
            midiout_shortmsg(hdl, (0x90 | (i & 7)) | ((36 + i * 2) << 8) | (100 << 16));
        }
        for (UINT done = 0; done < RATE; done += CHUNK) {
            std::fill(buf.begin(), buf.end(), 0);
            midiout_get32(hdl, buf.data(), std::min(CHUNK, RATE - done));
        }
        benchmark::DoNotOptimize(buf.data());
    }
    state.counters["realtime"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
    // The handle goes before the module it was created from.
    midiout_destroy(hdl);
    midimod_destroy(mod);
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_SynthTwentyFourVoices)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

} // namespace

BENCHMARK_MAIN();
