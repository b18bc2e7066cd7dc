// Writes the seed corpus of the image-reader fuzzers: small valid images of
// every format, into the folder VQ7_FUZZ_CORPUS names (floppy/, harddisk/).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tests/diskimage/diskfixture.h"

using namespace imgbuild;

namespace {

// An existing file of the same name is truncated first, so a repeated run replaces each seed
// instead of appending to it.
void put(const std::filesystem::path &p, const Bytes &b) {
    std::ofstream f(p, std::ios::binary);
    f.write(reinterpret_cast<const char *>(b.data()), std::streamsize(b.size()));
}

}  // namespace

class FuzzCorpus : public DiskTest {};

TEST_F(FuzzCorpus, SmallValidImagesOfEveryFormat) {
    const char *dir = getenv("VQ7_FUZZ_CORPUS");
    // Unset and empty are treated alike, so a run without the variable writes nothing to disk.
    if (dir == nullptr || dir[0] == '\0') {
        GTEST_SKIP() << "VQ7_FUZZ_CORPUS names no folder";
    }
    std::filesystem::path fd = std::filesystem::path(dir) / "floppy";
    std::filesystem::path hd = std::filesystem::path(dir) / "harddisk";
    std::filesystem::create_directories(fd);
    std::filesystem::create_directories(hd);

    D88 d88;
    d88.track(0, 0, 4, 1);
    d88.track(0, 1, 2, 3);
    // R 2 gets a nonzero status, and R 3 holds only 40 bytes although its n of 1 means 256, so
    // this seed covers both a saved status and a length that disagrees with n.
    d88.tracks[0][1].status = 0xb0;
    d88.tracks[0][2].datalen = 40;
    D88 d2d;
    d2d.fd_type = 0x00;
    d2d.track(0, 0, 2, 1);
    D88 hq = d2d;
    hq.fd_type = 0x21;
    hq.tracks[0][0].rpm = 1;
    Vfdd vfdd;
    vfdd.track(0, 0, 2, 1);
    // The slot no longer points at its data, but the 256 bytes that track() appended stay in the
    // file.
    vfdd.id[0][1].dataPoint = 0;
    Nfd0 nfd0;
    nfd0.track(0, 0, 2, 1);
    nfd0.track(0, 1, 2, 1);
    Nfd1 nfd1;
    nfd1.track(0, 0, 2, 1);
    nfd1.track(0, 1, 1, 1);
    nfd1.tracks[0][0].retry = 1;
    // A retry of 1 means two copies, so this record adds 32 bytes of data: 16 of 0x20, then 16 of
    // 0x21.
    nfd1.diags[0] = {{2, 16, 1, 0x20}};
    std::vector<bool> map(160, false);
    // Only track 1 is stored, which keeps the image at 162 + 8 * 512 = 4258 bytes.
    map[1] = true;
    const struct {
        const char *name;
        Bytes image;
        UINT32 ftype;
    } floppies[] = {
        {"d88", d88.build(), FTYPE_D88},
        {"d88_2d", d2d.build(), FTYPE_D88},
        {"d88_minor", hq.build(), FTYPE_D88},
        {"vfdd", vfdd.build(), FTYPE_VFDD},
        {"nfd0", nfd0.build(), FTYPE_NFD},
        {"nfd1", nfd1.build(), FTYPE_NFD},
        {"dcp", dcp(DCP_DISK_2DD_08, 160, 8, 2, map), FTYPE_DCP},
        {"fdi", fdi(0x90, 1, 2, 0, 32), FTYPE_FDI},
    };
    for (const auto &f : floppies) {
        SCOPED_TRACE(f.name);
        // Mounting with the expected type shows that the reader accepts the seed.
        EXPECT_EQ(mount(0, f.name, f.image, f.ftype), SUCCESS);
        put(fd / f.name, f.image);
    }

    // the hard-disk fuzzer takes the format from the first byte
    Bytes hdi(64);
    // The 64-byte header describes 1 * 1 * 2 sectors of 256 bytes, which matches the 512 data
    // bytes added below.
    put32(hdi, 8, 64);
    put32(hdi, 16, 256);
    put32(hdi, 20, 2);
    put32(hdi, 24, 1);
    put32(hdi, 28, 1);
    hdi.resize(64 + 512);
    Bytes slh(512);
    putstr(slh, 0, "HDIM", 4);
    put32(slh, 12, 256);
    put32(slh, 16, 1);
    put32(slh, 20, 1);
    put32(slh, 24, 2);
    slh.resize(512 + 512);
    const struct {
        const char *name;
        uint8_t kind;
        Bytes image;
    } disks[] = {
        {"thd", 0, thd(1)},
        {"nhd", 1, nhd(2, 1, 2, 256)},
        {"hdi", 2, hdi},
        {"slh", 3, slh},
        {"vhd", 4, vpc(2, 1, 2)},
        {"vhd_short", 4, vpc(2, 1, 2, "vpc ", 2, 511)},
        {"hdd", 5, vhd1(2, 1, 2, 512)},
        {"hds", 6, sectors(256, 512)},
        {"hdn", 7, sectors(200, 512)},
    };
    for (const auto &d : disks) {
        // The kind byte goes in front of the image, so these files are one byte longer than the
        // disk they hold.
        Bytes b{d.kind};
        b.insert(b.end(), d.image.begin(), d.image.end());
        put(hd / d.name, b);
    }
}
