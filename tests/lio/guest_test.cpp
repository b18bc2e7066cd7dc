// A guest program that installs the vectors from the stub's header and
// calls the services through INT: results in its memory, dots in the planes.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "cpu386/ia32/cpu.h"
#include "cpu386/ia32/segments.h"
#include "cpucore.h"
#include "lio_fixture.h"

namespace {

constexpr UINT32 GUEST = 0x10000;

}  // namespace

using LioGuest = LioTest;

TEST_F(LioGuest, ServicesThroughTheirInterrupts)
{
    const std::string path = std::string(VQ7_GUEST_DIR) + "/lio/lio_calls.bin";
    FILE *fp = std::fopen(path.c_str(), "rb");
    ASSERT_NE(fp, nullptr) << path;
    const size_t n = std::fread(mem + GUEST, 1, 0x600, fp);
    std::fclose(fp);
    ASSERT_GT(n, 16u);
    load_segreg_idx(CPU_CS_INDEX, 0x1000, GP_EXCEPTION);
    CPU_EIP = 0;
    for (int i = 0; i < 20 && mem[GUEST + 0x50F] != 0xA5; i++) {
        pccore_exec(TRUE);
    }
    ASSERT_EQ(mem[GUEST + 0x50F], 0xA5) << "the program did not get through";
    for (int i = 0; i < 8; i++) {
        if (i != 4) {
            EXPECT_EQ(mem[GUEST + 0x500 + i], 0) << "AH of call " << i;
        }
    }
    EXPECT_EQ(mem[GUEST + 0x504], 3);  // GPOINT2 read back GPSET's colour
    EXPECT_EQ(mem[GUEST + 0x620 + 3], 7);  // GINIT's foreground in the work area

    EXPECT_EQ(color(8, 8), 6);
    EXPECT_EQ(color(23, 11), 6);
    EXPECT_EQ(color(24, 11), 0);
    EXPECT_EQ(color(100, 100), 3);
    EXPECT_EQ(color(203, 27), 4);
    EXPECT_EQ(color(208, 27), 0);
    EXPECT_EQ(color(320, 100), 7);
    EXPECT_EQ(color(300, 80), 7);
    EXPECT_EQ(color(300, 100), 0);
}
