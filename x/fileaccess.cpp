/*
 * Wraps stdio and POSIX calls so that callers see FILEH streams, DOS-style attributes and dates,
 * and simple status values. Opening by path yields a stream that the read, write, seek and close
 * functions work on, while a listing keeps its folder in a handle and looks up each entry by full
 * path. The _c functions build their path in one static buffer, so file_setcd() must come first
 * and each call replaces the path of the one before. Path helpers find the name part with a scan
 * that steps over two-byte characters.
 */
#include "x/fileaccess.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio_ext.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "common/qolstr.h"

// path ends with a separator when there is room for one, so that file_listnext() can append an
// entry name directly.
struct _flisth {
    char path[MAX_PATH];
    DIR *hdl;
};

namespace {

char curpath[MAX_PATH];
// Points just behind the folder part of curpath, where file_getcd() puts each name.
char *curfilep = curpath;

inline bool euckanji1st(UINT8 c) {
    return c >= 0xa1 && c <= 0xfc;
}

// Position just behind the last '/', stepping over two-byte characters.
const char *lastseparator(const char *path) {
    const char *ret = path;
    const char *p = path;
    while (*p) {
        if (euckanji1st(static_cast<UINT8>(*p))) {
            // A lead byte right before the end has no partner; stepping two bytes would jump over
            // the terminator.
            if (p[1] == '\0') {
                break;
            }
            p += 2;
            continue;
        }
        if (*p == '/') {
            ret = p + 1;
        }
        p++;
    }
    return ret;
}

const char *lastdot(const char *name) {
    const char *ret = nullptr;
    for (const char *p = name; *p; p++) {
        if (*p == '.') {
            ret = p;
        }
    }
    return ret;
}

// Gives local time. Either output may be null, and both stay untouched when the conversion fails.
void cnvdatetime(time_t t, DOSDATE *dosdate, DOSTIME *dostime, bool *ok) {
    struct tm tmbuf;
    if (localtime_r(&t, &tmbuf) == nullptr) {
        *ok = false;
        return;
    }
    if (dosdate) {
        // struct tm counts years from 1900 and months from 0: 124 and 0 become 2024 and 1.
        dosdate->year = static_cast<UINT16>(tmbuf.tm_year + 1900);
        dosdate->month = static_cast<UINT8>(tmbuf.tm_mon + 1);
        dosdate->day = static_cast<UINT8>(tmbuf.tm_mday);
    }
    if (dostime) {
        dostime->hour = static_cast<UINT8>(tmbuf.tm_hour);
        dostime->minute = static_cast<UINT8>(tmbuf.tm_min);
        dostime->second = static_cast<UINT8>(tmbuf.tm_sec);
    }
    *ok = true;
}

// A file nobody may write, as the attributes and the image openers see it.
inline bool modereadonly(mode_t mode) {
    return !(mode & S_IWUSR);
}

}  // namespace

void dosio_init(void) {
}

void dosio_term(void) {
}

// Falls back to read-only without telling the caller; file_iswritable() shows which open
// succeeded.
FILEH file_open(const char *path) {
    FILEH fh = fopen(path, "rb+");
    if (fh == nullptr) {
        fh = fopen(path, "rb");
    }
    return fh;
}

FILEH file_open_rb(const char *path) {
    return fopen(path, "rb");
}

// Empties a file that already exists.
FILEH file_create(const char *path) {
    return fopen(path, "wb+");
}

FILEH file_open_regular(const char *path, int mode, int *why) {
    int notused;
    if (why == nullptr) {
        why = &notused;
    }
    *why = FILEREG_MISSING;
    // a first look keeps devices closed: opening one can have effects
    struct stat sb;
    if (stat(path, &sb) != 0) {
        return nullptr;
    }
    if (!S_ISREG(sb.st_mode)) {
        *why = FILEREG_NOTFILE;
        return nullptr;
    }
    // Tests the mode bits because root could open the file for writing regardless. The reason
    // stays FILEREG_MISSING.
    if (mode == FILEREG_WRITE && modereadonly(sb.st_mode)) {
        return nullptr;
    }
    // The path may change after the first look: O_NONBLOCK keeps a FIFO from stalling the open and
    // O_NOCTTY keeps a terminal from becoming the controlling one. O_CLOEXEC closes the descriptor
    // on exec.
    constexpr int how = O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    const bool wantwrite = mode == FILEREG_WRITE || (mode == FILEREG_UPDATE && !modereadonly(sb.st_mode));
    int fd = open(path, (wantwrite ? O_RDWR : O_RDONLY) | how);
    // The mode bits may allow writing while the host refuses it, as on a read-only mount;
    // FILEREG_UPDATE then settles for reading.
    if (fd < 0 && wantwrite && mode == FILEREG_UPDATE) {
        fd = open(path, O_RDONLY | how);
    }
    if (fd < 0) {
        return nullptr;
    }
    // what was opened counts, not what the first look saw
    const bool looked = fstat(fd, &sb) == 0;
    if (looked && !S_ISREG(sb.st_mode)) {
        *why = FILEREG_NOTFILE;
    }
    const int flags = fcntl(fd, F_GETFL);
    if (!looked || !S_ISREG(sb.st_mode) || flags < 0) {
        close(fd);
        return nullptr;
    }
    // Judged again from the opened descriptor, since both the file and its mode may have changed
    // since the first look.
    const bool canwrite = (flags & O_ACCMODE) == O_RDWR && !modereadonly(sb.st_mode);
    // O_NONBLOCK served just the open and is taken off before the stream is made.
    if ((mode == FILEREG_WRITE && !canwrite) || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        close(fd);
        return nullptr;
    }
    FILEH fh = fdopen(fd, canwrite ? "rb+" : "rb");
    if (fh == nullptr) {
        // A failed fdopen() leaves the descriptor open, so it must be closed here.
        close(fd);
    }
    return fh;
}

// A file whose status cannot be read counts as read-only.
bool file_isreadonly(FILEH handle) {
    struct stat sb;
    return fstat(fileno(handle), &sb) != 0 || modereadonly(sb.st_mode);
}

// Asks the stream for its open mode, not the file for its permissions, so it can differ from
// file_isreadonly().
bool file_iswritable(FILEH handle) {
    return __fwritable(handle) != 0;
}

// Returns the position the stream has afterwards, even if the move failed. Larger positions than
// SINT32 holds need file_seek64().
SINT32 file_seek(FILEH handle, SINT32 pointer, int method) {
    fseek(handle, pointer, method);
    return static_cast<SINT32>(ftell(handle));
}

SINT64 file_seek64(FILEH handle, SINT64 pointer, int method) {
    if (fseeko(handle, static_cast<off_t>(pointer), method) != 0) {
        return -1;
    }
    return static_cast<SINT64>(ftello(handle));
}

// Asks the host for the size, so bytes still in the stream's write buffer are not counted.
SINT64 file_getsize64(FILEH handle) {
    struct stat sb;
    if (fstat(fileno(handle), &sb) == 0) {
        return static_cast<SINT64>(sb.st_size);
    }
    return 0;
}

UINT file_read(FILEH handle, void *data, UINT length) {
    return static_cast<UINT>(fread(data, 1, length, handle));
}

UINT file_write(FILEH handle, const void *data, UINT length) {
    return static_cast<UINT>(fwrite(data, 1, length, handle));
}

SINT16 file_close(FILEH handle) {
    // a write that failed earlier on the stream counts as much as the last one
    const bool lost = ferror(handle) != 0;
    // fclose() runs in either case and ends the stream, which is why the error flag is read before
    // it.
    return (fclose(handle) != 0 || lost) ? -1 : 0;
}

UINT file_getsize(FILEH handle) {
    struct stat sb;
    if (fstat(fileno(handle), &sb) == 0) {
        return static_cast<UINT>(sb.st_size);
    }
    return 0;
}

SINT16 file_getdatetime(FILEH handle, DOSDATE *dosdate, DOSTIME *dostime) {
    struct stat sb;
    if (fstat(fileno(handle), &sb) != 0) {
        return -1;
    }
    bool ok;
    cnvdatetime(sb.st_mtime, dosdate, dostime, &ok);
    return ok ? 0 : -1;
}

// Returns -1 on failure, 0 for a writable file. Check for -1 before testing attribute bits,
// because -1 has all of them set. A folder reports FILEATTR_DIRECTORY alone, even when read-only.
SINT16 file_attr(const char *path) {
    struct stat sb;
    if (stat(path, &sb) != 0) {
        return -1;
    }
    if (S_ISDIR(sb.st_mode)) {
        return FILEATTR_DIRECTORY;
    }
    return modereadonly(sb.st_mode) ? FILEATTR_READONLY : 0;
}

SINT16 file_delete(const char *path) {
    return unlink(path) == 0 ? 0 : -1;
}

SINT16 file_dircreate(const char *path) {
    return mkdir(path, 0777) == 0 ? 0 : -1;
}

SINT16 file_rename(const char *existpath, const char *newpath) {
    return rename(existpath, newpath) == 0 ? 0 : -1;
}

SINT16 file_dirdelete(const char *path) {
    // remove() takes an empty folder, but would delete a plain file too.
    return remove(path) == 0 ? 0 : -1;
}

// ---- directory listings

FLISTH file_list1st(const char *dir, FLINFO *fli) {
    // On success fli already holds the first entry, so handle it before calling file_listnext().
    // Close the handle with file_listclose(); after a null return there is nothing to close.
    FLISTH hdl = static_cast<FLISTH>(malloc(sizeof(_flisth)));
    if (hdl == nullptr) {
        return nullptr;
    }
    qolutf8_ncpy(hdl->path, dir, sizeof(hdl->path));
    file_setseparator(hdl->path, sizeof(hdl->path));
    hdl->hdl = opendir(hdl->path);
    if (hdl->hdl && file_listnext(hdl, fli) == SUCCESS) {
        return hdl;
    }
    if (hdl->hdl) {
        closedir(hdl->hdl);
    }
    free(hdl);
    return nullptr;
}

// Entries come in the host's order, with "." and ".." among them. fli may be null to step over
// one.
UINT file_listnext(FLISTH hdl, FLINFO *fli) {
    struct dirent *de = readdir(hdl->hdl);
    if (de == nullptr) {
        return FAILURE;
    }
    char buf[MAX_PATH];
    qolutf8_ncpy(buf, hdl->path, sizeof(buf));
    // readdir() gives a bare name, so the folder goes in front to make stat() independent of the
    // working folder.
    qolutf8_ncat(buf, de->d_name, sizeof(buf));
    struct stat sb;
    if (stat(buf, &sb) != 0) {
        return FAILURE;
    }
    if (fli) {
        fli->caps = FLICAPS_SIZE | FLICAPS_ATTR | FLICAPS_DATE | FLICAPS_TIME;
        fli->size = static_cast<UINT32>(sb.st_size);
        fli->attr = S_ISDIR(sb.st_mode) ? FILEATTR_DIRECTORY : 0;
        if (!(sb.st_mode & S_IWUSR)) {
            fli->attr |= FILEATTR_READONLY;
        }
        bool ok;
        cnvdatetime(sb.st_mtime, &fli->date, &fli->time, &ok);
        // Stores the name without its folder.
        qolutf8_ncpy(fli->path, de->d_name, sizeof(fli->path));
    }
    return SUCCESS;
}

void file_listclose(FLISTH hdl) {
    if (hdl) {
        closedir(hdl->hdl);
        free(hdl);
    }
}

// ---- names inside the configuration folder

void file_setcd(const char *exepath) {
    qolutf8_ncpy(curpath, exepath, sizeof(curpath));
    // lastseparator() returns a const pointer; its offset gives a writable one. "/opt/app/run" is
    // cut to "/opt/app/", and a path without a separator leaves an empty folder.
    curfilep = curpath + (lastseparator(curpath) - curpath);
    *curfilep = '\0';
}

char *file_getcd(const char *name) {
    *curfilep = '\0';
    // Appends behind the folder, as the previous name was just cut off. The result is the shared
    // buffer, so copy it if it must survive the next _c call.
    file_catname(curpath, name, sizeof(curpath));
    return curpath;
}

FILEH file_open_c(const char *name) {
    return file_open(file_getcd(name));
}

FILEH file_open_rb_c(const char *name) {
    return file_open_rb(file_getcd(name));
}

FILEH file_create_c(const char *name) {
    return file_create(file_getcd(name));
}

SINT16 file_delete_c(const char *name) {
    return file_delete(file_getcd(name));
}

SINT16 file_attr_c(const char *name) {
    return file_attr(file_getcd(name));
}

// ---- path strings

int file_cmpname(const char *path, const char *path2) {
    // Gives 0 for equal and 1 for different, with no order between the names.
    return qolutf8_cmp(path, path2) != 0;
}

// Returns the whole path when it has no separator, and an empty string when it ends in one.
const char *file_getname(const char *path) {
    return lastseparator(path);
}

void file_cutname(char *path) {
    path[lastseparator(path) - path] = '\0';
}

const char *file_getext(const char *path) {
    // Searching from the name on keeps a dot in a folder name from counting. "a.b/disk" gives a
    // pointer to the terminator, not null, and "x.tar.gz" gives "gz".
    const char *name = lastseparator(path);
    const char *dot = lastdot(name);
    return dot ? dot + 1 : name + strlen(name);
}

void file_cutext(char *path) {
    const char *name = lastseparator(path);
    const char *dot = lastdot(name);
    if (dot) {
        path[dot - path] = '\0';
    }
}

void file_cutseparator(char *path) {
    const size_t len = strlen(path);
    // The length test keeps the root folder "/" intact.
    if (len >= 2 && path[len - 1] == '/') {
        path[len - 1] = '\0';
    }
}

void file_setseparator(char *path, int maxlen) {
    const size_t len = strlen(path);
    // An empty path stays empty, as adding a separator would turn it into the root. With maxlen
    // 10, a 7-byte path gets its separator (7 + 2 < 10), while an 8-byte one is left alone.
    if (len == 0 || path[len - 1] == '/' || static_cast<long>(len) + 2 >= maxlen) {
        return;
    }
    path[len] = '/';
    path[len + 1] = '\0';
}

void file_cpyname(char *dst, const char *src, int maxlen) {
    if (maxlen <= 0) {
        return;
    }
    int len = 0;
    while (len < maxlen - 1 && src[len]) {
        dst[len] = src[len];
        len++;
    }
    int run = 0;
    // Counts the bytes in the lead range at the end of the copy. An odd run means the last one
    // lost its partner and is dropped: A4 A2 A4 A4 with maxlen 4 copies three bytes, and two
    // remain.
    while (run < len && euckanji1st(static_cast<UINT8>(src[len - 1 - run]))) {
        run++;
    }
    if (run & 1) {
        len--;
    }
    dst[len] = '\0';
}

// maxlen is the size of the whole buffer, not the space left. A path with no terminator inside it
// is left unchanged.
void file_catname(char *path, const char *name, int maxlen) {
    if (maxlen <= 0) {
        return;
    }
    int len = 0;
    while (len < maxlen && path[len]) {
        len++;
    }
    if (len >= maxlen) {
        return;
    }
    qolutf8_ncpy(path + len, name, static_cast<UINT>(maxlen - len));
}

BOOL file_abspath(char *dst, const char *src, int maxlen) {
    std::string path;
    // Empty and absolute paths skip the working folder.
    if (src[0] != '\0' && src[0] != '/') {
        char cwd[MAX_PATH];
        if (getcwd(cwd, sizeof(cwd)) == nullptr) {
            return FAILURE;
        }
        path = cwd;
        // The working folder may be "/" itself, which needs no second separator.
        if (path.back() != '/') {
            path += '/';
        }
    }
    path += src;
    // The size leaves out the terminator, so a path of exactly maxlen bytes is refused too.
    if (maxlen <= 0 || path.size() >= static_cast<size_t>(maxlen)) {
        return FAILURE;
    }
    // The result was built in a separate string, so dst may overlap src.
    std::memcpy(dst, path.c_str(), path.size() + 1);
    return SUCCESS;
}
