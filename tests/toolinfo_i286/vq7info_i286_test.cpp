// Information texts of the 80286 program: its processor names and the
// extensions it does not have.
#include <gtest/gtest.h>

#include <string>

#include "cpucore.h"
#include "generic/vq7info.h"

namespace {

std::string expand(const char *src)
{
    char buf[256];
    vq7info(buf, src, sizeof(buf), nullptr);
    return buf;
}

TEST(Info286, ProcessorAndExtensions)
{
    const UINT8 saved = CPU_TYPE;
    CPU_TYPE = 0;
    EXPECT_EQ(expand("%CPU%|%FPU%|%SIMD%"), "80286| none| none");
    CPU_TYPE = 1;
    EXPECT_EQ(expand("%CPU%"), "70116");
    CPU_TYPE = saved;
}

}  // namespace
