// libFuzzer target: arbitrary files through the synthesizer's configuration
// reader.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "sound/morvelle/midimod.h"
#include "x/fileaccess.h"

namespace {

// Outlives each input, so the directory is made and set only once.
std::string dir;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (dir.empty()) {
        char tmpl[] = "/tmp/vq7fuzz_cfg_XXXXXX";
        dir = std::string(mkdtemp(tmpl)) + "/";
        file_setcd((dir + "x").c_str());
    }
    FILE* f = std::fopen((dir + "timidity.cfg").c_str(), "wb");
    if (!f) {
        return 0;
    }
    std::fwrite(data, 1, size, f);
    // Closed before the module is created, so that no bytes are still buffered when the
    // configuration is read.
    std::fclose(f);
    MIDIMOD mod = midimod_create(44100);
    // Creation may fail on arbitrary input, which simply ends this run.
    if (mod) {
        midimod_loadall(mod);
        midimod_destroy(mod);
    }
    return 0;
}
