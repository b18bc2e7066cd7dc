// The host drive's save-state section. Nothing in a state is trusted: open
// files are found again under the current root with the current rights, or
// their slots stay free.
#include <cstdio>
#include <cstring>

#include "generic/hostdrv.h"
#include "generic/hostdrvs_fs.h"
#include "pccore.h"

namespace {

// Heads the section. stat is the byte size of the HOSTDRVSTAT that follows, compared on load
// before anything else is read; files and flists count the slots and search entries after it.
struct SFHDRV {
    UINT32 stat;
    UINT32 files;
    UINT32 flists;
};

// A slot as stored: the host handle word is not kept.
struct SFHANDLE {
    UINT32 hdl;
    UINT32 mode;
    char path[MAX_PATH];
};
// 4 + 4 + MAX_PATH, which is 4096 here; another MAX_PATH would change the record length and make
// stored states unreadable.
static_assert(sizeof(SFHANDLE) == 4104);

// Search lists are at most one folder listing; a longer one is not a state
// this program wrote.
constexpr UINT32 MAXLISTS = 0x10000;

// The slots hold plain handles, so the files are closed before the vector drops them; clear()
// alone would leave them open. hostdrv.stat is not touched.
void clearlists(void) {
    hostdrvs_fhdlallclose(&hostdrv.fhdl);
    hostdrv.fhdl.clear();
    hostdrv.flist.clear();
    hdfs_unmount();
}

// The drive can come back as it was saved; else one line says why not.
BOOL restorable(STFLAGH sfh, const HOSTDRVSTAT &st) {
    char line[sizeof(vq7cfg.hdrvroot) + 96];
    // Tested first because the other messages print 'A' + drive_no, a letter only for 0 to 25.
    if (st.drive_no >= 26) {
        std::snprintf(line, sizeof(line), "HOSTDRV: drive number %u out of range, the host drive is not restored",
                      static_cast<unsigned>(st.drive_no));
    } else if (!vq7cfg.hdrvenable) {
        std::snprintf(line, sizeof(line), "HOSTDRV: the host drive is switched off, drive %c: is not restored",
                      'A' + st.drive_no);
    } else if (vq7cfg.hdrvroot[0] == '\0') {
        std::snprintf(line, sizeof(line), "HOSTDRV: no shared folder is set, drive %c: is not restored",
                      'A' + st.drive_no);
    } else if (hdfs_mount() != SUCCESS) {
        // The precision bounds the read to the array, even if the setting has no terminator.
        std::snprintf(line, sizeof(line), "HOSTDRV: the shared folder %.*s %s, drive %c: is not restored",
                      static_cast<int>(sizeof(vq7cfg.hdrvroot)), vq7cfg.hdrvroot, hdfs_mounterror(),
                      'A' + st.drive_no);
    } else {
        // The last condition has mounted the root by now, which hdfs_open() relies on when the
        // slots are restored.
        return TRUE;
    }
    statflag_seterr(sfh, line);
    return FALSE;
}

}  // namespace

// Writes header, stat, slots and search entries in the order the load reads them. An unmounted
// drive writes nothing, which the load recognises by the header read failing.
int hostdrv_sfsave(STFLAGH sfh) {
    if (!hostdrv.stat.is_mount) {
        return 0;
    }
    const SFHDRV head = {sizeof(HOSTDRVSTAT), static_cast<UINT32>(hostdrv.fhdl.size()),
                         static_cast<UINT32>(hostdrv.flist.size())};
    int ret = statflag_write(sfh, &head, sizeof(head));
    ret |= statflag_write(sfh, &hostdrv.stat, sizeof(hostdrv.stat));
    for (const tagHostDrvHandle &h : hostdrv.fhdl) {
        // A free slot is stored as length 0 with no record. It cannot be left out, since the guest
        // knows its files by slot number and later slots would shift.
        const UINT32 len = h.hdl ? static_cast<UINT32>(strnlen(h.path, sizeof(h.path))) : 0;
        ret |= statflag_write(sfh, &len, sizeof(len));
        if (len) {
            SFHANDLE rec;
            std::memset(&rec, 0, sizeof(rec));
            rec.mode = h.mode;
            std::memcpy(rec.path, h.path, len);
            ret |= statflag_write(sfh, &rec, sizeof(rec));
        }
    }
    for (const tagHostDrvList &e : hostdrv.flist) {
        tagHostDrvList rec;
        std::memset(&rec, 0, sizeof(rec));
        rec.file = e.file;
        std::memcpy(rec.szFilename, e.szFilename, strnlen(e.szFilename, sizeof(rec.szFilename) - 1));
        ret |= statflag_write(sfh, &rec, sizeof(rec));
    }
    return ret ? -1 : 0;
}

// Returns -1 for a section that is cut short or has sizes or counts out of range. A missing header
// or a drive that cannot be restored returns 0.
int hostdrv_sfload(STFLAGH sfh) {
    hostdrv_reset();
    SFHDRV head;
    if (statflag_read(sfh, &head, sizeof(head)) != 0) {
        return 0;    // written while not mounted
    }
    HOSTDRVSTAT st;
    if (head.stat != sizeof(HOSTDRVSTAT) || head.files > HOSTDRV_MAXHANDLES || head.flists > MAXLISTS ||
        statflag_read(sfh, &st, sizeof(st)) != 0) {
        return -1;
    }
    // Records are still read when this is false, so a damaged section is reported either way.
    const BOOL usable = st.is_mount && restorable(sfh, st);
    hostdrv.fhdl.resize(head.files);
    for (tagHostDrvHandle &h : hostdrv.fhdl) {
        std::memset(&h, 0, sizeof(h));
        UINT32 len;
        if (statflag_read(sfh, &len, sizeof(len)) != 0) {
            clearlists();
            return -1;
        }
        if (len == 0) {
            continue;
        }
        SFHANDLE rec;
        if (statflag_read(sfh, &rec, sizeof(rec)) != 0) {
            clearlists();
            return -1;
        }
        rec.path[sizeof(rec.path) - 1] = '\0';
        const UINT mode = rec.mode & (HDFMODE_READ | HDFMODE_WRITE);
        const BOOL write = (mode & HDFMODE_WRITE) != 0;
        // The slot stays zeroed, and so free, when a check fails. The length must match the text:
        // 12 fits "DIR/FILE.TXT", while 13 or an early NUL does not.
        if (!usable || len != std::strlen(rec.path) || mode == 0 || (write && !(vq7cfg.hdrvacc & HDFMODE_WRITE))) {
            continue;
        }
        h.hdl = hdfs_open(rec.path, write);
        if (h.hdl) {
            h.mode = mode;
            std::memcpy(h.path, rec.path, sizeof(h.path));
        }
    }
    for (UINT32 i = 0; i < head.flists; i++) {
        tagHostDrvList rec;
        if (statflag_read(sfh, &rec, sizeof(rec)) != 0) {
            clearlists();
            return -1;
        }
        rec.szFilename[sizeof(rec.szFilename) - 1] = '\0';
        hostdrv.flist.push_back(rec);
    }
    if (!usable) {
        hostdrv_reset();
        return 0;
    }
    // Assigned last, so a failure above never marks the drive as mounted from the saved state.
    hostdrv.stat = st;
    return 0;
}
