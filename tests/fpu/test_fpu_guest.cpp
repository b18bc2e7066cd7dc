// The x87 guest suites, each run in the headless machine with the sets it
// is written for; every failed case is reported by name.

#include "../cpu386_pm/pm_guest.h"

namespace {

// The suites live beside the protected-mode ones' folder.
void run_x87(const char *name, UINT8 fpu_type) {
    static UINT8 type;
    type = fpu_type;
    SCOPED_TRACE(testing::Message() << name << " with FPU_TYPE " << (int)fpu_type);
    pm_guest::run_suite(std::string("../fpu/") + name, [](VQ7CFG &c) { c.fpu_type = type; });
}

}  // namespace

// The suites whose values every computing set gives alike, once per set.
class X87EverySet : public testing::TestWithParam<UINT8> {};

TEST_P(X87EverySet, RealMode) { run_x87("x87_rm.bin", GetParam()); }
TEST_P(X87EverySet, ProtectedMode) { run_x87("x87_pm.bin", GetParam()); }

std::string set_name(const testing::TestParamInfo<UINT8> &info) {
    static const char *const names[] = {"Extended", "HostDouble", "ExactInteger"};
    return names[info.param];
}

INSTANTIATE_TEST_SUITE_P(X87Guest, X87EverySet,
                         testing::Values(FPU_TYPE_SOFTFLOAT, FPU_TYPE_HOSTDBL, FPU_TYPE_HOSTDBL2), set_name);

TEST(X87Guest, ExtendedSet) { run_x87("x87_sf.bin", FPU_TYPE_SOFTFLOAT); }
TEST(X87Guest, HostDoubleSet) { run_x87("x87_db.bin", FPU_TYPE_HOSTDBL); }
TEST(X87Guest, ExactIntegerSet) { run_x87("x87_db2.bin", FPU_TYPE_HOSTDBL2); }

TEST(X87Guest, NoCoprocessor) {
    pm_guest::run_suite("../fpu/x87_nofpu.bin", [](VQ7CFG &c) { c.cpu_feature &= ~1u; });
}
