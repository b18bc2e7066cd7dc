// VFDD images: a table of sector IDs with a file offset for each sector.
#include "tests/diskimage/diskfixture.h"

using namespace imgbuild;

// Vfdd::track() lays out regular tracks, and each test then bends single slots of the ID table
// before build().
class VfddTest : public DiskTest {};

TEST_F(VfddTest, SectorsWithAndWithoutData) {
    Vfdd v;
    v.track(0, 0, 8, 3);
    v.track(0, 1, 8, 3);
    // Slot 4 of track 1 is head 1, R 5. Without an offset the reader fills the sector with the D
    // byte, although the file still holds pattern data for it.
    v.id[1][4].dataPoint = 0;
    v.id[1][4].D = 0x3f;
    ASSERT_EQ(mount(0, "a.fdd", v.build()), SUCCESS);
    mode(2);
    EXPECT_EQ(read(0, 0, 8, 3), sectordata(0, 8, 1024));
    EXPECT_EQ(read(0, 1, 5, 3), Bytes(1024, 0x3f));
    EXPECT_TRUE(read(0, 1, 5, 2).empty());
    EXPECT_EQ(fddlasterror, 0xc0);
    // The preset value proves that the failed read sets the status to 0 and does not merely leave
    // it alone.
    fddlasterror = 0x12;
    at(0, 0);
    chrn(0, 0, 9, 3);
    EXPECT_EQ(fdd_read(), FAILURE);    // no slot carries R 9
    EXPECT_EQ(fddlasterror, 0x00);
}

TEST_F(VfddTest, WriteGivesADatalessSectorItsPlace) {
    Vfdd v;
    v.track(0, 0, 8, 3);
    v.id[0][2].dataPoint = -1;
    Bytes img = v.build();
    ASSERT_EQ(mount(0, "w.fdd", img), SUCCESS);
    mode(2);
    ASSERT_EQ(write(0, 0, 3, 3, Bytes(1024, 0x81)), SUCCESS);
    Bytes after = contents("w.fdd");
    ASSERT_EQ(after.size(), img.size() + 1024);
    // The sector was appended at the old end of the file, and its offset went into slot 2: 220 +
    // 24 + 8 = 252.
    EXPECT_EQ(get32(after, 220 + 2 * 12 + 8), uint32_t(img.size()));
    EXPECT_EQ(Bytes(after.end() - 1024, after.end()), Bytes(1024, 0x81));
    ASSERT_EQ(write(0, 0, 1, 3, Bytes(1024, 0x82)), SUCCESS);
    // A sector that already has a place is overwritten there, so the file does not grow again.
    EXPECT_EQ(contents("w.fdd").size(), img.size() + 1024);
    // Mounting anew makes the reader take the offset from the file and not from memory.
    ASSERT_EQ(fdd_eject(0), SUCCESS);
    ASSERT_EQ(fdd_set(0, tmp.path("w.fdd").c_str(), FTYPE_NONE, 0), SUCCESS);
    EXPECT_EQ(read(0, 0, 3, 3), Bytes(1024, 0x81));
    EXPECT_EQ(read(0, 0, 1, 3), Bytes(1024, 0x82));
}

TEST_F(VfddTest, ReadIdDoesNotWrap) {
    Vfdd v;
    v.track(0, 0, 26, 1);
    // The 26th slot no longer answers to R 26, so the search fails after 25 IDs.
    v.id[0][25].R = 40;
    ASSERT_EQ(mount(0, "r.fdd", v.build()), SUCCESS);
    mode(2, 1);    // an 18th high-density MFM slot marks a 1.44 MB disk
    at(0, 0);
    fdc.crcn = 0;
    for (UINT r = 1; r <= 25; r++) {
        ASSERT_EQ(fdd_readid(), SUCCESS);
        EXPECT_EQ(fdc.R, r);
        EXPECT_EQ(fdc.N, 1);
    }
    EXPECT_EQ(fdd_readid(), FAILURE);    // R 26 is on no slot
    EXPECT_EQ(fdc.R, 26);
    EXPECT_EQ(fdc.crcn, 26);
    EXPECT_EQ(fdd_readid(), FAILURE);
    // A failed call leaves crcn where it was, so repeating it looks for the same R and fails
    // again.
    EXPECT_EQ(fdc.crcn, 26);
    EXPECT_EQ(fddlasterror, 0xe0);
}

TEST_F(VfddTest, MediaAndProtection) {
    struct {
        bool hd;
        bool fast;
        UINT8 disktype, rpm;
    } cases[] = {{true, false, DISKTYPE_2HD, 0}, {true, true, DISKTYPE_2HD, 1}, {false, false, DISKTYPE_2DD, 0}};
    for (auto &c : cases) {
        Vfdd v;
        v.track(0, 0, 18, 2, c.hd);
        // Slot 17 is the 18th. Clearing its flMF is the only difference between the first two
        // cases, and rpm follows from it.
        v.id[0][17].flMF = c.fast ? 1 : 0;
        ASSERT_EQ(mount(0, "m.fdd", v.build()), SUCCESS);
        EXPECT_EQ(fddfile[0].inf.xdf.disktype, c.disktype);
        EXPECT_EQ(fddfile[0].inf.xdf.rpm, c.rpm);
        EXPECT_FALSE(fdd_diskprotect(0));
    }
    Vfdd p;
    p.protect = 1;
    p.track(0, 0, 8, 3);
    ASSERT_EQ(mount(0, "p.fdd", p.build()), SUCCESS);
    EXPECT_TRUE(fdd_diskprotect(0));
    Vfdd bad;
    bad.ver = "VFD2.00";
    EXPECT_EQ(mount(0, "b.fdd", bad.build()), FAILURE);
    // 50000 bytes are fewer than the 50172 of the header.
    EXPECT_EQ(mount(0, "s.fdd", Bytes(50000, 0)), FAILURE);
}

TEST_F(VfddTest, OffsetsInsideTheHeaderMakeItReadOnly) {
    Vfdd v;
    v.track(0, 0, 8, 3);
    // Offset 100 lies in the header, so writing this sector would damage the image's own fields.
    v.id[0][1].dataPoint = 100;
    Bytes img = v.build();
    ASSERT_EQ(mount(0, "h.fdd", img), SUCCESS);
    EXPECT_TRUE(fdd_diskprotect(0));
    mode(2);
    EXPECT_EQ(write(0, 0, 2, 3, Bytes(1024, 0)), FAILURE);
    EXPECT_EQ(fddlasterror, 0x70);
    // The refused write must leave the file as it was, byte for byte.
    EXPECT_EQ(contents("h.fdd"), img);
}

TEST_F(VfddTest, IdsOutsideTheTableAreIgnored) {
    Vfdd v;
    v.track(0, 0, 4, 3);
    // Slots 1 to 3 get an R or C out of range. The image must still mount, and slot 0 must stay
    // readable.
    v.id[0][1].R = 0;
    v.id[0][2].C = 200;
    v.id[0][3].R = 200;
    ASSERT_EQ(mount(0, "o.fdd", v.build()), SUCCESS);
    mode(2);
    EXPECT_EQ(read(0, 0, 1, 3), sectordata(0, 1, 1024));
}
