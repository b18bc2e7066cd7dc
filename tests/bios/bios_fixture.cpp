/*
 * Keeps one emulated machine for the whole test program and returns it to power-on state before
 * each test. A global environment creates the BIOS folder and initialises the machine once; each
 * test's SetUp then rebuilds the configuration and resets. The helpers act on the machine's global
 * processor, memory and clock state, so what one leaves behind is seen by the next until another
 * reset.
 */
#include "bios_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unistd.h>

#include "bios/bios.h"
#include "cpucore.h"
#include "headless.h"
#include "keystat.h"
#include "nevent.h"
#include "tests/common/testtmp.h"
#include "vram/textdump.h"

namespace {

std::string g_biosdir;

class MachineEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        tmp = std::make_unique<TestTmpDir>();
        ASSERT_FALSE(tmp->dir().empty());
        g_biosdir = tmp->dir();
        headless_reset();
        vq7cfg = vq7cfg_default;
        std::snprintf(vq7cfg.biospath, sizeof(vq7cfg.biospath), "%s", g_biosdir.c_str());
        keystat_initialize();
        pccore_init();
    }

    void TearDown() override
    {
        // The machine is shut down while its BIOS folder still exists.
        pccore_term();
        tmp.reset();
    }

private:
    std::unique_ptr<TestTmpDir> tmp;
};

// Registered during static initialisation, before the tests run; GoogleTest owns and deletes the
// object.
const ::testing::Environment *const g_env = ::testing::AddGlobalTestEnvironment(new MachineEnvironment);

}  // namespace

void BiosTest::SetUp()
{
    reset();
}

void BiosTest::TearDown()
{
    // Removes the files that would change the next test's BIOS. Others stay until the folder goes,
    // and a missing file is no error.
    for (const char *name : {"bios.rom", "key.txt"}) {
        unlink((g_biosdir + "/" + name).c_str());
    }
}

void BiosTest::reset(const std::function<void(VQ7CFG &)> &tweak)
{
    headless_reset();
    vq7cfg = vq7cfg_default;
    std::snprintf(vq7cfg.biospath, sizeof(vq7cfg.biospath), "%s", g_biosdir.c_str());
    // tweak sees the complete defaults and runs before the reset that applies them.
    if (tweak) {
        tweak(vq7cfg);
    }
    keystat_initialize();  // no host key held
    pccore_reset();
}

std::string BiosTest::biosdir(void)
{
    return g_biosdir;
}

void BiosTest::writefile(const std::string &name, const std::vector<UINT8> &data)
{
    FILE *fp = std::fopen((g_biosdir + "/" + name).c_str(), "wb");
    ASSERT_NE(fp, nullptr);
    std::fwrite(data.data(), 1, data.size(), fp);
    std::fclose(fp);
}

void BiosTest::writefile(const std::string &name, const std::string &text)
{
    writefile(name, std::vector<UINT8>(text.begin(), text.end()));
}

UINT BiosTest::inttrap(UINT32 adrs)
{
    CPU_SS = 0;
    CPU_SS_BASE = 0;
    CPU_SP = 0x0F00 - 6;
    memr_write16(0, CPU_SP, 0x0500);          // return IP
    memr_write16(0, CPU_SP + 2, 0x0000);      // return CS
    memr_write16(0, CPU_SP + 4, CPU_FLAG);    // flags
    CPU_CS = 0xFD80;
    CPU_CS_BASE = 0xFD800;
    // An adrs of 0xFD81C gives IP 0x001D, one byte past the trap.
    CPU_IP = (UINT16)(adrs - 0xFD800 + 1);
    return biosfunc(adrs);
}

UINT16 BiosTest::pushedflags(void)
{
    return memr_read16(0, 0x0F00 - 2);
}

UINT16 BiosTest::rd16(UINT32 address)
{
    return (UINT16)(mem[address] | (mem[address + 1] << 8));
}

void advanceclock(UINT64 clocks)
{
    auto now = [] { return (UINT64)CPU_CLOCK + (UINT64)(SINT64)CPU_BASECLOCK - (UINT64)(SINT64)CPU_REMAINCLOCK; };
    const UINT64 end = now() + clocks;
    // A slice ending exactly at the target is also used up, so events due then fire.
    while ((UINT64)CPU_CLOCK + (UINT64)(SINT64)CPU_BASECLOCK <= end) {
        CPU_REMAINCLOCK = 0;
        nevent_progress();
    }
    // With the slice ending at 1100 and a target of 1080, 20 clocks remain.
    CPU_REMAINCLOCK = (SINT32)((UINT64)CPU_CLOCK + (UINT64)(SINT64)CPU_BASECLOCK - end);
}

void BiosTest::frames(UINT n)
{
    for (UINT i = 0; i < n; i++) {
        pccore_exec(TRUE);
    }
}

std::string BiosTest::line(UINT row)
{
    std::vector<char> buf(16384);
    textdump_get(buf.data(), (UINT)buf.size());
    std::string text(buf.data());
    size_t pos = 0;
    for (UINT r = 0; r < row && pos != std::string::npos; r++) {
        pos = text.find('\n', pos);
        if (pos != std::string::npos) {
            pos++;
        }
    }
    if (pos == std::string::npos) {
        return "";
    }
    std::string l = text.substr(pos, text.find('\n', pos) - pos);
    while (!l.empty() && l.back() == ' ') {
        l.pop_back();
    }
    return l;
}
