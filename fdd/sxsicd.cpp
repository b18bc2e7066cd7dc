/*
 * Mounts disc images on CD units and reads their sectors back by disc position. sxsicd_open passes
 * the opened file to a format reader, and the disc record found through cdinfo_of then serves the
 * other unit calls. The raw reads turn a disc sector into an image offset with cdinfo_offset and
 * that into a file position with cdinfo_filepos. The two track searches work on a bare table and
 * need no mounted unit.
 */
#include "fdd/sxsicd.h"

#include <algorithm>
#include <utility>

#include "diskimage/cd/cdd_ccd.h"
#include "diskimage/cd/cdd_cue.h"
#include "diskimage/cd/cdd_iso.h"
#include "diskimage/cd/cdd_mds.h"
#include "diskimage/cd/cdd_nrg.h"
#include "diskimage/cd/cdsheet.h"
#include "diskimage/imgio.h"
#include "x/fileaccess.h"

namespace {

struct CDREADER {
    const char *ext;
    BOOL (*open)(SXSIDEV sxsi, IMGFILE fh, const char *fname);
};

constexpr CDREADER readers[] = {
    {"cue", opencue}, {"ccd", openccd}, {"cdm", openccd}, {"mds", openmds}, {"nrg", opennrg},
};

}  // namespace

BOOL sxsicd_open(SXSIDEV sxsi, const char *fname) {
    if (sxsi == nullptr || fname == nullptr || fname[0] == '\0') {
        return FAILURE;
    }
    // the image or sheet is opened once here and read through that handle
    int why;
    IMGFILE fh(file_open_regular(fname, FILEREG_READ, &why));
    if (!fh) {
        return cd_refuse(fname, (why == FILEREG_NOTFILE) ? "not a regular file, so not a CD image"
                                                         : "CD image cannot be opened");
    }
    const char *ext = file_getext(fname);
    // An extension absent from the table falls through to openiso, so such a file is tried as a
    // plain image and not refused here.
    for (const CDREADER &r : readers) {
        if (file_cmpname(ext, r.ext) == 0) {
            return r.open(sxsi, std::move(fh), fname);
        }
    }
    return openiso(sxsi, std::move(fh), fname);
}

CDTRK sxsicd_gettrk(SXSIDEV sxsi, UINT *tracks) {
    CDINFO cd = cdinfo_of(sxsi);
    if (cd == nullptr) {
        if (tracks != nullptr) {
            *tracks = 0;
        }
        return nullptr;
    }
    if (tracks != nullptr) {
        *tracks = cd->trks;
    }
    return cd->trk;
}

// Scans from the last track down, which relies on ascending positions: with starts 0, 1000 and
// 5000, position 1200 gives index 1.
UINT sxsicd_trackbypos(const _CDTRK *trk, UINT trks, UINT32 pos) {
    for (UINT i = trks; i > 0; i--) {
        if (trk[i - 1].pos <= pos) {
            return i - 1;
        }
    }
    return 0;
}

const _CDTRK *sxsicd_trackbysec(const _CDTRK *trk, UINT trks, FILEPOS sector) {
    if (sector < 0) {
        return nullptr;
    }
    for (UINT i = 0; i < trks; i++) {
        // The lower bound is tested first so that the unsigned subtraction cannot wrap. A stretch
        // of 50 sectors from 100 holds 149 but not 150.
        if (static_cast<UINT64>(sector) >= trk[i].str_sec &&
            static_cast<UINT64>(sector) - trk[i].str_sec < trk[i].sectors) {
            return &trk[i];
        }
    }
    return nullptr;
}

BOOL sxsicd_readraw(SXSIDEV sxsi, FILEPOS pos, void *buf) {
    CDINFO cd = cdinfo_of(sxsi);
    if (cd == nullptr || buf == nullptr || pos < 0 || pos > sxsi->totals) {
        return FAILURE;
    }
    UINT i = cd->trks;
    while (i > 0 && cd->trk[i - 1].pos > pos) {
        i--;
    }
    if (i == 0) {
        return FAILURE;
    }
    UINT16 declared = cd->trk[i - 1].sector_size;
    // sxsi_prepare is tested last, so a track refused for its sector size does not touch the file,
    // yet it still runs before cd->fh is used.
    if (declared == CD_SECSIZE_DATA || declared == 0 || sxsi_prepare(sxsi) != SUCCESS) {
        return FAILURE;
    }
    // the stretch that holds the sector must have whole sectors as well
    UINT64 rel;
    UINT16 secsize;
    SINT64 fpos;
    if (!cdinfo_offset(cd, pos, &rel, &secsize) || secsize < CD_SECSIZE_RAW || !cdinfo_filepos(cd, rel, &fpos)) {
        return FAILURE;
    }
    return imgio_readat(cd->fh, fpos, buf, CD_SECSIZE_RAW);
}

int sxsicd_readraw_forhash(SXSIDEV sxsi, FILEPOS pos, void *buf, UINT *size) {
    if (buf == nullptr || size == nullptr) {
        return 1;
    }
    CDINFO cd = cdinfo_of(sxsi);
    if (cd == nullptr) {
        return 2;
    }
    // Unlike sxsicd_readraw, this does not prepare the unit, so a closed file is reported and not
    // reopened.
    if (cd->fh == nullptr) {
        return 5;
    }
    UINT64 rel;
    UINT16 secsize;
    // A sector that has no place in the image is no error: the hash simply gets 0 bytes for it.
    if (!cdinfo_offset(cd, pos, &rel, &secsize)) {
        *size = 0;
        return 0;
    }
    SINT64 fpos;
    if (!cdinfo_filepos(cd, rel, &fpos) || imgio_seek(cd->fh, fpos, SEEK_SET) != fpos) {
        return 6;
    }
    // sector sizes come from the image: never more than the caller's buffer holds
    *size = file_read(cd->fh, buf, std::min<UINT>(secsize, SXSICD_HASHMAX));
    return 0;
}
