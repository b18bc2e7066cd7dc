// Writing a state file: the sections stream into a temporary file beside
// the target, which replaces the target in one step when it is whole, so a
// failed or killed save leaves the previous file.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "statsave_stage.h"
#include "wab/cirrus_vga_extern.h"

extern const VQ7FHDR vq7flagdef = {"Vornhallowmarsh", "create by VQ7.EXE", 0x00002a62};

int statsave_build(std::vector<UINT8> &out);

namespace {

// The header and every row's section, through whatever sf writes to.
int writeall(SFFILEH &sf, bool withext = true)
{
    sf.stat = SFFILEH_WRITE;
    sf.secpos = sizeof(VQ7FHDR);
    sf.f = vq7flagdef;
    if (!statflag_put(&sf, &vq7flagdef, sizeof(vq7flagdef))) {
        return STATFLAG_FAILURE;
    }
    int ret = 0;
    for (UINT i = 0; i < statsave_rowcount; i++) {
        const STATROW *row = &statsave_rows[i];
        ret |= statflag_closesection(&sf);
        if (sf.stat != SFFILEH_WRITE) {
            ret = STATFLAG_FAILURE;
            break;
        }
        std::memset(&sf.sfh.hdr, 0, sizeof(sf.sfh.hdr));
        std::memcpy(sf.sfh.hdr.index, row->e.index, sizeof(sf.sfh.hdr.index));
        sf.sfh.hdr.ver = row->e.ver;
        const UINT kind = row->e.type & STATFLAG_MASK;
        if (kind == STATFLAG_EXT && !withext) {
            continue;
        }
        if (kind == STATFLAG_TERM) {
            // the end mark is a header of its own, with nothing after it
            if (!statflag_put(&sf, &sf.sfh.hdr, sizeof(sf.sfh.hdr))) {
                sf.stat |= SFFILEH_ERROR;
            }
            sf.secpos += sizeof(VQ7FENT);
            continue;
        }
        ret |= statsave_kinds[kind].save(&sf, row);
    }
    ret |= statflag_closesection(&sf);
    return (sf.stat & SFFILEH_ERROR) ? STATFLAG_FAILURE : ret;
}

constexpr char TEMPSUFFIX[] = ".saving";

typedef char TEMPNAME[MAX_PATH + sizeof(TEMPSUFFIX)];

// The temporary of a state file is the file's name and ".saving": a save
// that was killed is found again by the next save of the same file.
bool tempname(TEMPNAME &tmp, const char *filename)
{
    if (std::strlen(filename) >= MAX_PATH) {
        errno = ENAMETOOLONG;
        return false;
    }
    std::snprintf(tmp, sizeof(tmp), "%s%s", filename, TEMPSUFFIX);
    return true;
}

bool samefile(int fd, const char *path)
{
    struct stat a;
    struct stat b;
    return fstat(fd, &a) == 0 && lstat(path, &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Why a save did not happen, besides an errno value.
constexpr int MACHINEFAULT = -1;    // a section could not be made
constexpr int TARGETNOTFILE = -2;   // the target is there and is no regular file
constexpr int TEMPNOTFILE = -3;     // the temporary's name is taken by no regular file

// A save replaces only a regular file, or creates one where nothing is. A
// symbolic link is refused as well, even to a state: the rename would put
// the state in place of the link and leave the file it names behind.
// 0, TARGETNOTFILE or an errno value.
int replaceable(const char *filename)
{
    struct stat sb;
    if (lstat(filename, &sb) != 0) {
        return (errno == ENOENT) ? 0 : errno;
    }
    return S_ISREG(sb.st_mode) ? 0 : TARGETNOTFILE;
}

// A running save holds a lock on its temporary; one nobody holds was left
// by a save that did not finish. 0 when none is left, else an errno value,
// or TEMPNOTFILE when the name is a link, FIFO, folder or the like.
int removestale(const char *tmp)
{
    // looked at before it is opened: a device is never opened at all
    struct stat sb;
    if (lstat(tmp, &sb) != 0) {
        return (errno == ENOENT) ? 0 : errno;
    }
    if (!S_ISREG(sb.st_mode)) {
        return TEMPNOTFILE;
    }
    const int fd = open(tmp, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        // replaced meanwhile by a link or a socket
        return (errno == ENOENT) ? 0 : (errno == ELOOP || errno == ENXIO) ? TEMPNOTFILE : errno;
    }
    int ret = EBUSY;        // another save of the same file is under way
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ret = TEMPNOTFILE;
    } else if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
        // gone, or replaced meanwhile: look again
        ret = (!samefile(fd, tmp) || unlink(tmp) == 0) ? 0 : errno;
    }
    close(fd);
    return ret;
}

// Creates the temporary afresh (so a new file gets the permissions the
// user's mask gives) and locks it for as long as the save runs: a
// descriptor, or -1 with the reason in err.
int createtemp(const char *tmp, int &err)
{
    for (int tries = 0; tries < 8; tries++) {
        const int fd = open(tmp, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) {
            if (flock(fd, LOCK_EX | LOCK_NB) == 0 && samefile(fd, tmp)) {
                return fd;
            }
            close(fd);      // taken for a stale one by another save: again
            continue;
        }
        err = errno;
        if (err != EEXIST) {
            return -1;
        }
        err = removestale(tmp);
        if (err != 0) {
            return -1;
        }
    }
    err = EBUSY;
    return -1;
}

void syncfolder(const char *filename)
{
    char dir[MAX_PATH];
    file_cpyname(dir, filename, sizeof(dir));
    file_cutname(dir);
    const int dfd = open((dir[0] != '\0') ? dir : ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        fsync(dfd);
        close(dfd);
    }
}

// The stream into the locked temporary, synced and renamed over the target
// while the lock is still held. 0, one of the reasons above or an errno
// value; a target that is no regular file is looked at before anything is
// created and again just before it would be replaced.
int writefile(const char *filename)
{
    TEMPNAME tmp;
    if (!tempname(tmp, filename)) {
        return errno;
    }
    int err = replaceable(filename);
    if (err != 0) {
        return err;
    }
    const int fd = createtemp(tmp, err);
    if (fd < 0) {
        return err;
    }
    // a replaced file keeps its permissions; nothing is written before
    struct stat old;
    if (stat(filename, &old) == 0 && fchmod(fd, old.st_mode & 07777) != 0) {
        err = errno;
        unlink(tmp);
        close(fd);
        return err;
    }
    FILE *fp = fdopen(fd, "wb");
    if (fp == nullptr) {
        err = errno;
        unlink(tmp);
        close(fd);
        return err;
    }
    SFFILEH sf{};
    sf.fh = fp;
    pc98_cirrus_vga_save();
    if (writeall(sf) < 0) {
        err = !(sf.stat & SFFILEH_ERROR) ? MACHINEFAULT : (errno != 0) ? errno : EIO;
    } else if (std::fflush(fp) != 0 || fsync(fd) != 0) {
        err = errno;
    } else {
        // something else may have been put there while the state was written
        err = replaceable(filename);
        if (err == 0 && std::rename(tmp, filename) != 0) {
            err = errno;
        }
    }
    if (err != 0) {
        unlink(tmp);
    }
    if (std::fclose(fp) != 0 && err == 0) {
        err = errno;
    }
    if (err == 0) {
        syncfolder(filename);
    }
    return err;
}

}  // namespace

// The image a load falls back on, but for extended memory, whose block the
// load keeps aside itself: counted first, so its buffer is taken once at
// its size.
int statsave_build(std::vector<UINT8> &out)
{
    pc98_cirrus_vga_save();
    SFFILEH count{};
    const int ret = writeall(count, false);
    out.clear();
    if (ret < 0) {
        return ret;
    }
    out.reserve(count.secpos);
    SFFILEH sf{};
    sf.out = &out;
    return writeall(sf, false);
}

int statsave_save_d(void)
{
    const int err = writefile(m_strStateFilename);
    if (err == MACHINEFAULT) {
        std::fprintf(stderr, "%s: the machine state could not be written\n", m_strStateFilename);
        return STATFLAG_FAILURE;
    }
    if (err == TARGETNOTFILE) {
        std::fprintf(stderr, "%s: not a regular file, not replaced by the state\n", m_strStateFilename);
        return STATFLAG_FAILURE;
    }
    if (err == TEMPNOTFILE) {
        std::fprintf(stderr, "%s%s: not a regular file, in the way of the save\n", m_strStateFilename,
                     TEMPSUFFIX);
        return STATFLAG_FAILURE;
    }
    if (err != 0) {
        std::fprintf(stderr, "%s: cannot write the state file: %s\n", m_strStateFilename,
                     std::strerror(err));
        return STATFLAG_FAILURE;
    }
    return STATFLAG_SUCCESS;
}

void statsave_cleanup(const char *filename)
{
    TEMPNAME tmp;
    if (filename != nullptr && tempname(tmp, filename)) {
        removestale(tmp);
    }
}
