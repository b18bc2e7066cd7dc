// The seed corpus of the CD image fuzzers: small valid images of each
// format, mounted here and written into the folder VQ7_FUZZ_CORPUS names
// (iso/, cue/, ccd/, mds/, nrg/) in the harness's input layout.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include "tests/diskimage_cd/cdfixture.h"

using namespace cdbuild;

namespace {

// Description and data in one input: 2-byte length, description, data.
Bytes joined(const Bytes &sheet, const Bytes &data) {
    // The length goes in low byte first, so a sheet of 300 bytes starts the input with 0x2C, 0x01.
    // Two bytes hold at most 65535, which the short sheets built here stay far below.
    Bytes b{uint8_t(sheet.size()), uint8_t(sheet.size() >> 8)};
    append(b, sheet);
    append(b, data);
    return b;
}

struct Seed {
    const char *kind;
    const char *name;
    Bytes sheet;            // empty for the one-file formats
    Bytes data;
};

// The images share a few sector runs: mixed is two raw data sectors and then two audio sectors,
// and small has 2048-byte data sectors in front of one audio sector.
std::vector<Seed> seeds() {
    Bytes mixed = sectors(MODE1RAW, 0, 2);
    append(mixed, sectors(AUDIO, 2, 2));
    Bytes small = sectors(ISO2048, 0, 2);
    append(small, sectors(AUDIO, 2, 1));
    // The Nero images carry 150 zeroed sectors ahead of the first track, which is why their track
    // offsets start at 150 * RAW and the second track lies at 152 * RAW.
    Bytes nrgdata(150 * RAW, 0);
    append(nrgdata, mixed);
    return {
        {"iso", "iso2048", {}, sectors(ISO2048, 0, 3)},
        {"iso", "iso2352", {}, sectors(MODE1RAW, 0, 2)},
        {"iso", "iso2448", {}, sectors(MODE1SUB, 0, 2)},
        {"cue", "data_audio",
         text("FILE d.bin BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\nTRACK 02 AUDIO\nPREGAP 00:00:01\n"
              "INDEX 00 00:00:01\nINDEX 01 00:00:02\n"),
         mixed},
        {"cue", "mixed_sizes",
         text("FILE d.bin BINARY\nTRACK 01 MODE1/2048\nINDEX 01 00:00:00\nTRACK 02 AUDIO\nINDEX 01 00:00:02\n"),
         small},
        {"ccd", "two_tracks", text("[TRACK 1]\nMODE=1\nINDEX 1=0\n[TRACK 2]\nMODE=0\nINDEX 0=1\nINDEX 1=2\n"), mixed},
        {"mds", "two_tracks",
         mds({{0xAA, 0x14, 1, 150, 2352, 0, 0, true, 150, 2}, {0xA9, 0x10, 2, 152, 2352, 2, 2 * RAW, true, 0, 2}}),
         mixed},
        {"nrg", "ner5", {},
         nrg(nrgdata, {{0x14, 1, 1, 0}, {0x10, 2, 0, 2}, {0x10, 2, 1, 2}, {0x10, 0xAA, 1, 4}},
             {{2352, 0, 150 * RAW, 152 * RAW}, {2352, 152 * RAW, 152 * RAW, 154 * RAW}}, true)},
        {"nrg", "nero", {},
         nrg(nrgdata, {{0x14, 1, 1, 0}, {0x14, 0xAA, 1, 4}}, {{2352, 0, 150 * RAW, 154 * RAW}}, false)},
    };
}

// Binary mode keeps bytes such as 0x0A from being translated, and opening the stream this way
// replaces a seed left by an earlier run.
void put(const std::filesystem::path &p, const Bytes &b) {
    std::ofstream f(p, std::ios::binary);
    f.write(reinterpret_cast<const char *>(b.data()), std::streamsize(b.size()));
}

}  // namespace

class CdFuzzCorpus : public CdTest {};

// Each seed has to mount before it is written, so the folder receives no image that the loader
// refused.
TEST_F(CdFuzzCorpus, SmallValidImagesOfEveryFormat) {
    const char *dir = getenv("VQ7_FUZZ_CORPUS");
    const std::map<std::string, std::pair<const char *, const char *>> files = {
        {"iso", {"img.iso", nullptr}}, {"cue", {"img.cue", "d.bin"}}, {"ccd", {"img.ccd", "img.img"}},
        {"mds", {"img.mds", "img.mdf"}}, {"nrg", {"img.nrg", nullptr}},
    };
    for (const Seed &s : seeds()) {
        SCOPED_TRACE(std::string(s.kind) + "/" + s.name);
        // Empties the tray first. With the previous seed still mounted, the next open would be
        // parked as a disc change and would not return SUCCESS.
        sxsi_devopen(UNIT, "");
        // The cue sheets refer to d.bin by name, so the data file has to be written under the name
        // this table gives.
        const auto &[opened, beside] = files.at(s.kind);
        if (beside != nullptr) {
            file(opened, s.sheet);
            file(beside, s.data);
        } else {
            file(opened, s.data);
        }
        ASSERT_EQ(open(opened), SUCCESS);
        EXPECT_GT(unit()->totals, 0);
        // An unset or empty variable leaves this as a plain mounting test that writes no corpus.
        if (dir != nullptr && dir[0] != '\0') {
            std::filesystem::path folder = std::filesystem::path(dir) / s.kind;
            std::filesystem::create_directories(folder);
            put(folder / s.name, beside != nullptr ? joined(s.sheet, s.data) : s.data);
        }
    }
}
