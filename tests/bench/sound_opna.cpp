// Benchmark: seconds of 44.1 kHz stereo that one OPNA (six FM channels, the
// three SSG channels with noise and the six rhythm drums) synthesises per host
// second. Reports only; it judges nothing.
#include <ctime>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "pccore.h"
#include "sound/fmboard.h"
#include "sound/opngen.h"
#include "sound/psggen.h"
#include "sound/rhythm.h"
#include "x/ext/opna.h"

namespace {

constexpr UINT RATE = 44100;

// Writes a mono 16-bit 44100 Hz WAV file of noise. The literal bytes end at the data tag, and the
// data size follows, low byte first: 88200 samples make 176400 bytes, stored as 10 B1 02 00.
void writedrum(const std::filesystem::path& path, UINT samples, int seed) {
    std::vector<UINT8> f = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ',
                            16, 0, 0, 0, 1, 0, 1, 0, 0x44, 0xac, 0, 0, 0x88, 0x58, 1, 0, 2, 0, 16, 0,
                            'd', 'a', 't', 'a'};
    const UINT32 bytes = samples * 2;
    for (int i = 0; i < 4; i++) {
        f.push_back((UINT8)(bytes >> (i * 8)));
    }
    // The seed gives each drum its own noise, the same on every run.
    UINT32 x = 0x12345u + seed;
    for (UINT i = 0; i < samples; i++) {
        x = x * 1103515245u + 12345u;
        // Fourteen random bits moved to -8192..8191, a quarter of full scale.
        const SINT16 v = (SINT16)((x >> 16) & 0x3fff) - 0x2000;
        f.push_back((UINT8)v);
        f.push_back((UINT8)(v >> 8));
    }
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(f.data()), f.size());
}

void program(POPNA opna) {
    auto w = [opna](UINT r, UINT8 v) { opna_writeRegister(opna, r, v); };
    auto wx = [opna](UINT r, UINT8 v) { opna_writeExtendedRegister(opna, r, v); };
    // Each value is about 1.06 times the one before, a semitone. Below, the high part in 0xa4 is
    // written before 0xa0, because the chip holds it until the low byte arrives.
    static const UINT16 fnum[6] = {0x26a, 0x28f, 0x2b6, 0x2df, 0x30b, 0x339};
    for (UINT ch = 0; ch < 6; ch++) {
        // Channels 3-5 use the same register numbers in the extended bank: for channel 4, 0xa4
        // becomes extended register 0xa5.
        auto set = [&](UINT r, UINT8 v) { (ch < 3) ? w(r + ch, v) : wx(r + ch - 3, v); };
        set(0xb0, (UINT8)(0x38 | (ch & 7)));   // feedback 7, algorithms 0-5
        set(0xb4, 0xc0);
        // An operator's registers lie four apart. The last operator is a carrier in every
        // algorithm, so it gets full level and the others are attenuated.
        for (UINT op = 0; op < 4; op++) {
            set(0x30 + op * 4, (UINT8)(0x01 + op));
            set(0x40 + op * 4, (UINT8)(op == 3 ? 0x00 : 0x20));
            set(0x50 + op * 4, 0x1f);
            set(0x60 + op * 4, 0x05);
            set(0x70 + op * 4, 0x02);
            set(0x80 + op * 4, 0x24);
        }
        set(0xa4, (UINT8)((4 << 3) | (fnum[ch] >> 8)));
        set(0xa0, (UINT8)(fnum[ch] & 0xff));
        // The high nibble keys all four operators. Channel code 3 is not used, so channels 3-5 are
        // sent as 4-6; this register is in the first bank for all six.
        w(0x28, (UINT8)(0xf0 | (ch < 3 ? ch : ch + 1)));
    }
    // SSG: three tones, noise on channel C
    w(0x00, 0xfe); w(0x02, 0xaa); w(0x04, 0x80);
    w(0x06, 0x0f);
    // Mixer bits are active low: the clear bits 0-2 pass the three tones, and bits 3 and 4 shut
    // noise off on A and B.
    w(0x07, 0x18);
    w(0x08, 0x0f); w(0x09, 0x0c); w(0x0a, 0x0a);
    // rhythm: all six drums
    w(0x11, 0x3f);
    for (UINT i = 0; i < 6; i++) {
        // Both output sides and the highest level for each drum.
        w(0x18 + i, 0xdf);
    }
    w(0x10, 0x3f);
}

} // namespace

int main() {
    const auto dir = std::filesystem::temp_directory_path() / "vq7bench_rhythm";
    std::filesystem::create_directories(dir);
    const char* names[6] = {"2608_bd.wav", "2608_sd.wav", "2608_top.wav", "2608_hh.wav", "2608_tom.wav", "2608_rim.wav"};
    for (int i = 0; i < 6; i++) {
        writedrum(dir / names[i], RATE * 2, i);
    }
    vq7cfg = vq7cfg_default;
    // The drum files are found through this path, so it has to be set before rhythm_bind.
    std::snprintf(vq7cfg.biospath, sizeof(vq7cfg.biospath), "%s", dir.c_str());
    enable_altfm = 0;
    opngen_initialize(RATE);
    psggen_initialize(RATE);
    rhythm_initialize(RATE);
    fmboard_construct();

    POPNA opna = &g_opna[0];
    opna_reset(opna, OPNA_MODE_2608);
    opngen_setcfg(&opna->opngen, 6, OPN_STEREO | 0x3f);
    opngen_setvol(64);
    psggen_setvol(64);
    rhythm_setvol(64);
    rhythm_bind(&opna->rhythm);   // loads the drums (no stream exists to register with)
    program(opna);
    // One bit per drum; stopping here avoids timing a mix with silent drums.
    if (rhythm_getcaps() != 0x3f) {
        std::printf("rhythm samples did not load\n");
        return 1;
    }

    constexpr UINT CHUNK = 512;
    std::vector<SINT32> buf(CHUNK * 2);
    const int seconds = 60;
    // processor time of this thread: other work on a shared host does not count
    auto cputime = [] {
        timespec ts;
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return ts.tv_sec + ts.tv_nsec / 1e9;
    };
    const double t0 = cputime();
    for (int s = 0; s < seconds; s++) {
        for (UINT done = 0; done < RATE; done += CHUNK) {
            // 44100 is not a multiple of 512: 86 full chunks leave a last one of 68 samples.
            const UINT n = (RATE - done < CHUNK) ? RATE - done : CHUNK;
            // The three generators mix into the same buffer, so it must start from zero for each
            // chunk.
            std::fill(buf.begin(), buf.end(), 0);
            opngen_getpcm(&opna->opngen, buf.data(), n);
            psggen_getpcm(&opna->psg, buf.data(), n);
            pcmmix_getpcm(&opna->rhythm, buf.data(), n);
        }
        // keep the drums and notes sounding
        opna_writeRegister(opna, 0x10, 0x3f);
    }
    // Only synthesis lies between the two readings; setup and drum loading came before t0.
    const double host = cputime() - t0;
    std::printf("OPNA (6 FM + 3 SSG + 6 rhythm) at %u Hz: %.1f x real time (%d s of sound in %.3f s of processor time)\n",
                RATE, seconds / host, seconds, host);
    rhythm_deinitialize();
    std::filesystem::remove_all(dir);
    return 0;
}
