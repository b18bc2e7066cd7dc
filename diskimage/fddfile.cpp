/*
 * Keeps the image record and handler table of each of the four drives and routes controller
 * operations to them. Mounting picks an opener by type code or extension, lets it fill a scratch
 * record, and copies that into the drive only on success. Each dispatch function takes the drive
 * from fdc_curdrv() and calls its handler, which reports details through the shared fddlasterror.
 * The common checks and the READ ID step at the end serve formats whose geometry lies in inf.xdf.
 * fddfile_initialize() has to run first, since the tables start out with null handlers.
 */
#include "diskimage/fddfile.h"

#include <cstdio>
#include <cstring>

#include "common/qolstr.h"
#include "diskimage/imgio.h"
#include "io/fdc.h"
#include "pccore.h"
#include "x/fileaccess.h"

// Entry n of fddfile and entry n of fddfunc describe the same drive and must change together.
_FDDFILE fddfile[4];
_FDDFUNC fddfunc[4];
// One code for all drives, overwritten by the next operation that sets it, so it has to be read
// straight after a failure.
UINT8 fddlasterror;

// Openers fill this first, so a file that no format accepts leaves the
// mounted image's record intact.
static _FDDFILE fddscratch;

// An empty drive has nothing to write back, so ejecting it succeeds, which lets fdd_set() and
// fdd_eject() call the handler unconditionally.
BOOL fdd_eject_xxx(FDDFILE fdd) {
    return SUCCESS;
}

// Fails without setting fddlasterror, so the code of an earlier operation stays there.
BOOL fdd_dummy_xxx(FDDFILE fdd) {
    return FAILURE;
}

BOOL fdd_formating_xxx(FDDFILE fdd, const UINT8 *ID) {
    return FAILURE;
}

BOOL fdd_isformating_xxx(FDDFILE fdd) {
    return FALSE;
}

// Fills the table so that the dispatchers can call through it without testing for a disk. readdiag
// is the exception: it is null and needs a test before use.
static void setempty(FDDFUNC fn) {
    fn->eject = fdd_eject_xxx;
    fn->diskaccess = fdd_dummy_xxx;
    fn->seek = fdd_dummy_xxx;
    fn->seeksector = fdd_dummy_xxx;
    fn->readdiag = nullptr;
    fn->read = fdd_dummy_xxx;
    fn->write = fdd_dummy_xxx;
    fn->readid = fdd_dummy_xxx;
    fn->writeid = fdd_dummy_xxx;
    fn->formatinit = fdd_dummy_xxx;
    fn->formating = fdd_formating_xxx;
    fn->isformating = fdd_isformating_xxx;
    fn->fdcresult = FALSE;
}

void fddfile_initialize(void) {
    memset(fddfile, 0, sizeof(fddfile));
    for (auto &fn : fddfunc) {
        setempty(&fn);
    }
}

void fddfile_reset2dmode(void) {
}

typedef BOOL (*FDDOPENER)(FDDFILE fdd, FDDFUNC fdd_fn, FILEH fh, const char *fname, int ro);

// Trying a second format on the same record works because fdd_set_xdf() changes nothing when it
// refuses.
static BOOL openraw(FDDFILE fdd, FDDFUNC fn, FILEH fh, const char *fname, int ro) {
    if (fdd_set_xdf(fdd, fn, fh, fname, ro) == SUCCESS) {
        return SUCCESS;
    }
    return fdd_set_bkdsk(fdd, fn, fh, fname, ro);
}

// A file without a valid FDI header is still tried as a raw image, so its size alone can get it
// mounted.
static BOOL openfdi(FDDFILE fdd, FDDFUNC fn, FILEH fh, const char *fname, int ro) {
    if (fdd_set_fdi(fdd, fn, fh, fname, ro) == SUCCESS) {
        return SUCCESS;
    }
    return openraw(fdd, fn, fh, fname, ro);
}

static FDDOPENER openerbytype(UINT32 ftype) {
    switch (ftype) {
        case FTYPE_D88:
            return fdd_set_d88;
        case FTYPE_DCP:
            return fdd_set_dcp;
        case FTYPE_VFDD:
            return fdd_set_vfdd;
        case FTYPE_NFD:
            return fdd_set_nfd;
        case FTYPE_FDI:
            return openfdi;
        default:
            return openraw;
    }
}

// An extension that is not in the table falls back to the raw formats, which judge the file's
// contents or size rather than its name.
static FDDOPENER openerbyext(const char *fname) {
    static const struct {
        const char *ext;
        FDDOPENER opener;
    } exts[] = {
        {"d88", fdd_set_d88}, {"88d", fdd_set_d88}, {"d98", fdd_set_d88}, {"98d", fdd_set_d88},
        {"fdi", openfdi},     {"dcp", fdd_set_dcp}, {"dcu", fdd_set_dcp}, {"nfd", fdd_set_nfd},
        {"fdd", fdd_set_vfdd},
    };
    const char *ext = file_getext(file_getname(fname));
    for (const auto &e : exts) {
        if (qolutf8_cmp(ext, e.ext) == 0) {
            return e.opener;
        }
    }
    return openraw;
}

// Mounts an image in place of the current one. The old image's eject handler runs first, but its
// record is not cleared here, so a file that cannot be opened or recognised leaves that record as
// it was. An empty name fails after the eject handler has run; fdd_eject() is the call that
// empties a drive.
BOOL fdd_set(UINT drv, const char *fname, UINT32 ftype, int ro) {
    if (drv > 3 || fname == nullptr) {
        return FAILURE;
    }
    FDDFILE fdd = &fddfile[drv];
    FDDFUNC fn = &fddfunc[drv];
    // A previous image whose pending data could not be written stays mounted.
    if (fn->eject(fdd) != SUCCESS || fname[0] == '\0') {
        return FAILURE;
    }
    // One open serves every format tried, so the file checked is the file read.
    int why;
    IMGFILE fh(file_open_regular(fname, FILEREG_READ, &why));
    if (!fh) {
        fprintf(stderr, "%s: %s\n", fname,
                (why == FILEREG_NOTFILE) ? "not a regular file, so not a floppy image" : "cannot be opened");
        return FAILURE;
    }
    // A read-only file overrides a caller that asked for write access.
    if (file_isreadonly(fh.get())) {
        ro = 1;
    }
    // An explicit type takes precedence over the extension.
    FDDOPENER opener = (ftype != FTYPE_NONE) ? openerbytype(ftype) : openerbyext(fname);
    memset(&fddscratch, 0, sizeof(fddscratch));
    // The opener receives the drive's live handler table, not a scratch copy, so it must install
    // its handlers only after accepting the file.
    if (opener(&fddscratch, fn, fh.get(), fname, ro) != SUCCESS) {
        fprintf(stderr, "%s: not a floppy image that can be mounted\n", fname);
        return FAILURE;
    }
    fdd->type = fddscratch.type;
    fdd->num = 0;
    fdd->protect = fddscratch.protect;
    fdd->inf = fddscratch.inf;
    // The name goes in only now that the mount has succeeded: fdd_diskready() treats a non-empty
    // name as a disk, and the sector handlers reopen the file through it.
    file_cpyname(fdd->fname, fname, sizeof(fdd->fname));
    file_cpyname(vq7cfg.fddfile[drv], fname, sizeof(vq7cfg.fddfile[drv]));
    fdd->ftype = ftype;
    // This is the effective setting, including the file's own read-only state, and fdd_getfileex()
    // hands it back.
    fdd->ro = ro;
    return SUCCESS;
}

// If pending data cannot be written, the record and handlers stay, so the eject can be tried
// again.
BOOL fdd_eject(UINT drv) {
    if (drv > 3) {
        return FAILURE;
    }
    FDDFILE fdd = &fddfile[drv];
    FDDFUNC fn = &fddfunc[drv];
    if (fn->eject(fdd) != SUCCESS) {
        return FAILURE;
    }
    memset(fdd, 0, sizeof(*fdd));
    setempty(fn);
    return SUCCESS;
}

// The pointer leads into the live record, so its text changes with the next mount or eject. An
// empty drive gives an empty string, an invalid number null.
const char *fdd_diskname(UINT drv) {
    if (drv > 3) {
        return nullptr;
    }
    return fddfile[drv].fname;
}

// Either output pointer may be null, and for an invalid drive neither output is written.
const char *fdd_getfileex(UINT drv, UINT32 *ftype, int *ro) {
    if (drv > 3) {
        return "";
    }
    if (ftype != nullptr) {
        *ftype = fddfile[drv].ftype;
    }
    if (ro != nullptr) {
        *ro = fddfile[drv].ro;
    }
    return fddfile[drv].fname;
}

BOOL fdd_diskready(UINT drv) {
    return (drv <= 3 && fddfile[drv].fname[0] != '\0') ? TRUE : FALSE;
}

BOOL fdd_diskprotect(UINT drv) {
    return (drv <= 3 && fddfile[drv].protect) ? TRUE : FALSE;
}

// ---- dispatch on the selected drive ----

BOOL fdd_diskaccess(void) {
    UINT d = fdc_curdrv();
    return fddfunc[d].diskaccess(&fddfile[d]);
}

BOOL fdd_seek(void) {
    UINT d = fdc_curdrv();
    BOOL r = fddfunc[d].seek(&fddfile[d]);
    // The cylinder register takes the target even when the handler refuses the seek, so later
    // media checks judge the new position.
    fdc.treg[d] = fdc.ncn;
    return r;
}

BOOL fdd_seeksector(void) {
    UINT d = fdc_curdrv();
    return fddfunc[d].seeksector(&fddfile[d]);
}

BOOL fdd_read(void) {
    UINT d = fdc_curdrv();
    return fddfunc[d].read(&fddfile[d]);
}

BOOL fdd_write(void) {
    UINT d = fdc_curdrv();
    return fddfunc[d].write(&fddfile[d]);
}

BOOL fdd_readid(void) {
    UINT d = fdc_curdrv();
    return fddfunc[d].readid(&fddfile[d]);
}

BOOL fdd_formatinit(void) {
    UINT d = fdc_curdrv();
    return fddfunc[d].formatinit(&fddfile[d]);
}

BOOL fdd_formating(const UINT8 *ID) {
    UINT d = fdc_curdrv();
    return fddfunc[d].formating(&fddfile[d], ID);
}

BOOL fdd_isformating(void) {
    UINT d = fdc_curdrv();
    return fddfunc[d].isformating(&fddfile[d]);
}

BOOL fdd_fdcresult(void) {
    return fddfunc[fdc_curdrv()].fdcresult;
}

// ---- media checks of the sector images ----

BOOL fdd_diskaccess_common(FDDFILE fdd) {
    return (fdd->inf.xdf.disktype == fdc.ctrlfd) ? SUCCESS : FAILURE;
}

// tracks counts both heads, so 154 tracks allow cylinders 0 to 76. A refusal leaves fddlasterror
// alone.
BOOL fdd_seek_common(FDDFILE fdd) {
    const _XDFINFO &x = fdd->inf.xdf;
    if (x.disktype != fdc.ctrlfd || x.rpm != fdc.rpm[fdc_curdrv()] || fdc.ncn >= (x.tracks >> 1)) {
        return FAILURE;
    }
    return SUCCESS;
}

// Like the seek check, but it tests the cylinder the drive is on instead of the seek target.
BOOL fdd_mediacheck_common(FDDFILE fdd) {
    const _XDFINFO &x = fdd->inf.xdf;
    UINT d = fdc_curdrv();
    if (x.disktype != fdc.ctrlfd || x.rpm != fdc.rpm[d] || fdc.treg[d] >= (x.tracks >> 1)) {
        fddlasterror = 0xe0;
        return FAILURE;
    }
    return SUCCESS;
}

BOOL fdd_seeksector_common(FDDFILE fdd) {
    const _XDFINFO &x = fdd->inf.xdf;
    if (fdd_mediacheck_common(fdd) != SUCCESS) {
        return FAILURE;
    }
    // sector images are MFM only
    if (fdc.R == 0 || fdc.R > x.sectors || (fdc.mf != 0x40 && fdc.mf != 0xff)) {
        fddlasterror = 0xc0;
        return FAILURE;
    }
    return SUCCESS;
}

BOOL fdd_writecheck_common(FDDFILE fdd) {
    const _XDFINFO &x = fdd->inf.xdf;
    // Any position error is reported as E0h here, replacing the C0h that the sector check may have
    // set.
    if (fdd_seeksector_common(fdd) != SUCCESS) {
        fddlasterror = 0xe0;
        return FAILURE;
    }
    if (fdd->protect) {
        fddlasterror = 0x70;
        return FAILURE;
    }
    // EOT beyond the track is refused before anything is written: 8 sectors with EOT 9 gives C0h.
    if (fdc.N != x.n || x.sectors < fdc.eot) {
        fddlasterror = 0xc0;
        return FAILURE;
    }
    return SUCCESS;
}

// crcn holds the number of the last ID delivered. On an 8-sector track it goes from 7 to 8 and
// returns R 8; the next call wraps it to 0, moves on and returns R 1. With mt set the head flips
// first and the cylinder advances only on returning to head 0; otherwise the cylinder advances at
// once. N is left to the caller.
BOOL fdd_readid_next(FDDFILE fdd) {
    const _XDFINFO &x = fdd->inf.xdf;
    UINT d = fdc_curdrv();
    fddlasterror = 0x00;
    // past the last sector the position wraps onto the next head or cylinder
    if (fdc.crcn >= x.sectors) {
        fdc.crcn = 0;
        if (fdc.mt) {
            fdc.hd ^= 1;
            if (fdc.hd == 0) {
                fdc.treg[d]++;
            }
        } else {
            fdc.treg[d]++;
        }
    }
    if (fdc.mf != 0 && x.rpm == fdc.rpm[d] && x.disktype == fdc.ctrlfd) {
        fdc.C = fdc.treg[d];
        fdc.H = fdc.hd;
        fdc.crcn++;
        fdc.R = fdc.crcn;
        return TRUE;
    }
    return FALSE;
}

BOOL fdd_readid_common(FDDFILE fdd) {
    if (fdd_readid_next(fdd)) {
        fdc.N = fdd->inf.xdf.n;
        return SUCCESS;
    }
    fddlasterror = 0xe0;
    return FAILURE;
}
