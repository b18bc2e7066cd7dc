// Media changes: eject with a not-ready interrupt, delayed insertion with a
// ready-change interrupt, and the recorded hard-disk paths.
#include "tests/fdd/fdcfixture.h"

#include <sys/stat.h>

#include "fdd/diskdrv.h"
#include "fdd/sxsi.h"
#include "tests/tools/headless/headless.h"

using namespace imgbuild;

// Tests here call diskdrv entry points directly and then read the drive, fdc.stat, sys_updates and
// the recorded paths. Nothing calls diskdrv_callback in the background, so the delay between eject
// and insertion is counted by the loops in the tests. The base fixture fits drives 0 and 1 and
// zeroes vq7cfg.
class DiskDrvTest : public FdcTest {
protected:
    void SetUp() override {
        FdcTest::SetUp();
        headless_reset();
        sxsi_initialize();
        // This global collects update flags, and one test demands that it is still exactly 0 at
        // its end.
        sys_updates = 0;
    }
    void TearDown() override {
        sxsi_alltrash();
        FdcTest::TearDown();
    }
    std::string image(const char *name) {
        // 154 tracks of 8 sectors with size code 3 (1024 bytes) make 1261568 bytes, or 77
        // cylinders with two heads.
        Bytes b = raw(154, 8, 3);
        return tmp.write(name, std::string(b.begin(), b.end()));
    }
};

TEST_F(DiskDrvTest, MenuChangeEjectsThenInsertsTwentyFramesLater) {
    ASSERT_EQ(fdd_set(1, image("old.hdm").c_str(), FTYPE_NONE, 0), SUCCESS);
    std::string fresh = image("new.hdm");
    diskdrv_setfddex(1, fresh.c_str(), FTYPE_NONE, 0);
    EXPECT_FALSE(fdd_diskready(1));
    // 0xc9 is 0xc0 (ready line changed) + 0x08 (not ready) + drive 1. After the insertion the 0x08
    // is gone and 0xc1 remains.
    EXPECT_EQ(fdc.stat[1], 0xc9u);
    EXPECT_EQ(fdc.us, 1);
    EXPECT_TRUE(nevent_iswork(NEVENT_FDCINT));
    EXPECT_TRUE(sys_updates & SYS_UPDATEFDD);
    EXPECT_STREQ(vq7cfg.fddfile[1], fresh.c_str());
    // The interrupt request follows the posted status by 512 clocks. SENSE INTERRUPT STATUS then
    // takes the eject status away, so the later 0xc1 comes from the insertion alone.
    advance(512);
    EXPECT_TRUE(irq11());
    command({0x08});
    EXPECT_EQ((std::vector<UINT8>{0xc9, 0}), result());

    // 19 callbacks must leave the drive empty; the 20th mounts the new image.
    for (int i = 0; i < 19; i++) diskdrv_callback();
    EXPECT_FALSE(fdd_diskready(1));
    diskdrv_callback();
    EXPECT_TRUE(fdd_diskready(1));
    EXPECT_STREQ(fdd_diskname(1), fresh.c_str());
    EXPECT_EQ(fdc.stat[1], 0xc1u);
    EXPECT_TRUE(nevent_iswork(NEVENT_FDCINT));
    for (int i = 0; i < 40; i++) diskdrv_callback();
    EXPECT_STREQ(fdd_diskname(1), fresh.c_str());
}

TEST_F(DiskDrvTest, EjectOnlyNeverReinserts) {
    ASSERT_EQ(fdd_set(0, image("a.hdm").c_str(), FTYPE_NONE, 0), SUCCESS);
    diskdrv_setfddex(0, nullptr, FTYPE_NONE, 0);
    EXPECT_EQ(fdc.stat[0], 0xc8u);
    EXPECT_EQ(vq7cfg.fddfile[0][0], '\0');
    // 40 callbacks are twice the insertion delay, enough for a wrongly queued insertion to show
    // up.
    for (int i = 0; i < 40; i++) diskdrv_callback();
    EXPECT_FALSE(fdd_diskready(0));
}

TEST_F(DiskDrvTest, DriveThatIsNotFittedIsLeftAlone) {
    // fddequip is 0x03, so drives 2 and 3 do not exist. Neither the delayed nor the immediate call
    // may post a status, schedule an interrupt or set an update flag for them.
    diskdrv_setfddex(2, image("a.hdm").c_str(), FTYPE_NONE, 0);
    diskdrv_readyfddex(3, image("b.hdm").c_str(), FTYPE_NONE, 0);
    for (int i = 0; i < 40; i++) diskdrv_callback();
    EXPECT_FALSE(fdd_diskready(2));
    EXPECT_FALSE(fdd_diskready(3));
    EXPECT_EQ(fdc.stat[2] | fdc.stat[3], 0u);
    EXPECT_FALSE(nevent_iswork(NEVENT_FDCINT));
    EXPECT_EQ(sys_updates, 0u);
}

TEST_F(DiskDrvTest, ImmediateMountAndItsReadyChange) {
    std::string a = image("a.hdm");
    // The mount passes 0 for write protection, so the protected state has to come from the file
    // mode.
    chmod(a.c_str(), 0444);
    diskdrv_readyfddex(0, a.c_str(), FTYPE_NONE, 0);
    EXPECT_TRUE(fdd_diskready(0));
    EXPECT_TRUE(fdd_diskprotect(0));
    EXPECT_EQ(fdc.stat[0], 0xc0u);

    // a bad file still signals the change; the drive stays empty
    fdc.stat[1] = 0;
    diskdrv_readyfddex(1, tmp.write("bad.hdm", "xyz").c_str(), FTYPE_NONE, 0);
    EXPECT_FALSE(fdd_diskready(1));
    EXPECT_EQ(fdc.stat[1], 0xc1u);

    // no ready change while the interface is in that mode without bit 3
    fdc.stat[1] = 0;
    fdc.chgreg |= 0x04;
    fdc.ctrlreg = 0;
    diskdrv_readyfddex(1, image("c.hdm").c_str(), FTYPE_NONE, 0);
    // The mount itself still goes through; just the status is held back.
    EXPECT_TRUE(fdd_diskready(1));
    EXPECT_EQ(fdc.stat[1], 0u);
}

TEST_F(DiskDrvTest, HardDiskPathsWaitForTheReset) {
    sxsi_setdevtype(0x00, SXSIDEV_HDD);
    diskdrv_setsxsi(0x00, "/some/disk.thd");
    EXPECT_STREQ(vq7cfg.sasihdd[0], "/some/disk.thd");
    EXPECT_STREQ(diskdrv_getsxsi(0x00), "/some/disk.thd");
    EXPECT_EQ(sys_updates & (SYS_UPDATECFG | SYS_UPDATEHDD), UINT(SYS_UPDATECFG | SYS_UPDATEHDD));
    // 0x20 marks the SCSI ids and the low bits index the path table, so 0x22 lands in scsihdd[2],
    // while 0x00 above went to sasihdd[0].
    diskdrv_setsxsi(0x22, "/some/scsi.hdd");
    EXPECT_STREQ(vq7cfg.scsihdd[2], "/some/scsi.hdd");
    diskdrv_setsxsi(0x22, nullptr);
    EXPECT_STREQ(vq7cfg.scsihdd[2], "");
    // An id without a path entry is dropped: scsihdd stays empty throughout and the getter answers
    // null.
    diskdrv_setsxsi(0x25, "/some/other.hdd");
    for (auto &p : vq7cfg.scsihdd) EXPECT_STREQ(p, "");
    EXPECT_EQ(diskdrv_getsxsi(0x25), nullptr);
}

TEST_F(DiskDrvTest, BindOpensTheConfiguredDisks) {
    // The header is 256 bytes and starts with the count 10, which also sizes the data: 256 + 10 x
    // 264 x 256 = 676096 bytes.
    Bytes thd(2 + 254);
    thd[0] = 10;
    thd.resize(256 + 10 * 264 * 256, 0);
    std::string good = tmp.write("a.thd", std::string(thd.begin(), thd.end()));
    snprintf(vq7cfg.sasihdd[0], MAX_PATH, "%s", good.c_str());
    snprintf(vq7cfg.sasihdd[1], MAX_PATH, "%s", tmp.path("missing.thd").c_str());
    vq7cfg.idetype[0] = SXSIDEV_HDD;
    vq7cfg.idetype[1] = SXSIDEV_HDD;
    vq7cfg.idetype[2] = SXSIDEV_CDROM;
    vq7cfg.idetype[3] = SXSIDEV_HDD;
    diskdrv_hddbind();
    EXPECT_EQ(sxsi_getdevtype(0x00), SXSIDEV_HDD);
    EXPECT_STREQ(sxsi_getfilename(0x00), good.c_str());
    EXPECT_EQ(sxsi_getdevtype(0x01), SXSIDEV_NC);
    EXPECT_EQ(sxsi_getdevtype(0x02), SXSIDEV_CDROM);
    EXPECT_EQ(sxsi_getdevtype(0x03), SXSIDEV_NC);
    // One box is expected although two hard disks fail to open. Unit 1 names a missing file and is
    // reported; unit 3 has an empty path and is left unconnected silently.
    ASSERT_EQ(headless.msgboxes.size(), 1u);
    EXPECT_EQ(headless.msgboxes[0].title, "HD image file open error");
    EXPECT_EQ(headless.msgboxes[0].text, "IDE#1 file open error");
    EXPECT_EQ(headless.msgboxes[0].flags, 0x10001u);
    for (UINT8 u = 0x20; u < 0x28; u++) EXPECT_EQ(sxsi_getdevtype(u), SXSIDEV_NC);
}
