// Hard disks read through the outside disk library: a stand-in library built
// by the tests (tests/nvl/nvlstub.cc) is loaded by its absolute path.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "fdd/sxsi.h"
#include "fdd/sxsihdd_nvl.h"
#include "pccore.h"
#include "tests/common/testtmp.h"
#include "tests/tools/headless/headless.h"

namespace {

struct NvlStubState {
    int opens;
    int closes;
    int live;
    int misuse;
    int creates;
    int liveatcreate;
    int64_t lastoffset;
};

// The stand-in's image: header with the geometry, then the sectors.
std::string stubimage(uint32_t totals, uint32_t heads, uint32_t sectors, uint32_t size, size_t datalen) {
    std::string b("\0\0NVSTUB", 8);
    for (uint32_t v : {totals, heads, sectors, size}) {
        for (int i = 0; i < 4; i++) {
            b += char(v >> (8 * i));
        }
    }
    for (size_t i = 0; i < datalen; i++) {
        b += char(i * 7 + (i >> 9));
    }
    return b;
}

constexpr size_t HEADER = 24;

class NvlTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(tmp.dir().empty());
        // the test holds its own load, so the stand-in's counters live on
        // between the program's loads and unloads
        stub = dlopen(NVLSTUB_FULL, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(stub, nullptr) << dlerror();
        state = static_cast<NvlStubState *>(dlsym(stub, "nvlstub_state"));
        ASSERT_NE(state, nullptr);
        memset(state, 0, sizeof(*state));
        memset(&vq7cfg, 0, sizeof(vq7cfg));
        headless_reset();
        sxsi_initialize();
        snprintf(nvl_libpath, sizeof(nvl_libpath), "%s", NVLSTUB_FULL);
        unsetenv("NVLSTUB_FAIL7");
        unsetenv("NVLSTUB_FAIL5");
    }
    void TearDown() override {
        sxsi_alltrash();
        nvl_libpath[0] = '\0';
        unsetenv("NVLSTUB_FAIL7");
        unsetenv("NVLSTUB_FAIL5");
        if (stub != nullptr) {
            EXPECT_EQ(state->misuse, 0) << "a closed or foreign handle reached the library";
            EXPECT_EQ(state->live, 0) << "an image handle was left open";
            dlclose(stub);
        }
    }

    BOOL mount(UINT8 unit, const std::string &path) {
        sxsi_setdevtype(unit, SXSIDEV_HDD);
        return sxsi_devopen(unit, path.c_str());
    }
    std::string slurp(const std::string &path) {
        std::ifstream f(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }
    std::vector<std::string> names() {
        std::vector<std::string> r;
        for (const auto &e : std::filesystem::directory_iterator(tmp.dir())) {
            r.push_back(e.path().filename().string());
        }
        std::sort(r.begin(), r.end());
        return r;
    }

    TestTmpDir tmp;
    void *stub = nullptr;
    NvlStubState *state = nullptr;
};

TEST_F(NvlTest, LoadedOnlyFromAnAbsolutePathWithEveryEntryPoint) {
    EXPECT_TRUE(nvl_check());
    std::string image = tmp.write("a.vmdk", stubimage(64, 2, 16, 512, 64 * 512));

    // off, a name the loader would search for, a relative path, a missing file
    const std::string dir = std::filesystem::path(NVLSTUB_FULL).parent_path().string();
    const std::string cwd = std::filesystem::current_path().string();
    ASSERT_EQ(chdir(dir.c_str()), 0);
    const std::string base = std::filesystem::path(NVLSTUB_FULL).filename().string();
    for (const std::string &p : {std::string(), base, "./" + base, tmp.path("none.so")}) {
        snprintf(nvl_libpath, sizeof(nvl_libpath), "%s", p.c_str());
        EXPECT_FALSE(nvl_check()) << p;
        EXPECT_EQ(mount(0x00, image), FAILURE) << p;
    }
    ASSERT_EQ(chdir(cwd.c_str()), 0);
    EXPECT_EQ(state->opens, 0);

    // without the image maker the library is not offered, but disks still open
    snprintf(nvl_libpath, sizeof(nvl_libpath), "%s", NVLSTUB_NO7);
    EXPECT_FALSE(nvl_check());
    ASSERT_EQ(mount(0x00, image), SUCCESS);
    EXPECT_NE(sxsi_getptr(0x00)->state_save(sxsi_getptr(0x00), tmp.path("a.vmdk_s00_1").c_str()), 0);
    EXPECT_EQ(slurp(image), stubimage(64, 2, 16, 512, 64 * 512)) << "the image must survive a failed snapshot";
    sxsi_devclose(0x00);
}

TEST_F(NvlTest, GeometryFromTheLibraryIsChecked) {
    struct Case {
        uint32_t totals, heads, sectors, size;
        BOOL ide, scsi;
        UINT16 cylinders;
        UINT8 mediatype;
    } cases[] = {
        {81840, 8, 33, 256, SUCCESS, SUCCESS, 310, 3},      // a SASI row
        {64, 2, 16, 512, SUCCESS, SUCCESS, 2, 15},
        {64, 2, 16, 0x10200, SUCCESS, SUCCESS, 2, 15},      // only the low 16 bits of the size count
        {64, 2, 16, 4096, SUCCESS, FAILURE, 2, 15},         // too large for the SCSI controller
        {0, 2, 16, 512, FAILURE, FAILURE, 0, 0},
        {64, 0, 16, 512, FAILURE, FAILURE, 0, 0},
        {64, 2, 0, 512, FAILURE, FAILURE, 0, 0},
        {64, 2, 16, 0, FAILURE, FAILURE, 0, 0},
        {64, 2, 16, 0x10000, FAILURE, FAILURE, 0, 0},
        {64, 2, 16, 300, FAILURE, FAILURE, 0, 0},
        {64, 256, 16, 512, FAILURE, FAILURE, 0, 0},         // heads beyond the unit's byte
        {64, 2, 256, 512, FAILURE, FAILURE, 0, 0},
        {31, 2, 16, 512, FAILURE, FAILURE, 0, 0},           // less than one cylinder
        {0xffffffffu, 16, 63, 512, SUCCESS, SUCCESS, 65535, 15},  // cylinders beyond 16 bits: the largest count
        {0xffffffffu, 1, 1, 512, SUCCESS, SUCCESS, 65535, 15},
    };
    for (const Case &c : cases) {
        std::string image = tmp.write("g.img", stubimage(c.totals, c.heads, c.sectors, c.size, 0));
        for (UINT8 unit : {UINT8(0x01), UINT8(0x22)}) {
            const BOOL want = (unit & SXSIDRV_SCSI) ? c.scsi : c.ide;
            ASSERT_EQ(mount(unit, image), want) << c.totals << " " << c.heads << " " << c.sectors << " " << c.size;
            SXSIDEV s = sxsi_getptr(unit);
            if (want == SUCCESS) {
                EXPECT_EQ(s->totals, FILELEN(c.totals));
                EXPECT_EQ(s->surfaces, c.heads);
                EXPECT_EQ(s->sectors, c.sectors);
                EXPECT_EQ(s->size, c.size & 0xffff);
                EXPECT_EQ(s->cylinders, c.cylinders);
                EXPECT_EQ(s->mediatype, c.mediatype);
                EXPECT_EQ(s->headersize, 0u);
                EXPECT_STREQ(sxsi_getfilename(unit), image.c_str());
            } else {
                EXPECT_EQ(sxsi_getfilename(unit), nullptr);
                EXPECT_FALSE(s->flag & SXSIFLAG_READY);
            }
            sxsi_devclose(unit);
        }
    }
    EXPECT_EQ(state->opens, state->closes);
}

TEST_F(NvlTest, BuiltInFormatsComeFirstAndRefusedOnesReachTheLibrary) {
    // the stand-in's header starts with a zero word: a THD image of 0 cylinders
    std::string thd = tmp.write("z.thd", stubimage(64, 2, 16, 512, 64 * 512));
    ASSERT_EQ(mount(0x00, thd), SUCCESS);
    EXPECT_EQ(sxsi_getptr(0x00)->size, 512);
    EXPECT_EQ(state->opens, 1);
    sxsi_devclose(0x00);

    // a valid THD image never reaches the library
    std::string real(256 + 264 * 256, '\0');
    real[0] = 1;
    ASSERT_EQ(mount(0x00, tmp.write("r.thd", real)), SUCCESS);
    EXPECT_EQ(sxsi_getptr(0x00)->size, 256);
    EXPECT_EQ(state->opens, 1);
    sxsi_devclose(0x00);

    // a file that neither reads leaves the unit empty
    EXPECT_EQ(mount(0x00, tmp.write("n.vmdk", "not an image")), FAILURE);
    EXPECT_EQ(sxsi_getfilename(0x00), nullptr);
}

TEST_F(NvlTest, TransfersReachTheRightBytes) {
    const uint32_t totals = 64;
    std::string image = tmp.write("t.vdi", stubimage(totals, 2, 16, 512, totals * 512));
    const std::string original = slurp(image);
    ASSERT_EQ(mount(0x00, image), SUCCESS);

    UINT8 buf[1024];
    ASSERT_EQ(sxsi_read(0x00, 3, buf, 1024), 0x00);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(buf), 1024), original.substr(HEADER + 3 * 512, 1024));

    struct Range {
        FILEPOS pos;
        UINT size;
        UINT8 result;
    } ranges[] = {{63, 512, 0x00}, {64, 512, 0x40}, {-1, 512, 0x40}, {63, 513, 0x40}, {62, 1024, 0x00}, {0, 0, 0x00}};
    for (const Range &r : ranges) {
        EXPECT_EQ(sxsi_read(0x00, r.pos, buf, r.size), r.result) << r.pos << " " << r.size;
        EXPECT_EQ(sxsi_write(0x00, r.pos, buf, r.size), r.result) << r.pos << " " << r.size;
    }

    memset(buf, 0x5a, 512);
    ASSERT_EQ(sxsi_write(0x00, 10, buf, 512), 0x00);
    EXPECT_EQ(sxsi_format(0x00, 32), 0x00);     // the track of sectors 32-47
    EXPECT_EQ(sxsi_format(0x00, 56), 0x40);     // a track running past the end
    sxsi_devclose(0x00);
    std::string want = original;
    want.replace(HEADER + 10 * 512, 512, std::string(512, '\x5a'));
    want.replace(HEADER + 32 * 512, 16 * 512, std::string(16 * 512, '\xe5'));
    EXPECT_EQ(slurp(image), want);

    // a short image reads as a read fault; a failing library write is a write fault
    std::string shortimg = tmp.write("s.vdi", stubimage(totals, 2, 16, 512, 10 * 512));
    ASSERT_EQ(mount(0x00, shortimg), SUCCESS);
    EXPECT_EQ(sxsi_read(0x00, 9, buf, 512), 0x00);
    EXPECT_EQ(sxsi_read(0x00, 10, buf, 512), 0xd0);
    setenv("NVLSTUB_FAIL5", "1", 1);
    EXPECT_EQ(sxsi_write(0x00, 0, buf, 512), 0x70);
    EXPECT_EQ(sxsi_format(0x00, 0), 0x70);
    unsetenv("NVLSTUB_FAIL5");
}

// A library disk whose file mode forbids writing is write-protected like a
// built-in one, also to the superuser and after a reopen: 70h, and the file
// keeps its bytes.
TEST_F(NvlTest, ReadOnlyImageIsWriteProtected) {
    const uint32_t totals = 64;
    std::string image = tmp.write("ro.vdi", stubimage(totals, 2, 16, 512, totals * 512));
    const std::string original = slurp(image);
    ASSERT_EQ(chmod(image.c_str(), 0444), 0);
    ASSERT_EQ(mount(0x00, image), SUCCESS);
    UINT8 buf[512];
    memset(buf, 0x5a, sizeof(buf));
    for (int round = 0; round < 2; round++) {
        EXPECT_EQ(sxsi_write(0x00, 10, buf, 512), 0x70);
        EXPECT_EQ(sxsi_format(0x00, 32), 0x70);
        EXPECT_EQ(sxsi_read(0x00, 3, buf, 512), 0x00);
        sxsi_allflash();
    }
    sxsi_devclose(0x00);
    EXPECT_EQ(slurp(image), original);
}

TEST_F(NvlTest, OffsetsBeyondFourGigabytesAreExact) {
    const uint32_t totals = 10000000;      // 5.12 GB of 512-byte sectors
    std::string image = tmp.write("big.qcow2", stubimage(totals, 16, 63, 512, 0));
    std::filesystem::resize_file(image, HEADER + uint64_t(totals) * 512);
    ASSERT_EQ(mount(0x00, image), SUCCESS);
    UINT8 buf[512];
    for (int i = 0; i < 512; i++) {
        buf[i] = UINT8(i ^ 0x3c);
    }
    const FILEPOS last = totals - 1;
    ASSERT_EQ(sxsi_write(0x00, last, buf, 512), 0x00);
    EXPECT_EQ(state->lastoffset, int64_t(last) * 512);
    sxsi_devclose(0x00);

    std::ifstream f(image, std::ios::binary);
    f.seekg(HEADER + uint64_t(last) * 512);
    char back[512];
    ASSERT_TRUE(f.read(back, 512));
    EXPECT_EQ(memcmp(back, buf, 512), 0);
    // nothing landed where a 32-bit offset would wrap to
    f.seekg(HEADER + uint64_t(uint32_t(last * 512)));
    ASSERT_TRUE(f.read(back, 512));
    EXPECT_EQ(std::string(back, 512), std::string(512, '\0'));
}

TEST_F(NvlTest, AClosedHandleIsNeverUsedAgain) {
    std::string image = tmp.write("c.vmdk", stubimage(64, 2, 16, 512, 64 * 512));
    ASSERT_EQ(mount(0x00, image), SUCCESS);
    UINT8 buf[512];
    for (int round = 0; round < 3; round++) {
        sxsi_allflash();
        EXPECT_EQ(state->live, 0);
        EXPECT_EQ(sxsi_getptr(0x00)->hdl, 0);
        EXPECT_EQ(sxsi_read(0x00, 1, buf, 512), 0x00);    // reopens
        EXPECT_EQ(state->live, 1);
    }
    sxsi_allflash();
    sxsi_devclose(0x00);    // after a flush there is nothing left to close
    EXPECT_EQ(state->opens, 4);
    EXPECT_EQ(state->closes, 4);

    // a library gone at the reopen: not ready, the unit keeps its image
    ASSERT_EQ(mount(0x00, image), SUCCESS);
    sxsi_allflash();
    snprintf(nvl_libpath, sizeof(nvl_libpath), "%s", tmp.path("gone.so").c_str());
    EXPECT_EQ(sxsi_read(0x00, 1, buf, 512), 0x60);
    EXPECT_EQ(sxsi_format(0x00, 0), 0x60);
    EXPECT_STREQ(sxsi_getfilename(0x00), image.c_str());

    // an image replaced by a disk of another geometry is not served
    snprintf(nvl_libpath, sizeof(nvl_libpath), "%s", NVLSTUB_FULL);
    tmp.write("c.vmdk", stubimage(32, 2, 16, 512, 32 * 512));
    EXPECT_EQ(sxsi_read(0x00, 1, buf, 512), 0x60);
}

class NvlSnapshotTest : public NvlTest {
protected:
    void SetUp() override {
        NvlTest::SetUp();
        image = tmp.write("d.vmdk", stubimage(64, 2, 16, 512, 64 * 512));
        original = slurp(image);
        ASSERT_EQ(mount(0x21, image), SUCCESS);
        headless.fixedtime = true;
        headless.time = {2026, 12, 0, 27, 4, 5, 6, 789};
    }
    void writesector(FILEPOS pos, char fill) {
        UINT8 buf[512];
        memset(buf, fill, sizeof(buf));
        ASSERT_EQ(sxsi_write(0x21, pos, buf, 512), 0x00);
    }
    std::string image, original;
    const std::string snapname = "d.vmdk_s03_20261227040506789";
};

TEST_F(NvlSnapshotTest, SaveKeepsTheDiskAndGoesOnWithACopy) {
    writesector(0, 'a');
    std::string atsave = original;
    atsave.replace(HEADER, 512, std::string(512, 'a'));
    // the unit is still open: its handle is closed before the file moves
    EXPECT_EQ(sxsi_state_save("s03"), 0);
    EXPECT_EQ(state->liveatcreate, 0);
    EXPECT_EQ(names(), (std::vector<std::string>{"d.vmdk", snapname}));
    EXPECT_EQ(slurp(tmp.path(snapname)), atsave);
    EXPECT_EQ(slurp(image), atsave);

    writesector(1, 'b');    // reopens the new image
    EXPECT_EQ(slurp(tmp.path(snapname)), atsave);
    EXPECT_NE(slurp(image), atsave);

    // a second save with the same stamp never replaces the first snapshot
    const std::string now = slurp(image);
    EXPECT_NE(sxsi_state_save("s03"), 0);
    EXPECT_EQ(slurp(tmp.path(snapname)), atsave);
    EXPECT_EQ(slurp(image), now);
    EXPECT_EQ(names(), (std::vector<std::string>{"d.vmdk", snapname}));
}

TEST_F(NvlSnapshotTest, AFailedSaveLeavesTheImageInPlace) {
    setenv("NVLSTUB_FAIL7", "1", 1);
    EXPECT_NE(sxsi_state_save("s03"), 0);
    EXPECT_EQ(state->creates, 1);
    EXPECT_EQ(names(), (std::vector<std::string>{"d.vmdk"}));
    EXPECT_EQ(slurp(image), original);
    UINT8 buf[512];
    EXPECT_EQ(sxsi_read(0x21, 0, buf, 512), 0x00);
}

TEST_F(NvlSnapshotTest, RestoreTakesTheNewestStamp) {
    struct File {
        const char *name;
        char fill;
    } files[] = {
        {"d.vmdk_s03_20250101000000000", '1'},
        {"D.VMDK_S03_20261231235959999", '2'},     // the newest: letters compared without case
        {"d.vmdk_s03_20260101000000000", '3'},
        {"d.vmdk_s03_999999999999999999", '4'},    // 18 digits: not a stamp
        {"d.vmdk_s03_9999999999999999x", '5'},
        {"d.vmdk_s03_2027", '6'},
        {"d.vmdk_s04_20991231235959999", '7'},     // another slot
        {"d.vmdk_s03_20991231235959999.bak", '8'},
    };
    for (const File &f : files) {
        tmp.write(f.name, stubimage(64, 2, 16, 512, 0) + std::string(64 * 512, f.fill));
    }
    writesector(5, 'x');
    EXPECT_EQ(sxsi_state_load("s03"), 0);
    EXPECT_EQ(state->liveatcreate, 0);
    EXPECT_EQ(slurp(image), stubimage(64, 2, 16, 512, 0) + std::string(64 * 512, '2'));
    EXPECT_EQ(names().size(), std::size(files) + 1);     // no temporary file left
    UINT8 buf[512];
    ASSERT_EQ(sxsi_read(0x21, 5, buf, 512), 0x00);
    EXPECT_EQ(buf[0], '2');

    // a failed restore keeps the image as it was
    writesector(5, 'y');
    const std::string before = slurp(image);
    setenv("NVLSTUB_FAIL7", "1", 1);
    EXPECT_NE(sxsi_state_load("s03"), 0);
    EXPECT_EQ(slurp(image), before);
    EXPECT_EQ(names().size(), std::size(files) + 1);
}

}  // namespace
