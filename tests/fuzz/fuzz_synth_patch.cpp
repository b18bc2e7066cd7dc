// libFuzzer target: arbitrary files through the synthesizer's patch reader,
// and a note played on every instrument it accepts.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "sound/morvelle/midictrl.h"
#include "x/fileaccess.h"

namespace {

std::string dir;
MIDIMOD mod;

void writefile(const std::string& name, const uint8_t* data, size_t size) {
    FILE* f = std::fopen((dir + name).c_str(), "wb");
    if (f) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
}

void setup() {
    char tmpl[] = "/tmp/vq7fuzz_patch_XXXXXX";
    dir = std::string(mkdtemp(tmpl)) + "/";
    const char cfg[] = "bank 0\n0 fuzz\n";
    writefile("timidity.cfg", reinterpret_cast<const uint8_t*>(cfg), sizeof(cfg) - 1);
    file_setcd((dir + "x").c_str());
    mod = midimod_create(44100);
    if (!mod) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!mod) {
        setup();
    }
    // an odd first byte puts the accepted signature and id before the rest,
    // so that the wave records are reached
    if (size > 0 && (data[0] & 1)) {
        static const char head[22] = "GF1PATCH110\0ID#000002";
        std::vector<uint8_t> file(head, head + 22);
        file.insert(file.end(), data + 1, data + size);
        writefile("fuzz.pat", file.data(), file.size());
    } else {
        writefile("fuzz.pat", data, size);
    }
    INSTRUMENT inst = inst_create(mod, &mod->tonecfg[0][0]);
    if (inst) {
        MIDIHDL hdl = midiout_create(mod, 0);
        hdl->channel[0].inst = inst;
        midiout_shortmsg(hdl, 0x7f3c90);
        midiout_shortmsg(hdl, 0x7f4890);
        midiout_shortmsg(hdl, 0x7fe0);
        std::vector<SINT32> pcm(2048 * 2);
        midiout_get32(hdl, pcm.data(), 2048);
        midiout_shortmsg(hdl, 0x003c80);
        midiout_get32(hdl, pcm.data(), 2048);
        midiout_destroy(hdl);
        inst_destroy(inst);
    }
    return 0;
}
