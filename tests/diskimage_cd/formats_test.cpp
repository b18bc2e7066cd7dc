// Track tables and sector reads of the CD image formats.
#include "tests/diskimage_cd/cdfixture.h"

using namespace cdbuild;

namespace {

// Writes small images in several CD formats, mounts them through the fixture and compares the
// track table, the unit's fields and the sector contents with values worked out by hand. The
// builders derive sector contents from the disc sector number, so a read from a neighbouring place
// gives other bytes. Expected rows follow the field order of TrackRow, and the number after them
// is the lead-out position. In the two constants the high nibble is ADR 1, and bit 2 of the low
// nibble marks a data track.
const UINT8 DATA = 0x14, AUD = 0x10;

}  // namespace

class CdFormats : public CdTest {};

// With no description file, the sector size has to come from the file length. The lengths are
// chosen to divide by just one of the three sizes: 20 x 2048 = 40960, 30 x 2352 = 70560 and 10 x
// 2448 = 24480.
TEST_F(CdFormats, PlainImagesBySize) {
    struct Case {
        const char *name;
        Bytes image;
        UINT32 count;
        UINT16 secsize;
        bool raw;           // whole sectors can be read
    } cases[] = {
        {"a.iso", sectors(ISO2048, 0, 20), 20, 2048, false},
        {"b.iso", sectors(MODE1RAW, 0, 30), 30, 2352, true},
        {"c.bin", sectors(MODE1SUB, 0, 10), 10, 2448, true},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        sxsi_devopen(UNIT, "");
        file(c.name, c.image);
        ASSERT_EQ(open(c.name), SUCCESS);
        expecttable(unit(), {{DATA, 1, 0, 0, 0, c.count - 1, c.count, c.secsize}}, c.count);
        SXSIDEV s = unit();
        EXPECT_EQ(s->totals, FILELEN(c.count));
        // The unit reports 2048 bytes per sector whatever the stored size is; that size appears in
        // the track row instead.
        EXPECT_EQ(s->size, 2048);
        EXPECT_EQ(s->mediatype, SXSIMEDIA_DATA);
        EXPECT_EQ(user(7), expecteduser(7));
        EXPECT_EQ(user(c.count - 1), expecteduser(c.count - 1));
        UINT8 r;
        // Sectors count from 0, so c.count is the first one past the end. It and -1 give 0x40, not
        // the 0x60 of a refused operation.
        user(c.count, &r);
        EXPECT_EQ(r, 0x40);
        user(-1, &r);
        EXPECT_EQ(r, 0x40);
        // For the 2448-byte image the result is the first 2352 bytes, without the 96 that follow
        // them. A 2048-byte image has no sync, header or EDC to return, so the read fails.
        EXPECT_EQ(raw(3), c.raw ? mode1(3) : Bytes());
        EXPECT_EQ(s->cdflag_ecc, CD_ECC_NOERROR);
        // no write or format on a CD
        UINT8 buf[2048] = {};
        EXPECT_EQ(sxsi_write(UNIT, 0, buf, 2048), 0x60);
        EXPECT_EQ(sxsi_format(UNIT, 0), 0x60);
    }
}

// The charge follows the stored sector size, not the 4096 bytes delivered: two sectors leave
// 100000 - 4096 = 95904 for the first image and 100000 - 4704 = 95296 for the second.
TEST_F(CdFormats, ReadsChargeTheBytesMoved) {
    file("a.iso", sectors(ISO2048, 0, 4));
    file("b.iso", sectors(MODE1RAW, 0, 4));
    for (auto [name, perSector] : {std::pair{"a.iso", 2048}, std::pair{"b.iso", 2352}}) {
        SCOPED_TRACE(name);
        sxsi_devopen(UNIT, "");
        ASSERT_EQ(open(name), SUCCESS);
        UINT8 buf[4096];
        CPU_REMAINCLOCK = 100000;
        ASSERT_EQ(sxsi_read(UNIT, 1, buf, 4096), 0);
        EXPECT_EQ(CPU_REMAINCLOCK, 100000 - 2 * perSector);
        EXPECT_EQ(Bytes(buf, buf + 2048), expecteduser(1));
        EXPECT_EQ(Bytes(buf + 2048, buf + 4096), expecteduser(2));
        // whole-sector reads for audio and raw commands charge nothing
        CPU_REMAINCLOCK = 100000;
        raw(1);
        EXPECT_EQ(CPU_REMAINCLOCK, 100000);
    }
}

TEST_F(CdFormats, EdcMismatchIsReportedNotFailed) {
    Bytes img = sectors(MODE1RAW, 0, 1000);
    // Byte 2065 lies in the EDC field (2064-2067), so the check fails while the user data of
    // sector 5 stay intact and can still be compared.
    img[5 * RAW + 2065] ^= 0x01;
    file("e.iso", img);
    ASSERT_EQ(open("e.iso"), SUCCESS);
    EXPECT_EQ(unit()->totals, 1000);
    // The intact sector is read first to show the flag clear, so the error seen after sector 5
    // must come from that read.
    EXPECT_EQ(user(4), expecteduser(4));
    EXPECT_EQ(unit()->cdflag_ecc, CD_ECC_NOERROR);
    UINT8 r;
    EXPECT_EQ(user(5, &r), expecteduser(5));
    EXPECT_EQ(r, 0x00);
    EXPECT_EQ(unit()->cdflag_ecc, CD_ECC_ERROR);
}

TEST_F(CdFormats, CueWithDataAndAudio) {
    Bytes bin = sectors(MODE1RAW, 0, 30);
    append(bin, sectors(AUDIO, 30, 20));
    file("my disc.bin", bin);
    file("other.bin", sectors(MODE1RAW, 100, 50));
    // The sheet mixes CRLF line ends, indents, a quoted name with a space and lower-case keywords,
    // which the parser has to accept. The second FILE has no track, so its 50 sectors must not add
    // to the totals.
    file("d.cue", text("REM a disc\r\n"
                       "FILE \"my disc.bin\" BINARY\r\n"
                       "  TRACK 01 MODE1/2352\r\n"
                       "    INDEX 01 00:00:00\r\n"
                       "  track 02 audio\r\n"
                       "    PREGAP 00:00:02\r\n"
                       "    INDEX 00 00:00:28\r\n"
                       "    INDEX 01 00:00:30\r\n"
                       "FILE \"other.bin\" BINARY\r\n"));
    ASSERT_EQ(open("d.cue"), SUCCESS);
    UINT n;
    CDTRK t = tracks(&n);
    // Track 2's INDEX 00 ends track 1 at sector 27. Track 2 then covers 28-49, 22 sectors, while
    // its pos is INDEX 01, sector 30.
    expecttracks(t, n, {{DATA, 1, 0, 0, 0, 27, 28, 2352}, {AUD, 2, 30, 28, 28, 49, 22, 2352}}, 50);
    // The two PREGAP sectors, which are not in the file, and the two between INDEX 00 and INDEX 01
    // add up: 2 + (30 - 28) = 4.
    EXPECT_EQ(t[1].pregap_sectors, 4u);
    EXPECT_EQ(t[1].img_pregap_sec, 28u);
    EXPECT_EQ(t[1].img_start_sec, 30u);
    EXPECT_EQ(t[0].img_pregap_sec, 0u);
    EXPECT_EQ(unit()->totals, 50);
    EXPECT_EQ(unit()->mediatype, SXSIMEDIA_DATA | SXSIMEDIA_AUDIO);
    EXPECT_EQ(unit()->cylinders, 0);
    EXPECT_EQ(user(3), expecteduser(3));
    // Sector 29 belongs to track 2's stretch but was built as a data sector; a raw read returns
    // the stored bytes whatever the track type.
    EXPECT_EQ(raw(29), mode1(29));
    EXPECT_EQ(raw(40), audio(40));
    EXPECT_EQ(raw(49), audio(49));
    EXPECT_EQ(raw(51), Bytes());
    EXPECT_EQ(raw(-1), Bytes());
}

TEST_F(CdFormats, CueSheetRules) {
    // an index 0 at 00:00:00 counts as none; MODE2/2352 shares the 2352 reader
    Bytes bin = sectors(MODE2RAW, 0, 10);
    append(bin, sectors(AUDIO, 10, 5));
    file("m.bin", bin);
    file("m.cue", text("FILE m.bin BINARY\n TRACK 1 MODE2/2352\n INDEX 1 00:00:00\n"
                       " TRACK 2 AUDIO\n INDEX 0 00:00:00\n INDEX 1 00:00:10\n"));
    ASSERT_EQ(open("m.cue"), SUCCESS);
    // Had INDEX 0 at zero been taken as a position, track 2 would begin at sector 0. Instead its
    // pos0 repeats pos, 10, and track 1 keeps its ten sectors.
    expecttable(unit(), {{DATA, 1, 0, 0, 0, 9, 10, 2352}, {AUD, 2, 10, 10, 10, 14, 5, 2352}}, 15);
    // the 2352 reader copies bytes 16-2063 of every sector
    Bytes want = mode2form1(4);
    // Form 1 user data begin at byte 24, so this result starts with the 8 subheader bytes and
    // lacks the last 8 user bytes; comparing with expecteduser would fail.
    EXPECT_EQ(user(4), Bytes(want.begin() + 16, want.begin() + 16 + 2048));
    EXPECT_EQ(unit()->cdflag_ecc, CD_ECC_NOERROR);

    // Mode 2 Form 1 sectors are tested by their own layout
    bin[3 * RAW + 100] ^= 0x80;
    // The changed byte 100 is user byte 76 of sector 3, inside the range 16-2071 that the Form 1
    // EDC covers.
    file("m.bin", bin);
    sxsi_devopen(UNIT, "");
    ASSERT_EQ(open("m.cue"), SUCCESS);
    // The data are not needed; the read itself updates the flag tested next.
    user(3);
    EXPECT_EQ(unit()->cdflag_ecc, CD_ECC_ERROR);
}

// Track 2 starts at byte 6 x 2048 = 12288, and the remaining 9408 bytes make 4 sectors of 2352.
// Dividing the whole 21696 bytes by either size leaves a remainder, so the count must be worked
// out per track.
TEST_F(CdFormats, CueMixedSectorSizes) {
    Bytes bin = sectors(ISO2048, 0, 6);
    append(bin, sectors(AUDIO, 6, 4));
    file("x.bin", bin);
    file("x.cue", text("FILE \"x.bin\" BINARY\nTRACK 01 MODE1/2048\nINDEX 01 00:00:00\n"
                       "TRACK 02 AUDIO\nINDEX 01 00:00:06\n"));
    ASSERT_EQ(open("x.cue"), SUCCESS);
    expecttable(unit(), {{DATA, 1, 0, 0, 0, 5, 6, 2048}, {AUD, 2, 6, 6, 6, 9, 4, 2352}}, 10);
    EXPECT_EQ(user(5), expecteduser(5));
    EXPECT_EQ(raw(5), Bytes());
    EXPECT_EQ(raw(7), audio(7));
    // audio sectors through the user-data reader: the bytes after the first 16
    Bytes a = audio(8);
    EXPECT_EQ(user(8), Bytes(a.begin() + 16, a.begin() + 16 + 2048));
}

// The 128-sector case is ambiguous by length: 128 x 2352 = 147 x 2048 = 301056 bytes. The sheet
// decides there, while 5 x 2352 = 11760 bytes cannot be whole 2048-byte sectors, so that
// declaration gives way.
TEST_F(CdFormats, CueSingleTrackSizing) {
    struct Case {
        const char *mode;
        Bytes data;
        UINT32 count;
        UINT16 secsize;
        UINT8 result;       // of a sector read
    } cases[] = {
        // a declared size that fits the data stays
        {"MODE1/2352", sectors(MODE1RAW, 0, 49 * 3), 49 * 3, 2352, 0x00},
        // a declared size that does not fit yields to the one that does
        {"MODE1/2048", sectors(MODE1RAW, 0, 5), 5, 2352, 0x00},
        // the data divide by 2048 first, the declared 2352 wins
        {"MODE1/2352", sectors(MODE1RAW, 0, 128), 128, 2352, 0x00},
        // no reader for 2336-byte sectors
        {"MODE2/2336", sectors(MODE1RAW, 0, 3), 3, 2336, 0x60},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.mode);
        sxsi_devopen(UNIT, "");
        file("s.bin", c.data);
        file("s.cue", text(std::string("FILE s.bin BINARY\nTRACK 01 ") + c.mode + "\nINDEX 01 00:00:00\n"));
        ASSERT_EQ(open("s.cue"), SUCCESS);
        expecttable(unit(), {{DATA, 1, 0, 0, 0, c.count - 1, c.count, c.secsize}}, c.count);
        UINT8 r;
        Bytes got = user(1, &r);
        EXPECT_EQ(r, c.result);
        // With 0x60 the fixture returns an empty vector, so contents are compared just for the
        // readable cases. The 2336 case still mounts and has a track row; the failure appears at
        // the read.
        if (r == 0) {
            EXPECT_EQ(got, expecteduser(1));
        }
    }
}

TEST_F(CdFormats, CueKeepsAtMost99Tracks) {
    // track i starts at sector i - 1
    std::string sheet = "FILE t.bin BINARY\n";
    for (int i = 1; i <= 101; i++) {
        char line[80];
        // Times are minute:second:frame with 75 frames a second, so the position carries into
        // seconds: i = 77 is sector 76, written 00:01:01.
        snprintf(line, sizeof(line), "TRACK %02d AUDIO\nINDEX 01 00:%02d:%02d\n", i, (i - 1) / 75, (i - 1) % 75);
        sheet += line;
    }
    file("t.bin", sectors(AUDIO, 0, 110));
    file("t.cue", text(sheet));
    ASSERT_EQ(open("t.cue"), SUCCESS);
    UINT n;
    CDTRK t = tracks(&n);
    // Fatal on purpose, since entries 98 and 99 are indexed below. Entry 99 is the lead-out, so a
    // full table needs room for 100 entries.
    ASSERT_EQ(n, 99u);
    EXPECT_EQ(t[98].point, 99);
    EXPECT_EQ(t[98].pos, 98u);
    // the last kept track takes the rest of the data
    EXPECT_EQ(t[98].sectors, 110u - 98);
    EXPECT_EQ(t[99].point, 0xAA);
    EXPECT_EQ(t[99].pos, 110u);
}

TEST_F(CdFormats, CloneCd) {
    Bytes img = sectors(MODE1RAW, 0, 10);
    append(img, sectors(AUDIO, 10, 5));
    // The sheet names no data file; the sectors come from x.img, which shares its base name. Its
    // indexes are plain sector numbers, not times, so INDEX 0=8 ends track 1 at sector 7.
    const std::string sheet = "[CloneCD]\nVersion=3\n[Disc]\nTocEntries=5\n[Entry 0]\nPoint=0xa0\n"
                              "[TRACK 1]\nMODE=1\nINDEX 1=0\n[TRACK 2]\nMODE=0\nINDEX 0=8\nINDEX 1=10\n";
    for (const char *ext : {"ccd", "CDM"}) {
        SCOPED_TRACE(ext);
        sxsi_devopen(UNIT, "");
        file(std::string("x.") + ext, text(sheet));
        file("x.img", img);
        ASSERT_EQ(open(std::string("x.") + ext), SUCCESS);
        expecttable(unit(), {{DATA, 1, 0, 0, 0, 7, 8, 2352}, {AUD, 2, 10, 8, 8, 14, 7, 2352}}, 15);
        EXPECT_EQ(unit()->mediatype, 0x30);
        EXPECT_EQ(user(2), expecteduser(2));
        EXPECT_EQ(raw(12), audio(12));
    }
}

TEST_F(CdFormats, MediaDescriptor) {
    Bytes mdf = sectors(MODE1RAW, 0, 12);
    append(mdf, sectors(AUDIO, 12, 6));
    file("m.mdf", mdf);
    // The first block has mode 0x00 and must leave no row. Addresses include the 150-sector
    // lead-in, so 150 and 162 become positions 0 and 12, and the lengths 12 and 6 come from the
    // extra blocks.
    file("m.mds", mds({
                      {0x00, 0x14, 0xA0, 0, 0, 0, 0, false, 0, 0},
                      {0xAA, 0x14, 1, 150, 2352, 0, 0, true, 150, 12},
                      {0xA9, 0x10, 2, 162, 2352, 12, 12 * RAW, true, 0, 6},
                  }));
    ASSERT_EQ(open("m.mds"), SUCCESS);
    UINT n;
    CDTRK t = tracks(&n);
    // Track 2's pos0 is 0 here, unlike a cue sheet track without a usable INDEX 00, where it
    // repeats pos.
    expecttracks(t, n, {{DATA, 1, 0, 0, 0, 11, 12, 2352}, {AUD, 2, 12, 0, 12, 17, 6, 2352}}, 18);
    EXPECT_EQ(t[0].pregap_sectors, 150u);
    EXPECT_EQ(t[0].track_sectors, 12u);
    EXPECT_EQ(t[0].end_sector, 11u);
    EXPECT_EQ(t[1].start_sector, 12u);
    EXPECT_EQ(t[1].pregap_sector, 12u);
    EXPECT_EQ(t[1].end_sector, 17u);
    EXPECT_EQ(t[1].pregap_offset, 12 * RAW);
    // The end offset is exclusive: sector 17 is the last one, and the offset points to the start
    // of 18.
    EXPECT_EQ(t[1].end_offset, 18 * RAW);
    EXPECT_EQ(user(11), expecteduser(11));
    EXPECT_EQ(raw(15), audio(15));
}

TEST_F(CdFormats, NeroNewStyle) {
    // 150 lead-in sectors, 10 data and 4 audio sectors, then the chunks
    Bytes data(150 * RAW, 0);
    append(data, sectors(MODE1RAW, 0, 10));
    append(data, sectors(AUDIO, 10, 4));
    // Cue entries hold disc sectors, while the disc-at-once entries below hold byte offsets into
    // the file. Disc sector 0 is therefore stored at byte 150 x 2352 = 352800, and entry 0xAA
    // gives the lead-out.
    const std::vector<NrgCue> cues = {
        {0x14, 1, 0, uint32_t(-150)}, {0x14, 1, 1, 0}, {0x10, 2, 0, 10}, {0x10, 2, 1, 10}, {0x10, 0xAA, 1, 14},
    };
    const std::vector<NrgDao> daos = {
        {2352, 0, 150 * RAW, 160 * RAW},
        {2352, 160 * RAW, 160 * RAW, 164 * RAW},
    };
    // a 64-bit chunk offset is taken by its low 32 bits
    for (uint64_t high : {0u, 1u}) {
        SCOPED_TRACE(high);
        sxsi_devopen(UNIT, "");
        file("n.nrg", nrg(data, cues, daos, true, high));
        ASSERT_EQ(open("n.nrg"), SUCCESS);
        UINT n;
        CDTRK t = tracks(&n);
        // The last track's length is counted against all 164 stored sectors, lead-in included: 164
        // - 10 = 154, ending at 163. The lead-out and totals stay at the cue's 14, so the read of
        // sector 14 below is refused.
        expecttracks(t, n, {{DATA, 1, 0, 0, 0, 9, 10, 2352}, {AUD, 2, 10, 10, 10, 163, 154, 2352}}, 14);
        EXPECT_EQ(t[0].start_offset, 150 * RAW);
        EXPECT_EQ(t[1].pregap_offset, 160 * RAW);
        EXPECT_EQ(t[1].end_offset, 164 * RAW);
        EXPECT_EQ(unit()->totals, 14);
        EXPECT_EQ(unit()->mediatype, 0x30);
        EXPECT_EQ(user(3), expecteduser(3));
        EXPECT_EQ(raw(11), audio(11));
        UINT8 r;
        user(14, &r);
        EXPECT_EQ(r, 0x40);
    }
}

TEST_F(CdFormats, NeroOldStyleSingleTrackSizedByItsData) {
    Bytes data(150 * USER, 0);
    append(data, sectors(ISO2048, 0, 8));
    // There is no index 0 entry, and the lone track covers the whole data: 150 + 8 = 158 sectors
    // of 2048 bytes. The disc still ends at sector 8, and its sector 0 is read from byte 150 x
    // 2048 = 307200.
    file("o.nrg", nrg(data, {{0x14, 1, 1, 0}, {0x14, 0xAA, 1, 8}}, {{2048, 0, 150 * USER, 158 * USER}}, false));
    ASSERT_EQ(open("o.nrg"), SUCCESS);
    expecttable(unit(), {{DATA, 1, 0, 0, 0, 157, 158, 2048}}, 8);
    EXPECT_EQ(unit()->totals, 8);
    EXPECT_EQ(user(0), expecteduser(0));
    EXPECT_EQ(user(7), expecteduser(7));
    EXPECT_EQ(raw(2), Bytes());
}

TEST_F(CdFormats, TrackLookups) {
    Bytes bin = sectors(MODE1RAW, 0, 30);
    append(bin, sectors(AUDIO, 30, 20));
    file("l.bin", bin);
    // INDEX 01 at sector 2 leaves sectors 0 and 1 outside both tracks, which separates the two
    // lookups: by position they fall back to the first track, by stretch they give null.
    file("l.cue", text("FILE l.bin BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:02\n"
                       "TRACK 02 AUDIO\nINDEX 00 00:00:28\nINDEX 01 00:00:30\n"));
    ASSERT_EQ(open("l.cue"), SUCCESS);
    UINT n;
    CDTRK t = tracks(&n);
    ASSERT_EQ(n, 2u);
    // by index-1 position, the first track when none starts before
    for (auto [pos, idx] : {std::pair{0u, 0u}, {1u, 0u}, {2u, 0u}, {29u, 0u}, {30u, 1u}, {1000u, 1u}}) {
        EXPECT_EQ(sxsicd_trackbypos(t, n, pos), idx) << pos;
    }
    // by the image stretch: track 1 holds 2-27 (26 sectors), track 2 the
    // remaining 24 from 28
    EXPECT_EQ(sxsicd_trackbysec(t, n, -1), nullptr);
    EXPECT_EQ(sxsicd_trackbysec(t, n, 1), nullptr);
    EXPECT_EQ(sxsicd_trackbysec(t, n, 2), &t[0]);
    EXPECT_EQ(sxsicd_trackbysec(t, n, 27), &t[0]);
    EXPECT_EQ(sxsicd_trackbysec(t, n, 28), &t[1]);
    EXPECT_EQ(sxsicd_trackbysec(t, n, 51), &t[1]);
    EXPECT_EQ(sxsicd_trackbysec(t, n, 52), nullptr);
    // Totals counts the 50 stored sectors, so 50 and 51 lie in track 2's stretch but past the
    // totals.
    EXPECT_EQ(unit()->totals, 50);
}

TEST_F(CdFormats, SectorsForHashing) {
    Bytes bin = sectors(ISO2048, 0, 3);
    append(bin, sectors(AUDIO, 3, 2));
    file("h.bin", bin);
    file("h.cue", text("FILE h.bin BINARY\nTRACK 01 MODE1/2048\nINDEX 01 00:00:00\n"
                       "TRACK 02 AUDIO\nINDEX 01 00:00:03\n"));
    UINT8 buf[SXSICD_HASHMAX];
    UINT size = 99;
    // Nothing is mounted yet, which gives 2. The null arguments are tried after mounting, so their
    // 1 cannot come from a missing disc.
    EXPECT_EQ(sxsicd_readraw_forhash(unit(), 0, buf, &size), 2);
    ASSERT_EQ(open("h.cue"), SUCCESS);
    EXPECT_EQ(sxsicd_readraw_forhash(unit(), 0, nullptr, &size), 1);
    EXPECT_EQ(sxsicd_readraw_forhash(unit(), 0, buf, nullptr), 1);
    ASSERT_EQ(sxsicd_readraw_forhash(unit(), 2, buf, &size), 0);
    EXPECT_EQ(size, 2048u);
    EXPECT_EQ(Bytes(buf, buf + 2048), expecteduser(2));
    ASSERT_EQ(sxsicd_readraw_forhash(unit(), 4, buf, &size), 0);
    EXPECT_EQ(size, 2352u);
    EXPECT_EQ(Bytes(buf, buf + 2352), audio(4));
    // Reading just past the last sector is no error here: the result is 0 and the size 0, so a
    // caller must test the size to find the end.
    ASSERT_EQ(sxsicd_readraw_forhash(unit(), 5, buf, &size), 0);
    EXPECT_EQ(size, 0u);
    sxsi_allflash();
    // After the flush this call fails with 5 instead of reopening the file, unlike the ordinary
    // sector read in the next test.
    EXPECT_EQ(sxsicd_readraw_forhash(unit(), 2, buf, &size), 5);
}

TEST_F(CdFormats, FlushedImageReopensOnAccess) {
    file("f.iso", sectors(ISO2048, 0, 4));
    ASSERT_EQ(open("f.iso"), SUCCESS);
    sxsi_allflash();
    EXPECT_EQ(unit()->flag, SXSIFLAG_READY);
    EXPECT_EQ(user(2), expecteduser(2));
    EXPECT_EQ(unit()->flag, SXSIFLAG_READY | SXSIFLAG_FILEOPENED);
    sxsi_allflash();
    // The file is removed after the flush has closed it, so the next read has to reopen it by name
    // and fails with 0x60. The unit keeps the file name even then.
    std::remove(tmp.path("f.iso").c_str());
    UINT8 r;
    user(2, &r);
    EXPECT_EQ(r, 0x60);
    EXPECT_EQ(raw(2), Bytes());
    EXPECT_STREQ(sxsi_getfilename(UNIT), tmp.path("f.iso").c_str());
}
