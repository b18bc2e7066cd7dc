/*
 * Checks the file layer against real files and its path helpers against plain strings. Tests that
 * touch the disk build what they need in a TestTmpDir of their own and close their handles
 * themselves, while most path tests run through tables of input and wanted result. Two settings
 * belong to the whole process and not to one test: the folder given to file_setcd, which later
 * file_getcd and "_c" calls use, and the working folder, which the absolute-path test changes and
 * has to put back.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <map>
#include <string>

#include "tests/common/testtmp.h"
#include "x/fileaccess.h"

namespace {

TEST(FileAccess, OpenModes) {
    TestTmpDir tmp;
    EXPECT_EQ(file_open(tmp.path("missing").c_str()), nullptr);
    EXPECT_FALSE(tmp.exists("missing"));        // never creates
    EXPECT_EQ(file_open_rb(tmp.path("missing").c_str()), nullptr);

    const std::string ro = tmp.write("ro.bin", "data");
    // With mode 0444 an ordinary user can't open the file for update, yet file_open must still
    // give a handle, one that can only read.
    chmod(ro.c_str(), 0444);
    FILEH fh = file_open(ro.c_str());
    ASSERT_NE(fh, nullptr);
    // Zero-filled and longer than the four bytes read, so the text is terminated for the string
    // comparison.
    char buf[8] = {};
    EXPECT_EQ(file_read(fh, buf, sizeof(buf)), 4u);
    EXPECT_STREQ(buf, "data");
    if (geteuid() != 0) {       // root may write anyway
        // The read ran into the end of the file; going back to the start leaves the handle's
        // access as the only reason for the write to be refused.
        file_seek(fh, 0, SEEK_SET);
        EXPECT_EQ(file_write(fh, "xx", 2), 0u);
    }
    EXPECT_EQ(file_close(fh), 0);
}

// The opener of images: only regular files, each mode's access, and a file
// whose mode forbids writing never opened for writing, even by root.
TEST(FileAccess, RegularFileOpener) {
    TestTmpDir tmp;
    const std::string rw = tmp.write("rw.bin", "data");
    const std::string ro = tmp.write("ro.bin", "data");
    ASSERT_EQ(chmod(ro.c_str(), 0444), 0);
    const std::string fifo = tmp.path("fifo");
    // Opening a FIFO for reading normally blocks until a writer comes, and none ever does here. An
    // opener that waited would hang the test instead of answering FILEREG_NOTFILE.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
    // Links are judged by what they lead to: the one to a device is refused, the one to rw.bin
    // opens like the file itself.
    ASSERT_EQ(symlink("/dev/null", tmp.path("dev").c_str()), 0);
    ASSERT_EQ(symlink(rw.c_str(), tmp.path("link").c_str()), 0);
    enum { NONE, READ, BOTH };
    struct Case {
        std::string path;
        int mode;
        int access;     // what the handle allows
        int why;        // for no handle
    };
    // FILEREG_UPDATE settles for reading when the file forbids writing, while FILEREG_WRITE gives
    // no handle at all. That refusal carries the same reason as a file that does not exist,
    // FILEREG_MISSING, so a caller can't tell the two apart by it.
    const Case cases[] = {
        {rw, FILEREG_READ, READ, 0},
        {rw, FILEREG_UPDATE, BOTH, 0},
        {rw, FILEREG_WRITE, BOTH, 0},
        {tmp.path("link"), FILEREG_UPDATE, BOTH, 0},
        {ro, FILEREG_READ, READ, 0},
        {ro, FILEREG_UPDATE, READ, 0},
        {ro, FILEREG_WRITE, NONE, FILEREG_MISSING},
        {tmp.path("missing"), FILEREG_UPDATE, NONE, FILEREG_MISSING},
        {fifo, FILEREG_READ, NONE, FILEREG_NOTFILE},
        {fifo, FILEREG_UPDATE, NONE, FILEREG_NOTFILE},
        {tmp.path("dev"), FILEREG_READ, NONE, FILEREG_NOTFILE},
        {tmp.dir(), FILEREG_READ, NONE, FILEREG_NOTFILE},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path + " mode " + std::to_string(c.mode));
        int why = -1;
        FILEH fh = file_open_regular(c.path.c_str(), c.mode, &why);
        EXPECT_EQ(fh != nullptr, c.access != NONE);
        if (fh == nullptr) {
            // The reason is compared only when there is no handle; the zeros in the table's
            // successful rows are never looked at.
            EXPECT_EQ(why, c.why);
            continue;
        }
        EXPECT_EQ(file_iswritable(fh), c.access == BOTH);
        char buf[8] = {};
        EXPECT_EQ(file_read(fh, buf, sizeof(buf)), 4u);
        EXPECT_STREQ(buf, "data");
        // This asks about the file's mode and not about the handle: rw.bin opened with
        // FILEREG_READ can't be written through the handle, yet is not read-only.
        EXPECT_EQ(file_isreadonly(fh), c.path == ro);
        // reads wait for data again, as on any handle
        EXPECT_EQ(fcntl(fileno(fh), F_GETFL) & O_NONBLOCK, 0);
        file_close(fh);
    }
    // The refused FILEREG_WRITE must not have emptied the file on its way to failing.
    EXPECT_EQ(tmp.read("ro.bin"), "data");
}

TEST(FileAccess, CreateSeekReadWrite) {
    TestTmpDir tmp;
    const std::string path = tmp.write("f.bin", "old contents");
    FILEH fh = file_create(path.c_str());       // empties it
    ASSERT_NE(fh, nullptr);
    EXPECT_EQ(file_getsize(fh), 0u);
    EXPECT_EQ(file_write(fh, "0123456789", 10), 10u);
    // Traced on ten bytes: 4 from the start, 4 + 2 = 6, then 10 - 3 = 7. The last three bytes are
    // therefore what the read below gets, although it asks for eight.
    EXPECT_EQ(file_seek(fh, 4, SEEK_SET), 4);
    EXPECT_EQ(file_seek(fh, 2, SEEK_CUR), 6);
    EXPECT_EQ(file_seek(fh, -3, SEEK_END), 7);
    EXPECT_EQ(file_seek(fh, -100, SEEK_SET), 7);    // a failed move keeps the position
    char buf[8] = {};
    EXPECT_EQ(file_read(fh, buf, sizeof(buf)), 3u);
    EXPECT_STREQ(buf, "789");
    // Written bytes may still wait in the stream's buffer; flushing puts them into the file before
    // its size and date are asked for.
    fflush(fh);
    EXPECT_EQ(file_getsize(fh), 10u);

    DOSDATE d;
    DOSTIME t;
    ASSERT_EQ(file_getdatetime(fh, &d, &t), 0);
    const time_t now = time(nullptr);
    struct tm lt;
    localtime_r(&now, &lt);
    // DOSDATE holds the full year and counts months from 1, whereas struct tm counts years from
    // 1900 and months from 0.
    EXPECT_EQ(d.year, lt.tm_year + 1900);
    EXPECT_GE(d.month, 1);
    EXPECT_LE(d.month, 12);
    EXPECT_LE(t.hour, 23);
    // Either result may be left out by passing null, and the call still succeeds.
    EXPECT_EQ(file_getdatetime(fh, nullptr, nullptr), 0);
    file_close(fh);
}

TEST(FileAccess, PositionsBeyondTwoGigabytes) {
    TestTmpDir tmp;
    FILEH fh = file_create(tmp.path("sparse.img").c_str());
    ASSERT_NE(fh, nullptr);
    // 3 << 30 is 3221225472, above the signed 32-bit limit of 2147483647, so the constant needs LL
    // and the position a 64-bit type. Writing one byte there leaves a hole before it, which takes
    // little or no disk space where the file system supports sparse files.
    const SINT64 far = 3LL << 30;
    ASSERT_EQ(file_seek64(fh, far, SEEK_SET), far);
    ASSERT_EQ(file_write(fh, "z", 1), 1u);
    fflush(fh);
    EXPECT_EQ(file_getsize64(fh), far + 1);
    EXPECT_EQ(file_seek64(fh, -1, SEEK_END), far);
    char c = 0;
    EXPECT_EQ(file_read(fh, &c, 1), 1u);
    EXPECT_EQ(c, 'z');
    // The position is far + 1 after the read, so the target would be negative. Here failure is -1,
    // unlike file_seek, which answers with the unchanged position.
    EXPECT_EQ(file_seek64(fh, -far * 2, SEEK_CUR), -1);
    file_close(fh);
}

TEST(FileAccess, AttributesAndFolders) {
    TestTmpDir tmp;
    const std::string file = tmp.write("a.txt", "x");
    const std::string dir = tmp.path("sub");
    // A missing file gives -1 because 0 is a valid answer: an ordinary file with no attribute set.
    EXPECT_EQ(file_attr(tmp.path("none").c_str()), -1);
    EXPECT_EQ(file_attr(file.c_str()), 0);
    chmod(file.c_str(), 0444);
    EXPECT_EQ(file_attr(file.c_str()), FILEATTR_READONLY);
    chmod(file.c_str(), 0644);

    ASSERT_EQ(file_dircreate(dir.c_str()), 0);
    EXPECT_EQ(file_dircreate(dir.c_str()), -1);
    EXPECT_EQ(file_attr(dir.c_str()), FILEATTR_DIRECTORY);
    chmod(dir.c_str(), 0555);
    EXPECT_EQ(file_attr(dir.c_str()), FILEATTR_DIRECTORY);     // no read-only bit for folders
    FLINFO fli;
    std::map<std::string, UINT32> attrs;
    FLISTH fl = file_list1st(tmp.dir().c_str(), &fli);
    ASSERT_NE(fl, nullptr);
    do {
        EXPECT_EQ(fli.caps, 0x0fu);
        // Collected by name, since a folder's entries come in no particular order.
        attrs[fli.path] = fli.attr;
        if (std::string(fli.path) == "a.txt") {
            EXPECT_EQ(fli.size, 1u);
            EXPECT_GE(fli.date.year, 2000);
        }
    } while (file_listnext(fl, &fli) == SUCCESS);
    file_listclose(fl);
    // In DOS attribute bits 11h is folder (10h) plus read-only (01h). The listing thus does report
    // the folder's 0555 mode, which file_attr leaves out above.
    EXPECT_EQ(attrs["sub"], 0x11u);
    EXPECT_EQ(attrs["a.txt"], 0u);
    EXPECT_EQ(attrs.count("."), 1u);
    EXPECT_EQ(attrs.count(".."), 1u);
    chmod(dir.c_str(), 0755);

    EXPECT_EQ(file_list1st(tmp.path("none").c_str(), &fli), nullptr);
    // Closing a null list is allowed, so a caller need not check whether the listing ever began.
    file_listclose(nullptr);

    EXPECT_EQ(file_rename(file.c_str(), tmp.path("b.txt").c_str()), 0);
    // Each second call in these pairs meets a name that the first has already removed, and must
    // report -1 instead of passing quietly.
    EXPECT_EQ(file_rename(file.c_str(), tmp.path("c.txt").c_str()), -1);
    EXPECT_EQ(file_delete(tmp.path("b.txt").c_str()), 0);
    EXPECT_EQ(file_delete(tmp.path("b.txt").c_str()), -1);
    EXPECT_EQ(file_dirdelete(dir.c_str()), 0);
    EXPECT_EQ(file_dirdelete(dir.c_str()), -1);
}

TEST(FileAccess, ConfigurationFolderNames) {
    TestTmpDir tmp;
    const std::string cfg = tmp.path("xvq71zelrc");
    // The argument is the path of a file, which need not exist. Everything after its last slash is
    // dropped, and file_getcd puts its own argument there.
    file_setcd(cfg.c_str());
    const char *first = file_getcd("font.bmp");
    EXPECT_EQ(std::string(first), tmp.path("font.bmp"));
    const char *second = file_getcd("FONT.BMP");
    // After the second call the first pointer reads "FONT.BMP" too, so a caller must copy a result
    // it wants to keep across another call.
    EXPECT_EQ(first, second);       // one shared buffer
    EXPECT_EQ(std::string(second), tmp.path("FONT.BMP"));

    // The "_c" functions take a bare name and find it in the folder set above, as the read through
    // tmp confirms.
    FILEH fh = file_create_c("made.txt");
    ASSERT_NE(fh, nullptr);
    file_write(fh, "hi", 2);
    file_close(fh);
    EXPECT_EQ(tmp.read("made.txt"), "hi");
    EXPECT_EQ(file_attr_c("made.txt"), 0);
    fh = file_open_rb_c("made.txt");
    ASSERT_NE(fh, nullptr);
    file_close(fh);
    fh = file_open_c("made.txt");
    ASSERT_NE(fh, nullptr);
    file_close(fh);
    EXPECT_EQ(file_delete_c("made.txt"), 0);
    EXPECT_EQ(file_attr_c("made.txt"), -1);

    // Without a slash no folder is left, and names come back as given, relative to the working
    // folder.
    file_setcd("noslash");
    EXPECT_STREQ(file_getcd("x"), "x");
}

TEST(FilePath, NameParts) {
    // Only the last dot of the last name counts: "b.tar.gz" has the extension "gz", and the dot in
    // "dir.d/file" starts none. A closing dot gives an empty extension but is still cut off by
    // file_cutext. In the final row the text ends after a first byte, so a scan that always
    // stepped over two bytes would run past the terminator.
    struct {
        const char *path;
        const char *name;
        const char *ext;
        const char *cutname;
        const char *cutext;
    } cases[] = {
        {"dir1/dir2/file.txt", "file.txt", "txt", "dir1/dir2/", "dir1/dir2/file"},
        {"file.txt", "file.txt", "txt", "", "file"},
        {"dir.d/file", "file", "", "dir.d/", "dir.d/file"},
        {"a/b.tar.gz", "b.tar.gz", "gz", "a/", "a/b.tar"},
        {"a/name.", "name.", "", "a/", "a/name"},
        {"a/", "", "", "a/", "a/"},
        // B0h 2Fh is one two-byte character: its second byte is no separator
        {"x/\xb0/y.z", "\xb0/y.z", "z", "x/", "x/\xb0/y"},
        {"x/\xb0", "\xb0", "", "x/", "x/\xb0"},
    };
    for (const auto &c : cases) {
        EXPECT_STREQ(file_getname(c.path), c.name) << c.path;
        EXPECT_STREQ(file_getext(c.path), c.ext) << c.path;
        char buf[64];
        strcpy(buf, c.path);
        file_cutname(buf);
        EXPECT_STREQ(buf, c.cutname) << c.path;
        // Both cutting functions change the text in place, so the buffer is filled again before
        // the second.
        strcpy(buf, c.path);
        file_cutext(buf);
        EXPECT_STREQ(buf, c.cutext) << c.path;
    }
    const char *p = "a/noext";
    // The text is seven characters long. Callers can use the result as an empty string without a
    // null check.
    EXPECT_EQ(file_getext(p), p + 7);       // points at the terminator
}

TEST(FilePath, Separators) {
    // "abc/" and its terminator fill 5 bytes, yet a size of 5 leaves the text alone and 6 is the
    // smallest that adds the separator. An empty path stays empty, as a separator would turn it
    // into the root, and the root keeps its only one, as cutting it would leave nothing.
    struct {
        const char *path;
        int size;
        const char *set;
        const char *cut;
    } cases[] = {
        {"abc", 5, "abc", "abc"},
        {"abc", 6, "abc/", "abc"},
        {"abc/", 64, "abc/", "abc"},
        {"", 64, "", ""},
        {"/", 64, "/", "/"},
    };
    for (const auto &c : cases) {
        char buf[64];
        strcpy(buf, c.path);
        file_setseparator(buf, c.size);
        EXPECT_STREQ(buf, c.set) << c.path << " " << c.size;
        strcpy(buf, c.path);
        file_cutseparator(buf);
        EXPECT_STREQ(buf, c.cut) << c.path;
    }
}

TEST(FilePath, BoundedCopyAndAppend) {
    char buf[16];
    // The size counts the terminator: 4 leaves room for three bytes, so from "ab" and one two-byte
    // character only "ab" is kept. A size of 1 has room for the terminator alone.
    struct {
        const char *src;
        int size;
        const char *want;
    } cpy[] = {
        {"ab\xb0\xa1", 4, "ab"},        // B0h would lose its second byte
        {"ab\xb0\xa1", 5, "ab\xb0\xa1"},
        {"\xb0\xa1\xb0\xa1", 4, "\xb0\xa1"},
        {"abcdef", 1, ""},
        {"abcdef", 3, "ab"},
    };
    for (const auto &c : cpy) {
        // The filler makes a missing terminator show up as trailing x characters.
        memset(buf, 'x', sizeof(buf));
        file_cpyname(buf, c.src, c.size);
        EXPECT_STREQ(buf, c.want) << c.size;
    }
    strcpy(buf, "keep");
    // With size 0 there is no room even for a terminator, so the buffer must stay untouched.
    file_cpyname(buf, "new", 0);
    EXPECT_STREQ(buf, "keep");

    strcpy(buf, "dir/");
    file_catname(buf, "Name.EXT", sizeof(buf));
    EXPECT_STREQ(buf, "dir/Name.EXT");      // case and separators as given
    strcpy(buf, "dir/");
    // The size is that of the whole buffer and not of the added part: 9 characters fit, 4 are
    // taken by "dir/", and 5 of the name follow.
    file_catname(buf, "toolongname", 10);
    EXPECT_STREQ(buf, "dir/toolo");

    char full[MAX_PATH];
    memset(full, 'a', sizeof(full));        // no terminator within the buffer
    char copy[MAX_PATH];
    memcpy(copy, full, sizeof(full));
    file_catname(full, "x", sizeof(full));
    // Compared as raw memory, because neither array has a terminator for a string comparison to
    // stop at.
    EXPECT_EQ(memcmp(full, copy, sizeof(full)), 0);

    // Letter case is ignored, and a name that goes on where the other ends counts as greater,
    // giving 1.
    EXPECT_EQ(file_cmpname("Font.BMP", "font.bmp"), 0);
    EXPECT_EQ(file_cmpname("font.bmp", "font.bm"), 1);
}

// The working folder goes in front of a relative path and nothing else
// changes: a link keeps its own name, "." and ".." stay as written.
TEST(FilePath, AbsolutePaths) {
    TestTmpDir tmp;
    char before[MAX_PATH];
    ASSERT_NE(getcwd(before, sizeof(before)), nullptr);
    ASSERT_EQ(chdir(tmp.dir().c_str()), 0);
    char cwd[MAX_PATH];
    // The wanted paths are built from getcwd and not from tmp.dir(), as the temporary folder may
    // itself be reached through a link.
    ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
    const std::string here = cwd;
    ASSERT_EQ(mkdir("real", 0755), 0);
    ASSERT_EQ(symlink("real", "link"), 0);

    struct {
        const char *path;
        std::string want;
    } cases[] = {
        {"disk.hdi", here + "/disk.hdi"},
        {"link/disk.hdi", here + "/link/disk.hdi"},
        {"./a/../b.d88", here + "/./a/../b.d88"},
        {"/abs/disk.hdi", "/abs/disk.hdi"},
        {"", ""},
    };
    char buf[MAX_PATH];
    for (const auto &c : cases) {
        EXPECT_EQ(file_abspath(buf, c.path, sizeof(buf)), SUCCESS) << c.path;
        EXPECT_EQ(std::string(buf), c.want) << c.path;
    }
    // in place
    strcpy(buf, "x.hdm");
    // Source and target are the same buffer, so the folder must not overwrite the name before it
    // has been read.
    EXPECT_EQ(file_abspath(buf, buf, sizeof(buf)), SUCCESS);
    EXPECT_EQ(std::string(buf), here + "/x.hdm");

    // the root folder adds no second separator
    ASSERT_EQ(chdir("/"), 0);
    EXPECT_EQ(file_abspath(buf, "x.hdm", sizeof(buf)), SUCCESS);
    EXPECT_STREQ(buf, "/x.hdm");
    ASSERT_EQ(chdir(cwd), 0);

    // one byte short: refused, the buffer left as it was
    const std::string name = "n.hdi";
    // Folder, separator, name and terminator: a folder of 6 characters with "n.hdi" needs 6 + 1 +
    // 5 + 1 = 13 bytes.
    const int exact = (int)(here.size() + 1 + name.size() + 1);
    strcpy(buf, "keep");
    EXPECT_EQ(file_abspath(buf, name.c_str(), exact - 1), FAILURE);
    EXPECT_STREQ(buf, "keep");
    EXPECT_EQ(file_abspath(buf, name.c_str(), exact), SUCCESS);
    EXPECT_EQ(std::string(buf), here + "/" + name);
    // A path that is already absolute obeys the limit too: "/abs" needs 5 bytes with its
    // terminator.
    EXPECT_EQ(file_abspath(buf, "/abs", 4), FAILURE);
    EXPECT_EQ(std::string(buf), here + "/" + name);

    // Later tests in the same process would otherwise start inside a folder that is removed when
    // tmp goes away.
    ASSERT_EQ(chdir(before), 0);
}

}  // namespace
