// NFD images, both revisions: sectors with their saved controller status,
// retried copies and diagnostic data.
#include "tests/diskimage/diskfixture.h"

using namespace imgbuild;

// The tests build an image, change single records, mount it and go through the controller state.
// Expected data is named by slot index, one less than R on a regular track.
class NfdTest : public DiskTest {};

TEST_F(NfdTest, R0ReadsTheLastAndWritesTheFirstOfTwinSectors) {
    Nfd0 n;
    n.track(0, 0, 8, 3);
    n.track(0, 1, 8, 3);
    // Slots 4 and 6 now both carry R 5, and R 7 no longer exists on the track.
    n.tracks[0][6].R = 5;
    ASSERT_EQ(mount(0, "t.nfd", n.build()), SUCCESS);
    EXPECT_TRUE(fdd_fdcresult());
    mode(2);
    EXPECT_EQ(read(0, 0, 5, 3), sectordata(0, 6, 1024));
    ASSERT_EQ(write(0, 0, 5, 3, Bytes(1024, 0x5e)), SUCCESS);
    Bytes after = contents("t.nfd");
    // Slot 4 starts 4 * 1024 bytes behind the header, so the write went to the first twin.
    EXPECT_EQ(Bytes(after.begin() + 68112 + 4 * 1024, after.begin() + 68112 + 5 * 1024), Bytes(1024, 0x5e));
    // The read still returns slot 6, so it does not show the data just written.
    EXPECT_EQ(read(0, 0, 5, 3), sectordata(0, 6, 1024));
}

TEST_F(NfdTest, R0SavedStatusReachesTheController) {
    Nfd0 n;
    n.track(0, 0, 8, 3);
    n.track(0, 1, 8, 3);
    // Track 1, slot 2 is head 1, R 3.
    NfdSec &s = n.tracks[1][2];
    s.status = 0xb0;
    s.st0 = 0x40;
    s.st1 = 0x20;
    s.st2 = 0x01;
    ASSERT_EQ(mount(0, "s.nfd", n.build()), SUCCESS);
    mode(2);
    EXPECT_EQ(read(0, 1, 3, 3), sectordata(1, 2, 1024));
    EXPECT_EQ(fddlasterror, 0xb0);
    // The saved bytes are packed with st0 lowest: 0x40, then 0x20 << 8, then 0x01 << 16.
    EXPECT_EQ(fdc.stat[0], 0x012040u);
}

TEST_F(NfdTest, R0SectorChecks) {
    Nfd0 n;
    n.track(0, 0, 8, 3);
    n.track(0, 1, 8, 3);
    n.tracks[0][7].C = 0xff;     // slot 7 empty: R 8 is gone
    ASSERT_EQ(mount(0, "c.nfd", n.build()), SUCCESS);
    mode(2);
    struct {
        UINT r, n, eot;
        UINT8 err;
    } cases[] = {{1, 3, 0, 0x00}, {1, 3, 7, 0x00}, {1, 3, 8, 0xc0}, {1, 2, 0, 0xc0}, {0, 3, 0, 0xc0}, {8, 3, 0, 0xc0}};
    for (auto &c : cases) {
        fdc.eot = static_cast<UINT8>(c.eot);
        // A preset value shows that a successful read really sets the status to 0. In the table an
        // eot of 7 passes and 8 fails, because the sector with R 8 is gone.
        fddlasterror = 0x99;
        Bytes s = read(0, 0, c.r, c.n);
        EXPECT_EQ(s.empty(), c.err != 0) << c.r << " " << c.n << " " << c.eot;
        EXPECT_EQ(fddlasterror, c.err);
    }
    // The image's medium does not fit this drive mode, so even a sector that exists cannot be
    // read.
    mode(1);
    EXPECT_TRUE(read(0, 0, 1, 3).empty());
    EXPECT_EQ(fddlasterror, 0xe0);
}

TEST_F(NfdTest, R0FormatRebuildsTheTable) {
    Nfd0 n;
    for (unsigned t = 0; t < 4; t++) n.track(t / 2, t % 2, 15, 2);
    ASSERT_EQ(mount(0, "f.nfd", n.build()), SUCCESS);
    mode(2);
    at(0, 0);
    fdc.N = 3;
    fdc.sc = 8;
    fdc.d = 0xd9;
    ASSERT_EQ(fdd_formatinit(), SUCCESS);
    Bytes after = contents("f.nfd");
    for (unsigned t = 0; t < 163; t++) {
        for (unsigned s = 0; s < 26; s++) {
            const uint8_t *p = &after[288 + (t * 26 + s) * 16];
            // Formatting track 0 starts the table afresh: its 8 slots are filled, and the slots of
            // the other three tracks are emptied too.
            if (t == 0 && s < 8) {
                EXPECT_EQ(p[0], 0);
                EXPECT_EQ(p[2], s + 1);
                EXPECT_EQ(p[3], 3);
                EXPECT_EQ(p[4], 1);
                EXPECT_EQ(p[10], 0x90);
            } else {
                ASSERT_EQ(p[0], 0xff) << t << " " << s;
                // Emptied slots get these result bytes, not zeros.
                EXPECT_EQ(p[6], 0xe0);
                EXPECT_EQ(p[7], 0x40);
                EXPECT_EQ(p[8], 0x01);
            }
        }
    }
    // Eight sectors of 1024 bytes make 8192.
    EXPECT_EQ(Bytes(after.begin() + 68112, after.begin() + 68112 + 8192), Bytes(8192, 0xd9));
    EXPECT_EQ(read(0, 0, 8, 3), Bytes(1024, 0xd9));

    // the next track follows it; one whose predecessor is unformatted has no place
    at(0, 1);
    ASSERT_EQ(fdd_formatinit(), SUCCESS);
    after = contents("f.nfd");
    // Slot 26 is the first of track 1, and byte 1 of a record is H.
    EXPECT_EQ(after[288 + 26 * 16 + 1], 1);
    EXPECT_EQ(Bytes(after.begin() + 68112 + 8192, after.begin() + 68112 + 16384), Bytes(8192, 0xd9));
    // This is track 3, and track 2 in front of it was emptied by the first format.
    at(1, 1);
    EXPECT_EQ(fdd_formatinit(), FAILURE);
    EXPECT_EQ(fddlasterror, 0xc0);
    at(1, 0);
    // Track 2 does have a formatted predecessor, so the count is what fails here: a track has only
    // 26 slots.
    fdc.sc = 27;
    EXPECT_EQ(fdd_formatinit(), FAILURE);
}

TEST_F(NfdTest, OpenerRules) {
    Nfd0 good;
    good.track(0, 0, 8, 3);
    Bytes img = good.build();
    ASSERT_EQ(mount(0, "g.nfd", img), SUCCESS);
    EXPECT_EQ(fddfile[0].inf.xdf.tracks, 1);
    EXPECT_EQ(fddfile[0].inf.xdf.sectors, 8);
    Nfd0 prot = good;
    prot.protect = 1;
    ASSERT_EQ(mount(0, "p.nfd", prot.build()), SUCCESS);
    EXPECT_TRUE(fdd_diskprotect(0));

    Bytes badsig = img;
    // Index 13 is the revision digit at the end of the signature.
    badsig[13] = '2';
    EXPECT_EQ(mount(0, "a.nfd", badsig), FAILURE);
    // The file ends inside the 68112-byte header.
    EXPECT_EQ(mount(0, "b.nfd", Bytes(img.begin(), img.begin() + 68000)), FAILURE);
    Nfd0 media = good;
    media.tracks[0][0].pda = 0x00;
    EXPECT_EQ(mount(0, "c.nfd", media.build()), FAILURE);
    Nfd0 huge = good;
    // N 9 would mean a sector of 128 << 9 = 65536 bytes.
    huge.tracks[0][3].N = 9;
    EXPECT_EQ(mount(0, "d.nfd", huge.build()), FAILURE);

    // The last sector lacks 100 bytes. Such an image still mounts, but only write-protected.
    Bytes truncated(img.begin(), img.end() - 100);
    ASSERT_EQ(mount(0, "e.nfd", truncated), SUCCESS);
    EXPECT_TRUE(fdd_diskprotect(0));
}

TEST_F(NfdTest, R1RetriedSectorAlternatesItsCopies) {
    Nfd1 n;
    n.track(0, 0, 8, 3);
    n.track(0, 1, 8, 3);
    n.tracks[0][3].retry = 2;
    n.tracks[0][3].status = 0x10;
    n.tracks[0][3].st0 = 0x40;
    n.tracks[0][3].st1 = 0x20;
    ASSERT_EQ(mount(0, "r.nfd", n.build()), SUCCESS);
    mode(2);
    Bytes copy[3];
    for (unsigned k = 0; k < 3; k++) {
        copy[k].resize(1024);
        for (unsigned i = 0; i < 1024; i++) copy[k][i] = Nfd1::copybyte(0, 3, k, i);
    }
    Bytes first = read(0, 0, 4, 3);
    EXPECT_EQ(fddlasterror, 0x10);
    EXPECT_EQ(fdc.stat[0], 0x2040u);
    Bytes second = read(0, 0, 4, 3);
    Bytes third = read(0, 0, 4, 3);
    // Reads switch between copies 0 and 1, and the third copy is not returned. Which of the two
    // comes first is left open by the checks below.
    EXPECT_NE(first, second);
    EXPECT_EQ(first, third);
    EXPECT_TRUE(first == copy[0] || first == copy[1]);
    EXPECT_TRUE(second == copy[0] || second == copy[1]);
    // sectors after the retried one start behind all three copies
    Bytes fifth(1024);
    for (unsigned i = 0; i < 1024; i++) fifth[i] = Nfd1::copybyte(0, 4, 0, i);
    EXPECT_EQ(read(0, 0, 5, 3), fifth);

    ASSERT_EQ(write(0, 0, 4, 3, Bytes(1024, 0xc3)), SUCCESS);
    Bytes after = contents("r.nfd");
    // Three sectors with one copy each lie in front, so this is where copy 0 of slot 3 begins. The
    // write replaces that copy and leaves copy 1 as it was.
    uint32_t data = get32(after, 272) + 3 * 1024;
    EXPECT_EQ(Bytes(after.begin() + data, after.begin() + data + 1024), Bytes(1024, 0xc3));
    EXPECT_EQ(Bytes(after.begin() + data + 1024, after.begin() + data + 2048), copy[1]);
}

TEST_F(NfdTest, R1OtherSizeReadsTheDiagnosticData) {
    Nfd1 n;
    n.track(0, 0, 2, 3);
    n.track(0, 1, 2, 3);
    // The first record has two copies of 300 bytes, so the 200 bytes of the second start 600 bytes
    // into the diagnostic data.
    n.diags[0] = {{2, 300, 1, 0x20}, {1, 200, 0, 0x70}};
    ASSERT_EQ(mount(0, "d.nfd", n.build()), SUCCESS);
    mode(2);
    EXPECT_EQ(read(0, 0, 1, 1), Bytes(200, 0x70));
    EXPECT_EQ(read(0, 0, 1, 2), Bytes(300, 0x20));
    // N 4 matches neither the sectors nor a diagnostic record.
    EXPECT_TRUE(read(0, 0, 1, 4).empty());
    EXPECT_EQ(fddlasterror, 0xc0);
    Bytes s(1024);
    for (unsigned i = 0; i < 1024; i++) s[i] = Nfd1::copybyte(0, 1, 0, i);
    EXPECT_EQ(read(0, 0, 2, 3), s);
}

TEST_F(NfdTest, R1ReadIdAndChecks) {
    Nfd1 n;
    n.track(0, 0, 3, 2);
    n.track(0, 1, 3, 2);
    ASSERT_EQ(mount(0, "i.nfd", n.build()), SUCCESS);
    EXPECT_EQ(fddfile[0].inf.xdf.tracks, 2);
    mode(2);
    at(0, 0);
    fdc.crcn = 0;
    // With mt set, the ID after the last one on head 0 comes from head 1 and does not start over
    // on head 0.
    fdc.mt = 0x80;
    for (UINT expect : {1u, 2u, 3u}) {
        ASSERT_EQ(fdd_readid(), SUCCESS);
        EXPECT_EQ(fdc.R, expect);
        EXPECT_EQ(fdc.H, 0);
    }
    ASSERT_EQ(fdd_readid(), SUCCESS);
    EXPECT_EQ(fdc.H, 1);
    EXPECT_TRUE(read(0, 0, 4, 2).empty());
    EXPECT_EQ(fddlasterror, 0xc0);
    EXPECT_TRUE(read(0, 0, 0, 2).empty());
    EXPECT_EQ(fddlasterror, 0xc0);
    at(0, 0);
    // Size and count equal those already on the track, so the refusal does not come from the
    // geometry.
    fdc.N = 2;
    fdc.sc = 3;
    EXPECT_EQ(fdd_formatinit(), FAILURE);
}

TEST_F(NfdTest, R1BrokenTrackOffsetIsRefused) {
    Nfd1 n;
    n.track(0, 0, 2, 3);
    Bytes img = n.build();
    // Track 7 has no ID block; its offset now points 10 bytes past the end of the file.
    put32(img, 288 + 4 * 7, uint32_t(img.size() + 10));
    EXPECT_EQ(mount(0, "b.nfd", img), FAILURE);
    Bytes many = n.build();
    // Offset 960 holds the sector count of the first ID block, which now claims 300.
    put16(many, 960, 300);
    EXPECT_EQ(mount(0, "c.nfd", many), FAILURE);
}
