// Writing a state file: the whole image is built in memory, then replaces
// the file in one step, so a failed save leaves the previous file.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "cpucore.h"
#include "statsave_stage.h"
#include "wab/cirrus_vga_extern.h"

extern const VQ7FHDR vq7flagdef = {"Vornhallowmarsh", "create by VQ7.EXE", 0x00002a62};

int statsave_build(std::vector<UINT8> &out);

namespace {

bool writeall(int fd, const UINT8 *p, size_t n)
{
    while (n > 0) {
        const ssize_t w = write(fd, p, n);
        if (w < 0 && errno == EINTR) {
            continue;
        }
        if (w <= 0) {
            return false;
        }
        p += w;
        n -= (size_t)w;
    }
    return true;
}

// A temporary file beside the target, synced, then renamed over it.
bool replacefile(const char *filename, const std::vector<UINT8> &data)
{
    char tmp[MAX_PATH + 8];
    if (std::snprintf(tmp, sizeof(tmp), "%s.XXXXXX", filename) >= (int)sizeof(tmp)) {
        return false;
    }
    const int fd = mkstemp(tmp);
    if (fd < 0) {
        return false;
    }
    // the permissions a newly created file gets, not the private ones of mkstemp
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    bool ok = writeall(fd, data.data(), data.size()) && fsync(fd) == 0;
    ok = (close(fd) == 0) && ok;
    ok = ok && std::rename(tmp, filename) == 0;
    if (!ok) {
        unlink(tmp);
        return false;
    }
    char dir[MAX_PATH];
    file_cpyname(dir, filename, sizeof(dir));
    file_cutname(dir);
    const int dfd = open((dir[0] != '\0') ? dir : ".", O_RDONLY | O_DIRECTORY);
    if (dfd >= 0) {
        fsync(dfd);
        close(dfd);
    }
    return true;
}

}  // namespace

int statsave_build(std::vector<UINT8> &out)
{
    out.clear();
    out.reserve(0x400000 + CPU_EXTMEMSIZE);
    const UINT8 *head = reinterpret_cast<const UINT8 *>(&vq7flagdef);
    out.insert(out.end(), head, head + sizeof(vq7flagdef));

    SFFILEH sf;
    std::memset(&sf, 0, sizeof(sf));
    sf.stat = SFFILEH_WRITE;
    sf.secpos = sizeof(VQ7FHDR);
    sf.out = &out;
    sf.f = vq7flagdef;

    pc98_cirrus_vga_save();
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
        if (kind == STATFLAG_TERM) {
            // the end mark is a header of its own, with nothing after it
            const UINT8 *h = reinterpret_cast<const UINT8 *>(&sf.sfh.hdr);
            out.insert(out.end(), h, h + sizeof(sf.sfh.hdr));
            sf.secpos += sizeof(VQ7FENT);
            continue;
        }
        ret |= statsave_kinds[kind].save(&sf, row);
    }
    ret |= statflag_closesection(&sf);
    return (sf.stat & SFFILEH_ERROR) ? STATFLAG_FAILURE : ret;
}

int statsave_save_d(void)
{
    std::vector<UINT8> out;
    if (statsave_build(out) < 0) {
        std::fprintf(stderr, "%s: the machine state could not be written\n", m_strStateFilename);
        return STATFLAG_FAILURE;
    }
    if (!replacefile(m_strStateFilename, out)) {
        std::fprintf(stderr, "%s: cannot write the state file: %s\n", m_strStateFilename,
                     std::strerror(errno));
        return STATFLAG_FAILURE;
    }
    return STATFLAG_SUCCESS;
}
