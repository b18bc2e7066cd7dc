// D88 images: per-sector IDs, density, status and rotation; the shared track
// cache and its write-back; formatting that inserts and moves tracks.
#include "tests/diskimage/diskfixture.h"

#include <algorithm>
#include <filesystem>

using namespace imgbuild;

// Each test builds a D88 image in memory, mounts it from a scratch file and drives it through the
// fdd_* calls, which take their addressing from the global fdc fields. The usual order is mount,
// then mode, then at and chrn or the read, write and format helpers that set those fields
// themselves. Results are judged three ways: the return value, fddlasterror, and the bytes of the
// file compared with the built image. Track numbers run as cylinder * 2 + head, so cylinder 2 head
// 1 is entry 5 of the track table.
class D88Test : public DiskTest {
protected:
    // Formats the current track with `count` IDs of size n (fdc.N = n).
    BOOL format(UINT cyl, UINT hd, UINT count, UINT n, UINT8 fill = 0x4e) {
        // The position and the fdc fields have to be set before fdd_formatinit, since it gets no
        // arguments and the IDs only follow afterwards.
        at(cyl, hd);
        fdc.N = static_cast<UINT8>(n);
        fdc.sc = static_cast<UINT8>(count);
        fdc.d = fill;
        if (fdd_formatinit() != SUCCESS) {
            return FAILURE;
        }
        for (UINT r = 1; r <= count; r++) {
            const UINT8 id[4] = {static_cast<UINT8>(cyl), static_cast<UINT8>(hd), static_cast<UINT8>(r),
                                 static_cast<UINT8>(n)};
            // One call per sector ID, with R counting from 1 to count. A refused ID ends the
            // helper at once and leaves the format in whatever state the image code put it.
            if (fdd_formating(id) != SUCCESS) {
                return FAILURE;
            }
        }
        return SUCCESS;
    }
};

TEST_F(D88Test, TwoDDiskInTwoDDDriveStepsTwicePerCylinder) {
    D88 d;
    d.fd_type = 0x00;
    for (unsigned c = 0; c < 3; c++) d.track(c, 0, 16, 1);
    ASSERT_EQ(mount(0, "a.d88", d.build()), SUCCESS);
    mode(1);
    // The image stores cylinders 0 to 2. In 2DD mode the drive at cylinder 2 is over the disk's
    // cylinder 1, so the ID to ask for has C = 1 and the data is that of track 2.
    at(2, 0);
    chrn(1, 0, 5, 1);
    ASSERT_EQ(fdd_read(), SUCCESS);
    EXPECT_EQ(Bytes(fdc.buf, fdc.buf + 256), sectordata(2, 5, 256));
    // Halving 3 would also give cylinder 1, so this failure shows that odd positions are refused
    // and not rounded down to the track beside them.
    at(3, 0);
    chrn(1, 0, 5, 1);
    EXPECT_EQ(fdd_read(), FAILURE);
    EXPECT_EQ(fddlasterror, 0xe0);
    // In 2HD mode the same disk fails as a whole: the media check refuses it before any sector is
    // looked for.
    mode(2);
    at(2, 0);
    EXPECT_EQ(fdd_read(), FAILURE);
    EXPECT_EQ(fdd_diskaccess(), FAILURE);
}

TEST_F(D88Test, MediaRules) {
    struct {
        UINT8 fd_type;
        UINT ctrlfd, rpm;
        BOOL access;
    } cases[] = {
        {0x00, 1, 0, SUCCESS}, {0x10, 1, 0, SUCCESS}, {0x10, 1, 1, FAILURE}, {0x10, 2, 0, FAILURE},
        {0x20, 2, 0, SUCCESS}, {0x20, 2, 1, FAILURE}, {0x21, 2, 1, SUCCESS}, {0x21, 1, 0, FAILURE},
        {0x30, 2, 0, FAILURE}, {0x30, 1, 0, FAILURE},
    };
    for (auto &c : cases) {
        D88 d;
        d.fd_type = c.fd_type;
        d.track(0, 0, 1, 1);
        // Mounting succeeds for each type in the table, 0x30 included. A type that does not suit
        // the drive mode is refused only on access.
        ASSERT_EQ(mount(0, "m.d88", d.build()), SUCCESS);
        mode(c.ctrlfd, c.rpm);
        EXPECT_EQ(fdd_diskaccess(), c.access) << std::hex << int(c.fd_type) << " " << c.ctrlfd << " " << c.rpm;
    }
}

TEST_F(D88Test, ReadIdFollowsEachSectorsRotation) {
    D88 d;
    d.fd_type = 0x21;
    d.track(0, 0, 3, 2);
    // The rotation is set on each sector, not on the disk, and fdd_readid compares it with the
    // drive's current setting.
    for (auto &s : d.tracks[0]) s.rpm = 1;
    ASSERT_EQ(mount(0, "r.d88", d.build()), SUCCESS);
    mode(2, 0);
    at(0, 0);
    // A nonzero start value makes the later check for 0 meaningful: the failed call has to reset
    // the counter itself.
    fdc.crcn = 1;
    EXPECT_EQ(fdd_readid(), FAILURE);
    EXPECT_EQ(fddlasterror, 0xe0);
    EXPECT_EQ(fdc.crcn, 0);
    mode(2, 1);
    // The failure above left crcn at 0, so reading starts at sector 1. After the third ID the
    // counter wraps, and the fourth call returns sector 1 again.
    for (UINT expect : {1u, 2u, 3u, 1u, 2u}) {
        ASSERT_EQ(fdd_readid(), SUCCESS);
        EXPECT_EQ(fdc.R, expect);
        EXPECT_EQ(fdc.N, 2);
    }
}

TEST_F(D88Test, StoredStatusAndShortData) {
    D88 d;
    d.track(0, 0, 3, 1);
    // A sector stored with an error status is still delivered: fdd_read returns SUCCESS with the
    // data, and the status only shows up in fddlasterror.
    d.tracks[0][0].status = 0xb0;
    // The ID still says N = 1, which is 256 bytes, while only 100 bytes are stored. The next
    // sector header therefore follows after 100 bytes, and code that steps by 128 << N would miss
    // it.
    d.tracks[0][1].datalen = 100;
    Bytes img = d.build();
    ASSERT_EQ(mount(0, "s.d88", img), SUCCESS);
    mode(2);
    EXPECT_EQ(read(0, 0, 1, 1), sectordata(0, 1, 256));
    EXPECT_EQ(fddlasterror, 0xb0);

    Bytes shortsec = read(0, 0, 2, 1);
    ASSERT_EQ(shortsec.size(), 256u);
    EXPECT_EQ(fddlasterror, 0x00);
    Bytes expect = sectordata(0, 2, 100);
    // The reader gets the full 256 bytes: 100 from the file and 156 zeros.
    expect.resize(256, 0);
    EXPECT_EQ(shortsec, expect);

    // The write offers 256 bytes but only 100 may be stored. Any more would overwrite the header
    // and data of sector 3, which the next read checks.
    ASSERT_EQ(write(0, 0, 2, 1, Bytes(256, 0x77)), SUCCESS);
    EXPECT_EQ(read(0, 0, 3, 1), sectordata(0, 3, 256));
    ASSERT_EQ(fdd_eject(0), SUCCESS);
    Bytes after = contents("s.d88");
    // Sector 1 takes 16 + 256 bytes and the header of sector 2 another 16, so this data starts 288
    // bytes into the track.
    size_t sec2 = d88track(img, 0) + 16 + 256 + 16;
    EXPECT_EQ(Bytes(after.begin() + sec2, after.begin() + sec2 + 100), Bytes(100, 0x77));
    // Cutting the 100 written bytes out of both copies lets one comparison prove that no other
    // byte of the file changed.
    after.erase(after.begin() + sec2, after.begin() + sec2 + 100);
    img.erase(img.begin() + sec2, img.begin() + sec2 + 100);
    EXPECT_EQ(after, img);
}

TEST_F(D88Test, DensityOfTheAccess) {
    D88 d;
    d.track(0, 0, 2, 1);
    d.tracks[0][0].density = 0x40;
    d.tracks[0].push_back({0, 0, 1, 1});     // same ID again, MFM, behind the FM one
    ASSERT_EQ(mount(0, "f.d88", d.build()), SUCCESS);
    mode(2);
    struct {
        UINT8 mf;
        UINT r;
        BOOL result;
    } cases[] = {{0x00, 1, SUCCESS}, {0xff, 1, SUCCESS}, {0x40, 1, FAILURE}, {0x40, 2, SUCCESS}, {0x00, 2, FAILURE}};
    for (auto &c : cases) {
        fdc.mf = c.mf;
        at(0, 0);
        chrn(0, 0, c.r, 1);
        // For mf 0x40 and R = 1 the search stops at the first matching ID, the FM one, and fails
        // on its density. The MFM sector with the same ID further back is not tried.
        EXPECT_EQ(fdd_read(), c.result) << int(c.mf) << " " << c.r;
        if (c.result == FAILURE) {
            EXPECT_EQ(fddlasterror, 0xc0);
        }
    }
    // writes take the ID without a density check
    fdc.mf = 0x40;
    EXPECT_EQ(write(0, 0, 1, 1, Bytes(256, 1)), SUCCESS);
}

// A sector reported written is in the file at once, not only when the cache
// moves on: a program that stops right after loses nothing.
TEST_F(D88Test, WrittenSectorIsInTheFileAtOnce) {
    D88 d;
    d.track(0, 0, 8, 3);
    d.track(0, 1, 8, 3);
    Bytes img = d.build();
    ASSERT_EQ(mount(0, "c.d88", img), SUCCESS);
    mode(2);
    ASSERT_EQ(write(0, 0, 4, 3, Bytes(1024, 0x99)), SUCCESS);
    ASSERT_EQ(write(0, 0, 5, 3, Bytes(1024, 0x98)), SUCCESS);
    Bytes expect = img;
    // Three whole sectors of 1040 bytes lie before sector 4, then its own header: 3 * 1040 + 16 =
    // 3136 bytes into the track.
    const size_t off = d88track(img, 0) + 3 * (16 + 1024) + 16;
    std::fill(expect.begin() + off, expect.begin() + off + 1024, 0x99);
    std::fill(expect.begin() + off + 16 + 1024, expect.begin() + off + 16 + 2048, 0x98);
    EXPECT_EQ(contents("c.d88"), expect);
    // Reading the other head moves the shared cache to track 1, so the read after it has to fetch
    // track 0 from the file again.
    EXPECT_EQ(read(0, 1, 1, 3), sectordata(1, 1, 1024));
    EXPECT_EQ(read(0, 0, 4, 3), Bytes(1024, 0x99));
    ASSERT_EQ(fdd_eject(0), SUCCESS);
    EXPECT_EQ(contents("c.d88"), expect);
}

TEST_F(D88Test, ProtectedImageIsNeverWritten) {
    D88 d;
    // This header byte alone protects the image, as it is mounted without the read-only argument.
    d.protect = 0x10;
    d.track(0, 0, 8, 3);
    Bytes img = d.build();
    ASSERT_EQ(mount(0, "p.d88", img), SUCCESS);
    EXPECT_TRUE(fdd_diskprotect(0));
    mode(2);
    EXPECT_EQ(write(0, 0, 1, 3, Bytes(1024, 0)), FAILURE);
    // Formatting a protected image reports SUCCESS for the start and for each ID, yet nothing
    // reaches the file. A caller cannot take the return value as proof that the track was written.
    EXPECT_EQ(format(0, 0, 8, 3), SUCCESS);
    ASSERT_EQ(fdd_eject(0), SUCCESS);
    EXPECT_EQ(contents("p.d88"), img);
}

// A write that cannot reach the file is reported failed; the change stays in
// the cache, which is not given up (nor the image ejected) until it is
// written.
TEST_F(D88Test, FailedWriteBackKeepsTheChange) {
    D88 d;
    d.track(0, 0, 8, 3);
    d.track(0, 1, 8, 3);
    Bytes img = d.build();
    ASSERT_EQ(mount(0, "k.d88", img), SUCCESS);
    mode(2);
    // Loads track 0 into the cache while the file is still there, so the write below fails on its
    // way to the file and not on loading the track.
    ASSERT_EQ(read(0, 0, 1, 3), sectordata(0, 1, 1024));
    std::filesystem::remove(tmp.path("k.d88"));
    // A directory under the image's name cannot be opened for writing, even by a user whom file
    // permissions would not stop.
    std::filesystem::create_directory(tmp.path("k.d88"));
    fddlasterror = 0;
    EXPECT_EQ(write(0, 0, 2, 3, Bytes(1024, 0x3c)), FAILURE);
    EXPECT_EQ(fddlasterror, 0xc0);
    // Track 1 would need the cache, which still holds the unwritten change to track 0. The read
    // fails so that the change is not dropped.
    EXPECT_TRUE(read(0, 1, 1, 3).empty());
    EXPECT_EQ(fddlasterror, 0xe0);
    EXPECT_EQ(fdd_eject(0), FAILURE);
    EXPECT_TRUE(fdd_diskready(0));
    // Mounting another image would also discard the change, so it is refused just like the eject.
    EXPECT_EQ(fdd_set(0, file("other.hdm", raw(154, 8, 3)).c_str(), FTYPE_NONE, 0), FAILURE);
    EXPECT_EQ(read(0, 0, 2, 3), Bytes(1024, 0x3c));

    std::filesystem::remove(tmp.path("k.d88"));
    // With a plain file back in place the eject can write the cached track. The restored image has
    // the old sector 2, so finding 0x3c there proves that it came from the cache.
    file("k.d88", img);
    ASSERT_EQ(fdd_eject(0), SUCCESS);
    Bytes after = contents("k.d88");
    size_t off = d88track(img, 0) + (16 + 1024) + 16;
    EXPECT_EQ(Bytes(after.begin() + off, after.begin() + off + 1024), Bytes(1024, 0x3c));
}

// An image cut short of what its header says: one message names it and the
// tracks it lacks (one cut in the middle, the others past the end); the
// tracks in the file are read as usual.
TEST_F(D88Test, ShortImageNamesTheTracksItLacks) {
    D88 d;
    for (unsigned t = 0; t < 6; t++) d.track(t / 2, t % 2, 2, 1);
    const Bytes whole = d.build();
    // Tracks 0 to 2 stay whole, track 3 keeps only its first 100 bytes, and tracks 4 and 5 start
    // past the end.
    Bytes cut(whole.begin(), whole.begin() + d88track(whole, 3) + 100);
    // Entry 9 points 5000 bytes past even the whole image. Tracks 6 to 8 were never stored and are
    // not counted as missing, hence the gap in "3-5, 9".
    put32(cut, 32 + 4 * 9, uint32_t(whole.size()) + 5000);
    const std::string path = file("cut.d88", cut);
    testing::internal::CaptureStderr();
    ASSERT_EQ(fdd_set(0, path.c_str(), FTYPE_NONE, 0), SUCCESS);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said, path + ": the image is shorter than its header says; tracks 3-5, 9 are missing\n");
    mode(2);
    for (unsigned t = 0; t < 3; t++) {
        EXPECT_EQ(read(t / 2, t % 2, 2, 1), sectordata(t, 2, 256)) << t;
    }
    for (unsigned t : {3u, 4u, 5u, 9u}) {
        EXPECT_TRUE(read(t / 2, t % 2, 1, 1).empty()) << t;
        EXPECT_EQ(fddlasterror, 0xe0) << t;
    }
    // A short image is still writable where its tracks are complete.
    ASSERT_EQ(write(1, 0, 1, 1, Bytes(256, 0x11)), SUCCESS);
    EXPECT_EQ(read(1, 0, 1, 1), Bytes(256, 0x11));
    ASSERT_EQ(fdd_eject(0), SUCCESS);
    // a whole image says nothing
    testing::internal::CaptureStderr();
    ASSERT_EQ(mount(0, "whole.d88", whole), SUCCESS);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // the last track cut short alone
    Bytes lastcut(whole.begin(), whole.end() - 1);
    const std::string lastpath = file("lastcut.d88", lastcut);
    testing::internal::CaptureStderr();
    ASSERT_EQ(fdd_set(0, lastpath.c_str(), FTYPE_NONE, 0), SUCCESS);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              lastpath + ": the image is shorter than its header says; track 5 is missing\n");
}

TEST_F(D88Test, CacheNeverCarriesOverToANewImage) {
    D88 a;
    a.track(0, 0, 8, 3);
    ASSERT_EQ(mount(0, "a.d88", a.build()), SUCCESS);
    mode(2);
    EXPECT_EQ(read(0, 0, 1, 3), sectordata(0, 1, 1024));
    D88 b;
    b.track(0, 0, 8, 3);
    // Both images hold track 0 with the same IDs. A track left over from the first would show 1024
    // stored bytes where the second has 1000 and a tail of 24 zeros.
    for (auto &s : b.tracks[0]) s.datalen = 1000;
    Bytes bimg = b.build();
    ASSERT_EQ(mount(0, "b.d88", bimg), SUCCESS);
    Bytes s = read(0, 0, 1, 3);
    Bytes expect = sectordata(0, 1, 1000);
    expect.resize(1024, 0);
    EXPECT_EQ(s, expect);
}

TEST_F(D88Test, FormattingInsertsAMissingTrack) {
    D88 d;
    for (unsigned t = 0; t <= 4; t++) d.track(t / 2, t % 2, 2, 1);
    d.track(4, 0, 2, 1);    // track 8
    Bytes img = d.build();
    // Tracks 5 to 7 are absent, so track 8 directly follows track 4, and its old offset is where a
    // new track 5 has to go.
    uint32_t t8 = d88track(img, 8);
    ASSERT_EQ(mount(0, "i.d88", img), SUCCESS);
    mode(2);
    ASSERT_EQ(format(2, 1, 3, 1, 0xaa), SUCCESS);    // track 5
    Bytes after = contents("i.d88");
    // Three sectors of 272 bytes make 816. Entry 8, the size field at offset 28 and the file
    // itself must all grow by this amount, or the table would no longer match the data.
    uint32_t growth = 3 * (16 + 256);
    EXPECT_EQ(d88track(after, 5), t8);
    EXPECT_EQ(d88track(after, 8), t8 + growth);
    EXPECT_EQ(get32(after, 28), uint32_t(img.size()) + growth);
    EXPECT_EQ(after.size(), img.size() + growth);
    EXPECT_TRUE(std::equal(img.begin() + t8, img.end(), after.begin() + t8 + growth));
    EXPECT_EQ(after[t8 + 4], 3);     // sector count of the new track
    EXPECT_EQ(read(2, 1, 3, 1), Bytes(256, 0xaa));
    EXPECT_EQ(read(4, 0, 2, 1), sectordata(8, 2, 256));
    EXPECT_EQ(read(2, 0, 1, 1), sectordata(4, 1, 256));
}

TEST_F(D88Test, FormattedTrackHoldsAtMostOneTrackOfData) {
    struct {
        UINT ids, n, stored;
    } cases[] = {{26, 1, 26}, {21, 2, 20}, {12, 3, 10}, {2, 7, 0}};
    for (auto &c : cases) {
        D88 d;
        d.track(0, 0, 1, 1);
        ASSERT_EQ(mount(0, "n.d88", d.build()), SUCCESS);
        mode(2);
        // IDs beyond the capacity are accepted without an error and simply not stored. With n = 2
        // a sector takes 528 bytes: 20 of them make 10560 and are kept, while the 21st is dropped.
        ASSERT_EQ(format(0, 0, c.ids, c.n), SUCCESS);
        ASSERT_EQ(fdd_eject(0), SUCCESS);
        Bytes after = contents("n.d88");
        uint32_t t0 = d88track(after, 0);
        size_t pos = t0;
        for (UINT i = 0; i < c.stored; i++) {
            EXPECT_EQ(after[pos + 2], i + 1);
            // Each sector header carries the number of sectors stored, not the number asked for:
            // 10 and not 12 in the third case.
            EXPECT_EQ(after[pos + 4] | (after[pos + 5] << 8), int(c.stored));
            pos += 16 + (size_t(128) << c.n);
        }
        // The file does not shrink below its first size of 688 + 272 = 960 bytes. That is what
        // remains when no sector fits, as with n = 7, where one alone needs 16400.
        EXPECT_EQ(get32(after, 28), std::max<uint32_t>(uint32_t(pos), 688 + 16 + 256)) << c.ids << " " << c.n;
    }
}

TEST_F(D88Test, FormatBeyondCylinder81Fails) {
    D88 d;
    d.track(0, 0, 1, 1);
    ASSERT_EQ(mount(0, "x.d88", d.build()), SUCCESS);
    mode(2);
    // The table has 164 entries, 0 to 163. Cylinder 82 head 0 would be track 164, while cylinder
    // 81 head 1 is 163, the last one.
    EXPECT_EQ(format(82, 0, 8, 3), FAILURE);
    EXPECT_FALSE(fdd_isformating());
    EXPECT_EQ(format(81, 1, 8, 3), SUCCESS);
    EXPECT_EQ(read(81, 1, 8, 3), Bytes(1024, 0x4e));
}

TEST_F(D88Test, RefusedFormatStartEndsAnUnfinishedFormat) {
    D88 d;
    d.track(0, 0, 2, 1);
    const Bytes img = d.build();
    ASSERT_EQ(mount(0, "u.d88", img), SUCCESS);
    mode(2);
    // a format of cylinder 0 that stops after its first ID
    at(0, 0);
    fdc.N = 3;
    fdc.sc = 8;
    ASSERT_EQ(fdd_formatinit(), SUCCESS);
    const UINT8 first[4] = {0, 0, 1, 3};
    ASSERT_EQ(fdd_formating(first), SUCCESS);
    // then the drive stands at cylinder 255 (track 511 of a 164-entry table)
    at(255, 1);
    fddlasterror = 0;
    EXPECT_EQ(fdd_formatinit(), FAILURE);
    EXPECT_EQ(fddlasterror, 0xc0);
    EXPECT_FALSE(fdd_isformating());
    for (UINT r = 1; r <= 8; r++) {
        const UINT8 id[4] = {255, 1, static_cast<UINT8>(r), 3};
        // If the refused start had left the earlier format open, these IDs would continue it and
        // end up in track 0.
        EXPECT_EQ(fdd_formating(id), FAILURE) << r;
    }
    ASSERT_EQ(fdd_eject(0), SUCCESS);
    // One ID out of eight is no finished track, so the abandoned format must leave the file
    // untouched.
    EXPECT_EQ(contents("u.d88"), img);
}

// The table entries a careless writer leaves: only the track they name
// fails; an entry inside the header area keeps the image from formatting
// over it, so that image is read-only.
TEST_F(D88Test, OddTrackTableEntriesFailOnlyTheirTrack) {
    D88 d;
    d.track(0, 0, 2, 1);
    d.track(0, 1, 2, 1);
    d.track(1, 0, 2, 1);
    const Bytes good = d.build();
    Bytes junk = good;  // an unused trailing entry holding junk
    put32(junk, 32 + 4 * 163, 0xdeadbeef);
    Bytes emptylast = good;  // a zero-length last track: its entry is the file size
    put32(emptylast, 32 + 4 * 3, uint32_t(good.size()));
    // 32 + 160 * 4 = 672, so the data starts 16 bytes earlier than behind a full table, and each
    // used entry moves down by 16. Entries 160 to 163 then lie over the first sector header.
    Bytes table160(good.begin(), good.begin() + 672);  // data right after 160 entries
    table160.insert(table160.end(), good.begin() + 688, good.end());
    for (unsigned t = 0; t < 3; t++) put32(table160, 32 + 4 * t, d88track(good, t) - 16);
    put32(table160, 28, uint32_t(table160.size()));
    Bytes inheader = good;
    // Entry 5 points into the header and is what makes this image read-only. The track tried below
    // is 4, which was never stored.
    put32(inheader, 32 + 4 * 5, 100);
    struct {
        const char *name;
        const Bytes &img;
        BOOL protect;
        unsigned badtrack;  // a track whose entry names nothing usable
    } cases[] = {
        {"junk.d88", junk, FALSE, 163},
        {"emptylast.d88", emptylast, FALSE, 3},
        {"table160.d88", table160, TRUE, 160},
        {"inheader.d88", inheader, TRUE, 4},
    };
    for (const auto &c : cases) {
        ASSERT_EQ(mount(0, c.name, c.img), SUCCESS) << c.name;
        EXPECT_EQ(fdd_diskprotect(0), c.protect) << c.name;
        mode(2);
        for (unsigned t = 0; t < 3; t++) {
            EXPECT_EQ(read(t / 2, t & 1, 2, 1), sectordata(t, 2, 256)) << c.name << " track " << t;
        }
        EXPECT_TRUE(read(c.badtrack / 2, c.badtrack & 1, 1, 1).empty()) << c.name;
        EXPECT_EQ(fddlasterror, 0xe0) << c.name;
        EXPECT_EQ(write(0, 0, 1, 1, Bytes(256, 0x5a)), c.protect ? FAILURE : SUCCESS) << c.name;
        ASSERT_EQ(fdd_eject(0), SUCCESS);
    }
    // 600 bytes do not even hold the 688-byte header, so this one is refused at mount.
    Bytes shortfile(good.begin(), good.begin() + 600);
    EXPECT_EQ(mount(0, "short.d88", shortfile), FAILURE);
    EXPECT_FALSE(fdd_diskready(0));
}

TEST_F(D88Test, CorruptSectorHeadersStayInsideTheTrack) {
    D88 d;
    d.track(0, 0, 3, 1);
    d.tracks[0][0].count = 0xffff;
    Bytes img = d.build();
    // the first sector claims far more data than the track holds
    put16(img, d88track(img, 0) + 14, 0xfff0);
    ASSERT_EQ(mount(0, "z.d88", img), SUCCESS);
    mode(2);
    Bytes s = read(0, 0, 1, 1);
    ASSERT_EQ(s.size(), 256u);
    EXPECT_EQ(Bytes(s.begin(), s.begin() + 16), Bytes(img.begin() + d88track(img, 0) + 16, img.begin() + d88track(img, 0) + 32));
    // Stepping over 0xfff0 bytes leaves the track, so the search ends there and reports the sector
    // as not found.
    EXPECT_TRUE(read(0, 0, 3, 1).empty());
    EXPECT_EQ(fddlasterror, 0xc0);
    EXPECT_EQ(write(0, 0, 1, 1, Bytes(256, 0x5a)), SUCCESS);
    at(0, 0);
    // Asks for the second ID, which lies beyond the track for the same reason.
    fdc.crcn = 1;
    EXPECT_EQ(fdd_readid(), FAILURE);
    ASSERT_EQ(fdd_eject(0), SUCCESS);
    // The write must be bounded by the track as well: the false length may not make the file grow.
    EXPECT_EQ(contents("z.d88").size(), img.size());
}
