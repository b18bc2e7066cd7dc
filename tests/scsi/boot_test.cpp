// A boot program on a SCSI hard disk (ID 0) boots through the BIOS in the
// headless machine of both programs, reads and writes through the INT 1Bh
// SCSI services, and the written sectors are in the image file after.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/common/testtmp.h"
#include "tests/ide/hdimage.h"
#include "tests/common/headlessrun.h"

using hdimage::Bytes;

class ScsiBootTest : public ::testing::TestWithParam<const char *> {};

TEST_P(ScsiBootTest, BootsReadsAndWrites) {
    const std::string tool = std::string(VQ7_BINARY_DIR) + "/bin/vq7headless";
    ASSERT_TRUE(std::filesystem::exists(tool));
    Bytes boot = hdimage::readfile(std::string(VQ7_GUEST_DIR) + "/storage/scsiboot.bin");
    ASSERT_EQ(boot.size(), 1024u);
    TestTmpDir tmp;
    // raw SCSI image: 32 sectors a track, 8 heads, 40 cylinders
    const Bytes img = hdimage::data(40 * 8 * 32, 512, boot);
    const std::string path = tmp.write("disk.hds", std::string(img.begin(), img.end()));

    const std::vector<int> report = headless_e9(std::string("--program ") + GetParam() + " --scsi '" + path + "'");
    EXPECT_EQ(report, (std::vector<int>{0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x55}));

    const Bytes after = hdimage::readfile(path);
    ASSERT_EQ(after.size(), img.size());
    size_t changed = 0;
    for (size_t i = 0; i < img.size(); i++) {
        const bool written = i >= 100 * 512 && i < 102 * 512;
        if (written) {
            ASSERT_EQ(after[i], uint8_t(i - 100 * 512 + 0x11)) << i;
        } else {
            changed += after[i] != img[i];
        }
    }
    EXPECT_EQ(changed, 0u);
}

INSTANTIATE_TEST_SUITE_P(Programs, ScsiBootTest, ::testing::Values("ia32", "i286"));
