/*
 * Keeps the table of mass-storage units, four IDE and eight SCSI, and sends each read, write or
 * format through function pointers that the image openers set on a unit. sxsi_initialize must run
 * first, as it gives every unit the functions of an empty drive. A mount sets the name and flags
 * after the opener has succeeded, and unmount takes it back to the empty state. Replacing a
 * mounted CD normally goes through the single cdchange slot: the tray is emptied, the new name
 * parked, and a timer event or a late further request mounts it.
 */
#include "fdd/sxsi.h"

#include <cstdio>
#include <cstring>
#include <sys/time.h>

#include "cbus/ideio.h"
#include "common/qolstr.h"
#include "fdd/sxsicd.h"
#include "fdd/sxsihdd.h"
#include "fdd/sxsihdd_nvl.h"
#include "nevent.h"
#include "pccore.h"
#include "x/fileaccess.h"
#include "x/sysmng.h"
#include "x/timemng.h"

// Entries 0 to 3 are the IDE units and 4 to 11 the SCSI ones; sxsi_getptr maps drive numbers to
// them.
_SXSIDEV sxsi_dev[12];
UINT8 sxsi_unittbl[4] = {0, 1, 2, 3};
int sxsi_workaround_bootwait;

namespace {

// Delay given to the timer event that mounts a parked disc.
constexpr UINT32 CDCHANGE_PARKMS = 8000;
// Age by GetTickCount after which a further open request mounts the parked disc without waiting
// for the event.
constexpr UINT32 CDCHANGE_STALEMS = 5000;

// A CD change waits with the tray empty before the new disc shows.
struct CDCHANGE {
    BOOL pending;
    UINT8 drv;
    char fname[MAX_PATH];
    UINT32 time;
};
// One slot for all drives: while it is pending, cddevopen refuses requests for every CD unit.
CDCHANGE cdchange;

// The nc_ functions fill the pointers of a unit without a medium, so that callers can go through
// them without testing for null.
BOOL nc_reopen(SXSIDEV sxsi) {
    return FAILURE;
}

UINT8 nc_read(SXSIDEV sxsi, FILEPOS pos, UINT8 *buf, UINT size) {
    return SXSIRES_NOTREADY;
}

UINT8 nc_write(SXSIDEV sxsi, FILEPOS pos, const UINT8 *buf, UINT size) {
    return SXSIRES_NOTREADY;
}

UINT8 nc_format(SXSIDEV sxsi, FILEPOS pos) {
    return SXSIRES_NOTREADY;
}

void nc_close(SXSIDEV sxsi) {
}

void nc_destroy(SXSIDEV sxsi) {
}

// Closes the host file and frees the format's data; the mount is gone.
void unmount(SXSIDEV sxsi) {
    // The two flags are tested separately because sxsi_allflash may have closed the file while the
    // format's data is still held; that file must not be closed twice.
    if (sxsi->flag & SXSIFLAG_FILEOPENED) {
        ideio_notify(sxsi->drv, 0);
        sxsi->close(sxsi);
    }
    if (sxsi->flag & SXSIFLAG_READY) {
        sxsi->destroy(sxsi);
    }
    // Comes after close and destroy, since it replaces those very pointers. The file name stays;
    // callers that want it gone clear it themselves.
    sxsi_setnomedia(sxsi);
    sxsi->flag = 0;
}

// A host drive device name ("\\.\X:") is opened directly, never parked.
BOOL ishostdevice(const char *path) {
    return qolutf8_memcmp(path, "\\\\.\\") == 0;
}

// Opens the image on a unit without a disc; a failure leaves it empty.
BOOL cdopen(SXSIDEV sxsi, const char *fname) {
    // The opener may change totals before it fails, so the old value is kept and put back.
    const FILELEN totals = sxsi->totals;
    // The length is tested first, so a name that would not fit with its terminator is never
    // opened.
    if (strlen(fname) >= sizeof(sxsi->fname) || sxsicd_open(sxsi, fname) != SUCCESS) {
        sxsi_setnomedia(sxsi);
        sxsi->totals = totals;
        return FAILURE;
    }
    return SUCCESS;
}

BOOL cdmount(SXSIDEV sxsi, const char *fname) {
    // The configuration has four CD entries, chosen by the low two bits of the drive number.
    char *cfgpath = vq7cfg.idecd[sxsi->drv & 3];
    // a host drive replaced without parking: its old mount goes first, and
    // the drive hears that the medium is gone
    if (sxsi->flag & SXSIFLAG_READY) {
        ideio_notify(sxsi->drv, 0);
    }
    unmount(sxsi);
    BOOL r = cdopen(sxsi, fname);
    if (r == SUCCESS) {
        file_cpyname(cfgpath, fname, MAX_PATH);
    } else if (!ishostdevice(fname)) {
        // An image that fails to open is dropped from the configuration, but a host drive keeps
        // its entry.
        cfgpath[0] = '\0';
    }
    sysmng_updatecaption(SYS_UPDATECAPTION_FDD);
    // Signalled on failure too, since the old medium is gone in either case.
    ideio_mediachange(sxsi->drv);
    if (r == SUCCESS) {
        file_cpyname(sxsi->fname, fname, sizeof(sxsi->fname));
        // The flags are set before the notification, so the unit is already marked as mounted when
        // the IDE side hears of it.
        sxsi->flag = SXSIFLAG_READY | SXSIFLAG_FILEOPENED;
        ideio_notify(sxsi->drv, 1);
    }
    return r;
}

// The 17 digits of a snapshot's time stamp and nothing more.
bool isstamp(const char *s) {
    size_t n = 0;
    for (; s[n] != '\0'; n++) {
        if (s[n] < '0' || s[n] > '9') {
            return false;
        }
    }
    return n == 17;
}

void cdchange_run(void) {
    if (!cdchange.pending) {
        return;
    }
    // Cleared before the open, because cddevopen refuses requests while a change is pending.
    cdchange.pending = FALSE;
    char fname[MAX_PATH];
    // Works on a copy, as the open below can park again and write to cdchange.fname.
    file_cpyname(fname, cdchange.fname, sizeof(fname));
    sxsi_devopen(cdchange.drv, fname);
    ideio_mediachange(cdchange.drv);
}

// Ends in one of four ways: refused while a change is pending, ejected on an empty name, parked
// when a disc is mounted, or mounted at once. FAILURE is also the answer for a parked disc, and
// sxsi_cdchange_parked tells that case apart.
BOOL cddevopen(SXSIDEV sxsi, const char *fname) {
    if (cdchange.pending) {
        // Unsigned subtraction stays right when the counter wraps. Even when this mounts the
        // parked disc, the new request itself is dropped.
        if (GetTickCount() - cdchange.time > CDCHANGE_STALEMS) {
            cdchange_run();
        }
        return FAILURE;
    }
    if (fname == nullptr || fname[0] == '\0') {
        unmount(sxsi);
        sxsi->fname[0] = '\0';
        vq7cfg.idecd[sxsi->drv & 3][0] = '\0';
        sysmng_updatecaption(SYS_UPDATECAPTION_FDD);
        return SUCCESS;
    }
    if ((sxsi->flag & SXSIFLAG_READY) &&
        !(ishostdevice(sxsi->fname) && strcmp(sxsi->fname, vq7cfg.idecd[sxsi->drv & 3]) != 0)) {
        unmount(sxsi);
        // fname must not point to this buffer or to the configuration entry, as both are emptied
        // before the name is copied to the slot.
        sxsi->fname[0] = '\0';
        vq7cfg.idecd[sxsi->drv & 3][0] = '\0';
        cdchange.pending = TRUE;
        cdchange.drv = sxsi->drv;
        file_cpyname(cdchange.fname, fname, sizeof(cdchange.fname));
        cdchange.time = GetTickCount();
        nevent_setbyms(NEVENT_CDWAIT, CDCHANGE_PARKMS, cdchange_timeoutproc, NEVENT_ABSOLUTE);
        sysmng_updatecaption(SYS_UPDATECAPTION_FDD);
        return FAILURE;
    }
    return cdmount(sxsi, fname);
}

}  // namespace

// Mounts a disc at once, without parking and without touching the configuration, the caption or
// the media-change signal. The old disc goes first, so a failed open leaves the drive empty.
BOOL sxsi_cdbind(UINT8 drv, const char *fname) {
    SXSIDEV sxsi = sxsi_getptr(drv);
    if (sxsi == nullptr || sxsi->devtype != SXSIDEV_CDROM || fname == nullptr || fname[0] == '\0') {
        return FAILURE;
    }
    unmount(sxsi);
    if (cdopen(sxsi, fname) != SUCCESS) {
        return FAILURE;
    }
    file_cpyname(sxsi->fname, fname, sizeof(sxsi->fname));
    sxsi->flag = SXSIFLAG_READY | SXSIFLAG_FILEOPENED;
    ideio_notify(sxsi->drv, 1);
    return SUCCESS;
}

void cdchange_timeoutproc(NEVENTITEM item) {
    // Does nothing if a late open request has already mounted the parked disc.
    cdchange_run();
}

BOOL sxsi_cdchange_parked(UINT8 drv) {
    SXSIDEV sxsi = sxsi_getptr(drv);
    // Compares units, not drive numbers, since sxsi_getptr ignores some bits and different numbers
    // can mean the same unit.
    return (cdchange.pending && sxsi != nullptr && sxsi_getptr(cdchange.drv) == sxsi) ? TRUE : FALSE;
}

// Resets the functions and the handle but leaves drv, devtype, flag, fname and totals as they are.
// The null state functions make the snapshot loops skip the unit.
void sxsi_setnomedia(SXSIDEV sxsi) {
    sxsi->reopen = nc_reopen;
    sxsi->read = nc_read;
    sxsi->write = nc_write;
    sxsi->format = nc_format;
    sxsi->close = nc_close;
    sxsi->destroy = nc_destroy;
    sxsi->state_save = nullptr;
    sxsi->state_load = nullptr;
    sxsi->hdl = 0;
}

void sxsi_initialize(void) {
    // Wipes the table without closing anything, so open units have to be released with
    // sxsi_alltrash before a second call.
    memset(sxsi_dev, 0, sizeof(sxsi_dev));
    memset(&cdchange, 0, sizeof(cdchange));
    for (UINT i = 0; i < NELEMENTS(sxsi_dev); i++) {
        // The reverse of sxsi_getptr: entry 5 becomes SCSI drive 1.
        sxsi_dev[i].drv = static_cast<UINT8>((i < 4) ? i : (SXSIDRV_SCSI + i - 4));
        sxsi_setnomedia(&sxsi_dev[i]);
    }
}

SXSIDEV sxsi_getptr(UINT8 drv) {
    if (drv & SXSIDRV_SCSI) {
        // SCSI numbers go from 0 to 7, so bit 3 means there is no such unit.
        if (drv & 0x08) {
            return nullptr;
        }
        return &sxsi_dev[4 + (drv & 7)];
    }
    if (drv & 0x0c) {
        return nullptr;
    }
    return &sxsi_dev[drv & 3];
}

const char *sxsi_getfilename(UINT8 drv) {
    SXSIDEV sxsi = sxsi_getptr(drv);
    if (sxsi == nullptr || !(sxsi->flag & SXSIFLAG_READY)) {
        return nullptr;
    }
    // Points into the unit itself, so the text changes with the next mount. The name is still
    // given after sxsi_allflash, which leaves the ready flag set.
    return sxsi->fname;
}

UINT8 sxsi_getdevtype(UINT8 drv) {
    SXSIDEV sxsi = sxsi_getptr(drv);
    return (sxsi != nullptr) ? sxsi->devtype : static_cast<UINT8>(SXSIDEV_NC);
}

BOOL sxsi_setdevtype(UINT8 drv, UINT8 dev) {
    SXSIDEV sxsi = sxsi_getptr(drv);
    if (sxsi == nullptr) {
        return FAILURE;
    }
    // Setting the same type again keeps the medium; a real change drops it. The type must be set
    // before sxsi_devopen, which chooses the opener by it.
    if (sxsi->devtype != dev) {
        unmount(sxsi);
        sxsi->devtype = dev;
    }
    return SUCCESS;
}

BOOL sxsi_devopen(UINT8 drv, const char *fname) {
    SXSIDEV sxsi = sxsi_getptr(drv);
    if (sxsi == nullptr) {
        return FAILURE;
    }
    switch (sxsi->devtype) {
        case SXSIDEV_HDD: {
            if (fname == nullptr || fname[0] == '\0') {
                return FAILURE;
            }
            // formats the program does not read go to the outside library,
            // but what is no regular file goes nowhere
            int why = FILEREG_MISSING;
            if (sxsihdd_open(sxsi, fname, &why) != SUCCESS) {
                if (why == FILEREG_NOTFILE) {
                    fprintf(stderr, "%s: not a regular file, so not a hard-disk image\n", fname);
                    return FAILURE;
                }
                if (sxsihdd_nvl_open(sxsi, fname) != SUCCESS) {
                    return FAILURE;
                }
            }
            file_cpyname(sxsi->fname, fname, sizeof(sxsi->fname));
            sxsi->flag = SXSIFLAG_READY | SXSIFLAG_FILEOPENED;
            ideio_notify(sxsi->drv, 1);
            return SUCCESS;
        }

        case SXSIDEV_CDROM:
            return cddevopen(sxsi, fname);

        default:
            return FAILURE;
    }
}

void sxsi_devclose(UINT8 drv) {
    SXSIDEV sxsi = sxsi_getptr(drv);
    if (sxsi != nullptr) {
        unmount(sxsi);
    }
}

// Makes a unit usable again after sxsi_allflash: one that is ready but closed is reopened, one
// without a medium fails.
BOOL sxsi_prepare(SXSIDEV sxsi) {
    if (sxsi == nullptr || !(sxsi->flag & SXSIFLAG_READY)) {
        return FAILURE;
    }
    if (sxsi->flag & SXSIFLAG_FILEOPENED) {
        return SUCCESS;
    }
    if (sxsi->reopen(sxsi) != SUCCESS) {
        return FAILURE;
    }
    sxsi->flag |= SXSIFLAG_FILEOPENED;
    return SUCCESS;
}

UINT8 sxsi_read(UINT8 drv, FILEPOS pos, UINT8 *buf, UINT size) {
    SXSIDEV sxsi = sxsi_getptr(drv);
    if (sxsi == nullptr) {
        return SXSIRES_NOTREADY;
    }
    return sxsi->read(sxsi, pos, buf, size);
}

UINT8 sxsi_write(UINT8 drv, FILEPOS pos, const UINT8 *buf, UINT size) {
    SXSIDEV sxsi = sxsi_getptr(drv);
    if (sxsi == nullptr) {
        return SXSIRES_NOTREADY;
    }
    return sxsi->write(sxsi, pos, buf, size);
}

UINT8 sxsi_format(UINT8 drv, FILEPOS pos) {
    SXSIDEV sxsi = sxsi_getptr(drv);
    if (sxsi == nullptr) {
        return SXSIRES_NOTREADY;
    }
    return sxsi->format(sxsi, pos);
}

BOOL sxsi_isconnect(SXSIDEV sxsi) {
    if (sxsi == nullptr) {
        return FALSE;
    }
    switch (sxsi->devtype) {
        case SXSIDEV_HDD:
            return (sxsi->flag & SXSIFLAG_READY) ? TRUE : FALSE;
        case SXSIDEV_CDROM:
            // A CD drive counts as connected even when empty, whereas a hard disk needs a mounted
            // image.
            return TRUE;
        default:
            return FALSE;
    }
}

BOOL sxsi_iside(void) {
    for (UINT i = 0; i < 4; i++) {
        if (sxsi_isconnect(&sxsi_dev[i])) {
            return TRUE;
        }
    }
    return FALSE;
}

BOOL sxsi_isscsi(void) {
    for (UINT i = 4; i < NELEMENTS(sxsi_dev); i++) {
        if (sxsi_isconnect(&sxsi_dev[i])) {
            return TRUE;
        }
    }
    return FALSE;
}

BOOL sxsi_issasi(void) {
    return FALSE;
}

void sxsi_allflash(void) {
    for (auto &dev : sxsi_dev) {
        if (dev.flag & SXSIFLAG_FILEOPENED) {
            // The ready flag and the format's data stay, so sxsi_prepare can reopen the file
            // later.
            dev.flag &= ~SXSIFLAG_FILEOPENED;
            dev.close(&dev);
        }
    }
}

void sxsi_alltrash(void) {
    for (auto &dev : sxsi_dev) {
        unmount(&dev);
    }
}

int sxsi_state_save(const char *ext) {
    for (auto &dev : sxsi_dev) {
        if (dev.state_save == nullptr) {
            continue;
        }
        _SYSTIME st;
        memset(&st, 0, sizeof(st));
        timemng_gettime(&st);
        char stamp[32];
        // The remainders hold each field to its width, which gives the 17 digits isstamp expects
        // and makes text order the same as time order.
        snprintf(stamp, sizeof(stamp), "%04d%02d%02d%02d%02d%02d%03d", st.year % 10000, st.month % 100,
                 st.day % 100, st.hour % 100, st.minute % 100, st.second % 100, st.milli % 1000);
        char path[MAX_PATH];
        file_cpyname(path, dev.fname, sizeof(path));
        file_catname(path, "_", sizeof(path));
        file_catname(path, ext, sizeof(path));
        file_catname(path, "_", sizeof(path));
        file_catname(path, stamp, sizeof(path));
        int r = dev.state_save(&dev, path);
        if (r != 0) {
            // Stops at the first unit that fails; snapshots already written for earlier units
            // remain.
            return r;
        }
    }
    return 0;
}

int sxsi_state_load(const char *ext) {
    for (auto &dev : sxsi_dev) {
        if (dev.state_load == nullptr) {
            continue;
        }
        char prefix[MAX_PATH];
        // The bare name is used here because it is compared with the entries of the folder
        // listing; the folder itself goes into dir.
        file_cpyname(prefix, file_getname(dev.fname), sizeof(prefix));
        file_catname(prefix, "_", sizeof(prefix));
        file_catname(prefix, ext, sizeof(prefix));
        file_catname(prefix, "_", sizeof(prefix));
        char dir[MAX_PATH];
        file_cpyname(dir, dev.fname, sizeof(dir));
        file_cutname(dir);
        file_cutseparator(dir);
        char found[MAX_PATH] = "";
        FLINFO fli;
        FLISTH fl = file_list1st(dir, &fli);
        if (fl != nullptr) {
            do {
                // the newest snapshot by its stamp, whatever order the folder lists
                const size_t prefixlen = strlen(prefix);
                // The length test comes first so that the stamp offset lies inside the name.
                // Demanding digits alone after the prefix keeps extension "1" from matching a
                // snapshot made with "1_2".
                if ((fli.attr & (FILEATTR_DIRECTORY | FILEATTR_VOLUME)) == 0 && strlen(fli.path) > prefixlen &&
                    qolutf8_memcmp(fli.path, prefix) == 0 && isstamp(fli.path + prefixlen) &&
                    (found[0] == '\0' || strcmp(fli.path + prefixlen, found + prefixlen) > 0)) {
                    file_cpyname(found, fli.path, sizeof(found));
                }
            } while (file_listnext(fl, &fli) == 0);
            file_listclose(fl);
        }
        if (found[0] == '\0') {
            // A unit without a matching snapshot is passed over and is no error.
            continue;
        }
        char path[MAX_PATH];
        file_cpyname(path, dir, sizeof(path));
        file_setseparator(path, sizeof(path));
        file_catname(path, found, sizeof(path));
        int r = dev.state_load(&dev, path);
        if (r != 0) {
            return r;
        }
    }
    return 0;
}

UINT32 GetTickCount(void) {
    struct timeval tv;
    if (gettimeofday(&tv, nullptr) != 0) {
        return 0;
    }
    // Wall-clock milliseconds cut to 32 bits, wrapping after about 49.7 days, so times should be
    // compared by unsigned difference as cddevopen does.
    return static_cast<UINT32>(static_cast<UINT64>(tv.tv_sec) * 1000 + tv.tv_usec / 1000);
}
