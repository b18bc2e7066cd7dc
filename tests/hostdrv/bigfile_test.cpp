// A host file longer than DOS can address (5 GB and 10 bytes, sparse): the
// guest sees the largest size DOS holds and can read up to it, and nothing
// it asks for changes a byte or the length of the host file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "cpumem.h"
#include "generic/hostdrv.h"
#include "hostdrv_fixture.h"

namespace {

constexpr UINT64 GB = 1ull << 30;
constexpr UINT64 BIGSIZE = 5 * GB + 10;
constexpr UINT32 DOSMAX = 0xFFFFFFFFu;
constexpr UINT RWD = HDFMODE_WRITE | HDFMODE_DELETE;
constexpr UINT SFT_ATTR = 4, SFT_SIZE = 17, SFT_POS = 21;

// Marks written into the sparse file, and the places sampled afterwards.
const std::vector<std::pair<UINT64, std::string>> marks = {
    {0, "head of the file"},
    {0xFFFFFFF0ull, "last DOS bytes!X"},    // the 16th byte is past the reported end
    {1ull << 32, "at four gigabytes"},
    {BIGSIZE - 10, "tail bytes"},
};

std::string pread_at(const std::string &path, UINT64 at, size_t len) {
    std::string r(len, '\0');
    const int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0) {
        return "<missing>";
    }
    const ssize_t n = pread(fd, r.data(), len, static_cast<off_t>(at));
    close(fd);
    r.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return r;
}

class HostDrvBigFile : public HostDrvTest {
protected:
    void SetUp() override {
        HostDrvTest::SetUp();
        big = share("BIG.DAT");
        makebig(big);
    }

    // The sparse file with its marks, grown in place when it exists.
    static void makebig(const std::string &path) {
        const int fd = open(path.c_str(), O_RDWR | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(ftruncate(fd, static_cast<off_t>(BIGSIZE)), 0);
        for (const auto &m : marks) {
            ASSERT_EQ(pwrite(fd, m.second.data(), m.second.size(), static_cast<off_t>(m.first)),
                      static_cast<ssize_t>(m.second.size()));
        }
        close(fd);
    }

    // Length and every mark as written; a few bytes around the 1 GB and
    // 4 GB marks, where a cut or a wrapped append would land, still zero.
    void expect_unchanged(const std::string &path, const std::string &what) {
        struct stat st;
        ASSERT_EQ(stat(path.c_str(), &st), 0) << what;
        EXPECT_EQ(static_cast<UINT64>(st.st_size), BIGSIZE) << what;
        for (const auto &m : marks) {
            EXPECT_EQ(pread_at(path, m.first, m.second.size()), m.second) << what << " at " << m.first;
        }
        for (UINT64 at : {GB - 8, GB, 5 * GB - 8}) {
            EXPECT_EQ(pread_at(path, at, 8), std::string(8, '\0')) << what << " at " << at;
        }
    }

    // The entry at ES:DI as an opened file of slot 'slot'.
    void sftforslot(UINT slot, UINT16 openmode, UINT32 size, UINT32 pos) {
        newsft(openmode);
        memr_write16(0x2000, 0x0500 + 5, 0x8040 | 7);
        memr_write16(0x2000, 0x0500 + 11, slot);
        setsft32(SFT_SIZE, size);
        setsft32(SFT_POS, pos);
    }

    std::string big;
};

TEST_F(HostDrvBigFile, ListedAndOpenedAtTheLargestDosSizeReadOnly) {
    ASSERT_EQ(mount(RWD), "ok");
    setname("\\BIG.DAT");
    setsrchattr(0);
    ASSERT_FALSE(call(0x1B).cf);
    EXPECT_EQ(dirrecname(), "BIG     DAT");
    EXPECT_EQ(dirrecsize(), DOSMAX);
    EXPECT_EQ(dirrecattr() & 0x01, 0x01);

    setname("\\BIG.DAT");
    const HDRVREPLY attr = call(0x0F);
    ASSERT_FALSE(attr.cf);
    EXPECT_EQ(attr.ax & 0x01, 0x01);

    newsft(0);
    ASSERT_FALSE(call(0x16).cf);
    EXPECT_EQ(sft32(SFT_SIZE), DOSMAX);
    EXPECT_EQ(memr_read8(0x2000, 0x0500 + SFT_ATTR) & 0x01, 0x01);
    setdta(std::string(32, '\0'));
    ASSERT_FALSE(call(0x08, 16).cf);
    EXPECT_EQ(dta(16), "head of the file");

    // reads near the reported end: cut at it, the bytes are the host's
    setsft32(SFT_POS, 0xFFFFFFF0u);
    setdta(std::string(32, '\0'));
    const HDRVREPLY r = call(0x08, 32);
    ASSERT_FALSE(r.cf);
    EXPECT_EQ(r.cx, 15);
    EXPECT_EQ(dta(16), std::string("last DOS bytes!") + '\0');
    EXPECT_EQ(sft32(SFT_POS), DOSMAX);
    EXPECT_EQ(call(0x08, 16).cx, 0);

    // seek from the end: the position DOS would write an append at
    call(0x21, 0, 4);
    EXPECT_EQ(sft32(SFT_POS), DOSMAX - 4);
    ASSERT_FALSE(call(0x08, 4).cf);
    EXPECT_EQ(dta(4), "tes!");
    call(0x06);
    expect_unchanged(big, "read");
}

// Every request that would write, cut or set the length is access denied.
TEST_F(HostDrvBigFile, EveryWriteIsRefused) {
    ASSERT_EQ(mount(RWD), "ok");
    struct CASE {
        const char *what;
        UINT al;
        UINT16 action;    // extended open
        UINT16 mode;      // open mode of the entry or of the extended open
    };
    const CASE cases[] = {
        {"open for writing", 0x16, 0, 1},
        {"open for reading and writing", 0x16, 0, 2},
        {"create over it", 0x17, 0, 2},
        {"extended open, replace", 0x2E, 0x12, 2},
        {"extended open, replace for reading", 0x2E, 0x02, 0},
        {"extended open, open for writing", 0x2E, 0x01, 2},
        {"extended open, create new", 0x2E, 0x10, 2},
        {"set attributes", 0x0E, 0, 0},
    };
    for (const CASE &c : cases) {
        setname("\\BIG.DAT");
        setext(c.action, c.mode);
        newsft(c.mode);
        const HDRVREPLY r = call(c.al);
        EXPECT_TRUE(r.cf) << c.what;
        EXPECT_EQ(r.ax, 5) << c.what;
    }
    expect_unchanged(big, "opens");

    // an open for reading through the extended open still works
    setname("\\BIG.DAT");
    setext(0x01, 0);
    newsft(0);
    const HDRVREPLY r = call(0x2E);
    ASSERT_FALSE(r.cf);
    EXPECT_EQ(r.cx, 1);
    EXPECT_EQ(sft32(SFT_SIZE), DOSMAX);
    call(0x06);

    // renamed, it is the same file
    setname("\\BIG.DAT", "\\BIG2.DAT");
    ASSERT_FALSE(call(0x11).cf);
    expect_unchanged(share("BIG2.DAT"), "rename");
}

// A file opened for writing while small and grown on the host (or brought
// back by a state): no write reaches it, of nothing (DOS's way to set the
// length) or of bytes, at the end DOS sees or anywhere else.
TEST_F(HostDrvBigFile, WritesThroughAnOpenHandleAreRefused) {
    const std::string grown = share("GROWN.DAT");
    hostwrite(grown, "");
    ASSERT_EQ(mount(RWD), "ok");
    setname("\\GROWN.DAT");
    newsft(2);
    ASSERT_FALSE(call(0x16).cf);
    const UINT slot = sft16(11);
    makebig(grown);

    struct CASE {
        const char *what;
        UINT32 pos;
        std::string bytes;
    };
    const CASE cases[] = {
        {"write of nothing at 1 GB", static_cast<UINT32>(GB), ""},
        {"write of nothing at the reported end", DOSMAX, ""},
        {"append of 8 bytes at the reported end", DOSMAX - 8, "APPENDED"},
        {"write at the start", 0, "overwrite"},
    };
    for (const CASE &c : cases) {
        sftforslot(slot, 2, DOSMAX, c.pos);
        setdta(c.bytes);
        const HDRVREPLY r = call(0x09, static_cast<UINT16>(c.bytes.size()));
        EXPECT_TRUE(r.cf) << c.what;
        EXPECT_EQ(r.ax, 5) << c.what;
        EXPECT_EQ(sft32(SFT_SIZE), DOSMAX) << c.what;
        EXPECT_EQ(sft32(SFT_POS), c.pos) << c.what;
    }
    sftforslot(slot, 2, DOSMAX, 0);
    EXPECT_FALSE(call(0x07).cf);    // commit
    EXPECT_FALSE(call(0x06).cf);    // close
    expect_unchanged(grown, "writes");
}

}  // namespace
