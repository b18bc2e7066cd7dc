// The hard-disk equipment bits right after power-on, before the guest calls
// INT 1Bh: a boot program on an IDE disk (HDI, NHD), on a floppy and on a
// SCSI disk reads the BIOS work area in the headless machine of both
// programs and reports it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/common/headlessrun.h"
#include "tests/common/testtmp.h"
#include "tests/ide/hdimage.h"

using hdimage::Bytes;

namespace {

enum Medium { IDE_HDI, IDE_NHD, FLOPPY, SCSI };

struct Case {
    const char *what;
    Medium boot;        // the medium holding the boot program
    bool unit0;         // an IDE disk as HDD1FILE (the boot disk for IDE_*)
    bool unit1;         // a further IDE disk as HDD2FILE
    bool scsidisk;      // a disk at SCSI ID 0 (the boot disk for SCSI)
    int ide_ia32;       // 0000:055Dh bits 0-3 (word 055Ch bits 8-11)
    int ide_i286;       // the same in the 80286 program
    int scsi;           // 0000:0482h
    int bootdevice;     // 0000:0584h
};

// The IDE bits come from the unit table: the 80286 program keeps it 0-3, the
// IA-32 program moves the hard disks to its front.
const Case cases[] = {
    {"hdi_boot", IDE_HDI, true, false, false, 0x01, 0x01, 0x00, 0x80},
    {"nhd_boot", IDE_NHD, true, false, false, 0x01, 0x01, 0x00, 0x80},
    {"hdi_boot_second_disk", IDE_HDI, true, true, false, 0x03, 0x03, 0x00, 0x80},
    {"floppy_no_disk", FLOPPY, false, false, false, 0x00, 0x00, 0x00, 0x90},
    {"floppy_one_disk", FLOPPY, true, false, false, 0x01, 0x01, 0x00, 0x90},
    {"floppy_two_disks", FLOPPY, true, true, false, 0x03, 0x03, 0x00, 0x90},
    {"floppy_disk_on_unit1_only", FLOPPY, false, true, false, 0x01, 0x02, 0x00, 0x90},
    {"floppy_ide_and_scsi_disks", FLOPPY, true, false, true, 0x01, 0x01, 0x01, 0x90},
    {"scsi_boot", SCSI, false, false, true, 0x00, 0x00, 0x01, 0xA0},
};

const char *const programs[] = {"ia32", "i286"};

}  // namespace

class HddEquip : public ::testing::TestWithParam<std::tuple<const char *, Case>> {};

TEST_P(HddEquip, BitsDescribeTheAttachedUnits) {
    const std::string program = std::get<0>(GetParam());
    const Case &c = std::get<1>(GetParam());
    ASSERT_TRUE(std::filesystem::exists(std::string(VQ7_BINARY_DIR) + "/bin/vq7headless"));
    const Bytes boot = hdimage::readfile(std::string(VQ7_GUEST_DIR) + "/bios/hddequip.bin");
    ASSERT_FALSE(boot.empty());
    TestTmpDir tmp;
    auto write = [&](const std::string &name, const Bytes &b) { return tmp.write(name, std::string(b.begin(), b.end())); };

    std::string cfg;
    std::string args = "--program " + program;
    const Bytes none;
    if (c.unit0) {
        const Bytes img = (c.boot == IDE_NHD) ? hdimage::nhd(20, 16, 63, 512, boot)
                                              : hdimage::hdi(64, 8, 17, 512, c.boot == IDE_HDI ? boot : none);
        cfg += "HDD1FILE=" + write(c.boot == IDE_NHD ? "unit0.nhd" : "unit0.hdi", img) + "\n";
    }
    if (c.unit1) {
        cfg += "HDD2FILE=" + write("unit1.hdi", hdimage::hdi(64, 8, 17, 512)) + "\n";
    }
    if (c.boot == FLOPPY) {
        Bytes fd(77 * 2 * 8 * 1024, 0);
        std::copy(boot.begin(), boot.end(), fd.begin());
        args += " --fdd '" + write("boot.hdm", fd) + "'";
    }
    if (c.scsidisk) {
        args += " --scsi '" + write("disk.hds", hdimage::data(40 * 8 * 32, 512, c.boot == SCSI ? boot : none)) + "'";
    }
    args += " --config '" + tmp.write("machine.cfg", "[Vornhallowmarzel_IA32]\n" + cfg + "[Vornhallowmarzel]\n" + cfg) + "'";

    const std::vector<int> report = headless_e9(args);
    ASSERT_EQ(report.size(), 5u) << "the boot program did not run";
    EXPECT_EQ(report[1] & 0x0F, program == "ia32" ? c.ide_ia32 : c.ide_i286) << "055Dh";
    EXPECT_EQ(report[2], c.scsi) << "0482h";
    EXPECT_EQ(report[3], c.bootdevice) << "0584h";
    EXPECT_EQ(report[4], 0x55);
}

INSTANTIATE_TEST_SUITE_P(Media, HddEquip, ::testing::Combine(::testing::ValuesIn(programs), ::testing::ValuesIn(cases)),
                         [](const auto &info) {
                             return std::string(std::get<0>(info.param)) + "_" + std::get<1>(info.param).what;
                         });
