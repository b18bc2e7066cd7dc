/*
 * Keeps one emulated machine for the whole test program and returns it to a power-on state between
 * tests. A global test environment creates the temporary folder and initialises the machine once,
 * before the first test. SetUp() only makes a scratch folder, so a test writes its images there
 * and calls reset() to have them configured. The port, IRQ and clock helpers then act on the
 * emulator's global state.
 */
#include "tests/ide/machine_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "cpucore.h"
#include "headless.h"
#include "io/iocore.h"
#include "io/pic.h"
#include "keystat.h"
#include "nevent.h"
#include "tests/common/testtmp.h"

namespace {

std::unique_ptr<TestTmpDir> g_tmp;

class MachineEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        g_tmp = std::make_unique<TestTmpDir>();
        ASSERT_FALSE(g_tmp->dir().empty());
        std::filesystem::create_directory(g_tmp->path("bios"));
        headless_reset();
        vq7cfg = vq7cfg_default;
        keystat_initialize();
        pccore_init();
    }
    void TearDown() override {
        pccore_term();
        g_tmp.reset();
    }
};

const ::testing::Environment *const g_env = ::testing::AddGlobalTestEnvironment(new MachineEnvironment);

}  // namespace

void IdeMachineTest::SetUp() {
    scratch_ = g_tmp->path(std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    for (char &c : scratch_) {
        // Parameterised test names contain slashes, so "Reads/0" becomes "Reads_0"; slashes up to
        // index dir().size() belong to the folder path and stay.
        if (c == '/' && &c > &scratch_[g_tmp->dir().size()]) {
            c = '_';
        }
    }
    std::filesystem::create_directory(scratch_);
}

void IdeMachineTest::TearDown() {
    // no image stays open into the next test
    reset([](VQ7CFG &) {});
    std::error_code ec;
    std::filesystem::remove_all(scratch_, ec);
    std::filesystem::remove_all(biosdir(), ec);
    std::filesystem::create_directory(biosdir(), ec);
}

void IdeMachineTest::reset(const std::function<void(VQ7CFG &)> &tweak) {
    headless_reset();
    vq7cfg = vq7cfg_default;
    std::snprintf(vq7cfg.biospath, sizeof(vq7cfg.biospath), "%s/", biosdir().c_str());
    // Runs after the defaults and BIOS path, so it may override both, and before pccore_reset(),
    // which starts the machine from the result.
    if (tweak) {
        tweak(vq7cfg);
    }
    keystat_initialize();
    pccore_reset();
}

std::string IdeMachineTest::file(const std::string &name, const hdimage::Bytes &bytes) {
    const std::string p = path(name);
    FILE *f = std::fopen(p.c_str(), "wb");
    if (f) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    return p;
}

std::string IdeMachineTest::path(const std::string &name) const {
    return scratch_ + "/" + name;
}

std::string IdeMachineTest::biosdir(void) {
    return g_tmp->path("bios");
}

void IdeMachineTest::out8(UINT port, UINT8 v) {
    iocore_out8(port, v);
}

UINT8 IdeMachineTest::in8(UINT port) {
    return iocore_inp8(port);
}

void IdeMachineTest::out16(UINT port, UINT16 v) {
    iocore_out16(port, v);
}

UINT16 IdeMachineTest::in16(UINT port) {
    return iocore_inp16(port);
}

bool IdeMachineTest::irq9(void) {
    return (pic.pi[1].irr & 0x02) != 0;
}

void IdeMachineTest::clearirq9(void) {
    pic.pi[1].irr &= static_cast<UINT8>(~0x02);
}

void IdeMachineTest::advance(UINT64 clocks) {
    auto now = [] { return (UINT64)CPU_CLOCK + (UINT64)(SINT64)CPU_BASECLOCK - (UINT64)(SINT64)CPU_REMAINCLOCK; };
    const UINT64 end = now() + clocks;
    // A slice ends at CPU_CLOCK + CPU_BASECLOCK. With clock 1000, base 100 and 40 remaining, now
    // is 1060; advancing 100 gives end 1160, so the slice ending at 1100 is used up and its events
    // run. If the next slice ends at 1300, 140 clocks remain.
    while ((UINT64)CPU_CLOCK + (UINT64)(SINT64)CPU_BASECLOCK <= end) {
        CPU_REMAINCLOCK = 0;
        nevent_progress();
    }
    CPU_REMAINCLOCK = (SINT32)((UINT64)CPU_CLOCK + (UINT64)(SINT64)CPU_BASECLOCK - end);
}
