// Redirector requests on a share, with the host folder checked afterwards.
#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "generic/hostdrv.h"
#include "hostdrv_fixture.h"
#include "pccore.h"

namespace {

constexpr UINT RW = HDFMODE_WRITE;
// Deleting is a right of its own; RW alone does not include it.
constexpr UINT RWD = HDFMODE_WRITE | HDFMODE_DELETE;

using HostDrv = HostDrvTest;

TEST_F(HostDrv, MountOnceAndOnlyWithRoot) {
    EXPECT_EQ(mount(0), "ok");
    // A second open is refused while the drive is mounted, and the next call shows the first mount
    // still answering.
    EXPECT_EQ(ask("open_hostdrv"), "ng");
    // Function 0 is the installation check: AL comes back as 0xFF when the redirector is there.
    EXPECT_EQ(call(0x00).ax & 0xFF, 0xFF);
    ask("close_hostdrv");
    EXPECT_FALSE(call(0x00).handled);
    EXPECT_EQ(ask("open_hostdrv"), "ok");
    // a reset unmounts; without a root, or disabled, nothing mounts
    vq7cfg.hdrvroot[0] = '\0';
    // Without this reset the drive would still be mounted, and "ng" would say nothing about the
    // empty root.
    pccore_reset();
    EXPECT_EQ(ask("open_hostdrv"), "ng");
    std::snprintf(vq7cfg.hdrvroot, sizeof(vq7cfg.hdrvroot), "%s", share().c_str());
    vq7cfg.hdrvenable = 0;
    EXPECT_EQ(ask("open_hostdrv"), "ng");
    // a relative or missing root
    vq7cfg.hdrvenable = 1;
    std::snprintf(vq7cfg.hdrvroot, sizeof(vq7cfg.hdrvroot), "share");
    EXPECT_EQ(ask("open_hostdrv"), "ng");
    std::snprintf(vq7cfg.hdrvroot, sizeof(vq7cfg.hdrvroot), "%s", share("missing").c_str());
    EXPECT_EQ(ask("open_hostdrv"), "ng");
}

// With no rights given, reading works and each way to change the share returns 5, access denied.
// The host file is lower case while the guest asks in upper case.
TEST_F(HostDrv, ReadOnlyShare) {
    hostwrite(share("readme.txt"), "0123456789");
    ASSERT_EQ(mount(0), "ok");
    setname("\\README.TXT");
    newsft(0);
    HDRVREPLY r = call(0x16);
    ASSERT_FALSE(r.cf) << r.ax;
    EXPECT_EQ(sft16(4) & 1, 1);            // reported read-only
    EXPECT_EQ(sft32(17), 10u);
    r = call(0x08, 100);                   // more than the rest
    ASSERT_FALSE(r.cf);
    // Asking for 100 bytes of a 10-byte file is no error: CX returns the 10 that were read, and
    // the position moves by the same 10.
    EXPECT_EQ(r.cx, 10);
    EXPECT_EQ(dta(10), "0123456789");
    EXPECT_EQ(sft32(21), 10u);
    r = call(0x09, 4);                     // no write right
    EXPECT_TRUE(r.cf);
    EXPECT_EQ(r.ax, 5);
    call(0x06);
    setname("\\NEW.TXT");
    newsft(2);
    r = call(0x17);
    EXPECT_TRUE(r.cf);
    EXPECT_EQ(r.ax, 5);
    setname("\\README.TXT");
    // Write access is refused at the open itself, not at a later write.
    newsft(2);                             // open for read/write
    r = call(0x16);
    EXPECT_EQ(r.ax, 5);
    setname("\\README.TXT");
    r = call(0x13);
    EXPECT_EQ(r.ax, 5);
    // The error codes alone would not prove that the host side was left alone.
    EXPECT_EQ(hostread(share("readme.txt")), "0123456789");
    EXPECT_FALSE(std::filesystem::exists(share("NEW.TXT")));
}

TEST_F(HostDrv, CreateWriteTruncateAndSeek) {
    ASSERT_EQ(mount(RW), "ok");
    setname("\\NEW.TXT");
    newsft(2);
    HDRVREPLY r = call(0x17);
    ASSERT_FALSE(r.cf) << r.ax;
    setdta(std::string(100, 'x'));
    r = call(0x09, 100);
    ASSERT_FALSE(r.cf);
    EXPECT_EQ(sft32(17), 100u);
    EXPECT_EQ(hostread(share("NEW.TXT")), std::string(100, 'x'));
    // a write of nothing at 10 sets the length there
    setsft32(21, 10);
    r = call(0x09, 0);
    ASSERT_FALSE(r.cf);
    EXPECT_EQ(sft32(17), 10u);
    EXPECT_EQ(hostread(share("NEW.TXT")).size(), 10u);
    // seek from the end
    r = call(0x21, 0, 3);
    EXPECT_FALSE(r.cf);
    // The distance counts back from the end: 10 - 3 = 7. AX returns the distance that was applied.
    EXPECT_EQ(sft32(21), 7u);
    EXPECT_EQ(r.ax, 3);
    r = call(0x21, 0, 30);
    // 30 is more than the length of 10, so the position stops at 0 instead of going below it, and
    // AX returns 10, the distance really moved.
    EXPECT_EQ(sft32(21), 0u);
    EXPECT_EQ(r.ax, 10);
    r = call(0x06);
    EXPECT_FALSE(r.cf);
    // no name without extension gets a trailing dot
    setname("\\NOEXT");
    newsft(2);
    ASSERT_FALSE(call(0x17).cf);
    call(0x06);
    EXPECT_TRUE(std::filesystem::exists(share("NOEXT")));
}

// Host names are reduced to 8.3 form for the guest: blanks and "+" are dropped, then the parts are
// cut. "My Document.text" becomes MYDOCUME and TEX, "a+b.txt" becomes AB and TXT, and "+++" has no
// character left, so it is not listed.
TEST_F(HostDrv, NamesAndSearch) {
    hostwrite(share("readme.txt"), "a");
    hostwrite(share("My Document.text"), "bb");
    hostwrite(share("a+b.txt"), "c");
    hostwrite(share("+++"), "d");
    std::filesystem::create_directory(share("sub"));
    ASSERT_EQ(mount(RW), "ok");
    setname("\\????????.???");
    setfcb("???????????");
    // Attribute 0x10 lets folders into the result; files are found in either case.
    setsrchattr(0x10);
    std::vector<std::string> names;
    HDRVREPLY r = call(0x1B);
    while (!r.cf) {
        names.push_back(dirrecname());
        r = call(0x1C);
    }
    // The search ends with 18, "no more files", and not with some other error.
    EXPECT_EQ(r.ax, 18);
    // The host's directory order is not fixed, so the names are compared sorted.
    std::sort(names.begin(), names.end());
    const std::vector<std::string> want = {".          ", "..         ", "AB      TXT", "MYDOCUMETEX",
                                           "README  TXT", "SUB        "};
    EXPECT_EQ(names, want);
    // the volume label alone
    setsrchattr(0x08);
    r = call(0x1B);
    ASSERT_FALSE(r.cf);
    // With 0x08 as the only attribute the first match is the label, not one of the files.
    EXPECT_EQ(dirrecname(), "_HOSTDRIVE_");
    EXPECT_EQ(dirrecattr(), 0x08);
}

TEST_F(HostDrv, FoldersAndPathErrors) {
    hostwrite(share("file.txt"), "x");
    ASSERT_EQ(mount(RWD), "ok");
    setname("\\DIR");
    ASSERT_FALSE(call(0x03).cf);
    EXPECT_TRUE(std::filesystem::is_directory(share("DIR")));
    setname("\\DIR");
    EXPECT_EQ(call(0x03).ax, 5);           // exists
    setname("\\DIR");
    ASSERT_FALSE(call(0x05).cf);
    // A successful change of folder is written into the guest's current-directory structure.
    EXPECT_EQ(cdspath(), "\\\\HOSTDRV\\DIR");
    setname("\\FILE.TXT\\X.TXT");          // a file along the path
    newsft(0);
    // Error 3 is "path not found", the answer when something before the last component is not a
    // folder.
    EXPECT_EQ(call(0x16).ax, 3);
    // Nine characters do not fit an 8.3 name, and this too is reported as a bad path.
    setname("\\NINECHARS\\X.TXT");
    newsft(0);
    EXPECT_EQ(call(0x16).ax, 3);
    setname("\\FILE.TXT");
    EXPECT_EQ(call(0x05).ax, 3);           // not a folder
    setname("\\DIR");
    ASSERT_FALSE(call(0x01).cf);
    EXPECT_FALSE(std::filesystem::exists(share("DIR")));
}

TEST_F(HostDrv, RenameAndWildcardDelete) {
    hostwrite(share("a.txt"), "1");
    hostwrite(share("b.txt"), "2");
    hostwrite(share("keep.doc"), "3");
    std::filesystem::create_directory(share("d.txt"));
    ASSERT_EQ(mount(RWD), "ok");
    setname("\\A.TXT", "\\?.DOC");
    // A "?" in the target keeps the source's character at that position, so A.TXT with ?.DOC
    // becomes A.DOC.
    setfcb("A       TXT", "?       DOC");
    ASSERT_FALSE(call(0x11).cf);
    EXPECT_EQ(hostread(share("A.DOC")), "1");
    EXPECT_FALSE(std::filesystem::exists(share("a.txt")));
    setname("\\B.TXT", "\\KEEP.DOC");      // the target exists
    // An existing target is not overwritten; b.txt stays in place for the delete below.
    EXPECT_EQ(call(0x11).ax, 5);
    setname("\\????????.TXT");
    setfcb("????????TXT");
    // Two entries match the pattern at this point, b.txt and the folder d.txt. The file goes and
    // the folder stays, while keep.doc has another extension.
    ASSERT_FALSE(call(0x13).cf);
    EXPECT_FALSE(std::filesystem::exists(share("b.txt")));
    EXPECT_TRUE(std::filesystem::is_directory(share("d.txt")));
    EXPECT_EQ(hostread(share("keep.doc")), "3");
}

TEST_F(HostDrv, RequestsForOtherDrivesArePassedOn) {
    // The drive has to be mounted, or each request would be passed on merely because nothing is
    // there to take it.
    ASSERT_EQ(mount(0), "ok");
    newsft(0);                             // device word 0: drive A:
    EXPECT_FALSE(call(0x08, 1).handled);
    EXPECT_FALSE(call(0x2F).handled);
    EXPECT_FALSE(call(0x02).handled);
}

}  // namespace
