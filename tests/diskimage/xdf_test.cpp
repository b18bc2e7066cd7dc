// Raw sector images recognised by size, and FDI images.
#include "tests/diskimage/diskfixture.h"

using namespace imgbuild;

// The sector patterns from raw() and fdi() encode track and R, so a read that uses a wrong
// geometry or offset returns visibly different data.
class XdfTest : public DiskTest {};

TEST_F(XdfTest, GeometryBySizeAndExtension) {
    struct {
        const char *name;
        size_t tracks, sectors, n, header;
        BOOL ok;
        UINT8 disktype, rpm, expectsectors;
    } cases[] = {
        {"a.hdm", 160, 18, 2, 0, SUCCESS, DISKTYPE_2HD, 1, 18},
        {"b.xdf", 154, 8, 3, 0, SUCCESS, DISKTYPE_2HD, 0, 8},
        {"c.img", 160, 8, 2, 0, SUCCESS, DISKTYPE_2DD, 0, 8},
        {"d.ddb", 160, 8, 2, 0, SUCCESS, DISKTYPE_2DD, 0, 16},     // same size, read as 16 x 256
        {"e.DDB", 154, 8, 3, 0, FAILURE, 0, 0, 0},                 // 8-sector geometries are skipped
        {"f.dup", 154, 26, 1, 256, SUCCESS, DISKTYPE_2HD, 0, 26},
        {"g.hdm", 160, 15, 2, 1, FAILURE, 0, 0, 0},
    };
    // The single extra byte of g.hdm is enough to match no known size, while the 256 bytes in
    // front of f.dup are accepted as a header.
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with an empty drive, so no result can come from the image before it.
        fdd_eject(0);
        ASSERT_EQ(mount(0, c.name, raw(unsigned(c.tracks), unsigned(c.sectors), unsigned(c.n), c.header)), c.ok);
        if (c.ok == SUCCESS) {
            EXPECT_EQ(fddfile[0].inf.xdf.disktype, c.disktype);
            EXPECT_EQ(fddfile[0].inf.xdf.rpm, c.rpm);
            EXPECT_EQ(fddfile[0].inf.xdf.sectors, c.expectsectors);
        }
    }
}

TEST_F(XdfTest, HighDensity144ReadsOnlyAt300Rpm) {
    ASSERT_EQ(mount(0, "a.hdm", raw(160, 18, 2)), SUCCESS);
    mode(2, 0);
    EXPECT_TRUE(read(0, 0, 1, 2).empty());
    EXPECT_EQ(fddlasterror, 0xe0);
    mode(2, 1);
    // Cylinder 79, head 1 is track 159, so this is the very last sector of the image.
    EXPECT_EQ(read(79, 1, 18, 2), sectordata(159, 18, 512));
}

TEST_F(XdfTest, WriteLandsAtTheSectorOffset) {
    ASSERT_EQ(mount(0, "w.hdm", raw(154, 8, 3)), SUCCESS);
    mode(2);
    Bytes data(1024, 0xa5);
    fdc.eot = 8;
    ASSERT_EQ(write(5, 1, 3, 3, data), SUCCESS);
    Bytes img = contents("w.hdm");
    // Cylinder 5, head 1 is track 11, and R 3 has two sectors before it: (11 * 8 + 2) * 1024 =
    // 92160.
    size_t off = (size_t(5 * 2 + 1) * 8 + 2) * 1024;
    EXPECT_TRUE(std::equal(data.begin(), data.end(), img.begin() + off));
    // The last byte of R 2 and the first byte of R 4 show that the write did not spill over at
    // either end.
    EXPECT_EQ(img[off - 1], pattern(11, 2, 1023));
    EXPECT_EQ(img[off + 1024], pattern(11, 4, 0));
    EXPECT_EQ(read(5, 1, 3, 3), data);
}

TEST_F(XdfTest, WriteErrors) {
    ASSERT_EQ(mount(0, "w.hdm", raw(154, 8, 3)), SUCCESS);
    mode(2);
    Bytes data(1024, 0x11);
    // An eot past the 8 sectors of the track is refused even though R 1 itself exists.
    fdc.eot = 9;
    EXPECT_EQ(write(0, 0, 1, 3, data), FAILURE);
    EXPECT_EQ(fddlasterror, 0xc0);
    fdc.eot = 8;
    EXPECT_EQ(write(0, 0, 1, 2, data), FAILURE);
    EXPECT_EQ(fddlasterror, 0xc0);
    // With a valid eot and size, an R beyond the track gives 0xe0, unlike the 0xc0 of the two
    // cases above.
    EXPECT_EQ(write(0, 0, 9, 3, data), FAILURE);
    EXPECT_EQ(fddlasterror, 0xe0);
    EXPECT_TRUE(read(0, 0, 1, 2).empty());
    EXPECT_EQ(fddlasterror, 0xc0);

    // The last argument mounts the image read-only, so a request that is otherwise valid ends with
    // 0x70.
    ASSERT_EQ(mount(1, "p.hdm", raw(154, 8, 3), FTYPE_NONE, 1), SUCCESS);
    mode(2, 0, 1);
    EXPECT_EQ(write(0, 0, 1, 3, data), FAILURE);
    EXPECT_EQ(fddlasterror, 0x70);
    EXPECT_EQ(contents("p.hdm"), raw(154, 8, 3));
}

TEST_F(XdfTest, FdiHeaderGivesGeometryAndMedia) {
    ASSERT_EQ(mount(0, "a.fdi", fdi(0x90, 77, 8, 3)), SUCCESS);
    EXPECT_EQ(fddfile[0].inf.xdf.headersize, 4096u);
    // The header counts cylinders, the reader counts tracks: 77 * 2 = 154.
    EXPECT_EQ(fddfile[0].inf.xdf.tracks, 154);
    mode(2);
    EXPECT_EQ(read(76, 1, 8, 3), sectordata(153, 8, 1024));

    // The media code at offset 4 decides here: 0x30 gives rpm 1, and 0x10 below gives a 2DD disk.
    ASSERT_EQ(mount(1, "b.fdi", fdi(0x30, 80, 18, 2)), SUCCESS);
    EXPECT_EQ(fddfile[1].inf.xdf.rpm, 1);
    ASSERT_EQ(mount(2, "c.fdi", fdi(0x10, 80, 9, 2)), SUCCESS);
    EXPECT_EQ(fddfile[2].inf.xdf.disktype, DISKTYPE_2DD);

    // a 2D medium mounts, but no drive mode reads it
    ASSERT_EQ(mount(3, "d.fdi", fdi(0x50, 40, 16, 1)), SUCCESS);
    for (UINT m : {1u, 2u}) {
        mode(m, 0, 3);
        EXPECT_EQ(fdd_diskaccess(), FAILURE);
        EXPECT_TRUE(read(0, 0, 1, 1).empty());
        EXPECT_EQ(fddlasterror, 0xe0);
    }
}

TEST_F(XdfTest, FdiHeaderRules) {
    struct {
        const char *what;
        size_t off;
        uint32_t value;
    } cases[] = {
        {"media code", 4, 0x20},      {"sector size", 16, 1000},    {"sector size", 16, 64},
        {"surfaces", 24, 1},          {"cylinders", 28, 128},       {"sectors", 20, 0},
        {"header size", 8, 4000},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts from a fresh valid image and spoils one field, so a refusal can be
        // traced to that field.
        Bytes img = fdi(0x90, 77, 8, 3, 512);
        put32(img, c.off, c.value);
        EXPECT_EQ(mount(0, "x.fdi", img, FTYPE_FDI), FAILURE);
    }
    // 20 bytes end before the sector count, surfaces and cylinders, which lie at offsets 20 to 31.
    Bytes shorthdr(20, 0);
    EXPECT_EQ(mount(0, "y.fdi", shorthdr), FAILURE);
}

TEST_F(XdfTest, FormatTrackZeroRederivesGeometry) {
    ASSERT_EQ(mount(0, "f.hdm", raw(160, 15, 2)), SUCCESS);
    mode(2);
    at(0, 0);
    fdc.N = 3;
    // Nine sectors of 1024 bytes replace fifteen of 512, and the disk is then taken as 154 tracks
    // instead of 160.
    fdc.sc = 9;
    fdc.d = 0xf6;
    ASSERT_EQ(fdd_formatinit(), SUCCESS);
    EXPECT_FALSE(fdd_isformating());
    const _XDFINFO &x = fddfile[0].inf.xdf;
    EXPECT_EQ(x.tracks, 154);
    EXPECT_EQ(x.sectors, 9);
    EXPECT_EQ(x.n, 3);
    Bytes img = contents("f.hdm");
    EXPECT_EQ(Bytes(img.begin(), img.begin() + 9216), Bytes(9216, 0xf6));
    // Only the 9216 bytes of the new track 0 are written. With the old tracks of 15 * 512 = 7680
    // bytes, offset 9216 is 1536 bytes into track 1, the first byte of its R 4.
    EXPECT_EQ(img[9216], pattern(1, 4, 0));
    EXPECT_EQ(read(0, 0, 9, 3), Bytes(1024, 0xf6));
}

TEST_F(XdfTest, FormatRewritesTheFdiHeader) {
    ASSERT_EQ(mount(0, "f.fdi", fdi(0x90, 77, 8, 3)), SUCCESS);
    mode(2);
    at(0, 0);
    fdc.N = 2;
    // 18 sectors of 512 bytes change the medium, so every geometry field in the header has to
    // follow, including the cylinders, which go from 77 to 80.
    fdc.sc = 18;
    fdc.d = 0xe5;
    ASSERT_EQ(fdd_formatinit(), SUCCESS);
    Bytes img = contents("f.fdi");
    EXPECT_EQ(get32(img, 4), 0x30u);
    EXPECT_EQ(get32(img, 8), 4096u);
    // The data length covers both heads: 80 * 18 * 512 * 2 = 1474560 bytes.
    EXPECT_EQ(get32(img, 12), 80u * 18 * 512 * 2);
    EXPECT_EQ(get32(img, 16), 512u);
    EXPECT_EQ(get32(img, 20), 18u);
    EXPECT_EQ(get32(img, 24), 2u);
    EXPECT_EQ(get32(img, 28), 80u);
    // The new data starts right behind the 4096-byte header, whose size is kept.
    EXPECT_EQ(img[4096], 0xe5);
}

TEST_F(XdfTest, FormatNeverOverrunsTheBuffer) {
    Bytes orig = raw(154, 8, 3);
    ASSERT_EQ(mount(0, "f.hdm", orig), SUCCESS);
    mode(2);
    struct {
        UINT n, sc, cyl;
    } cases[] = {{8, 2, 0}, {7, 3, 0}, {3, 0, 0}, {200, 1, 0}, {3, 8, 77}, {3, 8, 200}};
    // The first two ask for tracks of 65536 and 49152 bytes, the next for no sectors, and N 200 is
    // far beyond a usable shift count. The last two have a fitting track layout but a cylinder
    // past 76, the last of a 154-track image.
    for (auto &c : cases) {
        at(c.cyl, 0);
        fdc.N = static_cast<UINT8>(c.n);
        fdc.sc = static_cast<UINT8>(c.sc);
        EXPECT_EQ(fdd_formatinit(), FAILURE) << c.n << " " << c.sc << " " << c.cyl;
        EXPECT_EQ(fddlasterror, 0xc0);
    }
    // None of the refused formats may have touched the file.
    EXPECT_EQ(contents("f.hdm"), orig);

    ASSERT_EQ(mount(1, "p.hdm", orig, FTYPE_NONE, 1), SUCCESS);
    mode(2, 0, 1);
    // These values fit the image, so only the write protection can cause the failure.
    fdc.N = 3;
    fdc.sc = 8;
    EXPECT_EQ(fdd_formatinit(), FAILURE);
    EXPECT_EQ(fddlasterror, 0x70);
}
