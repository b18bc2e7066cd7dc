// libFuzzer harness of the save-state reader: the input becomes a state
// file that is checked and then loaded into a running machine. A file is
// either refused or loaded whole; neither may crash or overrun. What a
// state may allocate is bounded by the loader, as in the program; after
// each input the machine is put back as it started, so that no input
// leaves its memory, disks or settings to the next.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "diskimage/fddfile.h"
#include "fdd/sxsi.h"
#include "headless.h"
#include "keystat.h"
#include "pccore.h"
#include "statsave.h"

namespace {

std::string s_path;
VQ7CFG s_cfg;

void restart(void)
{
    for (UINT drv = 0; drv < 4; drv++) {
        fdd_eject(drv);
    }
    sxsi_alltrash();
    vq7cfg = s_cfg;
    pccore_reset();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    (void)argc;
    (void)argv;
    char tmpl[] = "/tmp/vq7fuzzstXXXXXX";
    if (mkdtemp(tmpl) == nullptr) {
        abort();
    }
    s_path = std::string(tmpl) + "/input.sav";
    headless_reset();
    keystat_initialize();
    vq7cfg = vq7cfg_default;
    vq7cfg.ITF_WORK = 0;
    vq7cfg.calendar = 0;
    vq7cfg.EXTMEM = 1;
    s_cfg = vq7cfg;
    pccore_init();
    pccore_reset();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FILE *fp = std::fopen(s_path.c_str(), "wb");
    if (fp == nullptr) {
        abort();
    }
    std::fwrite(data, 1, size, fp);
    std::fclose(fp);
    char buf[1024];
    statsave_check(s_path.c_str(), buf, sizeof(buf));
    statsave_load(s_path.c_str());
    g_u8ControlState = 0;
    // a refused state changes nothing
    if (statsave_load_d() >= 0) {
        restart();
    }
    return 0;
}
