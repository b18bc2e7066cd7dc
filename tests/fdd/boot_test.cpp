// A boot sector on a floppy image boots in the headless machine through the
// BIOS, reads with INT 1Bh and with the controller by DMA, and writes a
// sector that is in the image file afterwards.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/common/headlessrun.h"
#include "tests/common/testtmp.h"
#include "tests/diskimage/imgbuild.h"

using namespace imgbuild;

namespace {

// Sectors of 1024 bytes, 8 a track: the boot sector at C0 H0 R1, marks the
// program looks for at C0 H0 R2 and C0 H1 R1.
Bytes fdsector(const Bytes &boot, unsigned track, unsigned r) {
    if (track == 0 && r == 1) return boot;
    Bytes d = sectordata(track, r, 1024);
    if (track == 0 && r == 2) memcpy(d.data(), "SEC2", 4);
    if (track == 1 && r == 1) memcpy(d.data(), "H1R1", 4);
    return d;
}

Bytes rawimage(const Bytes &boot, size_t header) {
    Bytes b(header);
    for (unsigned t = 0; t < 154; t++)
        for (unsigned r = 1; r <= 8; r++) {
            Bytes s = fdsector(boot, t, r);
            b.insert(b.end(), s.begin(), s.end());
        }
    return b;
}

Bytes d88image(const Bytes &boot) {
    D88 d;
    for (unsigned t = 0; t < 4; t++) d.track(t / 2, t % 2, 8, 3);
    Bytes b = d.build();
    for (unsigned t = 0; t < 4; t++)
        for (unsigned r = 1; r <= 8; r++) {
            Bytes s = fdsector(boot, t, r);
            memcpy(b.data() + d88track(b, t) + (r - 1) * (16 + 1024) + 16, s.data(), 1024);
        }
    return b;
}

Bytes readfile(const std::string &path) {
    Bytes b;
    FILE *f = fopen(path.c_str(), "rb");
    if (!f) return b;
    int c;
    while ((c = fgetc(f)) != EOF) b.push_back(uint8_t(c));
    fclose(f);
    return b;
}

// The bytes the machine wrote to port E9h.
std::vector<int> runmachine(const std::string &image) {
    return headless_e9("--fdd '" + image + "'");
}

struct BootCase {
    const char *name;
    size_t written;     // file offset of sector C1 H0 R1
};

}  // namespace

class FloppyBootTest : public ::testing::TestWithParam<BootCase> {};

TEST_P(FloppyBootTest, BootsReadsAndWrites) {
    // the build makes vq7headless before the tests
    ASSERT_TRUE(std::filesystem::exists(std::string(VQ7_BINARY_DIR) + "/bin/vq7headless"));
    Bytes boot = readfile(std::string(VQ7_GUEST_DIR) + "/storage/fdboot.bin");
    ASSERT_EQ(boot.size(), 1024u);
    TestTmpDir tmp;
    const BootCase &c = GetParam();
    Bytes img;
    std::string name = c.name;
    if (name == "boot.d88") {
        img = d88image(boot);
    } else if (name == "boot.fdi") {
        img = rawimage(boot, 4096);
        put32(img, 4, 0x90);
        put32(img, 8, 4096);
        put32(img, 12, 154 * 8 * 1024);
        put32(img, 16, 1024);
        put32(img, 20, 8);
        put32(img, 24, 2);
        put32(img, 28, 77);
    } else {
        img = rawimage(boot, 0);
    }
    std::string path = tmp.write(name, std::string(img.begin(), img.end()));

    // an empty report means the machine never reached the boot sector
    std::vector<int> report = runmachine(path);
    EXPECT_EQ(report, (std::vector<int>{0x11, 0x12, 0x13, 0x14, 0x55}));
    Bytes after = readfile(path);
    ASSERT_GE(after.size(), c.written + 1024);
    EXPECT_EQ(std::string(after.begin() + c.written, after.begin() + c.written + 4), "WROT");
    for (size_t i = 4; i < 1024; i++) {
        ASSERT_EQ(after[c.written + i], uint8_t(i ^ 0xa5)) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Images, FloppyBootTest,
                         ::testing::Values(BootCase{"boot.d88", 688 + 2 * 8 * (16 + 1024) + 16},
                                           BootCase{"boot.fdi", 4096 + 2 * 8 * 1024},
                                           BootCase{"boot.hdm", 2 * 8 * 1024}),
                         [](const auto &info) { return std::string(info.param.name).substr(5); });
