/*
 * Mounts VFDD floppy images and serves the controller's ID, read and write requests from them.
 * fdd_set_vfdd loads the header block and derives from its ID table an offset for each sector,
 * which the handlers then use together with the ID slot itself. A sector may have no stored data:
 * reading it yields its fill byte, and the first write gives it space at the end of the file and
 * saves the header again. The ID table and the offsets in ptr therefore have to change together.
 */
#include "diskimage/fd/fdd_vfdd.h"

#include <cstdio>
#include <cstring>

#include "diskimage/fddfile.h"
#include "diskimage/imgio.h"
#include "io/fdc.h"

static_assert(sizeof(_VFDD_HEAD) + sizeof(_VFDD_ID) * VFDD_TRKMAX * VFDD_SECMAX + sizeof(_VFDD_SP) ==
              VFDD_HEADERSIZE);
// The header is read and written as one piece starting at head, so nothing may be inserted between
// head, the ID table and sp_dmy, not even padding.
static_assert(offsetof(_VFDDINFO, sp_dmy) + sizeof(_VFDD_SP) - offsetof(_VFDDINFO, head) == VFDD_HEADERSIZE);

namespace {

// The header block as it lies in the file: head, ID table, special record.
inline UINT8 *headerblock(_VFDDINFO &v) {
    return reinterpret_cast<UINT8 *>(&v.head);
}

// The slot of the current track carrying sector fdc.R, or null.
_VFDD_ID *findslot(_VFDDINFO &v, UINT track) {
    if (track >= VFDD_TRKMAX) {
        return nullptr;
    }
    for (auto &id : v.id[track]) {
        if (id.C != 0xff && id.R == fdc.R) {
            return &id;
        }
    }
    return nullptr;
}

// The slot of sector fdc.R when its length is the one asked for; sizes beyond
// the controller's buffer are no sector of ours (fddlasterror C0h).
_VFDD_ID *sectorslot(_VFDDINFO &v, UINT track) {
    _VFDD_ID *id = findslot(v, track);
    if (id != nullptr && (id->N != fdc.N || fdc.N > 8)) {
        fddlasterror = 0xc0;
        return nullptr;
    }
    return id;
}

// Offsets 0 and -1 both mean that the sector has no data in the file.
inline BOOL hasdata(SINT32 pos) {
    return pos != 0 && pos != -1;
}

}  // namespace

BOOL fdd_set_vfdd(FDDFILE fdd, FDDFUNC fdd_fn, FILEH fh, const char *fname, int ro) {
    _VFDDINFO &v = fdd->inf.vfdd;
    if (imgio_readat(fh, 0, headerblock(v), VFDD_HEADERSIZE) != SUCCESS) {
        return FAILURE;
    }
    // Eight bytes take in the terminating null, so longer version strings do not match.
    if (memcmp(v.head.verID, "VFD1.00", 8) != 0 && memcmp(v.head.verID, "VFD1.01", 8) != 0) {
        return FAILURE;
    }
    v.xdf.headersize = VFDD_HEADERSIZE;
    v.xdf.tracks = VFDD_TRKMAX;
    v.xdf.sectors = VFDD_SECMAX;
    v.xdf.n = 0;
    const _VFDD_ID *t0 = v.id[0];
    // The first slot of track 0 tells 2HD from 2DD. For 2HD, rpm is 1 only if the eighteenth slot
    // has both flMF and flHD equal to 1.
    if (t0[0].flHD) {
        v.xdf.disktype = DISKTYPE_2HD;
        v.xdf.rpm = (t0[17].flMF == 1 && t0[17].flHD == 1) ? 1 : 0;
    } else {
        v.xdf.disktype = DISKTYPE_2DD;
        v.xdf.rpm = 0;
    }
    BOOL badoffset = FALSE;
    memset(v.ptr, 0, sizeof(v.ptr));
    for (const auto &track : v.id) {
        for (const auto &id : track) {
            if (id.C == 0xff) {
                continue;
            }
            // Offsets are filed under the cylinder and head named in the ID, not under the slot's
            // place in the table: C = 5 and H = 1 give track 11.
            UINT t = (id.C << 1) + id.H;
            SINT32 pos = static_cast<SINT32>(loadle32(id.dataPoint));
            // The comparison is signed, so negative offsets other than -1 count as bad too.
            if (hasdata(pos) && pos < static_cast<SINT32>(VFDD_HEADERSIZE)) {
                badoffset = TRUE;
            }
            // IDs outside the table get no offset; without this test they would index past ptr.
            if (t < VFDD_TRKMAX && id.R >= 1 && id.R <= VFDD_SECMAX) {
                v.ptr[t][id.R - 1] = pos;
            }
        }
    }
    fdd->type = DISKTYPE_VFDD;
    fdd->protect = (ro || loadle16(v.head.write_protect) != 0) ? 1 : 0;
    if (badoffset) {
        // sector data inside the header: writing it would damage the ID table
        fprintf(stderr, "%s: sector data overlaps the header; mounted read-only\n", fname);
        fdd->protect = 1;
    }
    fdd_fn->eject = fdd_eject_xxx;
    fdd_fn->diskaccess = fdd_diskaccess_common;
    fdd_fn->seek = fdd_seek_common;
    fdd_fn->seeksector = fdd_seeksector_common;
    fdd_fn->read = fdd_read_vfdd;
    fdd_fn->write = fdd_write_vfdd;
    fdd_fn->readid = fdd_readid_vfdd;
    fdd_fn->writeid = fdd_dummy_xxx;
    fdd_fn->formatinit = fdd_dummy_xxx;
    fdd_fn->formating = fdd_formating_xxx;
    fdd_fn->isformating = fdd_isformating_xxx;
    fdd_fn->fdcresult = FALSE;
    return SUCCESS;
}

// Steps through the sector numbers, one per call. fdc.crcn is raised before the lookup, so after a
// number that is not on the track the next call goes on to the following one, and once it reaches
// VFDD_SECMAX the call fails.
BOOL fdd_readid_vfdd(FDDFILE fdd) {
    _VFDDINFO &v = fdd->inf.vfdd;
    UINT drv = fdc_curdrv();
    fddlasterror = 0x00;
    if (fdc.mf == 0 || v.xdf.rpm != fdc.rpm[drv] || fdc.crcn >= VFDD_SECMAX) {
        fddlasterror = 0xe0;
        return FAILURE;
    }
    fdc.C = fdc.treg[drv];
    fdc.H = fdc.hd;
    fdc.crcn++;
    fdc.R = fdc.crcn;
    const _VFDD_ID *id = findslot(v, fdc_curtrack());
    if (id == nullptr) {
        fddlasterror = 0xe0;
        return FAILURE;
    }
    fdc.N = id->N;
    return SUCCESS;
}

BOOL fdd_read_vfdd(FDDFILE fdd) {
    _VFDDINFO &v = fdd->inf.vfdd;
    fddlasterror = 0x00;
    if (fdd_seeksector_common(fdd) != SUCCESS) {
        return FAILURE;
    }
    UINT track = fdc_curtrack();
    const _VFDD_ID *id = sectorslot(v, track);
    if (id == nullptr) {
        return FAILURE;
    }
    UINT len = 128u << fdc.N;
    SINT32 pos = v.ptr[track][fdc.R - 1];
    if (hasdata(pos)) {
        if (imgio_loadat(fdd->fname, pos, fdc.buf, len) != SUCCESS) {
            fddlasterror = 0xe0;
            return FAILURE;
        }
    } else {
        // Without stored data the sector reads as len copies of its fill byte D.
        memset(fdc.buf, id->D, len);
    }
    fdc.bufcnt = static_cast<SINT32>(len);
    return SUCCESS;
}

// Overwrites a sector in place or, if it has no data yet, appends it to the file and records the
// new offset.
BOOL fdd_write_vfdd(FDDFILE fdd) {
    _VFDDINFO &v = fdd->inf.vfdd;
    if (fdd_seeksector_common(fdd) != SUCCESS) {
        fddlasterror = 0xe0;
        return FAILURE;
    }
    if (fdd->protect) {
        fddlasterror = 0x70;
        return FAILURE;
    }
    UINT track = fdc_curtrack();
    _VFDD_ID *id = sectorslot(v, track);
    if (id == nullptr) {
        return FAILURE;
    }
    UINT len = 128u << fdc.N;
    FILEH fh = file_open_regular(fdd->fname, FILEREG_WRITE);
    if (fh == nullptr) {
        fddlasterror = 0xc0;
        return FAILURE;
    }
    BOOL r = SUCCESS;
    SINT32 pos = v.ptr[track][fdc.R - 1];
    if (!hasdata(pos)) {
        SINT64 end = imgio_size(fh);
        // The file must at least hold the header, and the new sector must end within the range of
        // a signed 32-bit offset.
        if (end < static_cast<SINT64>(VFDD_HEADERSIZE) || end > 0x7fffffff - len) {
            r = FAILURE;
        } else {
            pos = static_cast<SINT32>(end);
            // The old end of the file becomes the sector's offset, both in ptr for this session
            // and in the ID table for the next mount. The header then has to be saved, or the
            // appended data could not be found again.
            v.ptr[track][fdc.R - 1] = pos;
            storele32(id->dataPoint, static_cast<UINT32>(pos));
            r = imgio_writeat(fh, 0, headerblock(v), VFDD_HEADERSIZE);
        }
    }
    if (r == SUCCESS) {
        r = imgio_writeat(fh, pos, fdc.buf, len);
    }
    // A failed close counts as a failed write.
    if (file_close(fh) != 0) {
        r = FAILURE;
    }
    if (r != SUCCESS) {
        fddlasterror = 0xc0;
        return FAILURE;
    }
    return SUCCESS;
}
