// The SIMD guest suites, run in the headless machine with an identity that
// reports SSE2 to SSE4.2; every failed case is reported by name.

#include "../cpu386_pm/pm_guest.h"

namespace {

void run_simd(const char *name) {
    SCOPED_TRACE(name);
    pm_guest::run_suite(std::string("../simd/") + name, [](VQ7CFG &c) {
        c.cpu_feature |= 1u << 26;
        c.cpu_feature_ecx = 0x00980201;
    });
}

}  // namespace

TEST(SimdGuest, MmxWithEmmsAndTheX87Tags) { run_simd("mmx.bin"); }
TEST(SimdGuest, FxsaveAndFxrstorOfXmmState) { run_simd("fxsave.bin"); }
TEST(SimdGuest, MixedSse2Kernel) { run_simd("sse2_kernel.bin"); }
