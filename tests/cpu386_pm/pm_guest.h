// Runs a protected-mode suite of tests/guest/cpu386_pm in the headless
// machine: the 64 KB image replaces F0000h-FFFFFh after the reset and the
// machine runs frames until the guest writes "PMOK" at 30000h. The guest
// keeps its own tables of cases; each failed check is reported with the
// case name, the number of the check in its case, and the value seen and
// expected.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "cpucore.h"
#include "headless.h"
#include "keystat.h"
#include "pccore.h"

namespace pm_guest {

constexpr UINT32 kRes = 0x30000;

inline UINT32 rd32(UINT32 a) { return mem[a] | (mem[a + 1] << 8) | (mem[a + 2] << 16) | ((UINT32)mem[a + 3] << 24); }

inline std::string text_at(UINT32 a) {
    std::string s;
    while (a < 0x100000 && mem[a] && s.size() < 200) s += (char)mem[a++];
    return s;
}

inline std::vector<UINT8> load(const std::string &name) {
    std::vector<UINT8> data;
    const std::string path = std::string(VQ7_GUEST_DIR) + "/cpu386_pm/" + name;
    FILE *fp = std::fopen(path.c_str(), "rb");
    if (!fp) return data;
    UINT8 buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof(buf), fp)) > 0) data.insert(data.end(), buf, buf + n);
    std::fclose(fp);
    return data;
}

// Boots the suite and waits for it; true when it finished. last_case is the
// case running at the end of the last frame (a fatal error resets memory).
inline bool boot(const std::string &name, int max_frames, std::string *last_case, void (*configure)(VQ7CFG &)) {
    const std::vector<UINT8> image = load(name);
    if (image.size() != 0x10000) {
        ADD_FAILURE() << "guest image " << name << " missing or of the wrong size";
        return false;
    }
    headless_reset();
    keystat_initialize();
    vq7cfg = vq7cfg_default;
    vq7cfg.ITF_WORK = 0;
    if (configure) configure(vq7cfg);
    pccore_init();
    pccore_reset();
    CPU_ITFBANK = 0;
    std::memcpy(mem + 0xf0000, image.data(), image.size());
    std::memset(mem + kRes, 0, 16);
    for (int frame = 0; frame < max_frames; frame++) {
        pccore_exec(FALSE);
        if (rd32(kRes) == 0x4b4f4d50) return true;  // "PMOK"
        if (!headless.msgboxes.empty()) break;
        *last_case = text_at(rd32(kRes + 12));
    }
    return false;
}

// Runs the suite and reports every failed check of it.
inline void run_suite_in_machine(const std::string &name, int max_frames, void (*configure)(VQ7CFG &)) {
    std::string last_case;
    const bool done = boot(name, max_frames, &last_case, configure);
    for (const auto &m : headless.msgboxes) ADD_FAILURE() << m.title << ": " << m.text;
    if (!done) {
        ADD_FAILURE() << name << " did not finish; last case seen: \"" << last_case << "\"";
        return;
    }
    const UINT32 checks = rd32(kRes + 4);
    const UINT32 fails = rd32(kRes + 8);
    EXPECT_GT(checks, 0u);
    for (UINT32 i = 0; i < fails && i < 64; i++) {
        const UINT32 r = kRes + 16 + i * 16;
        std::ostringstream msg;
        msg << "case \"" << text_at(rd32(r)) << "\" check " << rd32(r + 4) << ": got " << std::hex << "0x"
            << rd32(r + 8) << ", expected 0x" << rd32(r + 12);
        ADD_FAILURE() << msg.str();
    }
    EXPECT_EQ(fails, 0u) << "of " << checks << " checks";
}

// configure may change the machine's configuration before the power-on.
inline void run_suite(const std::string &name, void (*configure)(VQ7CFG &) = nullptr, int max_frames = 300) {
    run_suite_in_machine(name, max_frames, configure);
    pccore_term();
}

}  // namespace pm_guest
