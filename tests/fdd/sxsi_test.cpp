// The hard-disk and CD-ROM unit table and the hard-disk image formats.
#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "cpucore.h"
#include "fdd/sxsi.h"
#include "fdd/sxsihdd.h"
#include "pccore.h"
#include "tests/common/testtmp.h"
#include "tests/diskimage/imgbuild.h"
#include "tests/tools/headless/headless.h"

using namespace imgbuild;


// Drives the unit table and the image readers through small images built in memory and written to
// a temporary directory. Each test starts from a zeroed configuration, a reset headless host and a
// fresh table, then sets a unit's device type, opens an image on it and checks return codes,
// geometry and sector contents. Builder images carry pattern(sector, 0, byte), so a value read
// back shows which sector it came from. Tests that look at the image file itself first flush or
// close the unit.
class SxsiTest : public ::testing::Test {
protected:
    // A fatal assertion here keeps the test body from running, so no test works without its
    // directory. The configuration is global and would otherwise carry settings such as rascsi92
    // from one test to the next.
    void SetUp() override {
        ASSERT_FALSE(tmp.dir().empty());
        memset(&vq7cfg, 0, sizeof(vq7cfg));
        headless_reset();
        sxsi_initialize();
    }
    // Runs before the fixture's members are destroyed, so the units are dropped while the
    // temporary directory object still exists.
    void TearDown() override { sxsi_alltrash(); }

    std::string file(const char *name, const Bytes &b) { return tmp.write(name, std::string(b.begin(), b.end())); }
    // The device type has to be set before the open. It stays set when the open fails, and the
    // result is passed on unchanged for the caller to compare with SUCCESS or FAILURE.
    BOOL open(UINT8 unit, const char *name, const Bytes &b) {
        sxsi_setdevtype(unit, SXSIDEV_HDD);
        return sxsi_devopen(unit, file(name, b).c_str());
    }

    TestTmpDir tmp;
};

TEST_F(SxsiTest, UnitNumbers) {
    // The units in use are 00h-03h and 20h-27h. These numbers have bit 2 or 3 set without bit 5,
    // or bit 3 set with it, and every call must refuse them.
    for (UINT8 bad : {0x04, 0x08, 0x0c, 0x28, 0x2f}) {
        EXPECT_EQ(sxsi_getptr(bad), nullptr) << int(bad);
        EXPECT_EQ(sxsi_getdevtype(bad), SXSIDEV_NC);
        EXPECT_EQ(sxsi_setdevtype(bad, SXSIDEV_HDD), FAILURE);
        UINT8 buf[256];
        EXPECT_EQ(sxsi_read(bad, 0, buf, 256), 0x60);
        EXPECT_EQ(sxsi_devopen(bad, "x.thd"), FAILURE);
    }
    // Other numbers fold onto the same twelve entries: 10h is unit 00h, 83h is 03h and 30h is 20h.
    // Units from 20h follow the first four, so 27h lands on entry 4 + 7 = 11.
    EXPECT_EQ(sxsi_getptr(0x10), &sxsi_dev[0]);
    EXPECT_EQ(sxsi_getptr(0x83), &sxsi_dev[3]);
    EXPECT_EQ(sxsi_getptr(0x30), &sxsi_dev[4]);
    EXPECT_EQ(sxsi_getptr(0x27), &sxsi_dev[11]);
    EXPECT_EQ(sxsi_dev[5].drv, 0x21);
    UINT8 buf[256];
    // A valid unit with nothing opened answers 60h, the same code as a number outside the table.
    EXPECT_EQ(sxsi_read(0x00, 0, buf, 256), 0x60);
    EXPECT_EQ(sxsi_format(0x21, 0), 0x60);
}

TEST_F(SxsiTest, ConnectedUnits) {
    EXPECT_FALSE(sxsi_iside());
    // Giving a unit the hard-disk type does not connect it; an image must be opened first. A
    // CD-ROM unit counts as connected from the type alone, even with no disc.
    sxsi_setdevtype(0x01, SXSIDEV_HDD);
    EXPECT_FALSE(sxsi_isconnect(sxsi_getptr(0x01)));
    EXPECT_FALSE(sxsi_iside());
    sxsi_setdevtype(0x02, SXSIDEV_CDROM);
    EXPECT_TRUE(sxsi_isconnect(sxsi_getptr(0x02)));
    EXPECT_TRUE(sxsi_iside());
    EXPECT_FALSE(sxsi_isscsi());
    // An .hds cylinder is 8 x 32 x 512 = 131072 bytes, so this image is two whole cylinders.
    ASSERT_EQ(open(0x23, "s.hds", sectors(131072 * 2 / 512, 512)), SUCCESS);
    EXPECT_TRUE(sxsi_isscsi());
    EXPECT_FALSE(sxsi_issasi());
}

TEST_F(SxsiTest, SectorRangeAndPartialSectors) {
    ASSERT_EQ(open(0x00, "a.thd", thd(2)), SUCCESS);
    SXSIDEV s = sxsi_getptr(0x00);
    // Two cylinders of 264 sectors with 256 bytes each, so the valid sector numbers are 0 to 527.
    EXPECT_EQ(s->totals, 528);
    UINT8 buf[600];
    memset(buf, 0xcc, sizeof(buf));
    EXPECT_EQ(sxsi_read(0x00, 528, buf, 256), 0x40);
    EXPECT_EQ(sxsi_read(0x00, -1, buf, 256), 0x40);
    // The start is valid, but 512 bytes need sectors 527 and 528. The 300-byte write below also
    // touches two sectors, because a started sector counts as a whole one for the range check.
    EXPECT_EQ(sxsi_read(0x00, 527, buf, 512), 0x40);
    EXPECT_EQ(sxsi_write(0x00, 527, buf, 300), 0x40);
    SINT32 before = CPU_REMAINCLOCK;
    // 300 bytes are all 256 of sector 526 and the first 44 of sector 527, so the last one,
    // buf[299], is byte 43 of sector 527. The byte after it must keep the 0xcc fill.
    ASSERT_EQ(sxsi_read(0x00, 526, buf, 300), 0x00);
    // A transfer costs one clock per requested byte, not per whole sector.
    EXPECT_EQ(before - CPU_REMAINCLOCK, 300);
    EXPECT_EQ(buf[0], pattern(526, 0, 0));
    EXPECT_EQ(buf[299], pattern(527, 0, 43));
    EXPECT_EQ(buf[300], 0xcc);
}

TEST_F(SxsiTest, WriteAndFormatReachTheFile) {
    // 2 x 2 x 4 = 16 sectors behind a 512-byte header; file offsets below are therefore 512 +
    // sector x 512.
    ASSERT_EQ(open(0x00, "w.nhd", nhd(2, 2, 4, 512)), SUCCESS);
    Bytes data(1024, 0x6b);
    ASSERT_EQ(sxsi_write(0x00, 3, data.data(), 1024), 0x00);
    // Format fills one track from the given sector: with 4 sectors per track, 8 to 11 become E5h
    // and sector 12 keeps its pattern.
    ASSERT_EQ(sxsi_format(0x00, 8), 0x00);
    // The file is read back by other means next, so the unit has to let go of it first.
    sxsi_allflash();
    std::string s = tmp.read("w.nhd");
    EXPECT_EQ(s.size(), 512u + 16 * 512);
    EXPECT_EQ(std::string(s.begin() + 512 + 3 * 512, s.begin() + 512 + 5 * 512), std::string(1024, 0x6b));
    EXPECT_EQ(std::string(s.begin() + 512 + 8 * 512, s.begin() + 512 + 12 * 512), std::string(2048, '\xe5'));
    EXPECT_EQ(UINT8(s[512 + 12 * 512]), pattern(12, 0, 0));
}

TEST_F(SxsiTest, FlushedUnitReopensOnTheNextAccess) {
    std::string path = file("r.thd", thd(1));
    sxsi_setdevtype(0x00, SXSIDEV_HDD);
    ASSERT_EQ(sxsi_devopen(0x00, path.c_str()), SUCCESS);
    // Flushing closes the file but leaves the unit ready. Only the FILEOPENED flag goes, and the
    // next read sets it again by reopening the file by its stored name.
    sxsi_allflash();
    EXPECT_EQ(sxsi_dev[0].flag, SXSIFLAG_READY);
    UINT8 buf[256];
    ASSERT_EQ(sxsi_read(0x00, 5, buf, 256), 0x00);
    EXPECT_EQ(buf[0], pattern(5, 0, 0));
    EXPECT_EQ(sxsi_dev[0].flag, SXSIFLAG_READY | SXSIFLAG_FILEOPENED);
    sxsi_allflash();
    std::filesystem::remove(path);
    // With the file gone the reopen fails and the read answers 60h. The unit still keeps its file
    // name until sxsi_devclose, which in turn leaves the device type alone.
    EXPECT_EQ(sxsi_read(0x00, 5, buf, 256), 0x60);
    EXPECT_STREQ(sxsi_getfilename(0x00), path.c_str());
    sxsi_devclose(0x00);
    EXPECT_EQ(sxsi_getfilename(0x00), nullptr);
    EXPECT_EQ(sxsi_getdevtype(0x00), SXSIDEV_HDD);
}

// A file whose mode forbids writing is write-protected for the guest, also
// to the superuser whom the host would let write it: every write and format
// answers 70h, reads still work, and not a byte of the file changes, also
// after the file was closed for a save and reopened.
TEST_F(SxsiTest, ReadOnlyImageRefusesWrites) {
    struct Case {
        UINT8 unit;
        const char *name;
        Bytes image;
        // Bytes per sector of the image, used as the transfer length so that each access covers
        // exactly one sector.
        UINT size;
        mode_t mode;
    };
    const Case cases[] = {
        {0x00, "ro.hdi", hdi(3, 4, 17, 512), 512, 0444},
        {0x01, "ro.thd", thd(1), 256, 0400},
        {0x20, "ro.hds", sectors(256, 512), 512, 0444},
        // group and others may write, the owner may not: still protected
        {0x02, "owner.nhd", nhd(2, 2, 4, 512), 512, 0466},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = file(c.name, c.image);
        ASSERT_EQ(chmod(path.c_str(), c.mode), 0);
        sxsi_setdevtype(c.unit, SXSIDEV_HDD);
        ASSERT_EQ(sxsi_devopen(c.unit, path.c_str()), SUCCESS);
        Bytes buf(c.size, 0x5a);
        // The flush at the end of the first round closes the file, so the second round checks that
        // protection is worked out again on reopening.
        for (int round = 0; round < 2; round++) {
            EXPECT_EQ(sxsi_write(c.unit, 0, buf.data(), c.size), 0x70);
            EXPECT_EQ(sxsi_format(c.unit, 0), 0x70);
            EXPECT_EQ(sxsi_read(c.unit, 1, buf.data(), c.size), 0x00);
            EXPECT_EQ(buf[0], pattern(1, 0, 0));
            sxsi_allflash();
        }
        // Closed before the comparison, so that nothing still held by the unit can escape it.
        sxsi_devclose(c.unit);
        const std::string after = tmp.read(c.name);
        EXPECT_TRUE(after == std::string(c.image.begin(), c.image.end()));
    }
}

TEST_F(SxsiTest, IdeImageFormats) {
    // The local variable hides the builder of the same name, so the call must be qualified.
    const Bytes hdi = imgbuild::hdi(3, 4, 17, 512);
    // A 512-byte header followed by 153 x 4 x 33 = 20196 sectors of 256 bytes.
    Bytes slh(512);
    putstr(slh, 0, "HDIM", 4);
    put32(slh, 12, 256);
    put32(slh, 16, 153);
    put32(slh, 20, 4);
    put32(slh, 24, 33);
    Bytes slhdata = sectors(153 * 4 * 33, 256);
    slh.insert(slh.end(), slhdata.begin(), slhdata.end());

    // the big disks are headers grown sparsely to their full size
    struct {
        const char *name;
        Bytes image;
        // Zero means the image is used as built; otherwise the file is extended to this many
        // bytes.
        size_t fullsize;
        // Holds SUCCESS or FAILURE as returned by the open, not a truth value.
        BOOL ok;
        FILELEN totals;
        UINT8 mediatype;
    } cases[] = {
        {"a.thd", Bytes{54, 1}, 256 + 310 * 264 * 256, SUCCESS, 310 * 264, 3},
        {"b.thd", thd(0), 0, FAILURE, 0, 0},
        {"c.nhd", nhd(0, 8, 33, 256), 512 + 615 * 8 * 33 * 256, SUCCESS, 615 * 8 * 33, 6},
        {"d.nhd", nhd(0, 8, 33, 512), 512 + 615 * 8 * 33 * 512, SUCCESS, 615 * 8 * 33, 15},
        {"e.nhd", nhd(4, 2, 8, 768), 0, FAILURE, 0, 0},
        {"f.nhd", nhd(4, 2, 8, 512, 256), 0, FAILURE, 0, 0},
        {"g.hdi", hdi, 0, SUCCESS, 17 * 4 * 3, 15},
        {"h.slh", slh, 0, SUCCESS, 153 * 4 * 33, 0},
        {"i.hdd", vhd1(10, 4, 17, 512), 0, FAILURE, 0, 0},
        {"j.img", thd(2), 0, FAILURE, 0, 0},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        sxsi_devclose(0x01);
        std::string path = file(c.name, c.image);
        if (c.fullsize) {
            // The .nhd builder was called with 0 cylinders to get a header without data, so the
            // real count of 615 is patched in. The third letter of the name picks these cases, and
            // the file is then written again with the new header.
            if (c.name[2] == 'n') put32(c.image, 276, 615);
            path = file(c.name, c.image);
            std::filesystem::resize_file(path, c.fullsize);
        }
        sxsi_setdevtype(0x01, SXSIDEV_HDD);
        ASSERT_EQ(sxsi_devopen(0x01, path.c_str()), c.ok);
        if (c.ok != SUCCESS) continue;
        SXSIDEV s = sxsi_getptr(0x01);
        EXPECT_EQ(s->totals, c.totals);
        EXPECT_EQ(s->mediatype, c.mediatype);
        UINT8 buf[512];
        // Reading the last sector shows that the whole declared range can be reached, not just
        // that the header was accepted.
        ASSERT_EQ(sxsi_read(0x01, s->totals - 1, buf, s->size), 0x00);
        // Extended files hold zeros behind their header, so only images built in full have a
        // pattern to compare.
        if (!c.fullsize) {
            EXPECT_EQ(buf[0], pattern(unsigned(s->totals - 1), 0, 0));
        }
    }
    Bytes truncated = nhd(4, 2, 8, 512);
    // One missing byte is enough for the size check to refuse the image.
    truncated.resize(truncated.size() - 1);
    EXPECT_EQ(open(0x01, "t.nhd", truncated), FAILURE);
}

TEST_F(SxsiTest, ScsiImageFormats) {
    struct {
        const char *name;
        Bytes image;
        // Changes how an .hdn is divided. The same 20000 sectors give 100 cylinders of 8 x 25, or
        // with this set 20000 / (8 x 32) = 78 whole cylinders, the remaining 32 sectors being left
        // out.
        BOOL rascsi92;
        BOOL ok;
        UINT sectors, surfaces, cylinders;
    } cases[] = {
        {"a.hdd", vhd1(20, 4, 17, 512), FALSE, SUCCESS, 17, 4, 20},
        {"b.hdd", vhd1(20, 4, 17, 2048), FALSE, FAILURE, 0, 0, 0},
        {"c.hdn", sectors(102400 * 100 / 512, 512), FALSE, SUCCESS, 25, 8, 100},
        {"d.hdn", sectors(102400 * 100 / 512, 512), TRUE, SUCCESS, 32, 8, 78},
        {"e.hds", sectors(131072 * 3 / 512, 512), FALSE, SUCCESS, 32, 8, 3},
        {"f.hds", sectors(100, 512), FALSE, FAILURE, 0, 0, 0},
        {"g.thd", thd(2), FALSE, FAILURE, 0, 0, 0},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Has to be set before the open, which is where the geometry is worked out.
        vq7cfg.rascsi92 = c.rascsi92;
        sxsi_devclose(0x20);
        ASSERT_EQ(open(0x20, c.name, c.image), c.ok);
        // The .hds of 100 sectors is refused because it is shorter than one cylinder of 256. The
        // .thd is refused although it opens on unit 00h: the accepted formats depend on the kind
        // of unit.
        if (c.ok != SUCCESS) continue;
        SXSIDEV s = sxsi_getptr(0x20);
        EXPECT_EQ(s->sectors, c.sectors);
        EXPECT_EQ(s->cylinders, c.cylinders);
        EXPECT_EQ(s->surfaces, c.surfaces);
    }
}

TEST_F(SxsiTest, VirtualPcFixedDisks) {
    // The last builder argument may differ from the 10 cylinders only under "qemu" and only by
    // one: 9 is accepted and becomes the cylinder count, 8 is refused, and under "vpc " even 9 is.
    struct {
        const char *name;
        Bytes image;
        BOOL ok;
        UINT cylinders;
    } cases[] = {
        {"a.vhd", vpc(10, 4, 17), SUCCESS, 10},
        {"b.vhd", vpc(10, 4, 17, "vpc ", 2, 511), SUCCESS, 10},
        {"c.vhd", vpc(10, 4, 17, "vpc ", 3), FAILURE, 0},
        {"d.vhd", vpc(10, 4, 17, "qemu", 2, 512, 9), SUCCESS, 9},
        {"e.vhd", vpc(10, 4, 17, "vpc ", 2, 512, 9), FAILURE, 0},
        {"f.vhd", vpc(10, 4, 17, "qemu", 2, 512, 8), FAILURE, 0},
        {"g.vhd", vpc(0, 4, 17), FAILURE, 0},
        {"h.vhd", Bytes(300, 0), FAILURE, 0},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        sxsi_devclose(0x00);
        ASSERT_EQ(open(0x00, c.name, c.image), c.ok);
        if (c.ok != SUCCESS) continue;
        SXSIDEV s = sxsi_getptr(0x00);
        EXPECT_EQ(s->cylinders, c.cylinders);
        EXPECT_EQ(s->totals, FILELEN(c.cylinders) * 4 * 17);
        EXPECT_EQ(s->mediatype, SXSIMEDIA_INVALID);
        UINT8 buf[512];
        ASSERT_EQ(sxsi_read(0x00, 7, buf, 512), 0x00);
        EXPECT_EQ(buf[1], pattern(7, 0, 1));
    }
    Bytes changed = vpc(10, 4, 17);
    // The same image opens as a.vhd above; one bit flipped 40 bytes into its last 512 is enough to
    // have it refused.
    changed[changed.size() - 512 + 40] ^= 1;
    sxsi_devclose(0x00);
    EXPECT_EQ(open(0x00, "x.vhd", changed), FAILURE);
}

TEST_F(SxsiTest, CdUnitEjectClearsItsPath) {
    sxsi_setdevtype(0x02, SXSIDEV_CDROM);
    // A path is put in first so that the clearing can be seen. Opening an empty name is the eject:
    // it succeeds, empties the entry for this unit and leaves no file name.
    snprintf(vq7cfg.idecd[2], MAX_PATH, "%s", "/cd/disc.iso");
    EXPECT_EQ(sxsi_devopen(0x02, ""), SUCCESS);
    EXPECT_STREQ(vq7cfg.idecd[2], "");
    EXPECT_EQ(sxsi_getfilename(0x02), nullptr);
}

TEST_F(SxsiTest, SnapshotsOfLibraryDisks) {
    // With no disk attached, saving and loading have nothing to do and report success.
    EXPECT_EQ(sxsi_state_save("s00"), 0);
    EXPECT_EQ(sxsi_state_load("s00"), 0);

    // Static so that the lambdas below can use them without a capture; cleared because they
    // outlive a repeated run of the test.
    static std::vector<std::string> saved, loaded;
    saved.clear();
    loaded.clear();
    ASSERT_EQ(open(0x21, "lib.hdd", vhd1(2, 2, 8, 512)), SUCCESS);
    SXSIDEV s = sxsi_getptr(0x21);
    s->state_save = [](SXSIDEV, const char *path) {
        saved.push_back(path);
        return 0;
    };
    s->state_load = [](SXSIDEV, const char *path) {
        loaded.push_back(path);
        return 0;
    };
    headless.fixedtime = true;
    // The stamp is built from year, month, day, hour, minute, second and three digits of
    // milliseconds; the third value, 0, does not appear in it.
    headless.time = {2024, 3, 0, 9, 8, 7, 6, 5};
    EXPECT_EQ(sxsi_state_save("s01"), 0);
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0], tmp.path("lib.hdd") + "_s01_20240309080706005");

    // The callback only recorded the path and created no file, so the load finds no snapshot. That
    // is not an error, and state_load is not called.
    EXPECT_EQ(sxsi_state_load("s01"), 0);
    EXPECT_TRUE(loaded.empty());
    // only names ending in a 17-digit stamp count, the newest wins
    tmp.write("lib.hdd_s01_1", "a");
    tmp.write("lib.hdd_s01_", "d");
    EXPECT_EQ(sxsi_state_load("s01"), 0);
    EXPECT_TRUE(loaded.empty());
    tmp.write("lib.hdd_s01_20240309080706005", "e");
    // This one wins: case is ignored when matching, and the path is handed on as spelled on disk.
    // The later dates below lose, one for belonging to s02 and the other for having 18 digits.
    tmp.write("LIB.HDD_S01_20250101000000000", "c");
    tmp.write("lib.hdd_s02_20990101000000000", "b");
    tmp.write("lib.hdd_s01_209901010000000000", "f");
    EXPECT_EQ(sxsi_state_load("s01"), 0);
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded[0], tmp.path("LIB.HDD_S01_20250101000000000"));

    // A failure code from the disk's own callback reaches the caller unchanged.
    s->state_save = [](SXSIDEV, const char *) { return 5; };
    EXPECT_EQ(sxsi_state_save("s01"), 5);
}

TEST_F(SxsiTest, SectorsBeyondFourGigabytesAreReachedExactly) {
    Bytes head = nhd(0, 16, 63, 512);
    put32(head, 276, 9000);    // 9000 x 16 x 63 x 512 bytes: about 4.6 GB
    std::string path = file("big.nhd", head);
    // Widened before multiplying, since 4,644,864,000 bytes do not fit in 32 bits.
    const uint64_t size = 512 + uint64_t(9000) * 16 * 63 * 512;
    std::error_code ec;
    // The error_code form does not throw, so a host that cannot hold the file skips the test
    // instead of failing it.
    std::filesystem::resize_file(path, size, ec);
    if (ec) {
        GTEST_SKIP() << "no room for a sparse 4.6 GB file here";
    }
    sxsi_setdevtype(0x00, SXSIDEV_HDD);
    ASSERT_EQ(sxsi_devopen(0x00, path.c_str()), SUCCESS);
    const FILEPOS last = FILEPOS(9000) * 16 * 63 - 1;
    UINT8 out[512];
    for (UINT i = 0; i < 512; i++) out[i] = UINT8(i ^ 0x5a);
    ASSERT_EQ(sxsi_write(0x00, last, out, 512), 0x00);
    // 800000h x 512 is exactly 2^32, so a byte offset cut to 32 bits would land on the start of
    // the disk instead.
    ASSERT_EQ(sxsi_write(0x00, FILEPOS(0x800000), out, 512), 0x00);
    sxsi_allflash();
    // Read through a separate handle: if writes and reads shared the same wrong offset, a check
    // through the unit alone would still pass.
    FILE *f = fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    UINT8 in[512] = {};
    ASSERT_EQ(fseeko(f, off_t(512 + last * 512), SEEK_SET), 0);
    ASSERT_EQ(fread(in, 1, 512, f), 512u);
    EXPECT_EQ(memcmp(in, out, 512), 0);
    // Cleared so that the match from the first sector cannot stand in for the second.
    memset(in, 0, sizeof(in));
    ASSERT_EQ(fseeko(f, off_t(512 + uint64_t(0x800000) * 512), SEEK_SET), 0);
    ASSERT_EQ(fread(in, 1, 512, f), 512u);
    EXPECT_EQ(memcmp(in, out, 512), 0);
    fclose(f);
    UINT8 back[512];
    ASSERT_EQ(sxsi_read(0x00, last, back, 512), 0x00);
    EXPECT_EQ(memcmp(back, out, 512), 0);
    EXPECT_EQ(sxsi_read(0x00, last + 1, back, 512), 0x40);
}
