// Benchmark: host time to save and to load a machine with 64 MB of
// extended memory (median of five). Reports the figures and whether they
// are within 0.3 s; it judges nothing.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cpucore.h"
#include "headless.h"
#include "keystat.h"
#include "pccore.h"
#include "statsave.h"

namespace {

double seconds(int (*step)(void), const std::string &path, bool load)
{
    std::vector<double> t;
    for (int i = 0; i < 5; i++) {
        if (load) {
            statsave_load(path.c_str());
        } else {
            statsave_save(path.c_str());
        }
        g_u8ControlState = 0;
        const auto start = std::chrono::steady_clock::now();
        if (step() < 0) {
            std::fprintf(stderr, "bench_statsave: %s failed\n", load ? "load" : "save");
            return -1;
        }
        t.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(t.begin(), t.end());
    return t[2];
}

}  // namespace

int main(int argc, char **argv)
{
    const std::string path = (argc > 1) ? argv[1] : "bench_statsave.sav";
    headless_reset();
    keystat_initialize();
    vq7cfg = vq7cfg_default;
    vq7cfg.ITF_WORK = 0;
    vq7cfg.EXTMEM = 64;
    pccore_init();
    pccore_reset();
    for (int f = 0; f < 30; f++) {
        pccore_exec(TRUE);
    }
    // memory that does not compress into runs of one byte
    UINT32 x = 1;
    for (UINT32 i = 0; i < CPU_EXTMEMSIZE; i++) {
        x = x * 1103515245u + 12345u;
        CPU_EXTMEM[i] = (UINT8)(x >> 24);
    }
    const UINT32 extsize = CPU_EXTMEMSIZE;
    const double save = seconds(statsave_save_d, path, false);
    const double load = seconds(statsave_load_d, path, true);
    pccore_term();
    std::remove(path.c_str());
    if (save < 0 || load < 0) {
        return 1;
    }
    std::printf("state with %u MB extended memory: save %.3f s, load %.3f s (budget 0.3 s each: %s)\n",
                (unsigned)(extsize >> 20), save, load, (save < 0.3 && load < 0.3) ? "within" : "over");
    return 0;
}
