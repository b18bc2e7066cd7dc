// Malformed CD images: each is refused with its reason and leaves the unit
// without a disc.
#include "tests/diskimage_cd/cdfixture.h"

using namespace cdbuild;

namespace {

struct File {
    std::string name;
    Bytes bytes;
};

// One refused image: reason only has to occur somewhere in the captured message, so the wording
// around it is free to change.
struct Case {
    const char *what;
    std::vector<File> files;    // the first is opened
    const char *reason;         // part of the message on standard error
};

// Puts the FILE line in front, so a body starts directly with its TRACK lines and the data are
// always looked for in d.bin.
Bytes cue(const std::string &body) {
    return text("FILE d.bin BINARY\n" + body);
}

// Ten raw sectors, frames 0 to 9. The cue cases choose their index times against this length.
const Bytes bin10 = sectors(MODE1RAW, 0, 10);

// Tracks of one sector each: number i + 1 starts at disc sector 150 + i and at byte i * RAW of the
// data file. With starts and offsets in step, the number of tracks is the only thing wrong with
// the image.
std::vector<MdsTrack> mdstracks(size_t n) {
    std::vector<MdsTrack> t;
    for (size_t i = 0; i < n; i++) {
        t.push_back({0xAA, 0x14, uint8_t(i + 1), uint32_t(150 + i), 2352, uint32_t(i), i * RAW, false, 0, 0});
    }
    return t;
}

// A sound image of one ten-sector track. The cases below copy it and damage one field, so that the
// refusal can be traced to that field.
Bytes mdsgood() {
    return mds({{0xAA, 0x14, 1, 150, 2352, 0, 0, true, 150, 10}});
}

// A data track at sector 0 and the lead-out, numbered 0xAA, at sector 10. This agrees with the ten
// sectors between 150 * RAW and 160 * RAW in the entry below.
const std::vector<NrgCue> nrgcues = {{0x14, 1, 1, 0}, {0x14, 0xAA, 1, 10}};
const std::vector<NrgDao> nrgdaos = {{2352, 0, 150 * RAW, 160 * RAW}};
const Bytes nrgdata = sectors(MODE1RAW, 0, 160);

// A Nero image with one chunk id or the footer changed.
Bytes nrgpatched(const char *find, const char *put) {
    Bytes b = nrg(nrgdata, nrgcues, nrgdaos, true);
    // The search starts behind the sector data, so equal bytes inside a sector are not patched by
    // mistake. Only the first match is changed, and the bound keeps the four-byte compare inside
    // the image.
    for (size_t i = nrgdata.size(); i + 4 <= b.size(); i++) {
        if (memcmp(&b[i], find, 4) == 0) {
            memcpy(&b[i], put, 4);
            break;
        }
    }
    return b;
}

// Each entry breaks one rule of its format and leaves the rest plausible, since an earlier check
// would otherwise refuse the image with a different message.
std::vector<Case> cases() {
    std::vector<Case> c;
    // 6145 bytes is one more than three sectors of 2048, and it is no multiple of 2352 or 2448
    // either.
    c.push_back({"plain image of no sector size", {{"a.iso", Bytes(2048 * 3 + 1)}}, "no whole number"});
    c.push_back({"cue without a track", {{"a.cue", cue("REM nothing\n")}, {"d.bin", bin10}}, "has no track"});
    c.push_back({"cue without a binary file",
                 {{"a.cue", text("FILE d.bin WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n")}, {"d.bin", bin10}},
                 "names no binary data file"});
    c.push_back({"cue whose data file is missing", {{"a.cue", cue("TRACK 01 MODE1/2352\nINDEX 01 00:00:00\n")}},
                 "cannot be opened"});
    c.push_back({"cue track starts going back",
                 {{"a.cue", cue("TRACK 01 MODE1/2352\nINDEX 01 00:00:05\nTRACK 02 AUDIO\nINDEX 01 00:00:02\n")},
                  {"d.bin", bin10}},
                 "track starts do not increase"});
    c.push_back({"cue track starts equal",
                 {{"a.cue", cue("TRACK 01 MODE1/2352\nINDEX 01 00:00:03\nTRACK 02 AUDIO\nINDEX 01 00:00:03\n")},
                  {"d.bin", bin10}},
                 "track starts do not increase"});
    c.push_back({"cue index 0 after index 1",
                 {{"a.cue", cue("TRACK 01 MODE1/2352\nINDEX 01 00:00:00\nTRACK 02 AUDIO\nINDEX 00 00:00:06\n"
                                "INDEX 01 00:00:05\n")},
                  {"d.bin", bin10}},
                 "index 0 lies after its index 1"});
    // The second track starts at frame 11 while the data hold only ten sectors, so the remaining
    // length is below zero and must not be taken for a huge unsigned size.
    c.push_back({"cue track beyond the data (no negative remainder)",
                 {{"a.cue", cue("TRACK 01 MODE1/2352\nINDEX 01 00:00:00\nTRACK 02 AUDIO\nINDEX 01 00:00:11\n")},
                  {"d.bin", bin10}},
                 "the data end inside a track"});
    // The last track starts at frame 5 and gets five sectors plus 100 bytes, which is no multiple
    // of 2352.
    Bytes ragged = bin10;
    ragged.resize(ragged.size() + 100);
    c.push_back({"cue last track not whole",
                 {{"a.cue", cue("TRACK 01 MODE1/2352\nINDEX 01 00:00:00\nTRACK 02 AUDIO\nINDEX 01 00:00:05\n")},
                  {"d.bin", ragged}},
                 "no whole number of its sectors"});
    c.push_back({"cue of undeclared sector sizes",
                 {{"a.cue", cue("TRACK 01 CDG\nINDEX 01 00:00:00\nTRACK 02 CDG\nINDEX 01 00:00:05\n")},
                  {"d.bin", bin10}},
                 "no whole number of its sectors"});
    c.push_back({"clonecd without an index", {{"a.ccd", text("[TRACK 1]\nMODE=1\n")}, {"a.img", bin10}},
                 "has no track"});
    c.push_back({"clonecd without its image", {{"a.ccd", text("[TRACK 1]\nMODE=1\nINDEX 1=0\n")}},
                 "cannot be opened"});
    Bytes badsig = mdsgood();
    badsig[3] = 'X';
    c.push_back({"mds signature", {{"a.mds", badsig}, {"a.mdf", bin10}}, "not a Media Descriptor image"});
    // 60 bytes end inside the header: the session block only starts at byte 88.
    Bytes shorthdr = mdsgood();
    shorthdr.resize(60);
    c.push_back({"mds short header", {{"a.mds", shorthdr}, {"a.mdf", bin10}}, "not a Media Descriptor image"});
    // Byte 10 of the session block at 88 holds the number of track blocks.
    Bytes noblocks = mdsgood();
    noblocks[88 + 10] = 0;
    c.push_back({"mds without track blocks", {{"a.mds", noblocks}, {"a.mdf", bin10}}, "no track blocks"});
    // The header keeps the position of the session block at byte 80, and 100000 lies far past the
    // end of this small file.
    Bytes nosession = mdsgood();
    put32le(nosession, 80, 100000);
    c.push_back({"mds session outside the file", {{"a.mds", nosession}, {"a.mdf", bin10}},
                 "session block cannot be read"});
    // The track blocks follow the 24-byte session block, so the cut leaves 50 bytes of the first
    // one.
    Bytes cut = mdsgood();
    cut.resize(88 + 24 + 50);
    c.push_back({"mds track block cut short", {{"a.mds", cut}, {"a.mdf", bin10}}, "track block cannot be read"});
    // 101 sectors give each of the 100 tracks its data, which leaves the count as the only reason
    // to refuse.
    c.push_back({"mds with 100 tracks", {{"a.mds", mds(mdstracks(100))}, {"a.mdf", sectors(MODE1RAW, 0, 101)}},
                 "more than 99 tracks"});
    // A start at sector 100 with a pregap of 150 would put the beginning of the track at -50.
    c.push_back({"mds pregap before the disc start",
                 {{"a.mds", mds({{0xAA, 0x14, 1, 100, 2352, 0, 0, true, 150, 10}})}, {"a.mdf", bin10}},
                 "pregaps run before"});
    // Offset 12 in the first track block points to its extra block, here moved past the end of the
    // file.
    Bytes farextra = mdsgood();
    put32le(farextra, 88 + 24 + 12, 1000000);
    c.push_back({"mds extra block outside the file", {{"a.mds", farextra}, {"a.mdf", bin10}},
                 "extra block cannot be read"});
    c.push_back({"mds of non-track blocks only",
                 {{"a.mds", mds({{0x00, 0x14, 0xA0, 0, 0, 0, 0, false, 0, 0}})}, {"a.mdf", bin10}}, "has no track"});
    c.push_back({"mds whose data are missing", {{"a.mds", mdsgood()}}, "cannot be opened"});
    c.push_back({"nrg without a footer", {{"a.nrg", bin10}}, "no NER5 or NERO footer"});
    c.push_back({"nrg of 7 bytes", {{"a.nrg", Bytes{'N', 'E', 'R', 'O', 0, 0, 0}}}, "no NER5 or NERO footer"});
    c.push_back({"nrg without its cue chunk", {{"a.nrg", nrgpatched("CUEX", "CUEY")}}, "without its cue chunk"});
    c.push_back({"nrg without its disc-at-once chunk", {{"a.nrg", nrgpatched("DAOX", "DAOZ")}},
                 "without its disc-at-once chunk"});
    // The data are followed by the cue chunk, 8 bytes of id and size and two entries of 8 bytes.
    // Skipping these and the next id, 8 + 16 + 4, reaches the size of the disc-at-once chunk, and
    // 21 is less than its fixed header needs.
    Bytes shortdao = nrg(nrgdata, nrgcues, nrgdaos, true);
    put32be(shortdao, nrgdata.size() + 8 + 16 + 4, 21);
    c.push_back({"nrg disc-at-once chunk below its header", {{"a.nrg", shortdao}}, "cut short"});
    // The size field sits 4 bytes into the cue chunk. 0x7ffffff8 is still a multiple of the 8-byte
    // entry and positive as a signed number, so the file's length is what shows it to be wrong.
    Bytes cutcue = nrg(nrgdata, nrgcues, nrgdaos, true);
    put32be(cutcue, nrgdata.size() + 4, 0x7ffffff8);
    c.push_back({"nrg cue chunk larger than the file", {{"a.nrg", cutcue}}, "cue chunk is cut short"});
    // The starts run from 0 to 99 in rising order, so the order check has nothing to object to.
    std::vector<NrgCue> many;
    for (uint32_t i = 0; i < 100; i++) many.push_back({0x10, uint8_t(i + 1), 1, i});
    c.push_back({"nrg with 100 tracks", {{"a.nrg", nrg(nrgdata, many, nrgdaos, true)}}, "more than 99 tracks"});
    // 149 sectors is one short of the 150 in front of the first track.
    c.push_back({"nrg shorter than its lead-in",
                 {{"a.nrg", nrg(sectors(MODE1RAW, 0, 149), nrgcues, nrgdaos, false)}}, "shorter than its lead-in"});
    c.push_back({"nrg without data", {{"a.nrg", nrg(Bytes(), nrgcues, nrgdaos, true)}}, "no data before its chunks"});
    c.push_back({"nrg of the lead-out only", {{"a.nrg", nrg(nrgdata, {{0x14, 0xAA, 1, 10}}, nrgdaos, true)}},
                 "has no track"});
    // The disc-at-once entry is given twice so that both tracks have a sector size and only the
    // order of the starts, 5 and then 2, is wrong.
    c.push_back({"nrg of tracks going back",
                 {{"a.nrg", nrg(nrgdata, {{0x14, 1, 1, 5}, {0x14, 2, 1, 2}}, {nrgdaos[0], nrgdaos[0]}, true)}},
                 "track starts do not increase"});
    // Two tracks but a single disc-at-once entry, so the second track has no size to divide its
    // data by.
    c.push_back({"nrg track without its sector size",
                 {{"a.nrg", nrg(nrgdata, {{0x14, 1, 1, 0}, {0x14, 2, 1, 2}}, nrgdaos, true)}},
                 "no whole number of its sectors"});
    return c;
}

}  // namespace

class CdMalformed : public CdTest {};

TEST_F(CdMalformed, RefusedWithTheReasonAndNoDisc) {
    for (const Case &c : cases()) {
        SCOPED_TRACE(c.what);
        // Files of the case before must be gone: a leftover d.bin, a.img or a.mdf would let the
        // cases with missing data open.
        std::filesystem::remove_all(tmp.dir());
        std::filesystem::create_directories(tmp.dir());
        for (const File &f : c.files) file(f.name, f.bytes);
        // A path is planted beforehand so that the empty string expected below proves that a
        // refused open clears the setting.
        snprintf(vq7cfg.idecd[UNIT], MAX_PATH, "%s", "/previous/disc.iso");
        // The unit's size is compared with its value before the call, because a refusal has to
        // leave it unchanged, whatever it was.
        const FILELEN totals = unit()->totals;
        testing::internal::CaptureStderr();
        EXPECT_EQ(open(c.files[0].name), FAILURE);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(c.reason), std::string::npos) << err;
        SXSIDEV s = unit();
        EXPECT_EQ(s->flag, 0);
        EXPECT_EQ(s->totals, totals);
        EXPECT_EQ(s->hdl, 0);
        EXPECT_EQ(sxsi_getfilename(UNIT), nullptr);
        EXPECT_STREQ(vq7cfg.idecd[UNIT], "");
        // Starts at 1 so that the 0 expected below must have been written by the call.
        UINT n = 1;
        EXPECT_EQ(sxsicd_gettrk(s, &n), nullptr);
        EXPECT_EQ(n, 0u);
        UINT8 buf[2048];
        // A unit without a disc answers a read with 0x60.
        EXPECT_EQ(sxsi_read(UNIT, 0, buf, 2048), 0x60);
        // A refused image must not be queued for a later mount either.
        EXPECT_FALSE(sxsi_cdchange_parked(UNIT));
    }
}
