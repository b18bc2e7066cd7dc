// Host time of reading 64 MB through the INT 1Bh hard-disk services in the
// guest: a boot program on an IDE disk makes 1024 requests of 64 KB. The
// time runs from the program's start mark to its end mark on port E9h.
// Reports only; it judges nothing.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "cpucore.h"
#include "headless.h"
#include "io/iocore.h"
#include "keystat.h"
#include "pccore.h"

namespace {

constexpr unsigned kCylinders = 131, kHeads = 16, kSectors = 63;   // 132048 sectors, 64.5 MB

UINT8 g_mark;

void markport(UINT port, UINT8 dat) {
    g_mark = dat;
}

std::vector<UINT8> readfile(const std::string &path) {
    std::vector<UINT8> b;
    FILE *f = fopen(path.c_str(), "rb");
    if (!f) return b;
    int c;
    while ((c = fgetc(f)) != EOF) b.push_back(UINT8(c));
    fclose(f);
    return b;
}

// An NHD image whose sector s holds s in its first word, the boot program
// in sectors 0 and 1.
bool makeimage(const std::string &path) {
    const std::vector<UINT8> boot = readfile(std::string(VQ7_GUEST_DIR) + "/storage/hdbench.bin");
    if (boot.size() != 1024) return false;
    FILE *f = fopen(path.c_str(), "wb");
    if (!f) return false;
    std::vector<UINT8> hdr(512);
    const char sig[] = "T98HDDIMAGE.R0";
    for (size_t i = 0; i < sizeof(sig); i++) hdr[i] = UINT8(sig[i]);
    auto put = [&](size_t at, UINT32 v, int n) {
        for (int i = 0; i < n; i++) hdr[at + i] = UINT8(v >> (8 * i));
    };
    put(272, 512, 4);
    put(276, kCylinders, 4);
    put(280, kHeads, 2);
    put(282, kSectors, 2);
    put(284, 512, 2);
    fwrite(hdr.data(), 1, hdr.size(), f);
    std::vector<UINT8> sec(512, 0);
    for (UINT32 s = 0; s < kCylinders * kHeads * kSectors; s++) {
        if (s < 2) {
            fwrite(boot.data() + s * 512, 1, 512, f);
            continue;
        }
        sec[0] = UINT8(s);
        sec[1] = UINT8(s >> 8);
        fwrite(sec.data(), 1, sec.size(), f);
    }
    return fclose(f) == 0;
}

// Frames until the program writes a mark other than `from`; false after
// `limit` frames.
bool rununtilchange(UINT8 from, unsigned limit) {
    for (unsigned f = 0; f < limit && g_mark == from; f++) {
        pccore_exec(FALSE);
    }
    return g_mark != from;
}

void BM_Int1bRead64MB(benchmark::State &state) {
    char dir[] = "/tmp/vq7benchXXXXXX";
    if (mkdtemp(dir) == nullptr) {
        state.SkipWithError("no scratch folder");
        return;
    }
    const std::string image = std::string(dir) + "/disk.nhd";
    if (!makeimage(image)) {
        state.SkipWithError("cannot write the image (is hdbench.bin built?)");
        return;
    }
    headless_reset();
    vq7cfg = vq7cfg_default;
    snprintf(vq7cfg.sasihdd[0], sizeof(vq7cfg.sasihdd[0]), "%s", image.c_str());
    snprintf(vq7cfg.biospath, sizeof(vq7cfg.biospath), "%s/", dir);
    keystat_initialize();
    pccore_init();
    for (auto _ : state) {
        state.PauseTiming();
        pccore_reset();
        iocore_attachout(0xe9, markport);
        g_mark = 0;
        const bool started = rununtilchange(0x00, 3000);
        state.ResumeTiming();
        if (!started || g_mark != 0x01 || !rununtilchange(0x01, 100000) || g_mark != 0x02) {
            state.SkipWithError("the guest did not read the disk");
            break;
        }
    }
    state.counters["MB/s"] = benchmark::Counter(64.0 * double(state.iterations()), benchmark::Counter::kIsRate);
    pccore_term();
    unlink(image.c_str());
    rmdir(dir);
}
BENCHMARK(BM_Int1bRead64MB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
