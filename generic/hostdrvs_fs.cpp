#include "generic/hostdrvs_fs.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "pccore.h"

namespace {

// A descriptor closed when it goes out of scope.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    // keeps errno: callers read the reason of the failure that closed it
    ~Fd() {
        if (fd_ >= 0) {
            const int e = errno;
            close(fd_);
            errno = e;
        }
    }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    Fd &operator=(Fd &&o) noexcept {
        if (this != &o) {
            if (fd_ >= 0) {
                close(fd_);
            }
            fd_ = o.fd_;
            o.fd_ = -1;
        }
        return *this;
    }
    int get() const { return fd_; }
    int release() {
        const int r = fd_;
        fd_ = -1;
        return r;
    }

private:
    int fd_;
};

BOOL validname(const std::string &name) {
    return !name.empty() && name != "." && name != ".." && name.size() <= 255 &&
           name.find('/') == std::string::npos && name.find('\0') == std::string::npos;
}

// The shared root, opened once at mount. A root that is itself a link is
// refused, and the folder stays the one opened even when its name is later
// given to something else; only a changed setting opens another one.
struct ROOT {
    BOOL mounted = FALSE;
    int fd = -1;
    char path[sizeof(vq7cfg.hdrvroot)] = {};
    const char *why = "";    // the last failed open's reason
};
ROOT root;

void closeroot(void) {
    if (root.fd >= 0) {
        close(root.fd);
    }
    root.fd = -1;
    root.path[0] = '\0';
}

// The absolute path with "." and empty components dropped and ".." taking
// the component before it, so that the last component is the folder that
// is opened: "<link>/." or "<link>/../x" would otherwise pass the link
// check on a name that is not the link.
std::string lexical(const std::string &path) {
    std::vector<std::string> comps;
    size_t pos = 0;
    while (pos <= path.size()) {
        size_t sep = path.find('/', pos);
        if (sep == std::string::npos) {
            sep = path.size();
        }
        const std::string comp = path.substr(pos, sep - pos);
        if (comp == "..") {
            if (!comps.empty()) {
                comps.pop_back();
            }
        } else if (!comp.empty() && comp != ".") {
            comps.push_back(comp);
        }
        pos = sep + 1;
    }
    std::string r;
    for (const std::string &c : comps) {
        r += '/';
        r += c;
    }
    return r.empty() ? "/" : r;
}

const char *whynot(const std::string &name, int err) {
    struct stat st;
    if (lstat(name.c_str(), &st) != 0) {
        return errno == ENOENT ? "does not exist" : strerror(errno);
    }
    if (S_ISLNK(st.st_mode)) {
        return "is a symbolic link";
    }
    if (!S_ISDIR(st.st_mode)) {
        return "is not a folder";
    }
    return strerror(err);
}

BOOL openroot(void) {
    closeroot();
    const char *path = vq7cfg.hdrvroot;
    const size_t len = strnlen(path, sizeof(vq7cfg.hdrvroot));
    if (path[0] != '/' || len >= sizeof(vq7cfg.hdrvroot)) {
        root.why = "is not an absolute path";
        return FAILURE;
    }
    const std::string name = lexical(std::string(path, len));
    root.fd = open(name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (root.fd < 0) {
        root.why = whynot(name, errno);
        return FAILURE;
    }
    std::memcpy(root.path, path, len + 1);
    root.why = "";
    return SUCCESS;
}

// A descriptor of its own on the mounted root, or -1.
int rootdir(void) {
    if (!root.mounted) {
        return -1;
    }
    if ((root.fd < 0 || strncmp(root.path, vq7cfg.hdrvroot, sizeof(root.path)) != 0) && openroot() != SUCCESS) {
        return -1;
    }
    return openat(root.fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// Opens the folder that holds the last component and returns that
// component in leaf; an empty path gives the root with an empty leaf.
BOOL walk(const char *relpath, Fd *dir, std::string *leaf) {
    if (relpath == nullptr || strnlen(relpath, MAX_PATH) >= MAX_PATH) {
        return FAILURE;
    }
    Fd cur(rootdir());
    if (cur.get() < 0) {
        return FAILURE;
    }
    leaf->clear();
    const std::string path(relpath);
    if (!path.empty()) {
        size_t pos = 0;
        for (;;) {
            const size_t sep = path.find('/', pos);
            const std::string comp = path.substr(pos, sep == std::string::npos ? std::string::npos : sep - pos);
            if (!validname(comp)) {
                return FAILURE;
            }
            if (sep == std::string::npos) {
                *leaf = comp;
                break;
            }
            Fd next(openat(cur.get(), comp.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (next.get() < 0) {
                return FAILURE;
            }
            cur = std::move(next);
            pos = sep + 1;
        }
    }
    *dir = std::move(cur);
    return SUCCESS;
}

void fillinfo(const struct stat &st, FLINFO *fli) {
    std::memset(fli, 0, sizeof(*fli));
    fli->caps = FLICAPS_SIZE | FLICAPS_ATTR | FLICAPS_DATE | FLICAPS_TIME;
    // DOS cannot address a longer file: shown at the largest size it holds
    // and read-only, as nothing may write, truncate or set its length
    const BOOL toolong = st.st_size > static_cast<off_t>(HDFS_MAXSIZE);
    fli->size = toolong ? HDFS_MAXSIZE : static_cast<UINT32>(st.st_size);
    fli->attr = S_ISDIR(st.st_mode) ? FILEATTR_DIRECTORY : 0;
    if (!(st.st_mode & S_IWUSR) || toolong) {
        fli->attr |= FILEATTR_READONLY;
    }
    struct tm tm;
    const time_t t = st.st_mtime;
    if (localtime_r(&t, &tm)) {
        fli->date.year = static_cast<UINT16>(tm.tm_year + 1900);
        fli->date.month = static_cast<UINT8>(tm.tm_mon + 1);
        fli->date.day = static_cast<UINT8>(tm.tm_mday);
        fli->time.hour = static_cast<UINT8>(tm.tm_hour);
        fli->time.minute = static_cast<UINT8>(tm.tm_min);
        fli->time.second = static_cast<UINT8>(tm.tm_sec);
    }
}

BOOL usable(const struct stat &st) {
    return S_ISDIR(st.st_mode) || S_ISREG(st.st_mode);
}

// A file longer than DOS can address is never opened for writing (errno
// EFBIG); a truncating open checks that before it cuts the file.
FILEH openfile(const char *relpath, int flags) {
    Fd dir;
    std::string leaf;
    if (walk(relpath, &dir, &leaf) != SUCCESS || leaf.empty()) {
        return nullptr;
    }
    Fd fd(openat(dir.get(), leaf.c_str(), (flags & ~O_TRUNC) | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0666));
    struct stat st;
    if (fd.get() < 0 || fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return nullptr;
    }
    const BOOL write = (flags & O_ACCMODE) != O_RDONLY;
    if (write && st.st_size > static_cast<off_t>(HDFS_MAXSIZE)) {
        errno = EFBIG;
        return nullptr;
    }
    if ((flags & O_TRUNC) && ftruncate(fd.get(), 0) != 0) {
        return nullptr;
    }
    const int fl = fcntl(fd.get(), F_GETFL);
    if (fl < 0 || fcntl(fd.get(), F_SETFL, fl & ~O_NONBLOCK) < 0) {
        return nullptr;
    }
    FILEH fh = fdopen(fd.get(), write ? "rb+" : "rb");
    if (fh) {
        fd.release();
    }
    return fh;
}

}  // namespace

BOOL hdfs_mount(void) {
    root.mounted = openroot() == SUCCESS;
    return root.mounted ? SUCCESS : FAILURE;
}

const char *hdfs_mounterror(void) {
    return root.why;
}

BOOL hdfs_fits(FILEH fh) {
    struct stat st;
    return fstat(fileno(fh), &st) == 0 && st.st_size <= static_cast<off_t>(HDFS_MAXSIZE) ? SUCCESS : FAILURE;
}

void hdfs_unmount(void) {
    root.mounted = FALSE;
    closeroot();
}

BOOL hdfs_validpath(const char *relpath) {
    Fd dir;
    std::string leaf;
    return walk(relpath, &dir, &leaf) == SUCCESS;
}

BOOL hdfs_stat(const char *relpath, FLINFO *fli) {
    Fd dir;
    std::string leaf;
    if (walk(relpath, &dir, &leaf) != SUCCESS) {
        return FAILURE;
    }
    struct stat st;
    if (leaf.empty() ? fstat(dir.get(), &st) != 0 : fstatat(dir.get(), leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        return FAILURE;
    }
    if (!usable(st)) {
        return FAILURE;
    }
    fillinfo(st, fli);
    return SUCCESS;
}

FILEH hdfs_open(const char *relpath, BOOL write) {
    return openfile(relpath, write ? O_RDWR : O_RDONLY);
}

FILEH hdfs_create(const char *relpath) {
    return openfile(relpath, O_RDWR | O_CREAT | O_TRUNC);
}

BOOL hdfs_mkdir(const char *relpath) {
    Fd dir;
    std::string leaf;
    if (walk(relpath, &dir, &leaf) != SUCCESS || leaf.empty()) {
        return FAILURE;
    }
    return mkdirat(dir.get(), leaf.c_str(), 0777) == 0 ? SUCCESS : FAILURE;
}

BOOL hdfs_rmdir(const char *relpath) {
    Fd dir;
    std::string leaf;
    if (walk(relpath, &dir, &leaf) != SUCCESS || leaf.empty()) {
        return FAILURE;
    }
    return unlinkat(dir.get(), leaf.c_str(), AT_REMOVEDIR) == 0 ? SUCCESS : FAILURE;
}

BOOL hdfs_unlink(const char *relpath) {
    Fd dir;
    std::string leaf;
    struct stat st;
    if (walk(relpath, &dir, &leaf) != SUCCESS || leaf.empty() ||
        fstatat(dir.get(), leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) {
        return FAILURE;
    }
    return unlinkat(dir.get(), leaf.c_str(), 0) == 0 ? SUCCESS : FAILURE;
}

BOOL hdfs_rename(const char *from, const char *to) {
    Fd fdir, tdir;
    std::string fleaf, tleaf;
    struct stat st;
    if (walk(from, &fdir, &fleaf) != SUCCESS || fleaf.empty() || walk(to, &tdir, &tleaf) != SUCCESS ||
        tleaf.empty() || fstatat(fdir.get(), fleaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !usable(st)) {
        return FAILURE;
    }
    // Never replaces an existing entry.
    if (fstatat(tdir.get(), tleaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT) {
        return FAILURE;
    }
    return renameat(fdir.get(), fleaf.c_str(), tdir.get(), tleaf.c_str()) == 0 ? SUCCESS : FAILURE;
}

BOOL hdfs_list(const char *relpath, HDFSLISTCB cb, void *arg) {
    Fd dir;
    std::string leaf;
    if (walk(relpath, &dir, &leaf) != SUCCESS) {
        return FAILURE;
    }
    Fd fd(leaf.empty() ? dup(dir.get())
                       : openat(dir.get(), leaf.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (fd.get() < 0) {
        return FAILURE;
    }
    DIR *d = fdopendir(fd.get());
    if (d == nullptr) {
        return FAILURE;
    }
    const int dfd = fd.release();
    rewinddir(d);
    while (const struct dirent *de = readdir(d)) {
        if (!validname(de->d_name)) {
            continue;
        }
        struct stat st;
        if (fstatat(dfd, de->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !usable(st)) {
            continue;
        }
        FLINFO fli;
        fillinfo(st, &fli);
        cb(arg, de->d_name, &fli);
    }
    closedir(d);
    return SUCCESS;
}
