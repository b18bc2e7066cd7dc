// A boot program on an IDE hard disk (HDI and NHD) boots through the BIOS
// in the headless machine of both programs, reads and writes through
// INT 1Bh and through the IDE task file (PIO, multiple-sector, LBA28,
// LBA48, count 0), and the written sectors are in the image file after.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/common/testtmp.h"
#include "tests/ide/hdimage.h"
#include "tests/common/headlessrun.h"

using hdimage::Bytes;

namespace {

struct BootCase {
    const char *program;
    const char *format;
};

// The sectors the program writes and their tags.
struct Written {
    size_t first;
    size_t count;
    uint8_t tag;
};
constexpr Written written[] = {{100, 2, 0x11}, {200, 2, 0x22}, {300, 8, 0x33}, {400, 3, 0x44}};

}  // namespace

class IdeBootTest : public ::testing::TestWithParam<BootCase> {};

TEST_P(IdeBootTest, BootsReadsAndWrites) {
    const BootCase &c = GetParam();
    ASSERT_TRUE(std::filesystem::exists(std::string(VQ7_BINARY_DIR) + "/bin/vq7headless"));
    Bytes boot = hdimage::readfile(std::string(VQ7_GUEST_DIR) + "/storage/hdboot.bin");
    ASSERT_EQ(boot.size(), 1024u);
    TestTmpDir tmp;
    const std::string format = c.format;
    Bytes img;
    size_t header;
    if (format == "hdi") {
        img = hdimage::hdi(64, 8, 17, 512, boot);   // 8704 sectors
        header = 4096;
    } else {
        img = hdimage::nhd(20, 16, 63, 512, boot);  // 20160 sectors
        header = 512;
    }
    const std::string path = tmp.write("disk." + format, std::string(img.begin(), img.end()));
    const std::string cfg = tmp.write("machine.cfg", "[Vornhallowmarzel_IA32]\nHDD1FILE=" + path +
                                                          "\n[Vornhallowmarzel]\nHDD1FILE=" + path + "\n");

    const std::vector<int> report = headless_e9(std::string("--program ") + c.program + " --config '" + cfg + "'");
    EXPECT_EQ(report, (std::vector<int>{0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1a, 0x1b, 0x1c,
                                        0x55}));

    const Bytes after = hdimage::readfile(path);
    ASSERT_EQ(after.size(), img.size());
    for (const Written &w : written) {
        for (size_t i = 0; i < w.count * 512; i++) {
            ASSERT_EQ(after[header + w.first * 512 + i], uint8_t(i + w.tag)) << "sector " << w.first << " byte " << i;
        }
    }
    // nothing else changed
    size_t changed = 0;
    for (size_t i = 0; i < img.size(); i++) changed += after[i] != img[i];
    size_t expected = 0;
    for (const Written &w : written) {
        for (size_t i = 0; i < w.count * 512; i++) {
            expected += img[header + w.first * 512 + i] != uint8_t(i + w.tag);
        }
    }
    EXPECT_EQ(changed, expected);
}

INSTANTIATE_TEST_SUITE_P(Images, IdeBootTest,
                         ::testing::Values(BootCase{"ia32", "hdi"}, BootCase{"ia32", "nhd"}, BootCase{"i286", "hdi"},
                                           BootCase{"i286", "nhd"}),
                         [](const auto &info) {
                             return std::string(info.param.program) + "_" + info.param.format;
                         });
