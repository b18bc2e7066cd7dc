// libFuzzer target: arbitrary files through the profile, text-file and
// tone-map readers and the profile editor.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/mimpidef.h"
#include "common/profile.h"
#include "common/textfile.h"

namespace {

// Set on the first input and kept, so the exit handler is registered once. The process id keeps
// parallel runs from overwriting each other's file.
std::string path;

void removefile() {
    unlink(path.c_str());
}

struct Found {
    std::vector<std::string> sections;
    std::vector<std::string> keys;
};

// Copies the first eight section and key names, so they outlive the enumeration. Both vectors grow
// together, which lets one index pair them later. The result depends on the input: a value "abc"
// returns 1, "ab" returns 0, so the enumerator meets both answers.
UINT collect(void *arg, const char *section, const char *key, const char *value) {
    Found *f = static_cast<Found *>(arg);
    if (f->keys.size() < 8) {
        f->sections.emplace_back(section);
        f->keys.emplace_back(key);
    }
    return (strlen(value) == 3) ? 1 : 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (path.empty()) {
        path = "/tmp/vq7fuzz_profile_" + std::to_string(getpid()) + ".ini";
        atexit(removefile);
    }
    FILE *f = fopen(path.c_str(), "wb");
    if (f == nullptr) {
        return 0;
    }
    fwrite(data, 1, size, f);
    fclose(f);

    Found found;
    profile_enum(path.c_str(), &found, collect);

    TEXTFILEH tfh = textfile_open(path.c_str(), 0);
    // Room for six characters and the terminator, so longer lines do not fit in one piece.
    char line[7];
    while (textfile_read(tfh, line, sizeof(line)) == SUCCESS) {
    }
    textfile_close(tfh);

    MIMPIDEF def;
    memset(&def, 0, sizeof(def));
    mimpidef_load(&def, path.c_str());

    PFILEH pfh = profile_open(path.c_str(), 0);
    if (pfh) {
        char names[64];
        profile_getsectionnames(names, sizeof(names), pfh);
        char small[5];
        char big[512];
        for (size_t i = 0; i < found.keys.size(); i++) {
            const char *sec = found.sections[i].c_str();
            const char *key = found.keys[i].c_str();
            // The same key goes into a five-byte buffer with a default, then into a large one
            // without.
            profile_read(sec, key, "d", small, sizeof(small), pfh);
            profile_read(sec, key, nullptr, big, sizeof(big), pfh);
            profile_readint(sec, key, 0, pfh);
            // Written inside the loop, so later passes read a profile that is already edited.
            profile_write(sec, key, "replaced", pfh);
        }
        profile_write("New", "key", "value", pfh);
        // Without a collected pair there is no element 0, so a fixed section name stands in.
        profile_writeint(found.sections.empty() ? "S" : found.sections[0].c_str(), "n", -1, pfh);
        profile_close(pfh);
    }
    return 0;
}
