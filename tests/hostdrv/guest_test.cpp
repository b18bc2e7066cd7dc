// The guest's own redirector client at the reset vector works on the share;
// the host folder is checked afterwards.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "cpucore.h"
#include "generic/hostdrvs.h"
#include "headless.h"
#include "hostdrv_fixture.h"
#include "keystat.h"
#include "pccore.h"
#include "tests/common/testtmp.h"

namespace {

// Guest words are stored low byte first, so bytes 34 12 read back as 0x1234.
UINT16 word(UINT32 at) {
    return static_cast<UINT16>(mem[at] | mem[at + 1] << 8);
}

TEST(HostDrvGuest, ClientOpensReadsWritesRenamesDeletes) {
    const std::string image = readhostfile(VQ7_GUEST_DIR "/hostdrv/redirclient.bin");
    // The size has to be exactly 64 KB: the copy below fills F0000 to FFFFF, and the reset vector
    // at FFFF0 lies in its last 16 bytes.
    ASSERT_EQ(image.size(), 0x10000u);
    TestTmpDir tmp;
    const std::string share = tmp.path("share");
    std::filesystem::create_directory(share);
    writehostfile(share + "/host.txt", "from the host side");
    writehostfile(share + "/del.txt", "doomed");

    headless_reset();
    keystat_initialize();
    vq7cfg = vq7cfg_default;
    vq7cfg.ITF_WORK = 0;
    std::snprintf(vq7cfg.hdrvroot, sizeof(vq7cfg.hdrvroot), "%s", share.c_str());
    vq7cfg.hdrvacc = HDFMODE_WRITE | HDFMODE_DELETE;
    vq7cfg.hdrvenable = 1;
    pccore_reset();
    CPU_ITFBANK = 0;
    // Copied after the reset and before the first pccore_exec(), so the client is in place when
    // the CPU starts fetching.
    std::memcpy(mem + 0xf0000, image.data(), image.size());
    // Ends as soon as the client stores its end mark, or after 60 rounds, so a client that hangs
    // fails the assertion below instead of blocking the run.
    for (int frame = 0; frame < 60 && word(0x500) != 0x1234; frame++) {
        pccore_exec(FALSE);
    }
    ASSERT_EQ(word(0x500), 0x1234);
    EXPECT_EQ(word(0x7f4), 'o' | 'k' << 8);
    const char *const steps[] = {"create", "write", "close", "open", "read", "close", "rename", "delete", "mkdir"};
    // The client leaves the byte length of its result list here: nine steps of one word each make
    // 18. A shorter list must stop the test, or the loop would read words that no step wrote.
    ASSERT_EQ(word(0x7fe), NELEMENTS(steps) * 2);
    for (UINT i = 0; i < NELEMENTS(steps); i++) {
        EXPECT_EQ(word(0x800 + i * 2), 0) << steps[i];
    }
    EXPECT_EQ(word(0x7f0), 18);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(mem + 0x20000), 18), "from the host side");

    EXPECT_EQ(readhostfile(share + "/RENAMED.TXT"), "HELLO FROM GUEST");
    EXPECT_FALSE(std::filesystem::exists(share + "/NEW.TXT"));
    EXPECT_FALSE(std::filesystem::exists(share + "/del.txt"));
    EXPECT_TRUE(std::filesystem::is_directory(share + "/GDIR"));
    EXPECT_EQ(readhostfile(share + "/host.txt"), "from the host side");

    // Defaults and a reset keep this share out of whatever test runs next in the same process.
    vq7cfg = vq7cfg_default;
    pccore_reset();
}

}  // namespace
