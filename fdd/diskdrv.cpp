/*
 * Handles media changes requested from outside the guest and binds the configured disks at reset.
 * A floppy change ejects at once, queues the new name and lets diskdrv_callback() count down
 * before mounting it, with a controller interrupt for the eject and normally another for the
 * insertion. Hard-disk paths are mostly just recorded in vq7cfg, and diskdrv_hddbind() opens them
 * later.
 */
#include "fdd/diskdrv.h"

#include <cstdio>
#include <cstring>

#include "diskimage/fddfile.h"
#include "fdd/sxsi.h"
#include "io/fdc.h"
#include "pccore.h"
#include "x/fileaccess.h"
#include "x/msgbox.h"
#include "x/sysmng.h"

namespace {

// Counted in calls of diskdrv_callback().
constexpr int INSERT_DELAYFRAMES = 20;

// Insertion waits a little after the eject so the guest sees the drive empty.
int diskdrv_delay[4];
char diskdrv_fname[4][MAX_PATH];
UINT32 diskdrv_ftype[4];
int diskdrv_ro[4];

inline BOOL fitted(UINT drv) {
    return drv <= 3 && (fdc.equip & (1 << drv));
}

int readonlyof(const char *fname, int readonly) {
    // -1 has to be excluded first: as a SINT16 it has every bit set and would pass for read-only.
    SINT16 attr = file_attr(fname);
    return (attr != -1 && (attr & FILEATTR_READONLY)) ? 1 : readonly;
}

void fddchanged(void) {
    sys_updates |= SYS_UPDATEFDD;
    sysmng_updatecaption(SYS_UPDATECAPTION_FDD);
}

// The configured path of a hard-disk unit that takes effect at reset, or null.
char *recordedpath(UINT8 drv) {
    // An IDE unit set up as a CD-ROM yields null, so its image is opened at once instead of being
    // recorded.
    UINT num = drv & SXSIDRV_UNITMASK;
    if (drv & SXSIDRV_SCSI) {
        return (num < 4) ? vq7cfg.scsihdd[num] : nullptr;
    }
    if (num < 4 && sxsi_getdevtype(drv) != SXSIDEV_CDROM) {
        return vq7cfg.sasihdd[num];
    }
    return nullptr;
}

}  // namespace

// A null or empty name only ejects. The name must not point at this drive's configured path or at
// fdd_diskname(), because both are emptied before it is copied.
void diskdrv_setfddex(UINT drv, const char *fname, UINT32 ftype, int readonly) {
    if (!fitted(drv)) {
        return;
    }
    if (fdd_eject(drv) != SUCCESS) {
        // the image keeps data that could not be written: leave it in the drive
        fprintf(stderr, "%s: not ejected, its changes could not be written\n", fdd_diskname(drv));
        return;
    }
    // Cancels an insertion still waiting from an earlier call, which would otherwise mount its
    // file later.
    diskdrv_delay[drv] = 0;
    diskdrv_fname[drv][0] = '\0';
    vq7cfg.fddfile[drv][0] = '\0';
    // The low bits carry the drive number, so drive 1 gives C9h; an insertion posts C0h plus the
    // drive instead.
    fdc.stat[drv] = drv | 0xc8;
    fdc.us = static_cast<UINT8>(drv);
    fdc_interrupt();
    if (fname != nullptr && fname[0] != '\0') {
        file_cpyname(diskdrv_fname[drv], fname, MAX_PATH);
        file_cpyname(vq7cfg.fddfile[drv], fname, MAX_PATH);
        diskdrv_ftype[drv] = ftype;
        diskdrv_ro[drv] = readonlyof(fname, readonly);
        // A non-zero count is what arms the insertion, and the name, type and read-only flag are
        // ready by then.
        diskdrv_delay[drv] = INSERT_DELAYFRAMES;
    }
    fddchanged();
}

void diskdrv_readyfddex(UINT drv, const char *fname, UINT32 ftype, int readonly) {
    if (!fitted(drv) || fname == nullptr || fname[0] == '\0') {
        return;
    }
    fdd_set(drv, fname, ftype, readonlyof(fname, readonly));
    // The interrupt is held back only when chgreg has bit 04h set while ctrlreg has bit 08h clear.
    if (!((fdc.chgreg & 0x04) && !(fdc.ctrlreg & 0x08))) {
        fdc.stat[drv] = drv | 0xc0;
        fdc_interrupt();
    }
    fddchanged();
}

void diskdrv_callback(void) {
    for (UINT drv = 0; drv < 4; drv++) {
        // Zero means idle. A count of 20 mounts the image on the twentieth call.
        if (diskdrv_delay[drv] != 0 && --diskdrv_delay[drv] == 0) {
            diskdrv_readyfddex(drv, diskdrv_fname[drv], diskdrv_ftype[drv], diskdrv_ro[drv]);
            diskdrv_fname[drv][0] = '\0';
        }
    }
}

void diskdrv_setsxsi(UINT8 drv, const char *fname) {
    char *path = recordedpath(drv);
    if (path != nullptr) {
        file_cpyname(path, (fname != nullptr) ? fname : "", MAX_PATH);
        sys_updates |= SYS_UPDATECFG | SYS_UPDATEHDD;
        return;
    }
    UINT num = drv & SXSIDRV_UNITMASK;
    if ((drv & SXSIDRV_SCSI) && num >= 4 && num < 8) {
        // SCSI units 24h-27h have no configured path to record
        return;
    }
    sxsi_devopen(drv, fname);
}

// For a recorded unit this is the configured path, which may differ from the open image until the
// next bind.
const char *diskdrv_getsxsi(UINT8 drv) {
    const char *path = recordedpath(drv);
    return (path != nullptr) ? path : sxsi_getfilename(drv);
}

void diskdrv_hddbind(void) {
    // Every unit is closed before any is opened, so nothing from the previous configuration stays
    // bound.
    for (UINT8 i = 0; i < 4; i++) {
        sxsi_devclose(i);
    }
    for (UINT8 i = 0; i < 8; i++) {
        sxsi_devclose(SXSIDRV_SCSI + i);
    }
    for (UINT8 i = 0; i < 4; i++) {
        UINT8 type = vq7cfg.idetype[i];
        sxsi_setdevtype(i, (type <= SXSIDEV_CDROM) ? type : static_cast<UINT8>(SXSIDEV_NC));
        if (sxsi_getdevtype(i) == SXSIDEV_HDD) {
            if (sxsi_devopen(i, vq7cfg.sasihdd[i]) != SUCCESS) {
                // A unit that cannot be opened becomes not connected. An empty path takes the same
                // route, but without the message.
                sxsi_setdevtype(i, SXSIDEV_NC);
                if (vq7cfg.sasihdd[i][0] != '\0') {
                    char msg[32];
                    snprintf(msg, sizeof(msg), "IDE#%u file open error", static_cast<unsigned>(i));
                    gui_gtk_msgbox("HD image file open error", msg, MBOX_OK | MBOX_ICONINFO);
                }
            }
        } else if (sxsi_getdevtype(i) == SXSIDEV_CDROM && vq7cfg.idecd[i][0] != '\0') {
            sxsi_cdbind(i, vq7cfg.idecd[i]);
        }
    }
    for (UINT8 i = 0; i < 4; i++) {
        UINT8 drv = SXSIDRV_SCSI + i;
        // SCSI units have no configured type, so each is tried as a hard disk and disconnected
        // quietly if that fails.
        sxsi_setdevtype(drv, SXSIDEV_HDD);
        if (sxsi_devopen(drv, vq7cfg.scsihdd[i]) != SUCCESS) {
            sxsi_setdevtype(drv, SXSIDEV_NC);
        }
    }
}
