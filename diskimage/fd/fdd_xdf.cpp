/*
 * Mounts floppy images that are a plain run of equal-sized sectors behind an optional header, and
 * serves sector I/O on them. An opener recognises the file by its exact size or by its FDI header,
 * stores the geometry in inf.xdf and installs the handlers. Reads and writes then check the
 * controller's registers against that geometry, turn them into a file offset and move one sector
 * between fdc.buf and the file, which is reopened by name each time. Formatting track 0 replaces
 * the stored geometry, so later calls follow the new layout.
 */
#include "diskimage/fd/fdd_xdf.h"

#include <cstring>

#include "common/qolstr.h"
#include "diskimage/fddfile.h"
#include "diskimage/imgio.h"
#include "io/fdc.h"

namespace {

struct XDFGEOM {
    UINT32 headersize;
    UINT8 tracks;
    UINT8 sectors;
    UINT8 n;
    UINT8 disktype;
    UINT8 rpm;
};

// Tried in order; the first whose size matches wins.
constexpr XDFGEOM supportxdf[] = {
    {0, 160, 15, 2, DISKTYPE_2HD, 0},   {0, 154, 8, 3, DISKTYPE_2HD, 0},
    {0, 160, 18, 2, DISKTYPE_2HD, 1},   {0, 160, 21, 2, DISKTYPE_2HD, 1},
    {0, 154, 26, 1, DISKTYPE_2HD, 0},   {0, 154, 9, 3, DISKTYPE_2HD, 0},
    {0, 160, 8, 2, DISKTYPE_2DD, 0},    {0, 160, 9, 2, DISKTYPE_2DD, 0},
    {0, 160, 16, 1, DISKTYPE_2DD, 0},   {256, 154, 8, 3, DISKTYPE_2HD, 0},
    {256, 154, 26, 1, DISKTYPE_2HD, 0},
};

// Exact file length a geometry implies: 160 tracks of 15 sectors with n 2 give 160 * 15 * 512 =
// 1,228,800 bytes.
SINT64 geomsize(const XDFGEOM &g) {
    return static_cast<SINT64>(g.headersize) + static_cast<SINT64>(g.tracks) * g.sectors * (128 << g.n);
}

// The common handlers read inf.xdf, so the geometry has to be in place before any of them runs.
// Formatting is finished inside formatinit, which is why formating and isformating are the
// empty-drive versions.
void install(FDDFUNC fn) {
    fn->eject = fdd_eject_xxx;
    fn->diskaccess = fdd_diskaccess_common;
    fn->seek = fdd_seek_common;
    fn->seeksector = fdd_seeksector_common;
    fn->read = fdd_read_xdf;
    fn->write = fdd_write_xdf;
    fn->readid = fdd_readid_common;
    fn->writeid = fdd_dummy_xxx;
    fn->formatinit = fdd_formatinit_xdf;
    fn->formating = fdd_formating_xxx;
    fn->isformating = fdd_isformating_xxx;
    fn->fdcresult = FALSE;
}

// FDI media codes by fddtype & F0h.
BOOL fdimedia(UINT32 code, UINT8 *disktype, UINT8 *rpm) {
    switch (code & 0xf0) {
        case 0x10:
        case 0x70:
        case 0xf0:
            *disktype = DISKTYPE_2DD;
            *rpm = 0;
            return SUCCESS;
        case 0x30:
        case 0xb0:
            *disktype = DISKTYPE_2HD;
            *rpm = 1;
            return SUCCESS;
        case 0x50:
        case 0xd0:
            *disktype = DISKTYPE_2D;
            *rpm = 0;
            return SUCCESS;
        case 0x90:
            *disktype = DISKTYPE_2HD;
            *rpm = 0;
            return SUCCESS;
        default:
            return FAILURE;
    }
}

// File offset of the sector the controller addresses.
SINT64 sectoroffset(const _XDFINFO &x) {
    // R counts from 1, and the callers have already checked it against x.sectors. With 8 sectors
    // and n 3, track 3 and R 2 give index 8 * 3 + 2 - 1 = 25, which is 25,600 bytes past the
    // header.
    const SINT64 index = static_cast<SINT64>(x.sectors) * fdc_curtrack() + fdc.R - 1;
    return x.headersize + index * (128u << x.n);
}

}  // namespace

// Neither the record nor the handler table is touched until a row matches, so the caller can try
// another format after a refusal.
BOOL fdd_set_xdf(FDDFILE fdd, FDDFUNC fdd_fn, FILEH fh, const char *fname, int ro) {
    SINT64 size = imgio_size(fh);
    if (size < 0) {
        return FAILURE;
    }
    // a ".ddb" image is 16 x 256 where the size would also fit 8 x 512
    BOOL ddb = (qolutf8_cmp(file_getext(file_getname(fname)), "ddb") == 0);
    for (const XDFGEOM &g : supportxdf) {
        // 655,360 bytes fits both 160 x 8 x 512 and 160 x 16 x 256. The 8-sector row comes first,
        // so it must be skipped for the other to be reached.
        if (ddb && g.sectors == 8) {
            continue;
        }
        if (geomsize(g) != size) {
            continue;
        }
        _XDFINFO &x = fdd->inf.xdf;
        x.headersize = g.headersize;
        x.tracks = g.tracks;
        x.sectors = g.sectors;
        x.n = g.n;
        x.disktype = g.disktype;
        x.rpm = g.rpm;
        fdd->type = DISKTYPE_BETA;
        fdd->protect = ro ? 1 : 0;
        install(fdd_fn);
        return SUCCESS;
    }
    return FAILURE;
}

BOOL fdd_set_fdi(FDDFILE fdd, FDDFUNC fdd_fn, FILEH fh, const char *fname, int ro) {
    FDIHDR hdr;
    const SINT64 size = imgio_size(fh);
    if (imgio_readat(fh, 0, &hdr, sizeof(hdr)) != SUCCESS) {
        return FAILURE;
    }
    UINT32 headersize = loadle32(hdr.headersize);
    UINT32 sectorsize = loadle32(hdr.sectorsize);
    UINT32 sectors = loadle32(hdr.sectors);
    UINT32 surfaces = loadle32(hdr.surfaces);
    UINT32 cylinders = loadle32(hdr.cylinders);
    // Finds the size code by trial: 1024 bytes stops at n 3, and n 8 means that no supported size
    // matched.
    UINT n = 0;
    while (n <= 7 && (128u << n) != sectorsize) {
        n++;
    }
    // These limits keep the narrowing casts below lossless: 127 cylinders become 254 tracks, which
    // still fits in a UINT8.
    if (n > 7 || sectors < 1 || sectors > 255 || cylinders < 1 || cylinders > 127 || surfaces != 2) {
        return FAILURE;
    }
    // The length must agree exactly, so a truncated file or one with extra data is refused. An
    // unknown size of -1 fails here too.
    if (size != static_cast<SINT64>(headersize) + static_cast<SINT64>(sectorsize) * sectors * cylinders * 2) {
        return FAILURE;
    }
    UINT8 disktype;
    UINT8 rpm;
    if (fdimedia(loadle32(hdr.fddtype), &disktype, &rpm) != SUCCESS) {
        return FAILURE;
    }
    _XDFINFO &x = fdd->inf.xdf;
    x.headersize = headersize;
    x.tracks = static_cast<UINT8>(cylinders * 2);
    x.sectors = static_cast<UINT8>(sectors);
    x.n = static_cast<UINT8>(n);
    x.disktype = disktype;
    x.rpm = rpm;
    fdd->type = DISKTYPE_BETA;
    fdd->protect = ro ? 1 : 0;
    install(fdd_fn);
    return SUCCESS;
}

BOOL fdd_read_xdf(FDDFILE fdd) {
    const _XDFINFO &x = fdd->inf.xdf;
    fddlasterror = 0x00;
    if (fdd_seeksector_common(fdd) != SUCCESS) {
        return FAILURE;
    }
    // A sector of another length is refused before the file is opened.
    if (fdc.N != x.n) {
        fddlasterror = 0xc0;
        return FAILURE;
    }
    UINT secsize = 128u << x.n;
    SINT64 pos = sectoroffset(x);
    if (imgio_loadat(fdd->fname, pos, fdc.buf, secsize) != SUCCESS) {
        fddlasterror = 0xe0;
        return FAILURE;
    }
    // Set only after a complete read, so it counts bytes that are really in fdc.buf.
    fdc.bufcnt = static_cast<SINT32>(secsize);
    return SUCCESS;
}

BOOL fdd_write_xdf(FDDFILE fdd) {
    const _XDFINFO &x = fdd->inf.xdf;
    fddlasterror = 0x00;
    // This covers position, protection, sector length and EOT, and leaves its own code in
    // fddlasterror.
    if (fdd_writecheck_common(fdd) != SUCCESS) {
        return FAILURE;
    }
    UINT secsize = 128u << x.n;
    SINT64 pos = sectoroffset(x);
    if (imgio_storeat(fdd->fname, pos, fdc.buf, secsize) != SUCCESS) {
        fddlasterror = 0xc0;
        return FAILURE;
    }
    return SUCCESS;
}

BOOL fdd_formatinit_xdf(FDDFILE fdd) {
    _XDFINFO &x = fdd->inf.xdf;
    if (fdd->protect) {
        fddlasterror = 0x70;
        return FAILURE;
    }
    // The whole track is built in the controller's buffer: sizes it cannot
    // hold, and tracks beyond the medium, are refused.
    UINT track = fdc_curtrack();
    // N is bounded before it is used as a shift count. Track 0 is exempt from the track limit
    // because it is the one that defines the medium.
    if (fdc.N > 7 || fdc.sc == 0 || static_cast<UINT>(fdc.sc) * (128u << fdc.N) > FDC_BUFSIZE ||
        (track != 0 && track >= x.tracks)) {
        fddlasterror = 0xc0;
        return FAILURE;
    }
    UINT len = static_cast<UINT>(fdc.sc) * (128u << fdc.N);
    FILEH fh = file_open_regular(fdd->fname, FILEREG_WRITE);
    if (fh == nullptr) {
        fddlasterror = 0xc0;
        return FAILURE;
    }
    memset(fdc.buf, fdc.d, len);
    // The offset follows the track length being formatted: 9 sectors of 512 bytes make 4,608, so
    // track 5 starts 23,040 bytes past the header.
    SINT64 pos = x.headersize + static_cast<SINT64>(len) * track;
    if (imgio_writeat(fh, pos, fdc.buf, len) != SUCCESS) {
        file_close(fh);
        fddlasterror = 0xc0;
        return FAILURE;
    }
    // Track 0 fixes the geometry for the whole image. N and the sector count select the media: N 2
    // with 9 sectors becomes 2DD, with 15 sectors 2HD, and with 18 sectors 2HD under code 30h,
    // which fdimedia() maps back to rpm 1.
    if (track == 0) {
        UINT8 code;
        if (fdc.N == 1) {
            x.tracks = 154;
            x.disktype = DISKTYPE_2HD;
            code = 0x90;
        } else if (fdc.N == 2 && fdc.sc <= 9) {
            x.tracks = 160;
            x.disktype = DISKTYPE_2DD;
            code = 0x70;
        } else if (fdc.N == 2 && fdc.sc <= 17) {
            x.tracks = 160;
            x.disktype = DISKTYPE_2HD;
            code = 0x90;
        } else if (fdc.N == 2) {
            x.tracks = 160;
            x.disktype = DISKTYPE_2HD;
            code = 0x30;
        } else {
            x.tracks = 154;
            x.disktype = DISKTYPE_2HD;
            code = 0x90;
        }
        x.n = fdc.N;
        x.sectors = fdc.sc;
        x.rpm = fdc.rpm[fdc_curdrv()];
        // Only a header whose own headersize word equals the mounted value is rewritten as FDI;
        // any other header is left as it was.
        if (x.headersize != 0) {
            FDIHDR hdr;
            if (imgio_readat(fh, 0, &hdr, sizeof(hdr)) == SUCCESS && loadle32(hdr.headersize) == x.headersize) {
                UINT32 cylinders = x.tracks >> 1;
                storele32(hdr.fddtype, code);
                // Data size without the header: 80 cylinders * 9,216 bytes * 2 surfaces =
                // 1,474,560 for 18 sectors of 512 bytes.
                storele32(hdr.fddsize, cylinders * len * 2);
                storele32(hdr.sectorsize, 128u << fdc.N);
                storele32(hdr.sectors, fdc.sc);
                storele32(hdr.surfaces, 2);
                storele32(hdr.cylinders, cylinders);
                if (imgio_writeat(fh, 0, &hdr, sizeof(hdr)) != SUCCESS) {
                    file_close(fh);
                    fddlasterror = 0xc0;
                    return FAILURE;
                }
            }
        }
    }
    file_close(fh);
    fddlasterror = 0x00;
    return SUCCESS;
}
