// DCP/DCU images (raw tracks behind a track map) and BKDSK images.
#include "tests/diskimage/diskfixture.h"

using namespace imgbuild;

// These tests mount DCP, DCU and BKDSK images and check where a sector lands in the file. A DCP
// file starts with 162 bytes, a type byte followed by the track map, and then holds just the
// stored tracks, so a track's offset depends on which ones before it are present. Writing to an
// absent track therefore has to insert it, mark it in the map and move the rest.
class DcpTest : public DiskTest {};

TEST_F(DcpTest, MissingTrackReadsE5AndIsInsertedOnWrite) {
    std::vector<bool> stored(154, true);
    stored[5] = false;
    Bytes img = dcp(DCP_DISK_2HD_08, 154, 8, 3, stored);
    ASSERT_EQ(mount(0, "a.dcp", img), SUCCESS);
    mode(2);
    fdc.eot = 8;
    // A track the map leaves out reads as sectors full of 0xe5, with success and no error code.
    EXPECT_EQ(read(2, 1, 3, 3), Bytes(1024, 0xe5));
    EXPECT_EQ(fddlasterror, 0x00);

    ASSERT_EQ(write(2, 1, 3, 3, Bytes(1024, 0x42)), SUCCESS);
    Bytes after = contents("a.dcp");
    const size_t track = 8 * 1024;
    // Tracks 0 to 4 lie before it: 162 + 5 * 8192 = 41122.
    const size_t t5 = 162 + 5 * track;    // where track 6 used to start
    EXPECT_EQ(after.size(), img.size() + track);
    EXPECT_EQ(after[1 + 5], 1);
    EXPECT_TRUE(std::equal(img.begin() + t5, img.end(), after.begin() + t5 + track));
    EXPECT_EQ(Bytes(after.begin() + t5 + 2 * 1024, after.begin() + t5 + 3 * 1024), Bytes(1024, 0x42));
    // the rest of the new track holds what lay there before
    EXPECT_EQ(read(2, 1, 1, 3), sectordata(6, 1, 1024));
    EXPECT_EQ(read(3, 0, 1, 3), sectordata(6, 1, 1024));
    EXPECT_EQ(read(76, 1, 8, 3), sectordata(153, 8, 1024));

    // the map survives a remount
    ASSERT_EQ(fdd_eject(0), SUCCESS);
    ASSERT_EQ(fdd_set(0, tmp.path("a.dcp").c_str(), FTYPE_NONE, 0), SUCCESS);
    EXPECT_EQ(read(2, 1, 3, 3), Bytes(1024, 0x42));
}

TEST_F(DcpTest, HeaderRules) {
    std::vector<bool> none(160, false);
    Bytes all = dcp(DCP_DISK_2DD_09, 160, 9, 2, none, true);
    EXPECT_EQ(mount(0, "a.dcu", all), SUCCESS);
    Bytes longer = all;
    // A single byte too many refuses the mount, whereas the cut image in the next test still
    // mounts.
    longer.push_back(0);
    EXPECT_EQ(mount(0, "b.dcu", longer), FAILURE);
    Bytes badtype = all;
    badtype[0] = 0x07;
    EXPECT_EQ(mount(0, "c.dcu", badtype), FAILURE);
    EXPECT_EQ(mount(0, "d.dcp", Bytes(100, 1)), FAILURE);
}

TEST_F(DcpTest, TruncatedImageMountsReadOnly) {
    Bytes img = dcp(DCP_DISK_2HD_08, 154, 8, 3, std::vector<bool>(154, true));
    // The last track has 8192 bytes and keeps 3192 of them, so its sector 8 is gone.
    img.erase(img.end() - 5000, img.end());
    ASSERT_EQ(mount(0, "t.dcp", img), SUCCESS);
    EXPECT_TRUE(fdd_diskprotect(0));
    mode(2);
    fdc.eot = 8;
    EXPECT_EQ(read(0, 0, 1, 3), sectordata(0, 1, 1024));
    EXPECT_TRUE(read(76, 1, 8, 3).empty());
    EXPECT_EQ(fddlasterror, 0xe0);
    // Track 0 is complete, yet the write fails, because the protection covers the whole image.
    EXPECT_EQ(write(0, 0, 1, 3, Bytes(1024, 0)), FAILURE);
    EXPECT_EQ(fddlasterror, 0x70);
    EXPECT_EQ(contents("t.dcp"), img);
}

TEST_F(DcpTest, BasicMediaTrackZeroIsHalfSize) {
    std::vector<bool> stored(154, true);
    Bytes img = dcp(DCP_DISK_2HD_BAS, 154, 26, 1, stored);
    ASSERT_EQ(mount(0, "b.dcp", img), SUCCESS);
    mode(2);
    fdc.eot = 26;
    // The ID says N = 1, but track 0 has sectors of 128 bytes and the read returns just those.
    EXPECT_EQ(read(0, 0, 26, 1), sectordata(0, 26, 128));
    EXPECT_EQ(read(0, 1, 1, 1), sectordata(1, 1, 256));
    EXPECT_EQ(read(76, 1, 26, 1), sectordata(153, 26, 256));
}

TEST_F(DcpTest, BkdskTrackZero) {
    Bytes img(BKDSK_FILESIZE);
    // i * 13 alone would repeat every 256 bytes; the second term changes the pattern every 512.
    for (size_t i = 0; i < img.size(); i++) img[i] = uint8_t(i * 13 + (i >> 9));
    ASSERT_EQ(mount(0, "k.img", img), SUCCESS);
    EXPECT_EQ(fddfile[0].type, DISKTYPE_BETA);
    mode(2);
    fdc.eot = 26;
    // Sector 26 starts at 25 * 128 = 3200, and track 1 follows at 3328.
    EXPECT_EQ(read(0, 0, 26, 1), Bytes(img.begin() + 3200, img.begin() + 3328));
    EXPECT_EQ(read(0, 1, 1, 1), Bytes(img.begin() + 3328, img.begin() + 3328 + 256));
    ASSERT_EQ(write(0, 0, 2, 1, Bytes(128, 0x61)), SUCCESS);
    Bytes after = contents("k.img");
    EXPECT_EQ(Bytes(after.begin() + 128, after.begin() + 256), Bytes(128, 0x61));
    EXPECT_EQ(after.size(), img.size());
    EXPECT_EQ(after[0], img[0]);
    fdc.N = 1;
    fdc.sc = 26;
    at(0, 0);
    EXPECT_EQ(fdd_formatinit(), FAILURE);
}
