// Runs a guest image of this folder's programs in the headless machine: the
// 64 KB image replaces F0000h-FFFFFh after the reset, the processor starts at
// its reset vector and the machine runs frames until the guest writes 55AAh
// to 0000:0F00.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cpucore.h"
#include "headless.h"
#include "keystat.h"
#include "pccore.h"

inline std::vector<UINT8> guest_load(const std::string &name) {
    std::vector<UINT8> data;
    const std::string path = std::string(VQ7_GUEST_DIR) + "/cpu386/" + name;
    FILE *fp = std::fopen(path.c_str(), "rb");
    if (!fp) return data;
    UINT8 buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof(buf), fp)) > 0) data.insert(data.end(), buf, buf + n);
    std::fclose(fp);
    return data;
}

// True when the guest finished within max_frames.
inline bool guest_run(const std::string &name, int max_frames = 600) {
    const std::vector<UINT8> image = guest_load(name);
    if (image.size() != 0x10000) {
        ADD_FAILURE() << "guest image " << name << " missing or of the wrong size";
        return false;
    }
    headless_reset();
    keystat_initialize();
    vq7cfg = vq7cfg_default;
    vq7cfg.ITF_WORK = 0;
    pccore_init();
    pccore_reset();
    CPU_ITFBANK = 0;
    std::memcpy(mem + 0xf0000, image.data(), image.size());
    bool done = false;
    for (int frame = 0; frame < max_frames && !done; frame++) {
        pccore_exec(FALSE);
        done = mem[0xf00] == 0xaa && mem[0xf01] == 0x55;
    }
    EXPECT_TRUE(headless.msgboxes.empty()) << headless.msgboxes[0].text;
    return done;
}

inline UINT16 guest_w(UINT32 a) { return (UINT16)(mem[a] | (mem[a + 1] << 8)); }
inline UINT32 guest_d(UINT32 a) { return guest_w(a) | ((UINT32)guest_w(a + 2) << 16); }
