// A guest at the reset vector counts timer interrupts for one emulated second.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "cpucore.h"
#include "headless.h"
#include "keystat.h"
#include "pccore.h"
#include "tests/common/filebytes.h"

namespace {

// Runs a 64 KB guest image and compares the interrupt count it keeps at 0500h with the emulated
// clocks that passed.
TEST(GuestTimer, HundredInterruptsPerEmulatedSecond)
{
    const std::vector<UINT8> image = readbytes(VQ7_GUEST_DIR "/machine/pit100.bin");
    ASSERT_EQ(image.size(), 0x10000u);

    headless_reset();
    keystat_initialize();
    vq7cfg = vq7cfg_default;
    vq7cfg.ITF_WORK = 0;
    pccore_init();
    pccore_reset();
    CPU_ITFBANK = 0;
    // Copied after the reset, so the image replaces the ROM contents before the first instruction
    // at FFFF0h is fetched.
    std::memcpy(mem + 0xf0000, image.data(), image.size());

    const UINT64 second = pccore_realclock64();
    const UINT32 start = CPU_CLOCK;
    while ((UINT64)(CPU_CLOCK - start) < second) {
        pccore_exec(FALSE);
        ASSERT_TRUE(headless.msgboxes.empty()) << headless.msgboxes[0].text;
    }
    const UINT64 elapsed = CPU_CLOCK - start;
    const UINT count = mem[0x500] | (mem[0x501] << 8);
    // 2457600 / 24576 gives 100 periods a second, and the multiple scales both sides alike.
    const UINT64 period = (UINT64)24576 * pccore.multiple;
    EXPECT_NEAR((double)count, (double)(elapsed / period), 1.0);
    EXPECT_GE(count, 99u);
    EXPECT_LE(count, 102u);
    pccore_term();
}

}  // namespace
