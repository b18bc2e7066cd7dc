/*
 * Runs the LIO services against one emulated machine that is started once for the whole test
 * program and reset before each test. The global environment creates the temporary directory and
 * the machine; SetUp then restores the configuration, clears the four graphics planes and issues
 * GINIT. Tests place a parameter block in guest memory through call, which enters the BIOS handler
 * directly and returns AH. They check the result in the work area or as dots read straight from
 * plane memory.
 */
#include "lio_fixture.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "bios/bios.h"
#include "cpucore.h"
#include "headless.h"
#include "keystat.h"
#include "tests/common/testtmp.h"

namespace {

std::unique_ptr<TestTmpDir> g_tmp;

class MachineEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        g_tmp = std::make_unique<TestTmpDir>();
        headless_reset();
        vq7cfg = vq7cfg_default;
        std::snprintf(vq7cfg.biospath, sizeof(vq7cfg.biospath), "%s", g_tmp->dir().c_str());
        keystat_initialize();
        pccore_init();
    }

    void TearDown() override
    {
        // The machine is shut down before the directory named in its biospath is released.
        pccore_term();
        g_tmp.reset();
    }
};

// The framework takes ownership of the environment and deletes it, so nothing here does.
// Initialising this constant registers it before the tests run.
const ::testing::Environment *const g_env = ::testing::AddGlobalTestEnvironment(new MachineEnvironment);

constexpr UINT32 planeaddr[4] = {0xA8000, 0xB0000, 0xB8000, 0xE0000};

}  // namespace

void LioTest::SetUp()
{
    headless_reset();
    vq7cfg = vq7cfg_default;
    std::snprintf(vq7cfg.biospath, sizeof(vq7cfg.biospath), "%s", g_tmp->dir().c_str());
    keystat_initialize();
    pccore_reset();
    for (UINT32 a : planeaddr) {
        std::memset(mem + a, 0, 0x8000);
    }
    // Assigning the selector does not update the cached base, so both are set, with the base
    // sixteen times the selector.
    CPU_DS = DSEG;
    CPU_DS_BASE = (UINT32)DSEG << 4;
    ASSERT_EQ(call(0), 0);  // GINIT
}

UINT8 LioTest::call(UINT n, std::initializer_list<UINT8> block, UINT8 ah)
{
    CPU_DS = DSEG;
    CPU_DS_BASE = (UINT32)DSEG << 4;
    CPU_BX = BLOCK;
    UINT off = BLOCK;
    for (UINT8 b : block) {
        memr_write8(DSEG, off++, b);
    }
    CPU_AH = ah;
    // Entry points lie four bytes apart, so service n is trapped at BIOS_TRAP_LIO + n * 4; a
    // result of 1 means the BIOS handled the address.
    EXPECT_EQ(biosfunc(BIOS_TRAP_LIO + n * 4), 1u);
    return CPU_AH;
}

std::vector<UINT8> LioTest::work(void)
{
    return std::vector<UINT8>(mem + WORK, mem + WORK + 24);
}

bool LioTest::dot(UINT plane, int x, int y)
{
    // A row is 80 bytes and the leftmost dot is bit 7. For (23, 11) this is byte 2 + 880 = 882
    // with mask 01h.
    return (mem[planeaddr[plane] + (UINT)(x >> 3) + (UINT)y * 80] & (0x80 >> (x & 7))) != 0;
}

UINT8 LioTest::color(int x, int y)
{
    UINT8 c = 0;
    for (UINT p = 0; p < 4; p++) {
        // Plane p supplies bit p of the colour, so dots in planes 1 and 2 give 6.
        c |= (UINT8)(dot(p, x, y) << p);
    }
    return c;
}
