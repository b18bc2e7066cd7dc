// Drive table: choosing the format, mounting, ejecting and the media checks
// shared by the sector-image formats.
#include "tests/diskimage/diskfixture.h"

#include "pccore.h"

using namespace imgbuild;

namespace {

// The tests here cover what the image formats share: picking a format at mount, the drive table,
// seeking and the common sector checks. Small builders supply one valid image per format, and each
// test mounts them through the fixture and looks at fddfile, the reported names or the fdc
// registers. Most error checks first put a known value into fddlasterror or an output argument, so
// an untouched value can be told from one that was set.
Bytes smalld88() {
    D88 d;
    d.track(0, 0, 8, 3);
    return d.build();
}

Bytes smalldcp() {
    // No track is marked as stored, which keeps the image small while it still mounts.
    return dcp(DCP_DISK_2HD_08, 154, 8, 3, std::vector<bool>(154, false));
}

Bytes smallvfdd() {
    Vfdd v;
    v.track(0, 0, 8, 3);
    return v.build();
}

}  // namespace

class FddFileTest : public DiskTest {};

TEST_F(FddFileTest, FormatFollowsTheExtension) {
    struct {
        const char *name;
        Bytes image;
        UINT8 type;
    } cases[] = {
        {"a.D88", smalld88(), DISKTYPE_D88},        {"b.d98", smalld88(), DISKTYPE_D88},
        {"c.98D", smalld88(), DISKTYPE_D88},        {"d.88d", smalld88(), DISKTYPE_D88},
        {"e.dcu", smalldcp(), DISKTYPE_DCP},        {"f.DCP", smalldcp(), DISKTYPE_DCP},
        {"g.fdd", smallvfdd(), DISKTYPE_VFDD},      {"h.hdm", raw(154, 8, 3), DISKTYPE_BETA},
        {"i.img", raw(160, 8, 2), DISKTYPE_BETA},   {"noext", raw(154, 8, 3), DISKTYPE_BETA},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each mount replaces the image before it without an eject. The extensions differ in case
        // on purpose of the check: upper and lower case must choose the same format.
        ASSERT_EQ(mount(0, c.name, c.image), SUCCESS);
        EXPECT_EQ(fddfile[0].type, c.type);
        EXPECT_STREQ(fdd_diskname(0), tmp.path(c.name).c_str());
        EXPECT_STREQ(vq7cfg.fddfile[0], tmp.path(c.name).c_str());
    }
}

TEST_F(FddFileTest, TypeCodeWinsOverTheExtension) {
    ASSERT_EQ(mount(0, "disk.fdi", smalld88(), FTYPE_D88), SUCCESS);
    EXPECT_EQ(fddfile[0].type, DISKTYPE_D88);
    UINT32 ftype = 0;
    // Starts at -1 so that the 0 below must have been stored by the call.
    int ro = -1;
    EXPECT_STREQ(fdd_getfileex(0, &ftype, &ro), tmp.path("disk.fdi").c_str());
    EXPECT_EQ(ftype, FTYPE_D88);
    EXPECT_EQ(ro, 0);
}

TEST_F(FddFileTest, InvalidFdiHeaderFallsBackToRawBySize) {
    // 1261568 bytes = 154 tracks x 8 x 1024; sector size 1000 is no FDI
    Bytes img = raw(154, 8, 3);
    put32(img, 16, 1000);
    put32(img, 24, 2);
    ASSERT_EQ(mount(0, "bad.fdi", img), SUCCESS);
    EXPECT_EQ(fddfile[0].type, DISKTYPE_BETA);
    // Without a header, sector 1 begins at byte 0 of the file and contains the two patched fields.
    // That is why the data is compared with img and not with sectordata.
    EXPECT_EQ(fddfile[0].inf.xdf.headersize, 0u);
    mode(2);
    Bytes s = read(0, 0, 1, 3);
    ASSERT_EQ(s.size(), 1024u);
    EXPECT_TRUE(std::equal(s.begin(), s.begin() + 32, img.begin()));
}

TEST_F(FddFileTest, UnknownImageKeepsThePreviousOne) {
    ASSERT_EQ(mount(0, "good.hdm", raw(154, 8, 3)), SUCCESS);
    // 5000 bytes are neither a valid FDI image nor a raw size that is recognised, so the fallback
    // fails too.
    EXPECT_EQ(mount(0, "junk.fdi", Bytes(5000, 0x11)), FAILURE);
    // The helper does write this file, but with no content, so the mount fails on an empty image
    // and not on an absent one.
    EXPECT_EQ(mount(0, "missing.d88", {}), FAILURE);
    EXPECT_EQ(fdd_set(0, tmp.dir().c_str(), FTYPE_NONE, 0), FAILURE);
    EXPECT_STREQ(fdd_diskname(0), tmp.path("good.hdm").c_str());
    mode(2);
    EXPECT_EQ(read(3, 1, 8, 3), sectordata(7, 8, 1024));
}

TEST_F(FddFileTest, DriveNumbersAboveThreeAreRejected) {
    UINT32 ftype = 123;
    int ro = 7;
    // For a bad drive number this call returns an empty string and leaves both output arguments
    // alone, whereas fdd_diskname returns a null pointer.
    EXPECT_STREQ(fdd_getfileex(5, &ftype, &ro), "");
    EXPECT_EQ(ftype, 123u);
    EXPECT_EQ(ro, 7);
    EXPECT_EQ(fdd_diskname(5), nullptr);
    EXPECT_EQ(fdd_set(4, file("x.hdm", raw(154, 8, 3)).c_str(), FTYPE_NONE, 0), FAILURE);
    EXPECT_EQ(fdd_eject(4), FAILURE);
    EXPECT_FALSE(fdd_diskready(4));
}

TEST_F(FddFileTest, EjectedDriveFailsEveryOperation) {
    ASSERT_EQ(mount(1, "p.hdm", raw(154, 8, 3), FTYPE_NONE, 1), SUCCESS);
    EXPECT_TRUE(fdd_diskready(1));
    EXPECT_TRUE(fdd_diskprotect(1));
    ASSERT_EQ(fdd_eject(1), SUCCESS);
    EXPECT_FALSE(fdd_diskready(1));
    // The read-only state belongs to the mounted image and ends with the eject.
    EXPECT_FALSE(fdd_diskprotect(1));
    mode(2, 0, 1);
    // The calls below fail without setting an error code, so this value must survive all of them.
    fddlasterror = 0x5a;
    const UINT8 id[4] = {0, 0, 1, 3};
    EXPECT_EQ(fdd_diskaccess(), FAILURE);
    EXPECT_EQ(fdd_seeksector(), FAILURE);
    EXPECT_EQ(fdd_read(), FAILURE);
    EXPECT_EQ(fdd_write(), FAILURE);
    EXPECT_EQ(fdd_readid(), FAILURE);
    EXPECT_EQ(fdd_formatinit(), FAILURE);
    EXPECT_EQ(fdd_formating(id), FAILURE);
    EXPECT_FALSE(fdd_isformating());
    EXPECT_FALSE(fdd_fdcresult());
    EXPECT_EQ(fddlasterror, 0x5a);
}

TEST_F(FddFileTest, SeekOnEmptyDriveStillMovesTheCylinderRegister) {
    mode(2, 0, 2);
    fdc.ncn = 17;
    // The seek reports failure since drive 2 is empty, but the register takes the new cylinder
    // anyway.
    EXPECT_EQ(fdd_seek(), FAILURE);
    EXPECT_EQ(fdc.treg[2], 17);
}

TEST_F(FddFileTest, SeekChecksModeRotationAndCylinder) {
    ASSERT_EQ(mount(0, "a.hdm", raw(154, 8, 3)), SUCCESS);
    struct {
        UINT ctrlfd, rpm, ncn;
        BOOL result;
    } cases[] = {{2, 0, 0, SUCCESS}, {2, 0, 76, SUCCESS}, {2, 0, 77, FAILURE}, {1, 0, 0, FAILURE}, {2, 1, 0, FAILURE}};
    for (auto &c : cases) {
        mode(c.ctrlfd, c.rpm);
        fdc.ncn = static_cast<UINT8>(c.ncn);
        EXPECT_EQ(fdd_seek(), c.result) << c.ctrlfd << " " << c.rpm << " " << c.ncn;
        // Holds for the failing cases too: the register follows the request whatever the result.
        EXPECT_EQ(fdc.treg[0], c.ncn);
    }
}

TEST_F(FddFileTest, SectorCheckCodes) {
    ASSERT_EQ(mount(0, "a.hdm", raw(154, 8, 3)), SUCCESS);
    struct {
        UINT ctrlfd, cyl, r, mf;
        BOOL result;
        UINT8 err;
    } cases[] = {
        {2, 0, 1, 0xff, SUCCESS, 0x00}, {2, 0, 8, 0x40, SUCCESS, 0x00}, {2, 0, 9, 0xff, FAILURE, 0xc0},
        {2, 0, 0, 0xff, FAILURE, 0xc0}, {2, 0, 1, 0x00, FAILURE, 0xc0}, {1, 0, 1, 0xff, FAILURE, 0xe0},
        {2, 77, 1, 0xff, FAILURE, 0xe0},
    };
    for (auto &c : cases) {
        mode(c.ctrlfd);
        at(c.cyl, 0);
        fdc.R = static_cast<UINT8>(c.r);
        fdc.mf = static_cast<UINT8>(c.mf);
        fddlasterror = 0;
        EXPECT_EQ(fdd_seeksector(), c.result) << c.ctrlfd << " " << c.cyl << " " << c.r << " " << c.mf;
        EXPECT_EQ(fddlasterror, c.err);
    }
}

TEST_F(FddFileTest, ReadIdCyclesThroughHeadsAndCylinders) {
    ASSERT_EQ(mount(0, "a.hdm", raw(154, 8, 3)), SUCCESS);
    mode(2);
    at(0, 0);
    // With this bit set, reading IDs goes on from head 0 to head 1 and then to the next cylinder.
    // Step 8 gives head 1 sector 1, and step 16 gives cylinder 1 head 0 sector 1.
    fdc.mt = 0x80;
    fdc.crcn = 0;
    for (UINT step = 0; step < 24; step++) {
        ASSERT_EQ(fdd_readid(), SUCCESS);
        UINT expectc = step / 16;
        UINT expecth = (step / 8) % 2;
        EXPECT_EQ(fdc.C, expectc);
        EXPECT_EQ(fdc.H, expecth);
        EXPECT_EQ(fdc.R, step % 8 + 1);
        EXPECT_EQ(fdc.N, 3);
    }
    fdc.mt = 0;
    // The loop ended on cylinder 1 head 0. With mt clear, a counter past the eighth sector moves
    // straight to cylinder 2 and stays on head 0.
    fdc.crcn = 8;
    ASSERT_EQ(fdd_readid(), SUCCESS);
    EXPECT_EQ(fdc.treg[0], 2);
    EXPECT_EQ(fdc.C, 2);
    EXPECT_EQ(fdc.H, 0);
    mode(1);
    EXPECT_EQ(fdd_readid(), FAILURE);
    EXPECT_EQ(fddlasterror, 0xe0);
}
