// The four floppy drives: image records, per-drive operation tables and the
// dispatch through which the controller and the floppy BIOS reach the image
// of the selected drive. Operations return SUCCESS or FAILURE.
#pragma once

#include "common/vq7types.h"
#include "diskimage/fd/fdd_xdf.h"
#include "diskimage/fd/fdd_d88.h"
#include "diskimage/fd/fdd_dcp.h"
#include "diskimage/fd/fdd_nfd.h"
#include "diskimage/fd/fdd_vfdd.h"

// Image kind (_FDDFILE::type).
enum {
    DISKTYPE_NOTREADY = 0,
    DISKTYPE_BETA = 1,      // raw sector images: XDF/HDM, FDI, BKDSK
    DISKTYPE_D88 = 2,
    DISKTYPE_DCP = 3,
    DISKTYPE_MAHALITO = 4,
    DISKTYPE_NFD = 5,
    DISKTYPE_VFDD = 6
};

// Media kind (_XDFINFO::disktype); compared with fdc.ctrlfd.
enum {
    DISKTYPE_2D = 0,
    DISKTYPE_2DD = 1,
    DISKTYPE_2HD = 2
};

// File-type codes: a dot and three letters, read big-endian.
enum : UINT32 {
    FTYPE_NONE = 0,
    FTYPE_D88 = 0x2E443838,     // ".D88"
    FTYPE_DCP = 0x2E444350,     // ".DCP"
    FTYPE_VFDD = 0x2E464444,    // ".FDD"
    FTYPE_FDI = 0x2E464449,     // ".FDI"
    FTYPE_NFD = 0x2E4E4644      // ".NFD"
};

union fdinfo {
    _XDFINFO xdf;
    _D88INFO d88;
    _DCPINFO dcp;
    _BKDSKINFO bkdsk;
    _NFDINFO nfd;
    _VFDDINFO vfdd;
};
static_assert(sizeof(fdinfo) == 236716);

struct _FDDFILE {
    char fname[MAX_PATH];   // empty: no disk
    UINT32 ftype;
    SINT32 ro;
    UINT8 type;
    UINT8 num;
    UINT8 protect;
    fdinfo inf;
    UINT8 hash_sha1[20];
};

struct _FDDFUNC {
    BOOL (*eject)(FDDFILE fdd);
    BOOL (*diskaccess)(FDDFILE fdd);
    BOOL (*seek)(FDDFILE fdd);
    BOOL (*seeksector)(FDDFILE fdd);
    BOOL (*readdiag)(FDDFILE fdd);
    BOOL (*read)(FDDFILE fdd);
    BOOL (*write)(FDDFILE fdd);
    BOOL (*readid)(FDDFILE fdd);
    BOOL (*writeid)(FDDFILE fdd);
    BOOL (*formatinit)(FDDFILE fdd);
    BOOL (*formating)(FDDFILE fdd, const UINT8 *ID);
    BOOL (*isformating)(FDDFILE fdd);
    BOOL fdcresult;         // the format supplies the result bytes in fdc.stat
};

extern _FDDFILE fddfile[4];
extern _FDDFUNC fddfunc[4];
extern UINT8 fddlasterror;

void fddfile_initialize(void);
void fddfile_reset2dmode(void);

BOOL fdd_set(UINT drv, const char *fname, UINT32 ftype, int ro);
BOOL fdd_eject(UINT drv);

const char *fdd_diskname(UINT drv);
const char *fdd_getfileex(UINT drv, UINT32 *ftype, int *ro);
BOOL fdd_diskready(UINT drv);
BOOL fdd_diskprotect(UINT drv);

// Operations on the drive selected by fdc.us.
BOOL fdd_diskaccess(void);
BOOL fdd_seek(void);
BOOL fdd_seeksector(void);
BOOL fdd_read(void);
BOOL fdd_write(void);
BOOL fdd_readid(void);
BOOL fdd_formatinit(void);
BOOL fdd_formating(const UINT8 *ID);
BOOL fdd_isformating(void);
BOOL fdd_fdcresult(void);

// Empty-drive handlers.
BOOL fdd_eject_xxx(FDDFILE fdd);
BOOL fdd_dummy_xxx(FDDFILE fdd);
BOOL fdd_formating_xxx(FDDFILE fdd, const UINT8 *ID);
BOOL fdd_isformating_xxx(FDDFILE fdd);

// Media checks of the sector-image formats (geometry in inf.xdf).
BOOL fdd_diskaccess_common(FDDFILE fdd);
BOOL fdd_seek_common(FDDFILE fdd);
BOOL fdd_seeksector_common(FDDFILE fdd);
BOOL fdd_readid_common(FDDFILE fdd);
// Drive mode and cylinder against the medium (fddlasterror E0h when not).
BOOL fdd_mediacheck_common(FDDFILE fdd);
// Before a sector write: position, write protection, sector length and EOT
// (fddlasterror E0h, 70h or C0h when refused).
BOOL fdd_writecheck_common(FDDFILE fdd);
// READ ID's step to the next sector position: TRUE, with C, H and R set,
// when the drive can read the medium's IDs.
BOOL fdd_readid_next(FDDFILE fdd);
