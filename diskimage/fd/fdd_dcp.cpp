/*
 * Serves floppy images that may leave tracks out of the file, and headerless images of one fixed
 * size. Mounting picks the geometry, fills ptr with the file offset of each stored track and
 * installs the handlers, which then reach the file by name. A read of a left-out track returns
 * filler bytes; a write first inserts the track into the file and marks it in the map. The ptr
 * table, the header in memory and the file must therefore change together.
 */
#include "diskimage/fd/fdd_dcp.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "diskimage/fddfile.h"
#include "diskimage/imgio.h"
#include "io/fdc.h"

namespace {

struct DCPGEOM {
    UINT8 mediatype;
    UINT8 tracks;
    UINT8 sectors;
    UINT8 n;
    UINT8 disktype;
    UINT8 rpm;
};

// The header's mediatype selects the row. A sector holds 128 << n bytes, so the first row means 8
// sectors of 1024 bytes. DCP_DISK_2HD_BAS and DCP_DISK_2HD_26 have equal geometry, but halftrack
// treats only the former's track 0 as half size.
constexpr DCPGEOM supportdcp[] = {
    {DCP_DISK_2HD_08, 154, 8, 3, DISKTYPE_2HD, 0},  {DCP_DISK_2HD_15, 160, 15, 2, DISKTYPE_2HD, 0},
    {DCP_DISK_2HQ_18, 160, 18, 2, DISKTYPE_2HD, 1}, {DCP_DISK_2DD_08, 160, 8, 2, DISKTYPE_2DD, 0},
    {DCP_DISK_2DD_09, 160, 9, 2, DISKTYPE_2DD, 0},  {DCP_DISK_2HD_09, 154, 9, 3, DISKTYPE_2HD, 0},
    {DCP_DISK_2HD_BAS, 154, 26, 1, DISKTYPE_2HD, 0}, {DCP_DISK_2DD_BAS, 160, 16, 1, DISKTYPE_2DD, 0},
    {DCP_DISK_2HD_26, 154, 26, 1, DISKTYPE_2HD, 0},
};

constexpr UINT DCP_MOVEBLOCK = 1024;

// Track 0 of the BASIC media holds 26 sectors of 128 bytes.
inline BOOL halftrack(const _DCPINFO &d, UINT track) {
    return track == 0 && d.head.mediatype == DCP_DISK_2HD_BAS;
}

// 26 sectors with n = 1 give 26 << 8 = 6656 bytes; a half track gives 3328.
UINT tracksize(const _DCPINFO &d, UINT track) {
    UINT size = static_cast<UINT>(d.xdf.sectors) << (7 + d.xdf.n);
    return halftrack(d, track) ? (size >> 1) : size;
}

// alltrackflg 1 overrides the map; otherwise a map value other than 1 counts as not stored.
inline BOOL isstored(const _DCPINFO &d, UINT track) {
    return d.head.alltrackflg == 1 || d.head.trackmap[track] == 1;
}

// Shared by both mounts, so the read and write handlers tell the formats apart by fdd->type.
void install(FDDFUNC fn) {
    fn->eject = fdd_eject_xxx;
    fn->diskaccess = fdd_diskaccess_common;
    fn->seek = fdd_seek_common;
    fn->seeksector = fdd_seeksector_common;
    fn->read = fdd_read_dcp;
    fn->write = fdd_write_dcp;
    fn->readid = fdd_readid_common;
    fn->writeid = fdd_dummy_xxx;
    fn->formatinit = fdd_dummy_xxx;
    fn->formating = fdd_formating_xxx;
    fn->isformating = fdd_isformating_xxx;
    fn->fdcresult = FALSE;
}

// Reads the geometry through inf.xdf although the mounts fill it through inf.dcp and inf.bkdsk, so
// the three must overlap with xdf in the same place.
BOOL sectorcheck(FDDFILE fdd) {
    const _XDFINFO &x = fdd->inf.xdf;
    if (fdd_seeksector_common(fdd) != SUCCESS) {
        return FAILURE;
    }
    if (fdc.N != x.n || x.sectors < fdc.eot) {
        fddlasterror = 0xc0;
        return FAILURE;
    }
    return SUCCESS;
}

// R counts from 1. With n = 1, R = 3 lies at offset 512 with length 256; on a half track both are
// halved, to 256 and 128.
void sectorpos(const _DCPINFO &d, UINT track, UINT *offset, UINT *len) {
    *len = 128u << d.xdf.n;
    *offset = (fdc.R - 1) * *len;
    if (halftrack(d, track)) {
        *len >>= 1;
        *offset >>= 1;
    }
}

// Only for DCP images: a headerless file has track 0 where this writes.
BOOL refreshheader_dcp(FDDFILE fdd) {
    if (imgio_storeat(fdd->fname, 0, &fdd->inf.dcp.head, sizeof(_DCPHEAD)) != SUCCESS) {
        fddlasterror = 0xc0;
        return FAILURE;
    }
    return SUCCESS;
}

// Inserts a missing track in front of the next stored one.
BOOL makenewtrack_dcp(FDDFILE fdd, UINT track) {
    _DCPINFO &d = fdd->inf.dcp;
    if (fdd->protect) {
        fddlasterror = 0x70;
        return FAILURE;
    }
    if (track >= DCP_TRACKMAX) {
        return FAILURE;
    }
    FILEH fh = file_open_regular(fdd->fname, FILEREG_WRITE);
    if (fh == nullptr) {
        fddlasterror = 0xc0;
        return FAILURE;
    }
    UINT size = tracksize(d, track);
    SINT64 filesize = imgio_size(fh);
    // Offsets in ptr are 32-bit, so the grown file must stay within that range.
    BOOL r = (filesize >= 0 && filesize + size <= 0xffffffff) ? SUCCESS : FAILURE;
    UINT next = track;
    // Stored tracks lie in track order. With tracks 4 and 8 stored, a new track 5 stops here at 8
    // and takes over its offset.
    while (next < d.xdf.tracks && next < DCP_TRACKMAX && d.ptr[next] == 0) {
        next++;
    }
    if (r == SUCCESS && next < d.xdf.tracks && next < DCP_TRACKMAX) {
        SINT64 from = d.ptr[next];
        UINT8 block[DCP_MOVEBLOCK];
        // Copies from the end backwards, because source and target can overlap and a forward copy
        // would overwrite bytes not yet moved.
        for (SINT64 end = filesize; r == SUCCESS && end > from;) {
            UINT len = static_cast<UINT>(std::min<SINT64>(end - from, DCP_MOVEBLOCK));
            end -= len;
            if (imgio_readat(fh, end, block, len) != SUCCESS || imgio_writeat(fh, end + size, block, len) != SUCCESS) {
                r = FAILURE;
            }
        }
        if (r == SUCCESS) {
            d.ptr[track] = static_cast<UINT32>(from);
            // Every stored track from next on has moved up by size, so its offset must follow.
            for (UINT t = next; t < DCP_TRACKMAX; t++) {
                if (d.ptr[t] != 0) {
                    d.ptr[t] += size;
                }
            }
        }
    } else if (r == SUCCESS) {
        // No later track is stored, so the new one goes at the end of the file.
        d.ptr[track] = static_cast<UINT32>(filesize);
    }
    if (file_close(fh) != 0) {
        r = FAILURE;
    }
    if (r != SUCCESS) {
        fprintf(stderr, "%s: cannot insert track %u\n", fdd->fname, track);
        fddlasterror = 0xc0;
    }
    return r;
}

}  // namespace

BOOL fdd_set_dcp(FDDFILE fdd, FDDFUNC fdd_fn, FILEH fh, const char *fname, int ro) {
    _DCPINFO &d = fdd->inf.dcp;
    const SINT64 filesize = imgio_size(fh);
    if (imgio_readat(fh, 0, &d.head, sizeof(d.head)) != SUCCESS) {
        return FAILURE;
    }
    const DCPGEOM *g = nullptr;
    for (const DCPGEOM &e : supportdcp) {
        if (e.mediatype == d.head.mediatype) {
            g = &e;
        }
    }
    if (g == nullptr) {
        return FAILURE;
    }
    d.xdf.headersize = DCP_HEADERSIZE;
    d.xdf.tracks = g->tracks;
    d.xdf.sectors = g->sectors;
    d.xdf.n = g->n;
    d.xdf.disktype = g->disktype;
    d.xdf.rpm = g->rpm;
    // An image that claims all tracks must have exactly the full size: 160 tracks of 8 sectors
    // with n = 2 need 655360 bytes after the header.
    if (d.head.alltrackflg == 1 &&
        filesize != static_cast<SINT64>(DCP_HEADERSIZE) + (static_cast<SINT64>(g->tracks) * g->sectors << (7 + g->n))) {
        return FAILURE;
    }
    // Stored tracks are packed without gaps, so a missing one takes no space and keeps ptr 0.
    UINT32 pos = DCP_HEADERSIZE;
    for (UINT t = 0; t < DCP_TRACKMAX; t++) {
        d.ptr[t] = 0;
        if (t < d.xdf.tracks && isstored(d, t)) {
            d.ptr[t] = pos;
            pos += tracksize(d, t);
        }
    }
    fdd->type = DISKTYPE_DCP;
    fdd->protect = ro ? 1 : 0;
    if (filesize < pos) {
        // tracks the map lists are missing from the file: readable, never written
        fprintf(stderr, "%s: image is shorter than its track map; mounted read-only\n", fname);
        fdd->protect = 1;
    }
    install(fdd_fn);
    return SUCCESS;
}

BOOL fdd_set_bkdsk(FDDFILE fdd, FDDFUNC fdd_fn, FILEH fh, const char *fname, int ro) {
    if (imgio_size(fh) != BKDSK_FILESIZE) {
        return FAILURE;
    }
    _BKDSKINFO &d = fdd->inf.bkdsk;
    d.xdf.headersize = 0;
    d.xdf.tracks = 154;
    d.xdf.sectors = 26;
    d.xdf.n = 1;
    d.xdf.disktype = DISKTYPE_2HD;
    d.xdf.rpm = 0;
    // laid out as the BASIC media with every track stored
    memset(&d.head, 0, sizeof(d.head));
    d.head.mediatype = DCP_DISK_2HD_BAS;
    // Makes isstored true for all tracks; this header exists in memory only and is not written to
    // the file.
    d.head.alltrackflg = 1;
    memset(d.ptr, 0, sizeof(d.ptr));
    // Track 0 stays at offset 0 and takes 3328 bytes, so track 1 starts at 3328 and track 2 at
    // 9984.
    for (UINT t = 1; t < d.xdf.tracks; t++) {
        d.ptr[t] = 3328 + (t - 1) * 6656;
    }
    fdd->type = DISKTYPE_BETA;
    fdd->protect = ro ? 1 : 0;
    install(fdd_fn);
    return SUCCESS;
}

BOOL fdd_read_dcp(FDDFILE fdd) {
    const _DCPINFO &d = fdd->inf.dcp;
    if (sectorcheck(fdd) != SUCCESS) {
        return FAILURE;
    }
    UINT track = fdc_curtrack();
    UINT offset;
    UINT len;
    sectorpos(d, track, &offset, &len);
    // A missing track has no file position, so its sectors are filled in without changing the
    // image.
    if (fdd->type != DISKTYPE_DCP || isstored(d, track)) {
        if (imgio_loadat(fdd->fname, static_cast<SINT64>(d.ptr[track]) + offset, fdc.buf, len) != SUCCESS) {
            fddlasterror = 0xe0;
            return FAILURE;
        }
    } else {
        memset(fdc.buf, 0xe5, len);
    }
    fdc.bufcnt = static_cast<SINT32>(len);
    fddlasterror = 0x00;
    return SUCCESS;
}

BOOL fdd_write_dcp(FDDFILE fdd) {
    _DCPINFO &d = fdd->inf.dcp;
    fddlasterror = 0x00;
    if (fdd_writecheck_common(fdd) != SUCCESS) {
        return FAILURE;
    }
    UINT track = fdc_curtrack();
    BOOL isdcp = (fdd->type == DISKTYPE_DCP);
    // The type test matters: ptr 0 means missing in a DCP image but is the real position of track
    // 0 in a headerless one.
    if (isdcp && d.ptr[track] == 0) {
        if (makenewtrack_dcp(fdd, track) != SUCCESS) {
            return FAILURE;
        }
        d.head.trackmap[track] = 1;
        if (refreshheader_dcp(fdd) != SUCCESS) {
            return FAILURE;
        }
    }
    UINT offset;
    UINT len;
    sectorpos(d, track, &offset, &len);
    if (imgio_storeat(fdd->fname, static_cast<SINT64>(d.ptr[track]) + offset, fdc.buf, len) != SUCCESS) {
        fddlasterror = 0xc0;
        return FAILURE;
    }
    // Reached with an unset map entry when alltrackflg alone marked the track as stored.
    if (isdcp && d.head.trackmap[track] != 1) {
        d.head.trackmap[track] = 1;
        if (refreshheader_dcp(fdd) != SUCCESS) {
            return FAILURE;
        }
    }
    return SUCCESS;
}
