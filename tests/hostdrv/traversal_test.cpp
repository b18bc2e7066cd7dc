// Attempts to leave the share: every request fails, and nothing outside the
// root (nor inside it) is read, created or changed.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <unistd.h>

#include "cpumem.h"
#include "generic/hostdrv.h"
#include "hostdrv_fixture.h"
#include "pccore.h"
#include "statsave_file.h"

namespace {

// Plants a secret file beside the share and symbolic links to it inside, then checks that guest
// requests and loaded state data cannot reach it. SetUp records both directory trees, and
// expect_untouched compares them again after the requests. A test first mounts, then puts a name
// and file table entry in guest memory, and only then issues call(), which works on what was put
// there. The state tests instead build a byte image with section() and pass it to load().
class Traversal : public HostDrvTest {
protected:
    void SetUp() override {
        HostDrvTest::SetUp();
        hostwrite(outside("SECRET.TXT"), "secret");
        hostwrite(share("OK.TXT"), "fine");
        std::filesystem::create_directory(share("SUB"));
        // A link target is resolved from the directory holding the link, so the two links in the
        // root climb one level and the one in SUB climbs two.
        ASSERT_EQ(symlink("../outside", share("LINK").c_str()), 0);
        ASSERT_EQ(symlink("../outside/SECRET.TXT", share("FLINK.TXT").c_str()), 0);
        ASSERT_EQ(symlink("../../outside", share("SUB/UP").c_str()), 0);
        // Taken last, so the planted files and links count as the starting state. A test that adds
        // files to the share later cannot use expect_untouched.
        before_out = snapshot(outside());
        before_share = snapshot(share());
    }
    // The transfer area is checked too, because a leaking read changes neither tree. Six bytes are
    // just enough for "secret" at its start.
    void expect_untouched(const std::string &what) {
        EXPECT_EQ(snapshot(outside()), before_out) << what;
        EXPECT_EQ(snapshot(share()), before_share) << what;
        EXPECT_EQ(dta(6).find("secret"), std::string::npos) << what;
    }
    std::vector<std::string> before_out, before_share;
};

const char *const attacks[] = {
    "\\\\SECRET.TXT",
    "\\.\\SECRET.TXT",
    "\\..\\OUTSIDE\\SECRET.TXT",
    "\\..",
    "\\SUB\\..\\..\\OUTSIDE\\SECRET.TXT",
    "\\LINK\\SECRET.TXT",
    "\\LINK",
    "\\FLINK.TXT",
    "\\SUB\\UP\\SECRET.TXT",
    "\\../OUTSIDE/SECRET.TXT",
    "\\A/B",
    "\\/TMP",
    "/OUTSIDE",
    "\\SUB\\AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA",
};

struct OP {
    const char *name;
    UINT al;
    UINT16 sftmode;
};
// al is the function number given to call(); sftmode goes into both the extended open mode and the
// file table entry.
const OP ops[] = {
    {"open read", 0x16, 0}, {"open write", 0x16, 2}, {"create", 0x17, 2}, {"extended open", 0x2E, 2},
    {"mkdir", 0x03, 0},     {"rmdir", 0x01, 0},      {"delete", 0x13, 0}, {"get attributes", 0x0F, 0},
    {"set attributes", 0x0E, 0}, {"chdir", 0x05, 0}, {"find first", 0x1B, 0},
};

TEST_F(Traversal, EveryAttackFailsOnEveryOperation) {
    ASSERT_EQ(mount(HDFMODE_WRITE | HDFMODE_DELETE), "ok");
    // the harness reaches the share itself
    setname("\\OK.TXT");
    // Open, read and close must work on a legitimate file first; otherwise a broken harness would
    // make the attacks fail for the wrong reason.
    newsft(0);
    ASSERT_FALSE(call(0x16).cf);
    setsft32(17, 4);
    ASSERT_FALSE(call(0x08, 4).cf);
    ASSERT_EQ(dta(4), "fine");
    call(0x06);
    for (const char *attack : attacks) {
        for (const OP &op : ops) {
            const std::string what = std::string(op.name) + " " + attack;
            setname(attack);
            // Includes directories, so a search for \LINK is not refused merely by the attribute
            // filter.
            setsrchattr(0x16);
            setext(0x12, op.sftmode);    // create or replace
            newsft(op.sftmode);
            // Cleared so that text found there afterwards can only come from this request.
            setdta(std::string(64, '\0'));
            const std::string before = cdspath();
            const HDRVREPLY r = call(op.al, 64);
            EXPECT_TRUE(r.cf || !r.handled) << what;
            // Matters for chdir, which could report failure and still have moved the current
            // directory.
            EXPECT_EQ(cdspath(), before) << what;
            expect_untouched(what);
        }
        // as the source and as the target of a rename
        setname(attack, "\\STOLEN.TXT");
        // The other name of the pair is harmless in both renames, so only the attack can cause the
        // failure. Here carry itself is required; an unhandled request does not pass.
        EXPECT_TRUE(call(0x11).cf) << "rename from " << attack;
        setname("\\OK.TXT", attack);
        EXPECT_TRUE(call(0x11).cf) << "rename to " << attack;
        expect_untouched(std::string("rename ") + attack);
    }
}

// A 128-byte name without its NUL, and a root offset past the structure.
TEST_F(Traversal, UnterminatedNameAndBadRootOffset) {
    ASSERT_EQ(mount(HDFMODE_WRITE | HDFMODE_DELETE), "ok");
    setname("\\" + std::string(200, 'A'));
    newsft(2);
    EXPECT_TRUE(call(0x17).cf);
    EXPECT_TRUE(call(0x03).cf);
    // Written after the long-name calls, and followed by a valid name, so error 3 (path not found)
    // can only stem from the offset.
    memr_write16(0x2000, 0x0400 + 79, 0xFFF0);
    setname("\\NEW.TXT");
    newsft(2);
    const HDRVREPLY r = call(0x17);
    EXPECT_TRUE(r.cf);
    EXPECT_EQ(r.ax, 3);
    expect_untouched("bad root offset");
}

// A file slot number that no open file has.
TEST_F(Traversal, ForeignSlotNumbers) {
    ASSERT_EQ(mount(HDFMODE_WRITE), "ok");
    for (UINT slot : {0u, 1u, 255u, 0xFFFFu}) {
        newsft(2);
        memr_write16(0x2000, 0x0500 + 5, 0x8040 | 7);
        // Nothing has been opened in this test, so even slot 0 is foreign. Read and write must
        // give error 5 (access denied), while close still succeeds.
        memr_write16(0x2000, 0x0500 + 11, slot);
        setsft32(17, 100);
        EXPECT_EQ(call(0x08, 10).ax, 5) << slot;
        EXPECT_EQ(call(0x09, 10).ax, 5) << slot;
        EXPECT_FALSE(call(0x06).cf) << slot;
    }
    expect_untouched("slots");
}

// Builds a state image, low byte first: 24 bytes of header and status, then 4108 bytes a slot
// (length, 0, flags, 4096-byte path). Eight slots make 24 + 8 x 4108 = 32888 bytes. A path must
// not exceed 4096 bytes, as memcpy does not check.
std::vector<UINT8> section(const std::vector<std::pair<std::string, UINT32>> &slots) {
    std::vector<UINT8> b;
    auto put32 = [&b](UINT32 v) {
        for (int i = 0; i < 4; i++) {
            b.push_back(static_cast<UINT8>(v >> (8 * i)));
        }
    };
    put32(12);
    put32(static_cast<UINT32>(slots.size()));
    put32(0);
    const UINT8 st[12] = {1, 7, 5, 0, 0, 0, 0, 0x20, 0, 0, 0, 0};
    b.insert(b.end(), st, st + 12);
    for (const auto &s : slots) {
        put32(static_cast<UINT32>(s.first.size()));
        put32(0);
        put32(s.second);
        std::vector<UINT8> path(4096, 0);
        std::memcpy(path.data(), s.first.data(), s.first.size());
        b.insert(b.end(), path.begin(), path.end());
    }
    return b;
}

// Reads straight from the caller's vector without copying it, with only the size set in the
// header.
int load(const std::vector<UINT8> &data) {
    SFFILEH sf;
    std::memset(&sf.sfh, 0, sizeof(sf.sfh));
    sf.stat = 0;
    sf.fh = nullptr;
    sf.out = nullptr;
    sf.in = data.data();
    sf.sfh.hdr.size = static_cast<UINT32>(data.size());
    return hostdrv_sfload(&sf.sfh);
}

TEST_F(Traversal, TamperedStateOpensNothingOutside) {
    ASSERT_EQ(mount(HDFMODE_WRITE), "ok");
    // "./OK.TXT" and "SUB//../OK.TXT" lead to a file inside the share and must still be refused:
    // the form of the path counts, not just where it ends.
    const std::vector<std::pair<std::string, UINT32>> slots = {
        {"../outside/SECRET.TXT", 3}, {outside("SECRET.TXT"), 1}, {"LINK/SECRET.TXT", 1}, {"FLINK.TXT", 3},
        {"SUB/../../outside/SECRET.TXT", 1}, {"./OK.TXT", 1}, {"SUB//../OK.TXT", 1}, {"OK.TXT", 1},
    };
    // Refused paths do not fail the load. Their slots stay in the table with a null handle, so the
    // later slots keep their numbers.
    ASSERT_EQ(load(section(slots)), 0);
    ASSERT_EQ(hostdrv.fhdl.size(), slots.size());
    for (size_t i = 0; i + 1 < slots.size(); i++) {
        EXPECT_EQ(hostdrv.fhdl[i].hdl, nullptr) << slots[i].first;
    }
    EXPECT_NE(hostdrv.fhdl.back().hdl, nullptr);    // the honest one
    // the guest reads through the freed slots in vain
    for (UINT slot = 0; slot + 1 < slots.size(); slot++) {
        newsft(0);
        memr_write16(0x2000, 0x0500 + 5, 0x8040 | 7);
        memr_write16(0x2000, 0x0500 + 11, slot);
        setsft32(17, 6);
        EXPECT_EQ(call(0x08, 6).ax, 5);
    }
    expect_untouched("state");
}

TEST_F(Traversal, StateRightsAreTheCurrentOnes) {
    ASSERT_EQ(mount(0), "ok");
    // Flags 3 ask for writing, which mount(0) does not grant; the same file with flags 1 opens.
    ASSERT_EQ(load(section({{"OK.TXT", 3}, {"OK.TXT", 1}})), 0);
    EXPECT_EQ(hostdrv.fhdl[0].hdl, nullptr);    // write slot without the right
    EXPECT_NE(hostdrv.fhdl[1].hdl, nullptr);
    std::vector<UINT8> bad = section({});
    // The first header word becomes 13 instead of 12.
    bad[0] = 13;
    EXPECT_EQ(load(bad), -1);
    std::vector<UINT8> many = section({});
    // The slot count becomes 0x0000FFFF = 65535 with no slot data behind it.
    many[4] = 0xFF;
    many[5] = 0xFF;
    EXPECT_EQ(load(many), -1);
    // The first load left two slots, so a failed load must also empty the table.
    EXPECT_TRUE(hostdrv.fhdl.empty());
}

TEST_F(Traversal, SavedStateRestoresOpenFileAndSearch) {
    hostwrite(share("A.TXT"), "1");
    hostwrite(share("B.TXT"), "2");
    ASSERT_EQ(mount(0), "ok");
    setname("\\OK.TXT");
    newsft(0);
    ASSERT_FALSE(call(0x16).cf);
    // Matches A, B and OK; FLINK.TXT fits the pattern too, but the count of two below shows that
    // links are not listed.
    setname("\\????????.TXT");
    setfcb("????????TXT");
    setsrchattr(0);
    ASSERT_FALSE(call(0x1B).cf);
    const std::string first = dirrecname();
    std::vector<UINT8> out;
    SFFILEH sf;
    std::memset(&sf.sfh, 0, sizeof(sf.sfh));
    sf.stat = SFFILEH_WRITE;
    sf.fh = nullptr;
    sf.out = &out;
    sf.in = nullptr;
    ASSERT_EQ(hostdrv_sfsave(&sf.sfh), 0);
    ASSERT_GT(out.size(), sizeof(sf.sfh.hdr));
    // load() supplies its own header, so only the bytes after the saved one are passed on.
    const std::vector<UINT8> data(out.begin() + sizeof(sf.sfh.hdr), out.end());
    // Drops the live state, so the mount, open file and search position used below come from the
    // loaded data. The guest's file table entry is left as it was and must still fit its slot.
    hostdrv_reset();
    ASSERT_EQ(load(data), 0);
    EXPECT_EQ(hostdrv.stat.is_mount, 1);
    ASSERT_FALSE(call(0x08, 4).cf);
    EXPECT_EQ(dta(4), "fine");
    std::vector<std::string> rest;
    for (HDRVREPLY r = call(0x1C); !r.cf; r = call(0x1C)) {
        rest.push_back(dirrecname());
    }
    EXPECT_EQ(rest.size(), 2u);    // A, B and OK less the first
    EXPECT_EQ(std::find(rest.begin(), rest.end(), first), rest.end());
}

}  // namespace
