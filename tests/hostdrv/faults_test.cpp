// Requests that fail: the guest gets DOS's error and no host file changes.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "cpumem.h"
#include "generic/hostdrv.h"
#include "hostdrv_fixture.h"
#include "pccore.h"

namespace {

constexpr UINT RW = HDFMODE_WRITE;
constexpr UINT RWD = HDFMODE_WRITE | HDFMODE_DELETE;
constexpr UINT ALL_HANDLES = 256;

using HostDrvFaults = HostDrvTest;

// Every host handle in use: every kind of open is "too many open files",
// refused before the file is touched.
TEST_F(HostDrvFaults, NoFreeHandleLeavesFilesAsTheyWere) {
    hostwrite(share("keep.txt"), "precious bytes");
    hostwrite(share("open.txt"), "x");
    ASSERT_EQ(mount(RWD), "ok");
    for (UINT i = 0; i < ALL_HANDLES; i++) {
        setname("\\OPEN.TXT");
        newsft(0);
        ASSERT_FALSE(call(0x16).cf) << i;
    }
    struct CASE {
        const char *what;
        UINT al;
        UINT16 action;    // extended open only
        const char *name;
        UINT16 err;
    };
    const CASE cases[] = {
        {"create over a file", 0x17, 0, "\\KEEP.TXT", 4},
        {"create a new file", 0x17, 0, "\\NEW.TXT", 4},
        {"extended open, replace", 0x2E, 0x12, "\\KEEP.TXT", 4},
        {"extended open, create", 0x2E, 0x10, "\\NEW.TXT", 4},
        {"extended open, open", 0x2E, 0x01, "\\KEEP.TXT", 4},
        {"open", 0x16, 0, "\\KEEP.TXT", 4},
    };
    for (const CASE &c : cases) {
        setname(c.name);
        setext(c.action, 2);
        newsft(2);
        const HDRVREPLY r = call(c.al);
        EXPECT_TRUE(r.cf) << c.what;
        EXPECT_EQ(r.ax, c.err) << c.what;
        EXPECT_EQ(hostread(share("keep.txt")), "precious bytes") << c.what;
        EXPECT_FALSE(std::filesystem::exists(share("NEW.TXT"))) << c.what;
    }
    // with one handle back the same create goes through and truncates
    memr_write16(0x2000, 0x0500 + 11, 0);
    memr_write16(0x2000, 0x0500 + 5, 0x8040 | 7);
    ASSERT_FALSE(call(0x06).cf);
    setname("\\KEEP.TXT");
    newsft(2);
    ASSERT_FALSE(call(0x17).cf);
    EXPECT_EQ(hostread(share("keep.txt")), "");
}

// A folder that is missing, or a file, along the path: DOS's "path not found".
TEST_F(HostDrvFaults, MissingFolderAlongThePathIsPathNotFound) {
    hostwrite(share("file.txt"), "x");
    ASSERT_EQ(mount(RWD), "ok");
    const struct {
        const char *what;
        UINT al;
    } ops[] = {
        {"open", 0x16}, {"create", 0x17}, {"make folder", 0x03}, {"delete", 0x13},
        {"rename", 0x11}, {"extended open", 0x2E}, {"get attributes", 0x0F}, {"set attributes", 0x0E},
    };
    for (const char *path : {"\\MISSING\\X.TXT", "\\FILE.TXT\\X.TXT", "\\MISSING\\DEEPER\\X.TXT"}) {
        for (const auto &op : ops) {
            setname(path, "\\Y.TXT");
            setext(0x11, 2);
            newsft(2);
            const HDRVREPLY r = call(op.al);
            EXPECT_TRUE(r.cf) << op.what << " " << path;
            EXPECT_EQ(r.ax, 3) << op.what << " " << path;
        }
    }
    // the target folder of a rename too
    setname("\\FILE.TXT", "\\MISSING\\Y.TXT");
    EXPECT_EQ(call(0x11).ax, 3);
    // a missing name in a folder that exists is "file not found"
    for (UINT al : {0x0Fu, 0x0Eu}) {
        setname("\\NOSUCH.TXT");
        const HDRVREPLY r = call(al);
        EXPECT_TRUE(r.cf) << al;
        EXPECT_EQ(r.ax, 2) << al;
    }
    EXPECT_EQ(hostread(share("file.txt")), "x");
    EXPECT_EQ(snapshot(share()).size(), 1u);
}

// The root folder given another name, and a link put in its place while the
// drive is mounted: the guest still works in the folder that was mounted.
TEST_F(HostDrvFaults, RootReplacedByALinkKeepsTheMountedFolder) {
    hostwrite(share("ORIG.TXT"), "original");
    hostwrite(outside("SECRET.TXT"), "secret");
    ASSERT_EQ(mount(RW), "ok");
    const std::string moved = tmp.path("moved");
    std::filesystem::rename(share(), moved);
    ASSERT_EQ(symlink(outside().c_str(), share().c_str()), 0);

    setname("\\SECRET.TXT");
    newsft(0);
    EXPECT_EQ(call(0x16).ax, 2);
    setname("\\ORIG.TXT");
    newsft(0);
    ASSERT_FALSE(call(0x16).cf);
    setdta(std::string(8, '\0'));
    ASSERT_FALSE(call(0x08, 8).cf);
    EXPECT_EQ(dta(8), "original");
    call(0x06);
    setname("\\NEW.TXT");
    newsft(2);
    ASSERT_FALSE(call(0x17).cf);
    call(0x06);
    EXPECT_TRUE(std::filesystem::exists(moved + "/NEW.TXT"));
    EXPECT_FALSE(std::filesystem::exists(outside("NEW.TXT")));
    setname("\\????????.???");
    setfcb("???????????");
    setsrchattr(0);
    std::vector<std::string> names;
    for (HDRVREPLY r = call(0x1B); !r.cf; r = call(0x1C)) {
        names.push_back(dirrecname());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"NEW     TXT", "ORIG    TXT"}));

    // mounted afresh the root is a link, and it is refused
    ask("close_hostdrv");
    EXPECT_EQ(ask("open_hostdrv"), "ng");
    // so is a link named with a trailing separator
    std::snprintf(vq7cfg.hdrvroot, sizeof(vq7cfg.hdrvroot), "%s/", share().c_str());
    EXPECT_EQ(ask("open_hostdrv"), "ng");
}

// The root named through a link with "." or "..": the link check is made on
// the folder that is opened, so none of these spellings mounts, while such
// spellings of a real folder mount that folder.
TEST_F(HostDrvFaults, RootSpelledThroughALinkIsRefused) {
    // the link's target is deep/inner; deep/x is "<link>/../x" to the kernel
    const std::string deep = tmp.path("deep");
    std::filesystem::create_directories(deep + "/inner");
    std::filesystem::create_directories(deep + "/x");
    const std::string link = tmp.path("link");
    ASSERT_EQ(symlink((deep + "/inner").c_str(), link.c_str()), 0);
    hostwrite(share("HERE.TXT"), "here");
    ASSERT_EQ(mount(0), "ok");
    ask("close_hostdrv");
    for (const std::string &root : {link + "/.", link + "/./", link + "/../x", link + "/../link", link + "//."}) {
        std::snprintf(vq7cfg.hdrvroot, sizeof(vq7cfg.hdrvroot), "%s", root.c_str());
        EXPECT_EQ(ask("open_hostdrv"), "ng") << root;
        ask("close_hostdrv");
    }
    for (const std::string &root : {share() + "/.", share() + "/./", outside() + "/../share", share() + "//"}) {
        std::snprintf(vq7cfg.hdrvroot, sizeof(vq7cfg.hdrvroot), "%s", root.c_str());
        ASSERT_EQ(ask("open_hostdrv"), "ok") << root;
        setname("\\HERE.TXT");
        newsft(0);
        EXPECT_FALSE(call(0x16).cf) << root;
        call(0x06);
        ask("close_hostdrv");
    }
}

// A new root setting while mounted is opened at the next request, under the
// same rule.
TEST_F(HostDrvFaults, ChangedRootSettingOpensTheNewFolder) {
    hostwrite(outside("THERE.TXT"), "there");
    hostwrite(share("HERE.TXT"), "here");
    ASSERT_EQ(mount(0), "ok");
    std::snprintf(vq7cfg.hdrvroot, sizeof(vq7cfg.hdrvroot), "%s", outside().c_str());
    setname("\\THERE.TXT");
    newsft(0);
    EXPECT_FALSE(call(0x16).cf);
    call(0x06);
    const std::string link = tmp.path("link");
    ASSERT_EQ(symlink(share().c_str(), link.c_str()), 0);
    std::snprintf(vq7cfg.hdrvroot, sizeof(vq7cfg.hdrvroot), "%s", link.c_str());
    setname("\\HERE.TXT");
    newsft(0);
    EXPECT_TRUE(call(0x16).cf);
}

// A DOS file ends below 4 GB: a write that would pass it finds the disk
// full and writes nothing.
TEST_F(HostDrvFaults, WritePastFourGigabytesIsRefused) {
    ASSERT_EQ(mount(RW), "ok");
    setname("\\BIG.DAT");
    newsft(2);
    ASSERT_FALSE(call(0x17).cf);
    setdta("abcd");
    ASSERT_FALSE(call(0x09, 4).cf);
    for (UINT32 pos : {0xFFFFFFF0u, 0xFFFFFFFFu}) {
        setsft32(21, pos);
        setdta(std::string(16, 'z'));
        const HDRVREPLY r = call(0x09, 16);
        EXPECT_TRUE(r.cf) << pos;
        EXPECT_EQ(r.ax, 0x27) << pos;
        EXPECT_EQ(sft32(21), pos);
        EXPECT_EQ(sft32(17), 4u);
    }
    call(0x06);
    EXPECT_EQ(std::filesystem::file_size(share("BIG.DAT")), 4u);
    EXPECT_EQ(hostread(share("BIG.DAT")), "abcd");
}

}  // namespace
