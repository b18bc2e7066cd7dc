// What the save-state tests share: a folder per test and a machine
// without a guest.
#pragma once

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "cpucore.h"
#include "headless.h"
#include "keystat.h"
#include "pccore.h"

// A folder of the running test's own: the tests run side by side.
inline std::string testdir()
{
    const std::string top = std::string(VQ7_BINARY_DIR) + "/statsave_test";
    const std::string d = top + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    mkdir(top.c_str(), 0755);
    mkdir(d.c_str(), 0755);
    return d;
}

// The names in a folder, sorted.
inline std::vector<std::string> entries(const std::string &dir)
{
    std::vector<std::string> names;
    DIR *d = opendir(dir.c_str());
    if (d == nullptr) {
        ADD_FAILURE() << "cannot list " << dir;
        return names;
    }
    while (const dirent *e = readdir(d)) {
        const std::string n = e->d_name;
        if (n != "." && n != "..") {
            names.push_back(n);
        }
    }
    closedir(d);
    std::sort(names.begin(), names.end());
    return names;
}

// The configuration of these tests' machines: no memory check at power-on,
// the calendar not from the host's clock.
inline void configure(UINT16 extmb)
{
    headless_reset();
    keystat_initialize();
    vq7cfg = vq7cfg_default;
    vq7cfg.ITF_WORK = 0;
    vq7cfg.calendar = 0;
    vq7cfg.EXTMEM = extmb;
}

// A machine reset with extmb megabytes of extended memory, every byte of
// which is written, so that the whole block is resident as a guest's would be.
inline void startmachine(UINT16 extmb)
{
    configure(extmb);
    pccore_init();
    pccore_reset();
    ASSERT_EQ(CPU_EXTMEMSIZE, (UINT32)extmb << 20);
    for (UINT32 i = 0; i < CPU_EXTMEMSIZE; i += 4096) {
        std::memset(CPU_EXTMEM + i, (int)(0x5a ^ (i >> 12)), 4096);
    }
}
