#include "diskimage/fd/fdd_d88.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "diskimage/fddfile.h"
#include "diskimage/imgio.h"
#include "io/fdc.h"

_D88TRK d88trk;

namespace {

// A formatted track must fit the drive's track length, not the whole buffer.
constexpr UINT D88_FORMATMAX = 10599;
constexpr UINT D88_SECMAX = 40;
constexpr UINT D88_MOVEBLOCK = 1024;

BOOL formating;
UINT32 formatpos;
UINT8 formatwrt;
UINT8 formatsec;

inline const _D88SEC *secat(UINT pos) {
    return reinterpret_cast<const _D88SEC *>(d88trk.buf + pos);
}

// Can the drive in its current mode read this medium at all.
BOOL mediaok(FDDFILE fdd) {
    const _D88INFO &d = fdd->inf.d88;
    UINT rpm = fdc.rpm[fdc_curdrv()];
    switch (d.fdtype_major) {
        case 0:
        case 1:
            return fdc.ctrlfd == 1 && rpm == 0;
        case 2:
            return fdc.ctrlfd == 2 && (d.fdtype_minor != 0 || rpm == 0);
        default:
            return FALSE;
    }
}

// Rotation of a single sector against the drive's.
BOOL rpmok(FDDFILE fdd, const _D88SEC *sec) {
    const _D88INFO &d = fdd->inf.d88;
    UINT rpm = fdc.rpm[fdc_curdrv()];
    if (d.fdtype_major <= 1) {
        return rpm == 0;
    }
    if (d.fdtype_major == 2) {
        return (d.fdtype_minor == 0) ? (rpm == 0) : (rpm == sec->rpm_flg);
    }
    return FALSE;
}

BOOL densityok(const _D88SEC *sec) {
    if (fdc.mf == 0xff) {
        return TRUE;
    }
    return sec->mfm_flg == ((fdc.mf & 0x40) ? 0x00 : 0x40);
}

// End of the track that starts at fptr: the nearest higher track offset
// below limit, or limit itself.
UINT32 trackend(const _D88INFO &d, UINT32 fptr, UINT32 limit) {
    UINT32 end = limit;
    for (UINT32 p : d.ptr) {
        if (p > fptr && p < end) {
            end = p;
        }
    }
    return end;
}

// Writes the cached track back. The cache keeps its data when that fails.
BOOL flushtrack(void) {
    FDDFILE fdd = d88trk.fdd;
    if (fdd == nullptr || !d88trk.write || d88trk.size == 0 || fdd->protect) {
        return SUCCESS;
    }
    if (imgio_storeat(fdd->fname, d88trk.fptr, d88trk.buf, d88trk.size) != SUCCESS) {
        fprintf(stderr, "%s: cannot write back track %u; the change is kept in memory\n", fdd->fname,
                static_cast<unsigned>(d88trk.track));
        return FAILURE;
    }
    d88trk.write = FALSE;
    return SUCCESS;
}

// Gives up the cache: writes a modified track back, then empties it.
BOOL releasetrack(void) {
    if (flushtrack() != SUCCESS) {
        return FAILURE;
    }
    d88trk.fdd = nullptr;
    d88trk.write = FALSE;
    d88trk.size = 0;
    return SUCCESS;
}

// Makes track head + 2 x cylinder of the drive current in the cache.
BOOL loadtrack(FDDFILE fdd, UINT cylinder, UINT head) {
    UINT track = (cylinder << 1) + (head & 1);
    if (track >= D88_TRACKMAX || !mediaok(fdd)) {
        return FAILURE;
    }
    const _D88INFO &d = fdd->inf.d88;
    if (d.fdtype_major == 0) {
        // a 2D disk in a 2DD drive: the drive steps twice per cylinder
        if (cylinder & 1) {
            return FAILURE;
        }
        track = ((cylinder >> 1) << 1) + (head & 1);
    }
    if (d88trk.fdd == fdd && d88trk.track == track && d88trk.type == fdc.ctrlfd) {
        return SUCCESS;
    }
    if (releasetrack() != SUCCESS) {
        return FAILURE;
    }
    // a new track in the buffer ends any format still being built there
    formating = FALSE;
    UINT32 fptr = d.ptr[track];
    if (fptr == 0) {
        return FAILURE;
    }
    UINT32 end = trackend(d, fptr, d.fd_size);
    if (end <= fptr) {
        return FAILURE;
    }
    UINT32 size = std::min<UINT32>(end - fptr, D88_TRKBUFSIZE);
    if (imgio_loadat(fdd->fname, fptr, d88trk.buf, size) != SUCCESS) {
        return FAILURE;
    }
    memset(d88trk.buf + size, 0, D88_TRKBUFSIZE - size);
    d88trk.fdd = fdd;
    d88trk.track = track;
    d88trk.type = fdc.ctrlfd;
    d88trk.fptr = static_cast<SINT32>(fptr);
    d88trk.size = size;
    d88trk.write = FALSE;
    return SUCCESS;
}

// Finds fdc C/H/R/N in the cached track; the position of its header or -1.
int searchsector(FDDFILE fdd, BOOL densitycheck) {
    if (fdc.N > 7) {
        return -1;
    }
    UINT need = 16 + (128u << fdc.N);
    UINT pos = 0;
    for (UINT i = 0; i < D88_SECMAX && pos + need <= D88_TRKBUFSIZE && pos + 16 <= d88trk.size; i++) {
        const _D88SEC *sec = secat(pos);
        if (sec->c == fdc.C && sec->h == fdc.H && sec->r == fdc.R && sec->n == fdc.N && rpmok(fdd, sec)) {
            if (densitycheck && !densityok(sec)) {
                return -1;
            }
            return static_cast<int>(pos);
        }
        if (i + 1 >= loadle16(sec->sectors)) {
            break;
        }
        pos += 16 + loadle16(sec->size);
    }
    return -1;
}

// Bytes of a sector's data held in the cached track (bounded by the track).
UINT secdatalen(UINT pos) {
    UINT len = loadle16(secat(pos)->size);
    UINT avail = (d88trk.size > pos + 16) ? d88trk.size - (pos + 16) : 0;
    return std::min(len, avail);
}

// Moves the file bytes [from, filesize) up by growth, last block first.
BOOL movedata(FILEH fh, SINT64 from, SINT64 filesize, SINT64 growth) {
    UINT8 block[D88_MOVEBLOCK];
    SINT64 end = filesize;
    while (end > from) {
        UINT len = static_cast<UINT>(std::min<SINT64>(end - from, D88_MOVEBLOCK));
        SINT64 pos = end - len;
        if (imgio_readat(fh, pos, block, len) != SUCCESS || imgio_writeat(fh, pos + growth, block, len) != SUCCESS) {
            return FAILURE;
        }
        end = pos;
    }
    return SUCCESS;
}

// Places the track just built in the buffer into the file.
BOOL writeformat(FDDFILE fdd) {
    _D88INFO &d = fdd->inf.d88;
    UINT track = fdc_curtrack();
    // the drive may have been moved past the track table since the format began
    if (track >= D88_TRACKMAX) {
        return FAILURE;
    }
    for (UINT pos = 0; pos < formatpos;) {
        _D88SEC *sec = reinterpret_cast<_D88SEC *>(d88trk.buf + pos);
        storele16(sec->sectors, formatwrt);
        pos += 16 + loadle16(sec->size);
    }
    FILEH fh = file_open_regular(fdd->fname, FILEREG_WRITE);
    if (fh == nullptr) {
        return FAILURE;
    }
    SINT64 filesize = imgio_size(fh);
    BOOL r = (filesize >= D88_HEADERSIZE) ? SUCCESS : FAILURE;
    UINT32 fptr = D88_HEADERSIZE;
    SINT64 oldlen = 0;
    SINT64 movepoint = 0;
    if (r == SUCCESS) {
        UINT32 limit = static_cast<UINT32>(std::min<SINT64>(filesize, 0xffffffff));
        if (d.ptr[track] != 0) {
            fptr = d.ptr[track];
            SINT64 end = trackend(d, fptr, limit);
            oldlen = end - fptr;
            movepoint = end;
        } else {
            for (int k = static_cast<int>(track); k >= 0; k--) {
                if (d.ptr[k] != 0) {
                    fptr = trackend(d, d.ptr[k], limit);
                    break;
                }
            }
            movepoint = fptr;
        }
        if (oldlen < 0) {
            r = FAILURE;
        }
    }
    SINT64 growth = static_cast<SINT64>(formatpos) - oldlen;
    if (r == SUCCESS && growth > 0) {
        if (static_cast<SINT64>(d.fd_size) + growth > 0x7fffffff || filesize + growth > 0x7fffffff) {
            r = FAILURE;
        } else {
            r = movedata(fh, movepoint, filesize, growth);
        }
        if (r == SUCCESS) {
            for (UINT i = 0; i < D88_TRACKMAX; i++) {
                if (d.ptr[i] != 0 && d.ptr[i] >= movepoint) {
                    d.ptr[i] += static_cast<UINT32>(growth);
                    storele32(d.head.trackp[i], d.ptr[i]);
                }
            }
            d.fd_size += static_cast<UINT32>(growth);
            storele32(d.head.fd_size, d.fd_size);
        }
    }
    if (r == SUCCESS) {
        d.ptr[track] = fptr;
        storele32(d.head.trackp[track], fptr);
        r = imgio_writeat(fh, fptr, d88trk.buf, formatpos);
    }
    if (r == SUCCESS) {
        r = imgio_writeat(fh, 0, &d.head, sizeof(d.head));
    }
    if (file_close(fh) != 0) {
        r = FAILURE;
    }
    if (r != SUCCESS) {
        fprintf(stderr, "%s: formatting track %u failed\n", fdd->fname, track);
    }
    return r;
}

// "3, 5-9, 12" for the tracks marked in lacks.
std::string tracklist(const bool (&lacks)[D88_TRACKMAX]) {
    std::string r;
    for (UINT t = 0; t < D88_TRACKMAX; t++) {
        if (!lacks[t]) {
            continue;
        }
        UINT last = t;
        while (last + 1 < D88_TRACKMAX && lacks[last + 1]) {
            last++;
        }
        if (!r.empty()) {
            r += ", ";
        }
        r += std::to_string(t);
        if (last > t) {
            r += '-';
            r += std::to_string(last);
        }
        t = last;
    }
    return r;
}

}  // namespace

BOOL fdd_set_d88(FDDFILE fdd, FDDFUNC fdd_fn, FILEH fh, const char *fname, int ro) {
    _D88INFO &d = fdd->inf.d88;
    const SINT64 filesize = imgio_size(fh);
    if (imgio_readat(fh, 0, &d.head, sizeof(d.head)) != SUCCESS) {
        return FAILURE;
    }
    // track offsets are kept as signed 32-bit positions
    if (filesize > 0x7fffffff) {
        fprintf(stderr, "%s: D88 image larger than 2 GB\n", fname);
        return FAILURE;
    }
    // An entry past the end of the file names no track: that track is
    // absent and only it fails. An entry inside the header area is read as
    // it stands, but formatting rewrites the whole header over that data,
    // so such an image is only read.
    BOOL inheader = FALSE;
    bool lacks[D88_TRACKMAX] = {};
    UINT lacking = 0;
    for (UINT t = 0; t < D88_TRACKMAX; t++) {
        UINT32 p = loadle32(d.head.trackp[t]);
        if (p >= filesize) {
            lacks[t] = true;
            lacking++;
            p = 0;
        } else if (p != 0 && p < D88_HEADERSIZE) {
            inheader = TRUE;
        }
        d.ptr[t] = p;
    }
    d.fd_size = loadle32(d.head.fd_size);
    // a track that runs past the end of the file cannot be read either
    for (UINT t = 0; t < D88_TRACKMAX; t++) {
        if (d.ptr[t] != 0 && trackend(d, d.ptr[t], d.fd_size) > filesize) {
            lacks[t] = true;
            lacking++;
        }
    }
    if (lacking) {
        fprintf(stderr, "%s: the image is shorter than its header says; %s %s %s missing\n", fname,
                (lacking == 1) ? "track" : "tracks", tracklist(lacks).c_str(), (lacking == 1) ? "is" : "are");
    }
    if (inheader && !ro) {
        fprintf(stderr, "%s: track data inside the D88 header; the image is mounted read-only\n", fname);
    }
    fdd->type = DISKTYPE_D88;
    fdd->protect = (ro || inheader || (d.head.protect & 0x10)) ? 1 : 0;
    d.fdtype_major = d.head.fd_type >> 4;
    d.fdtype_minor = d.head.fd_type & 0x0f;

    fdd_fn->eject = fdd_eject_d88;
    fdd_fn->diskaccess = fdd_diskaccess_d88;
    fdd_fn->seek = fdd_seek_d88;
    fdd_fn->seeksector = fdd_seeksector_d88;
    fdd_fn->read = fdd_read_d88;
    fdd_fn->write = fdd_write_d88;
    fdd_fn->readid = fdd_readid_d88;
    fdd_fn->writeid = fdd_dummy_xxx;
    fdd_fn->formatinit = fdd_formatinit_d88;
    fdd_fn->formating = fdd_formating_d88;
    fdd_fn->isformating = fdd_isformating_d88;
    fdd_fn->fdcresult = FALSE;
    return SUCCESS;
}

BOOL fdd_eject_d88(FDDFILE fdd) {
    if (d88trk.fdd != fdd) {
        return SUCCESS;
    }
    return releasetrack();
}

BOOL fdd_diskaccess_d88(FDDFILE fdd) {
    return mediaok(fdd) ? SUCCESS : FAILURE;
}

BOOL fdd_seek_d88(FDDFILE fdd) {
    return loadtrack(fdd, fdc.ncn, fdc.hd);
}

BOOL fdd_seeksector_d88(FDDFILE fdd) {
    if (loadtrack(fdd, fdc.treg[fdc_curdrv()], fdc.hd) != SUCCESS) {
        return FAILURE;
    }
    return (searchsector(fdd, FALSE) >= 0) ? SUCCESS : FAILURE;
}

BOOL fdd_read_d88(FDDFILE fdd) {
    fddlasterror = 0x00;
    if (loadtrack(fdd, fdc.treg[fdc_curdrv()], fdc.hd) != SUCCESS) {
        fddlasterror = 0xe0;
        return FAILURE;
    }
    int pos = searchsector(fdd, TRUE);
    if (pos < 0) {
        fddlasterror = 0xc0;
        return FAILURE;
    }
    UINT len = 128u << fdc.N;
    fdc.bufcnt = static_cast<SINT32>(len);
    memset(fdc.buf, 0, len);
    memcpy(fdc.buf, d88trk.buf + pos + 16, std::min(len, secdatalen(pos)));
    fddlasterror = secat(pos)->stat;
    return SUCCESS;
}

BOOL fdd_write_d88(FDDFILE fdd) {
    if (fdd->protect) {
        return FAILURE;
    }
    fddlasterror = 0x00;
    if (loadtrack(fdd, fdc.treg[fdc_curdrv()], fdc.hd) != SUCCESS) {
        fddlasterror = 0xe0;
        return FAILURE;
    }
    int pos = searchsector(fdd, FALSE);
    if (pos < 0) {
        fddlasterror = 0xc0;
        return FAILURE;
    }
    UINT len = std::min(128u << fdc.N, secdatalen(pos));
    memcpy(d88trk.buf + pos + 16, fdc.buf, len);
    d88trk.write = TRUE;
    // the guest is told the sector is written only once it is in the file
    if (flushtrack() != SUCCESS) {
        fddlasterror = 0xc0;
        return FAILURE;
    }
    return SUCCESS;
}

BOOL fdd_readid_d88(FDDFILE fdd) {
    fddlasterror = 0x00;
    UINT drv = fdc_curdrv();
    if (loadtrack(fdd, fdc.treg[drv], fdc.hd) != SUCCESS) {
        fddlasterror = 0xe0;
        return FAILURE;
    }
    UINT pos = 0;
    for (UINT i = 0; i < D88_SECMAX && pos + 16 <= D88_TRKBUFSIZE && pos + 16 <= d88trk.size; i++) {
        const _D88SEC *sec = secat(pos);
        UINT count = loadle16(sec->sectors);
        if (i == fdc.crcn) {
            if (!rpmok(fdd, sec)) {
                break;
            }
            fdc.crcn = (i + 1 < count) ? static_cast<UINT8>(i + 1) : 0;
            fdc.C = fdc.treg[drv];
            fdc.H = fdc.hd;
            fdc.R = sec->r;
            fdc.N = sec->n;
            if (densityok(sec)) {
                return SUCCESS;
            }
        }
        if (i + 1 >= count) {
            break;
        }
        pos += 16 + loadle16(sec->size);
    }
    fdc.crcn = 0;
    fddlasterror = 0xe0;
    return FAILURE;
}

BOOL fdd_formatinit_d88(FDDFILE fdd) {
    // a refused start also ends a format left unfinished before it
    formating = FALSE;
    if (fdc.treg[fdc_curdrv()] >= 82) {
        fddlasterror = 0xc0;
        return FAILURE;
    }
    // the new track is built in the cache buffer
    if (releasetrack() != SUCCESS) {
        fddlasterror = 0xc0;
        return FAILURE;
    }
    formating = TRUE;
    formatpos = 0;
    formatsec = 0;
    formatwrt = 0;
    return SUCCESS;
}

BOOL fdd_formating_d88(FDDFILE fdd, const UINT8 *ID) {
    if (!formating) {
        return FAILURE;
    }
    const _D88INFO &d = fdd->inf.d88;
    UINT len = (fdc.N < 8) ? (128u << fdc.N) : 0x8000;
    if (formatpos + 16 + len <= D88_FORMATMAX) {
        _D88SEC *sec = reinterpret_cast<_D88SEC *>(d88trk.buf + formatpos);
        memset(sec, 0, sizeof(*sec));
        sec->c = ID[0];
        sec->h = ID[1];
        sec->r = ID[2];
        sec->n = ID[3];
        storele16(sec->size, len);
        if (d.fdtype_major == 2 && d.fdtype_minor != 0) {
            sec->rpm_flg = fdc.rpm[fdc_curdrv()];
        }
        memset(d88trk.buf + formatpos + 16, fdc.d, len);
        formatpos += 16 + len;
        formatwrt++;
    }
    formatsec++;
    if (formatsec < fdc.sc) {
        return SUCCESS;
    }
    formating = FALSE;
    if (!fdd->protect && writeformat(fdd) != SUCCESS) {
        fddlasterror = 0xc0;
        return FAILURE;
    }
    return SUCCESS;
}

BOOL fdd_isformating_d88(FDDFILE fdd) {
    return formating;
}
