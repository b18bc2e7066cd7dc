// Blank images: header bytes from the published formats, sizes, the boot
// sector, limits and the clean-up of a failed creation.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>

#include "codecnv/codecnv.h"
#include "fdd/newdisk.h"
#include "fdd/sxsi.h"
#include "pccore.h"
#include "tests/common/testtmp.h"
#include "tests/tools/headless/headless.h"

namespace {

// Creates blank disk images through the newdisk_* functions, then reads each file back and
// compares its length and its bytes at fixed offsets. The small decoders rebuild little-endian or
// big-endian numbers from the raw bytes, since the formats differ in byte order, and
// expect_bootprogram checks the start-up code wherever a format places its first sector. Small
// images are read whole, while those of several gigabytes are checked by file size and a few
// seeks. The refusal tests look at both the return value and the folder, because a failed creation
// must leave no file.
UINT32 le32(const std::string &s, size_t o) {
    return static_cast<UINT8>(s[o]) | static_cast<UINT8>(s[o + 1]) << 8 | static_cast<UINT8>(s[o + 2]) << 16 |
           static_cast<UINT32>(static_cast<UINT8>(s[o + 3])) << 24;
}
UINT16 le16(const std::string &s, size_t o) {
    return static_cast<UINT16>(static_cast<UINT8>(s[o]) | static_cast<UINT8>(s[o + 1]) << 8);
}
// The VirtualPC checks use this byte order. Each char passes through UINT8 first, so a byte of 80h
// or more is not sign-extended into the higher bits.
UINT32 be32(const std::string &s, size_t o) {
    return static_cast<UINT32>(static_cast<UINT8>(s[o])) << 24 | static_cast<UINT8>(s[o + 1]) << 16 |
           static_cast<UINT8>(s[o + 2]) << 8 | static_cast<UINT8>(s[o + 3]);
}
UINT64 be64(const std::string &s, size_t o) {
    return static_cast<UINT64>(be32(s, o)) << 32 | be32(s, o + 4);
}
bool allzero(const std::string &s, size_t from, size_t to) {
    for (size_t i = from; i < to; i++) {
        if (s[i] != 0) {
            return false;
        }
    }
    return true;
}
// Sums the bytes of a block and inverts the result, leaving out the four bytes of the checksum
// field itself. `sumat` counts from `from`, not from the start of the file: with from = 512 and
// sumat = 36 the bytes skipped are 548 to 551.
UINT32 onescomplement(const std::string &s, size_t from, size_t len, size_t sumat) {
    UINT32 sum = 0;
    for (size_t i = 0; i < len; i++) {
        if (i < sumat || i >= sumat + 4) {
            sum += static_cast<UINT8>(s[from + i]);
        }
    }
    return ~sum;
}

// Text-screen words of a full-width line, from its Shift-JIS form.
std::string screenwords(const char *utf8) {
    char sjis[256] = {};
    codecnv_utf8tosjis(sjis, sizeof(sjis), utf8, CODECNV_NUL);
    std::string out;
    // Takes two bytes a step, so the text must hold only double-byte characters; a single-byte one
    // would shift every pair after it.
    for (size_t i = 0; sjis[i]; i += 2) {
        UINT c1 = static_cast<UINT8>(sjis[i]);
        UINT c2 = static_cast<UINT8>(sjis[i + 1]);
        // Closes the gap between the lead byte ranges: 9Fh gives 2Fh and E0h gives 30h. Each lead
        // byte covers two JIS rows, hence the doubling that follows.
        c1 -= (c1 >= 0xE0) ? 0xB0 : 0x70;
        c1 = c1 * 2;
        // The trail byte picks the row. 82h B1h has B1h in the upper half, so it becomes 24h 33h;
        // 83h 66h is in the lower half, so the row steps back by one and it becomes 25h 47h.
        if (c2 >= 0x9F) {
            c2 -= 0x7E;
        } else {
            c1--;
            // Trail bytes skip 7Fh, so those from 80h on lose one more: 7Eh gives 5Fh and 80h
            // gives 60h.
            c2 -= (c2 >= 0x80) ? 0x20 : 0x1F;
        }
        // The row is stored less 20h and comes first, so JIS 2433h ends up as the bytes 04h 33h.
        out += static_cast<char>(c1 - 0x20);
        out += static_cast<char>(c2);
    }
    // A zero word ends the line, and the expected lengths include it.
    return out + std::string(2, '\0');
}

// The blank-disk boot program: jump over the tag, the two lines at 3Ch.
void expect_bootprogram(const std::string &img, size_t at) {
    // A failure here leaves only this helper, not the calling test, but it keeps the indexing
    // below inside the image. 166 is the end of the second line: 118 + 48.
    ASSERT_GE(img.size(), at + 166);
    // The two-byte jump adds 0Ah to the address after it, so it lands at offset 12, beyond the tag
    // at 4 to 7.
    EXPECT_EQ(static_cast<UINT8>(img[at]), 0xEB);
    EXPECT_EQ(static_cast<UINT8>(img[at + 1]), 0x0A);
    EXPECT_EQ(img.substr(at + 4, 4), "IPL1");
    // 28 characters of two bytes and the zero word make 58 bytes, so the second line starts at 60
    // + 58 = 118.
    EXPECT_EQ(img.substr(at + 60, 58), screenwords("このハードディスクイメージはフォーマットされていません．"));
    EXPECT_EQ(img.substr(at + 118, 48), screenwords("ディスクイメージを挿入後，リセットして下さい．"));
}

class NewDisk : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so no image is created without a
    // folder.
    void SetUp() override { ASSERT_FALSE(tmp.dir().empty()); }
    std::string p(const char *name) { return tmp.path(name); }
    TestTmpDir tmp;
};

TEST_F(NewDisk, D88HeaderOnly) {
    ASSERT_EQ(newdisk_fdd(p("a.d88").c_str(), 0x20, "ラベル"), SUCCESS);
    const std::string img = tmp.read("a.d88");
    ASSERT_EQ(img.size(), 688u);
    // The label goes in as UTF-8 and is stored as Shift-JIS: three characters, six bytes, then
    // zeros.
    EXPECT_EQ(img.substr(0, 7), "\x83\x89\x83\x78\x83\x8B" + std::string(1, '\0'));
    EXPECT_EQ(static_cast<UINT8>(img[27]), 0x20);
    // The size field counts the header too, so with no tracks it equals the file length.
    EXPECT_EQ(le32(img, 28), 688u);
    EXPECT_TRUE(allzero(img, 32, 688));
    EXPECT_TRUE(allzero(img, 6, 27));
}

TEST_F(NewDisk, RawFloppySizes) {
    ASSERT_EQ(newdisk_123mb_fdd(p("a.hdm").c_str()), SUCCESS);
    ASSERT_EQ(newdisk_144mb_fdd(p("b.hdm").c_str()), SUCCESS);
    const std::string a = tmp.read("a.hdm"), b = tmp.read("b.hdm");
    // 77 cylinders x 2 heads x 8 sectors x 1024 bytes, and below 80 x 2 x 18 x 512; neither file
    // has a header.
    EXPECT_EQ(a.size(), 1261568u);
    EXPECT_EQ(b.size(), 1474560u);
    EXPECT_TRUE(allzero(a, 0, a.size()));
    EXPECT_TRUE(allzero(b, 0, b.size()));
}

TEST_F(NewDisk, Thd20MB) {
    ASSERT_EQ(newdisk_thd(p("a.thd").c_str(), 20), SUCCESS);
    const std::string img = tmp.read("a.thd");
    // The file stops right after the boot program, 256 + 166 bytes, and the data area is not
    // written out.
    ASSERT_EQ(img.size(), 422u);
    EXPECT_EQ(le16(img, 0), 310);
    EXPECT_TRUE(allzero(img, 2, 256));
    expect_bootprogram(img, 256);
}

TEST_F(NewDisk, Nhd40MB) {
    ASSERT_EQ(newdisk_nhd(p("a.nhd").c_str(), 40), SUCCESS);
    const std::string img = tmp.read("a.nhd");
    // 600 cylinders x 8 heads x 17 sectors x 512 bytes follow the 512-byte header.
    ASSERT_EQ(img.size(), 512u + 41779200u);
    // The explicit length keeps the closing zero bytes, which a plain C string would lose.
    EXPECT_EQ(img.substr(0, 16), std::string("T98HDDIMAGE.R0\0\0", 16));
    EXPECT_TRUE(allzero(img, 16, 272));
    EXPECT_EQ(le32(img, 272), 512u);
    EXPECT_EQ(le32(img, 276), 600u);
    EXPECT_EQ(le16(img, 280), 8);
    EXPECT_EQ(le16(img, 282), 17);
    EXPECT_EQ(le16(img, 284), 512);
    EXPECT_TRUE(allzero(img, 286, 512));
    expect_bootprogram(img, 512);
    EXPECT_TRUE(allzero(img, 512 + 166, 512 + 510));
    EXPECT_EQ(static_cast<UINT8>(img[512 + 510]), 0x55);
    EXPECT_EQ(static_cast<UINT8>(img[512 + 511]), 0xAA);
    EXPECT_TRUE(allzero(img, 1024, img.size()));
}

TEST_F(NewDisk, HdiSasiType3) {
    ASSERT_EQ(newdisk_hdi(p("a.hdi").c_str(), 3), SUCCESS);
    const std::string img = tmp.read("a.hdi");
    ASSERT_EQ(img.size(), 4096u + 20951040u);
    // The fourth field is the product of the last four: 256 x 33 x 8 x 310 = 20951040.
    const UINT32 want[8] = {0, 0, 4096, 20951040, 256, 33, 8, 310};
    for (int i = 0; i < 8; i++) {
        EXPECT_EQ(le32(img, i * 4), want[i]) << "field " << i;
    }
    EXPECT_TRUE(allzero(img, 32, 4096));
    expect_bootprogram(img, 4096);
    // The signature closes the first sector, and sectors here have 256 bytes, so it sits at 254
    // and not at 510.
    EXPECT_EQ(static_cast<UINT8>(img[4096 + 254]), 0x55);
    EXPECT_EQ(static_cast<UINT8>(img[4096 + 255]), 0xAA);
    EXPECT_TRUE(allzero(img, 4096 + 256, img.size()));
}

TEST_F(NewDisk, HdiType7CreatesNothing) {
    EXPECT_EQ(newdisk_hdi(p("a.hdi").c_str(), 7), FAILURE);
    EXPECT_FALSE(tmp.exists("a.hdi"));
}

TEST_F(NewDisk, Vhd1Header) {
    ASSERT_EQ(newdisk_vhd(p("a.hdd").c_str(), 2), SUCCESS);
    const std::string img = tmp.read("a.hdd");
    ASSERT_EQ(img.size(), 220u + 166u);
    EXPECT_EQ(img.substr(0, 8), std::string("VHD1.00\0", 8));
    EXPECT_TRUE(allzero(img, 8, 140));
    EXPECT_EQ(le16(img, 140), 2);
    EXPECT_EQ(le16(img, 142), 256);
    EXPECT_EQ(static_cast<UINT8>(img[144]), 32);
    EXPECT_EQ(static_cast<UINT8>(img[145]), 8);
    EXPECT_EQ(le16(img, 146), 32);
    // The total sector count: 32 x 8 x 32 = 8192, which at 256 bytes each is exactly 2 MB.
    EXPECT_EQ(le32(img, 148), 8192u);
    EXPECT_TRUE(allzero(img, 152, 220));
    expect_bootprogram(img, 220);
}

TEST_F(NewDisk, HdnWholeCylinders) {
    ASSERT_EQ(newdisk_hdn(p("a.hdn").c_str(), 2), SUCCESS);
    ASSERT_EQ(newdisk_hdn(p("b.hdn").c_str(), 100), SUCCESS);
    const std::string a = tmp.read("a.hdn");
    // 2 MB is 2097152 bytes, but the file has 21 x 102400, the next whole step up; 100 MB is
    // exactly 1024 such steps and stays as asked.
    EXPECT_EQ(a.size(), 2150400u);
    EXPECT_TRUE(allzero(a, 0, a.size()));
    EXPECT_EQ(tmp.read("b.hdn").size(), 104857600u);
}

TEST_F(NewDisk, VirtualPcDynamic10MB) {
    ASSERT_EQ(newdisk_vpcvhd_ex(p("a.vhd").c_str(), 10, TRUE, FALSE, nullptr, nullptr), SUCCESS);
    const std::string img = tmp.read("a.vhd");
    // In order: a copy of the footer, the dynamic header, the block table of 20 bytes padded to
    // 512, and the footer.
    ASSERT_EQ(img.size(), 512u + 1024u + 20u + 492u + 512u);
    EXPECT_EQ(img.substr(0, 512), img.substr(img.size() - 512));
    EXPECT_EQ(img.substr(0, 8), "conectix");
    EXPECT_EQ(be32(img, 8), 2u);
    EXPECT_EQ(be32(img, 12), 0x00010000u);
    EXPECT_EQ(be64(img, 16), 0x200u);
    EXPECT_EQ(img.substr(28, 4), "vpc ");
    EXPECT_EQ(be32(img, 32), 0x00050003u);
    EXPECT_EQ(img.substr(36, 4), "Wi2k");
    const UINT64 size = 150ULL * 8 * 17 * 512;    // 10 MB by the size table
    EXPECT_EQ(be64(img, 40), size);
    EXPECT_EQ(be64(img, 48), size);
    EXPECT_EQ(be32(img, 56), 150u << 16 | 8 << 8 | 17);
    EXPECT_EQ(be32(img, 60), 3u);
    EXPECT_EQ(be32(img, 64), onescomplement(img, 0, 512, 64));
    EXPECT_TRUE(allzero(img, 68, 512));
    const size_t d = 512;
    EXPECT_EQ(img.substr(d, 8), "cxsparse");
    EXPECT_EQ(be64(img, d + 8), ~0ULL);
    EXPECT_EQ(be64(img, d + 16), 0x600u);
    EXPECT_EQ(be32(img, d + 24), 0x00010000u);
    // The disk has 10444800 bytes and a block 200000h, so 4.98 blocks round up to 5 table entries;
    // at four bytes each they are the 20 bytes of FFh checked below, meaning that no block is
    // allocated yet.
    EXPECT_EQ(be32(img, d + 28), 5u);
    EXPECT_EQ(be32(img, d + 32), 0x00200000u);
    EXPECT_EQ(be32(img, d + 36), onescomplement(img, d, 1024, 36));
    EXPECT_TRUE(allzero(img, d + 40, d + 1024));
    EXPECT_EQ(img.substr(0x600, 20), std::string(20, '\xFF'));
    EXPECT_TRUE(allzero(img, 0x600 + 20, 0x800));
}

TEST_F(NewDisk, VirtualPcFixed) {
    ASSERT_EQ(newdisk_vpcvhd(p("a.vhd").c_str(), 2), SUCCESS);
    const std::string img = tmp.read("a.vhd");
    const UINT64 size = 30ULL * 8 * 17 * 512;
    ASSERT_EQ(img.size(), size + 512);
    expect_bootprogram(img, 0);
    EXPECT_EQ(static_cast<UINT8>(img[511]), 0xAA);
    const size_t f = size;
    EXPECT_EQ(img.substr(f, 8), "conectix");
    // All ones, because a fixed disk has no dynamic header to point to; the dynamic image has 200h
    // here.
    EXPECT_EQ(be64(img, f + 16), ~0ULL);
    EXPECT_EQ(be64(img, f + 48), size);
    EXPECT_EQ(be32(img, f + 60), 2u);
    EXPECT_EQ(be32(img, f + 64), onescomplement(img, f, 512, 64));
}

// Requests outside the limits, or without a path, leave nothing behind.
TEST_F(NewDisk, LimitsCreateNothing) {
    // All the requests run while the table is being built, before the first check. A file left by
    // one of them therefore shows up in every row, and only the result tells which request was
    // accepted.
    const std::string a = p("x.img");
    const struct {
        const char *what;
        BOOL result;
    } cases[] = {
        {"vhd 1", newdisk_vhd(a.c_str(), 1)},
        {"vhd 513", newdisk_vhd(a.c_str(), 513)},
        {"thd 4", newdisk_thd(a.c_str(), 4)},
        {"thd 257", newdisk_thd(a.c_str(), 257)},
        {"hdn 1", newdisk_hdn(a.c_str(), 1)},
        {"hdn 6400", newdisk_hdn(a.c_str(), 6400)},
        {"nhd below 1 MB", newdisk_nhd_ex_CHS(a.c_str(), 8, 1, 255, 512, TRUE, nullptr, nullptr)},
        // geometries the image reader would refuse
        {"nhd 65536 cylinders", newdisk_nhd_ex_CHS(a.c_str(), 65536, 16, 63, 512, TRUE, nullptr, nullptr)},
        {"nhd 256 heads", newdisk_nhd_ex_CHS(a.c_str(), 100, 256, 63, 512, TRUE, nullptr, nullptr)},
        {"vpc 256 sectors", newdisk_vpcvhd_ex_CHS(a.c_str(), 100, 16, 256, 512, FALSE, TRUE, nullptr, nullptr)},
        {"hdi 768-byte sectors", newdisk_hdi_ex_CHS(a.c_str(), 100, 16, 63, 768, TRUE, nullptr, nullptr)},
        {"nhd no heads", newdisk_nhd_ex_CHS(a.c_str(), 1000, 0, 63, 512, TRUE, nullptr, nullptr)},
        // the HDI header holds the data size in 32 bits
        {"hdi 4 GB", newdisk_hdi_ex_CHS(a.c_str(), 8192, 16, 64, 512, TRUE, nullptr, nullptr)},
        {"nhd huge product", newdisk_nhd_ex_CHS(a.c_str(), 0xFFFFFFFF, 0xFFFF, 0xFFFF, 0xFFFF, TRUE, nullptr, nullptr)},
        {"no path", newdisk_nhd("", 40)},
        {"null path", newdisk_thd(nullptr, 20)},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(c.result, FAILURE) << c.what;
        EXPECT_FALSE(tmp.exists("x.img")) << c.what;
    }
}

// NHD sizes the new-disk dialog offers, up to 8000 MB, by the geometry
// table: the header, the file length, the boot sector and a zero last
// sector; the zeros are a hole, so the large images cost no disk room.
TEST_F(NewDisk, NhdLargeSizes) {
    // The geometry changes between 4351 and 4352 MB: 4351 x 15 = 65265 cylinders of 8 x 17, then
    // 4352 x 255 / 126 = 8807, rounded down, of 16 x 63.
    const struct {
        UINT mb;
        UINT32 cylinders;
        UINT16 heads, sectors;
    } cases[] = {
        {2047, 2047 * 15, 8, 17},
        {4351, 4351 * 15, 8, 17},
        {4352, 4352 * 255 / 126, 16, 63},
        {8000, 8000 * 255 / 126, 16, 63},
    };
    for (const auto &c : cases) {
        const std::string path = p("big.nhd");
        ASSERT_EQ(newdisk_nhd(path.c_str(), c.mb), SUCCESS) << c.mb;
        // Widened before multiplying, since 8000 MB comes to 8355594240 bytes, beyond 32 bits.
        const UINT64 data = static_cast<UINT64>(c.cylinders) * c.heads * c.sectors * 512;
        EXPECT_EQ(std::filesystem::file_size(path), 512 + data) << c.mb;
        struct stat st;
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        // st_blocks counts units of 512 bytes really allocated, whatever the file length says.
        EXPECT_LT(static_cast<UINT64>(st.st_blocks) * 512, 64 * 1024 * 1024u) << c.mb;
        FILE *f = fopen(path.c_str(), "rb");
        ASSERT_NE(f, nullptr);
        // The tail starts out non-zero, so a read that delivers nothing can't pass for a sector of
        // zeros.
        std::string head(1024, '\0'), tail(512, '\1');
        EXPECT_EQ(fread(head.data(), 1, head.size(), f), head.size());
        ASSERT_EQ(fseeko(f, static_cast<off_t>(512 + data - 512), SEEK_SET), 0);
        EXPECT_EQ(fread(tail.data(), 1, tail.size(), f), tail.size());
        fclose(f);
        EXPECT_EQ(le32(head, 276), c.cylinders) << c.mb;
        EXPECT_EQ(le16(head, 280), c.heads) << c.mb;
        EXPECT_EQ(le16(head, 282), c.sectors) << c.mb;
        expect_bootprogram(head, 512);
        EXPECT_EQ(static_cast<UINT8>(head[1022]), 0x55);
        EXPECT_TRUE(allzero(tail, 0, tail.size())) << c.mb;
        std::filesystem::remove(path);
    }
}

// The largest size the dialog offers opens again as a hard disk of the
// whole geometry; its last sector reads as zeros.
TEST_F(NewDisk, Nhd8000MBOpensAsHardDisk) {
    ASSERT_EQ(newdisk_nhd(p("a.nhd").c_str(), 8000), SUCCESS);
    memset(&vq7cfg, 0, sizeof(vq7cfg));
    headless_reset();
    sxsi_initialize();
    ASSERT_EQ(sxsi_setdevtype(0x00, SXSIDEV_HDD), SUCCESS);
    ASSERT_EQ(sxsi_devopen(0x00, p("a.nhd").c_str()), SUCCESS);
    const SXSIDEV sxsi = sxsi_getptr(0x00);
    EXPECT_EQ(sxsi->totals, 16190LL * 16 * 63);
    EXPECT_EQ(sxsi->cylinders, 16190);
    UINT8 buf[512];
    // Filled with FFh so that the zeros found later must come from the read.
    memset(buf, 0xFF, sizeof(buf));
    // Sectors count from 0, so the last one is the total less one.
    EXPECT_EQ(sxsi_read(0x00, 16190LL * 16 * 63 - 1, buf, sizeof(buf)), 0x00);
    EXPECT_TRUE(std::all_of(buf, buf + sizeof(buf), [](UINT8 b) { return b == 0; }));
    sxsi_alltrash();
}

// A fixed VirtualPC disk of 8000 MB: the data area, then the footer.
TEST_F(NewDisk, VirtualPcFixed8000MB) {
    ASSERT_EQ(newdisk_vpcvhd(p("a.vhd").c_str(), 8000), SUCCESS);
    const UINT64 data = 16190ULL * 16 * 63 * 512;
    ASSERT_EQ(std::filesystem::file_size(p("a.vhd")), data + 512);
    FILE *f = fopen(p("a.vhd").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    std::string footer(512, '\0');
    ASSERT_EQ(fseeko(f, static_cast<off_t>(data), SEEK_SET), 0);
    EXPECT_EQ(fread(footer.data(), 1, footer.size(), f), footer.size());
    fclose(f);
    EXPECT_EQ(footer.substr(0, 8), "conectix");
    EXPECT_EQ(be64(footer, 48), data);
    EXPECT_EQ(be32(footer, 56), 16190u << 16 | 16 << 8 | 63);
    EXPECT_EQ(be32(footer, 64), onescomplement(footer, 0, 512, 64));
}

TEST_F(NewDisk, ExactlyOneMegabyteIsAccepted) {
    // 16 x 1 x 128 x 512 is exactly 100000h bytes, the smallest size allowed; the refused case
    // above, 8 x 1 x 255 x 512, is 4096 bytes short.
    ASSERT_EQ(newdisk_nhd_ex_CHS(p("a.nhd").c_str(), 16, 1, 128, 512, TRUE, nullptr, nullptr), SUCCESS);
    EXPECT_EQ(tmp.read("a.nhd").size(), 512u + 0x100000u);
}

TEST_F(NewDisk, CancelRemovesPartialFile) {
    UINT progress = 99;
    // Raised before the call, so the cancellation needs no second thread.
    volatile int cancel = 1;
    EXPECT_EQ(newdisk_hdi_ex(p("a.hdi").c_str(), 40, FALSE, &progress, &cancel), FAILURE);
    EXPECT_FALSE(tmp.exists("a.hdi"));
    EXPECT_GT(progress, 0u);
    EXPECT_LT(progress, 100u);
}

// A write that the host refuses part-way (file size limit) fails and the
// partial file is gone; floppies too.
TEST_F(NewDisk, ShortWriteRemovesPartialFile) {
    struct rlimit old;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // The default action of this signal ends the process; ignored, the write past the limit
    // returns an error instead.
    auto oldsig = signal(SIGXFSZ, SIG_IGN);
    struct rlimit lim = old;
    // Lower than all three images, the smallest being the floppy of 1474560 bytes. Only the soft
    // limit changes, so the old one can be set again without privileges.
    lim.rlim_cur = 1000000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &lim), 0);
    const BOOL nhd = newdisk_nhd(p("a.nhd").c_str(), 40);
    const BOOL vpc = newdisk_vpcvhd(p("a.vhd").c_str(), 2);
    const BOOL fdd = newdisk_144mb_fdd(p("a.hdm").c_str());
    // The limit and the signal action belong to the whole process, so both are put back before any
    // check can report or end the test.
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldsig);
    EXPECT_EQ(nhd, FAILURE);
    EXPECT_EQ(vpc, FAILURE);
    EXPECT_EQ(fdd, FAILURE);
    EXPECT_FALSE(tmp.exists("a.nhd"));
    EXPECT_FALSE(tmp.exists("a.vhd"));
    EXPECT_FALSE(tmp.exists("a.hdm"));
}

TEST_F(NewDisk, UnwritableFolderReportsFailure) {
    // The parent folder does not exist, so the file can't even be opened; this is the failure
    // before the first write, for a hard disk and a floppy.
    EXPECT_EQ(newdisk_thd(p("missing/a.thd").c_str(), 20), FAILURE);
    EXPECT_EQ(newdisk_fdd(p("missing/a.d88").c_str(), 0x20, "x"), FAILURE);
}

}  // namespace
