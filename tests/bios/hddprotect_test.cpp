// A guest writes a hard disk whose image file may not be written: booted
// from a floppy in both programs, it hears the write-protect status 70h
// with the carry set and reads the old data back, and the image file keeps
// every byte, whether the disk came from the configuration or from a state
// saved while the file could still be written. A writable disk takes the
// write, which shows the guest's program does reach the disk.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/common/headlessrun.h"
#include "tests/common/testtmp.h"
#include "tests/ide/hdimage.h"

using hdimage::Bytes;

namespace {

constexpr int READY = 0xAA;
constexpr int DONE = 0x55;
constexpr size_t SECTOR = 10;
constexpr size_t HEADER = 4096;

class HddProtect : public ::testing::TestWithParam<const char *> {
protected:
    void SetUp() override {
        ASSERT_TRUE(std::filesystem::exists(std::string(VQ7_BINARY_DIR) + "/bin/vq7headless"));
        const Bytes boot = hdimage::readfile(std::string(VQ7_GUEST_DIR) + "/bios/hddprotect.bin");
        ASSERT_FALSE(boot.empty());
        Bytes fd(77 * 2 * 8 * 1024, 0);
        std::copy(boot.begin(), boot.end(), fd.begin());
        image = hdimage::hdi(64, 8, 17, 512);
        disk = write("disk.hdi", image);
        const std::string cfg = "HDD1FILE=" + disk + "\n";
        args = std::string("--program ") + GetParam() + " --fdd '" + write("boot.hdm", fd) + "' --config '" +
               tmp.write("machine.cfg", "[Vornhallowmarzel_IA32]\n" + cfg + "[Vornhallowmarzel]\n" + cfg) + "'";
    }
    std::string write(const std::string &name, const Bytes &b) {
        return tmp.write(name, std::string(b.begin(), b.end()));
    }

    TestTmpDir tmp;
    Bytes image;
    std::string disk;
    std::string args;
};

// What the guest reports after the write: its status and carry, the read's
// status and the first byte read.
std::vector<int> protectedreport() {
    return {0x70, 1, 0x00, int(hdimage::sector(SECTOR, 512)[0]), DONE};
}

}  // namespace

TEST_P(HddProtect, ConfiguredReadOnlyDisk) {
    ASSERT_EQ(chmod(disk.c_str(), 0444), 0);
    std::vector<int> want = {READY};
    for (int v : protectedreport()) want.push_back(v);
    EXPECT_EQ(headless_e9(args + " --frames 900"), want);
    EXPECT_TRUE(hdimage::readfile(disk) == image);
}

TEST_P(HddProtect, WritableDiskTakesTheWrite) {
    EXPECT_EQ(headless_e9(args + " --frames 900"), (std::vector<int>{READY, 0x00, 0, 0x00, 0x5A, DONE}));
    Bytes want = image;
    std::fill(want.begin() + HEADER + SECTOR * 512, want.begin() + HEADER + (SECTOR + 1) * 512, 0x5A);
    EXPECT_TRUE(hdimage::readfile(disk) == want);
}

TEST_P(HddProtect, DiskMadeReadOnlyAfterTheSave) {
    const std::string state = tmp.path("pause.sav");
    // saved while the guest pauses before its write
    EXPECT_EQ(headless_e9(args + " --frames 330 --save-state '" + state + "'"), std::vector<int>{READY});
    ASSERT_TRUE(std::filesystem::exists(state));
    ASSERT_EQ(chmod(disk.c_str(), 0444), 0);
    EXPECT_EQ(headless_e9(args + " --load-state '" + state + "' --frames 900"), protectedreport());
    EXPECT_TRUE(hdimage::readfile(disk) == image);
}

INSTANTIATE_TEST_SUITE_P(Programs, HddProtect, ::testing::Values("ia32", "i286"));
