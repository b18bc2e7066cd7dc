/*
 * Mounts NFD floppy images of both revisions and serves the controller's seek, ID, read and write
 * requests from them; r0 images can also be formatted. fdd_set_nfd checks the signature, lets
 * open_r0 or open_r1 turn the header into file offsets, and installs the matching handlers. The r0
 * handlers look sectors up in the ID table held in memory, while the r1 handlers load a track's
 * records from the file again when they need them. Requests and results pass through the shared
 * fdc state and fddlasterror, so fdc.R, fdc.N, fdc.mf and fdc.eot must be set before a read or
 * write.
 */
#include "diskimage/fd/fdd_nfd.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "diskimage/fddfile.h"
#include "diskimage/imgio.h"
#include "io/fdc.h"

// r1 images keep each track's data start in tptr (r0 uses it while formatting).

UINT8 rcnt;

namespace {

constexpr char NFD_SIG0[] = "T98FDDIMAGE.R0";
constexpr char NFD_SIG1[] = "T98FDDIMAGE.R1";
// Fourteen characters plus the terminating null, so a comparison of this length covers the whole
// szFileID field.
constexpr UINT NFD_SIGLEN = 15;
// sector records of one r1 track that can be addressed
constexpr UINT NFD_RECMAX1 = 255;
// largest sector the controller's buffer holds
constexpr UINT NFD_NMAX = 8;

// Sets disktype and rpm from a sector's media code and leaves both alone on failure. Code 0x00
// passes as 2HD for r1 only; in r0 it is also what fdd_formatinit_nfd puts into unused slots, and
// it is refused.
BOOL nfdmedia(UINT8 pda, BOOL r1, _XDFINFO *x) {
    switch (pda) {
        case 0x30:
            x->disktype = DISKTYPE_2HD;
            x->rpm = 1;
            return SUCCESS;
        case 0x90:
            x->disktype = DISKTYPE_2HD;
            x->rpm = 0;
            return SUCCESS;
        case 0x10:
            x->disktype = DISKTYPE_2DD;
            x->rpm = 0;
            return SUCCESS;
        case 0x00:
            if (r1) {
                x->disktype = DISKTYPE_2HD;
                x->rpm = 0;
                return SUCCESS;
            }
            return FAILURE;
        default:
            return FAILURE;
    }
}

// Requires the last sector of the transfer to have data on this track. fdc.eot counts from 1, so
// an eot of 8 looks at ptr[track][7], and an eot of 0 skips the test. The track is compared first
// because it indexes ptr.
BOOL eotcheck(FDDFILE fdd, UINT track) {
    if (fdc.eot != 0 && (track >= NFD_TRKMAX1 || fdd->inf.nfd.ptr[track][fdc.eot - 1] == 0)) {
        fddlasterror = 0xc0;
        return FAILURE;
    }
    return SUCCESS;
}

// Installs the handlers that r0 and r1 have in common. The caller still has to set seeksector,
// read, write, readid and formatinit.
void installcommon(FDDFUNC fn) {
    fn->eject = fdd_eject_xxx;
    fn->diskaccess = fdd_diskaccess_common;
    fn->seek = fdd_seek_common;
    fn->writeid = fdd_dummy_xxx;
    fn->formating = fdd_formating_xxx;
    fn->isformating = fdd_isformating_xxx;
    fn->fdcresult = TRUE;
}

// Packs the three status bytes for the current drive with ST0 lowest: 0x40, 0x01, 0x00 becomes
// 0x000140.
inline void setpending(UINT8 st0, UINT8 st1, UINT8 st2) {
    fdc.stat[fdc_curdrv()] = st0 | (st1 << 8) | (st2 << 16);
}

// ---- r0 ----

inline NFD_SECT_ID *slots0(FDDFILE fdd, UINT track) {
    // There is no range check here, so callers must have ruled out tracks from NFD_TRKMAX up. Read
    // and write rely on fdd_seeksector_nfd for that, since it fails for such tracks.
    return fdd->inf.nfd.head.r0.si[track];
}

// An r0 header stores no sector offsets. The data lies packed in table order behind the header, so
// each offset is the running sum of the sizes before it: with a header of 68112 bytes and N = 2,
// slot 0 is at 68112 and slot 1 at 68112 + 512 = 68624.
BOOL open_r0(FDDFILE fdd, const char *fname, SINT64 filesize) {
    _NFDINFO &nfd = fdd->inf.nfd;
    const NFD_FILE_HEAD &h = nfd.head.r0;
    nfd.xdf.headersize = loadle32(h.dwHeadSize);
    memset(nfd.ptr, 0, sizeof(nfd.ptr));
    memset(nfd.tptr, 0, sizeof(nfd.tptr));
    memset(nfd.trksize, 0, sizeof(nfd.trksize));
    SINT64 pos = nfd.xdf.headersize;
    UINT tracks = 0;
    UINT sectors = 0;
    for (UINT t = 0; t < NFD_TRKMAX; t++) {
        for (UINT s = 0; s < NFD_SECMAX; s++) {
            const NFD_SECT_ID &si = h.si[t][s];
            // An unused slot takes up no file space, so pos stays put and its ptr entry remains 0.
            if (si.C == 0xff) {
                continue;
            }
            // The limit on N keeps the shift below at 128 << 8 = 32768 bytes or less, and the
            // limit on pos keeps the offset within the 32 bits of ptr.
            if (si.N > NFD_NMAX || pos > 0xffffffff) {
                fprintf(stderr, "%s: not an NFD image (track %u sector %u)\n", fname, t, s);
                return FAILURE;
            }
            nfd.ptr[t][s] = static_cast<UINT32>(pos);
            pos += 128 << si.N;
            // Highest used index plus one, so empty tracks in between are counted as well.
            tracks = t + 1;
            sectors = std::max(sectors, s + 1);
        }
    }
    nfd.xdf.tracks = static_cast<UINT8>(tracks);
    nfd.xdf.sectors = static_cast<UINT8>(sectors);
    // Slot 0 may be unused, in which case the loop did not check its N; hence the cap.
    nfd.xdf.n = std::min<UINT8>(h.si[0][0].N, NFD_NMAX);
    // The first slot of track 0 decides the media type for the whole disk.
    if (nfdmedia(h.si[0][0].byPDA, FALSE, &nfd.xdf) != SUCCESS) {
        return FAILURE;
    }
    // The image still mounts, but a write through these offsets could hit the ID table or land
    // past the end of the file, so writing is barred.
    if (nfd.xdf.headersize < NFD_HEADERSIZE || filesize < pos) {
        fprintf(stderr, "%s: sector data overlaps the header or is missing; mounted read-only\n", fname);
        fdd->protect = 1;
    }
    return SUCCESS;
}

// ---- r1 ----

struct NFDTRACK1 {
    // The count as stored in the file. It can exceed the size of sec, so loops over sec stop at
    // the smaller of this and NFD_RECMAX1.
    UINT sectors;
    UINT diags;
    NFD_SECT_ID1 sec[NFD_RECMAX1];
};

// Reads a track's record and its first NFD_RECMAX1 sector records.
BOOL loadtrack1(FILEH fh, UINT32 pos, NFDTRACK1 *trk) {
    NFD_TRACK_ID1 tid;
    if (imgio_readat(fh, pos, &tid, sizeof(tid)) != SUCCESS) {
        return FAILURE;
    }
    trk->sectors = loadle16(tid.wSector);
    trk->diags = loadle16(tid.wDiag);
    // As long as the count is not cut here, the file position ends up at the track's first
    // diagnostic record, and open_r1 goes on reading from there.
    UINT n = std::min(trk->sectors, NFD_RECMAX1);
    if (n != 0 && file_read(fh, trk->sec, n * sizeof(NFD_SECT_ID1)) != n * sizeof(NFD_SECT_ID1)) {
        return FAILURE;
    }
    return SUCCESS;
}

// Loads the records of one r1 track through a file handle of its own. A track whose head offset is
// 0 is not in the image; it comes back as an empty track with SUCCESS, so callers report a missing
// sector and not a read error.
BOOL readtrack1(FDDFILE fdd, UINT track, NFDTRACK1 *trk) {
    if (track >= NFD_TRKMAX1) {
        return FAILURE;
    }
    UINT32 pos = loadle32(fdd->inf.nfd.head.r1.dwTrackHead[track]);
    if (pos == 0) {
        trk->sectors = 0;
        trk->diags = 0;
        return SUCCESS;
    }
    FILEH fh = file_open_regular(fdd->fname, FILEREG_READ);
    if (fh == nullptr) {
        return FAILURE;
    }
    BOOL r = loadtrack1(fh, pos, trk);
    file_close(fh);
    return r;
}

// Walks the tracks in order and works out where their data lies. Behind the header each track has
// its sector data, retry copies included, followed by its diagnostic data, and pos runs through
// all of it. A wrong size anywhere would therefore shift the offsets of everything that follows.
BOOL open_r1(FDDFILE fdd, FILEH fh, const char *fname, SINT64 filesize) {
    _NFDINFO &nfd = fdd->inf.nfd;
    const NFD_FILE_HEAD1 &h = nfd.head.r1;
    nfd.xdf.headersize = loadle32(h.dwHeadSize);
    memset(nfd.ptr, 0, sizeof(nfd.ptr));
    memset(nfd.tptr, 0, sizeof(nfd.tptr));
    memset(nfd.trksize, 0, sizeof(nfd.trksize));
    // Static storage outlives the call and is shared between calls, so this function is not
    // reentrant.
    static NFDTRACK1 trk;
    SINT64 pos = nfd.xdf.headersize;
    UINT tracks = 0;
    BOOL first = TRUE;
    BOOL media = FALSE;
    BOOL overlap = (nfd.xdf.headersize < NFD_HEADERSIZE1);
    // The extent of each track's ID block is kept until the loop is done, because the end of the
    // data area is not known before that.
    struct {
        SINT64 from, to;
    } idblocks[NFD_TRKMAX1];
    UINT nblocks = 0;
    BOOL r = SUCCESS;
    for (UINT t = 0; t < NFD_TRKMAX1 && r == SUCCESS; t++) {
        UINT32 tpos = loadle32(h.dwTrackHead[t]);
        if (tpos == 0) {
            continue;
        }
        if (loadtrack1(fh, tpos, &trk) != SUCCESS) {
            fprintf(stderr, "%s: NFD track %u cannot be read\n", fname, t);
            r = FAILURE;
            break;
        }
        idblocks[nblocks].from = tpos;
        // The track record, the sector records and the diagnostic records take 16 bytes each: 16
        // sectors and 2 diagnostics give 16 * 19 = 304 bytes.
        idblocks[nblocks].to = tpos + 16 * (1 + static_cast<SINT64>(trk.sectors) + trk.diags);
        nblocks++;
        tracks++;
        // The first track present, which need not be track 0, supplies the sector count.
        if (first) {
            nfd.xdf.sectors = static_cast<UINT8>(std::min(trk.sectors, NFD_RECMAX1));
            first = FALSE;
        }
        // The clamp only keeps the conversion in range; an image whose data runs past 32 bits is
        // refused at the end of the loop body.
        nfd.tptr[t] = static_cast<UINT32>(std::min<SINT64>(pos, 0xffffffff));
        SINT64 start = pos;
        if (trk.sectors > NFD_RECMAX1) {
            fprintf(stderr, "%s: NFD track %u has too many sectors\n", fname, t);
            r = FAILURE;
            break;
        }
        for (UINT s = 0; s < trk.sectors; s++) {
            const NFD_SECT_ID1 &si = trk.sec[s];
            if (si.N > NFD_NMAX) {
                fprintf(stderr, "%s: NFD track %u sector %u has size code %u\n", fname, t, s, si.N);
                r = FAILURE;
                break;
            }
            // ptr is indexed by R - 1, so a record with R = 0 gets no entry, yet its data still
            // counts towards pos.
            if (si.R != 0) {
                nfd.ptr[t][si.R - 1] = static_cast<UINT32>(std::min<SINT64>(pos, 0xffffffff));
            }
            // Only the first record of track 0 can set media, so an image without one is refused
            // after the loop.
            if (t == 0 && s == 0) {
                nfd.xdf.n = si.N;
                media = (nfdmedia(si.byPDA, TRUE, &nfd.xdf) == SUCCESS);
            }
            // One copy plus byRetry more, each 128 << N bytes: N = 3 and byRetry = 2 give 3 << 10
            // = 3072.
            pos += static_cast<SINT64>(1 + si.byRetry) << (7 + si.N);
        }
        // Taken before the diagnostic data is added, so tptr + trksize is where that data begins;
        // fdd_read_nfd1 depends on this.
        nfd.trksize[t] = static_cast<UINT32>(std::min<SINT64>(pos - start, 0xffffffff));
        // The records are read straight on from where loadtrack1 left the file, so nothing may
        // move the position in between.
        for (UINT i = 0; i < trk.diags && r == SUCCESS; i++) {
            NFD_DIAG_ID1 diag;
            if (file_read(fh, &diag, sizeof(diag)) != sizeof(diag)) {
                r = FAILURE;
                break;
            }
            pos += static_cast<SINT64>(1 + diag.byRetry) * loadle32(diag.dwDataLen);
        }
        if (pos > 0xffffffff) {
            r = FAILURE;
        }
    }
    if (r != SUCCESS) {
        return FAILURE;
    }
    if (!media) {
        return FAILURE;
    }
    nfd.xdf.tracks = static_cast<UINT8>(tracks);
    for (UINT i = 0; i < nblocks; i++) {
        // Both ranges exclude their end: an ID block that stops exactly where the data starts does
        // not overlap it.
        if (idblocks[i].to > nfd.xdf.headersize && idblocks[i].from < pos) {
            overlap = TRUE;
        }
    }
    if (overlap || filesize < pos) {
        fprintf(stderr, "%s: sector data overlaps the ID blocks or is missing; mounted read-only\n", fname);
        fdd->protect = 1;
    }
    return SUCCESS;
}

// Highest R among the records (0 when there are none).
UINT maxr1(const NFDTRACK1 &trk) {
    UINT r = 0;
    for (UINT s = 0; s < std::min(trk.sectors, NFD_RECMAX1); s++) {
        r = std::max<UINT>(r, trk.sec[s].R);
    }
    return r;
}

// The first record of the track carrying sector fdc.R, or null.
const NFD_SECT_ID1 *findsec1(const NFDTRACK1 &trk) {
    for (UINT s = 0; s < std::min(trk.sectors, NFD_RECMAX1); s++) {
        if (trk.sec[s].R == fdc.R) {
            return &trk.sec[s];
        }
    }
    return nullptr;
}

}  // namespace

// Recognises the image, fills in fdd and installs the handlers for its revision. The handlers are
// set only after the header has been accepted, so a refused image leaves fdd_fn as it was.
BOOL fdd_set_nfd(FDDFILE fdd, FDDFUNC fdd_fn, FILEH fh, const char *fname, int ro) {
    _NFDINFO &nfd = fdd->inf.nfd;
    const SINT64 filesize = imgio_size(fh);
    if (imgio_readat(fh, 0, &nfd.head, NFD_HEADERSIZE) != SUCCESS) {
        return FAILURE;
    }
    // szFileID is the first member of both headers, so the two tests look at the same bytes of the
    // union.
    BOOL isr0 = (memcmp(nfd.head.r0.szFileID, NFD_SIG0, NFD_SIGLEN) == 0);
    BOOL isr1 = (memcmp(nfd.head.r1.szFileID, NFD_SIG1, NFD_SIGLEN) == 0);
    if (!isr0 && !isr1) {
        return FAILURE;
    }
    fdd->type = DISKTYPE_NFD;
    // This has to come before the open functions and the flProtect tests, which can raise the flag
    // but do not lower it.
    fdd->protect = ro ? 1 : 0;
    if (isr0) {
        if (open_r0(fdd, fname, filesize) != SUCCESS) {
            return FAILURE;
        }
        if (nfd.head.r0.flProtect) {
            fdd->protect = 1;
        }
        installcommon(fdd_fn);
        fdd_fn->seeksector = fdd_seeksector_nfd;
        fdd_fn->read = fdd_read_nfd;
        fdd_fn->write = fdd_write_nfd;
        fdd_fn->readid = fdd_readid_nfd;
        fdd_fn->formatinit = fdd_formatinit_nfd;
    } else {
        // only the first 960 bytes are the r1 header
        memset(reinterpret_cast<UINT8 *>(&nfd.head) + NFD_HEADERSIZE1, 0, NFD_HEADERSIZE - NFD_HEADERSIZE1);
        if (open_r1(fdd, fh, fname, filesize) != SUCCESS) {
            return FAILURE;
        }
        if (nfd.head.r1.flProtect) {
            fdd->protect = 1;
        }
        installcommon(fdd_fn);
        fdd_fn->seeksector = fdd_seeksector_nfd1;
        fdd_fn->read = fdd_read_nfd1;
        fdd_fn->write = fdd_write_nfd1;
        fdd_fn->readid = fdd_readid_nfd1;
        // Formatting is offered for r0 only.
        fdd_fn->formatinit = fdd_dummy_xxx;
    }
    return SUCCESS;
}

// Checks R against the highest R on the track, which is only a range check; whether a slot really
// carries that sector is settled by the read and write handlers. A track outside the table leaves
// maxr at 0 and so fails for every R.
BOOL fdd_seeksector_nfd(FDDFILE fdd) {
    if (fdd_mediacheck_common(fdd) != SUCCESS) {
        return FAILURE;
    }
    UINT track = fdc_curtrack();
    UINT maxr = 0;
    if (track < NFD_TRKMAX) {
        for (UINT s = 0; s < NFD_SECMAX; s++) {
            maxr = std::max<UINT>(maxr, slots0(fdd, track)[s].R);
        }
    }
    if (fdc.R == 0 || fdc.R > maxr || (fdc.mf != 0x40 && fdc.mf != 0xff)) {
        fddlasterror = 0xc0;
        return FAILURE;
    }
    return SUCCESS;
}

// After fdd_readid_next succeeds, the first slot with a matching R supplies fdc.N. If there is no
// such slot, the result is the same 0xe0 as when fdd_readid_next fails.
BOOL fdd_readid_nfd(FDDFILE fdd) {
    if (fdd_readid_next(fdd)) {
        UINT track = fdc_curtrack();
        if (track < NFD_TRKMAX) {
            for (UINT s = 0; s < NFD_SECMAX; s++) {
                const NFD_SECT_ID &si = slots0(fdd, track)[s];
                if (si.R == fdc.R) {
                    fdc.N = si.N;
                    return SUCCESS;
                }
            }
        }
    }
    fddlasterror = 0xe0;
    return FAILURE;
}

BOOL fdd_read_nfd(FDDFILE fdd) {
    fddlasterror = 0x00;
    if (fdd_seeksector_nfd(fdd) != SUCCESS) {
        return FAILURE;
    }
    UINT track = fdc_curtrack();
    if (eotcheck(fdd, track) != SUCCESS) {
        return FAILURE;
    }
    int slot = -1;
    for (UINT s = 0; s < NFD_SECMAX; s++) {
        const NFD_SECT_ID &si = slots0(fdd, track)[s];
        if (si.C != 0xff && si.R == fdc.R) {
            slot = static_cast<int>(s);
        }
    }
    // The size asked for must be the stored one; r0 keeps no data read with another size.
    if (slot < 0 || slots0(fdd, track)[slot].N != fdc.N) {
        fddlasterror = 0xc0;
        return FAILURE;
    }
    const NFD_SECT_ID &si = slots0(fdd, track)[slot];
    UINT len = 128u << si.N;
    if (imgio_loadat(fdd->fname, fdd->inf.nfd.ptr[track][slot], fdc.buf, len) != SUCCESS) {
        fddlasterror = 0xe0;
        return FAILURE;
    }
    fdc.bufcnt = static_cast<SINT32>(len);
    // The status saved in the image replaces the 0x00 set above, so a read can return SUCCESS with
    // fddlasterror not zero. Callers need to look at both.
    fddlasterror = si.byStatus;
    setpending(si.byST0, si.byST1, si.byST2);
    return SUCCESS;
}

BOOL fdd_write_nfd(FDDFILE fdd) {
    if (fdd_seeksector_nfd(fdd) != SUCCESS) {
        fddlasterror = 0xe0;
        return FAILURE;
    }
    // Tested after the seek, so a bad sector address on a protected disk gives 0xe0 and not 0x70.
    if (fdd->protect) {
        fddlasterror = 0x70;
        return FAILURE;
    }
    UINT track = fdc_curtrack();
    if (eotcheck(fdd, track) != SUCCESS) {
        return FAILURE;
    }
    int slot = -1;
    for (UINT s = 0; s < NFD_SECMAX && slot < 0; s++) {
        const NFD_SECT_ID &si = slots0(fdd, track)[s];
        if (si.C != 0xff && si.R == fdc.R) {
            slot = static_cast<int>(s);
        }
    }
    if (slot < 0) {
        return FAILURE;
    }
    const NFD_SECT_ID &si = slots0(fdd, track)[slot];
    if (si.N != fdc.N) {
        fddlasterror = 0xc0;
        return FAILURE;
    }
    // The length equals the stored size, so the data is replaced in place and no other sector
    // moves. The ID table is not rewritten.
    if (imgio_storeat(fdd->fname, fdd->inf.nfd.ptr[track][slot], fdc.buf, 128u << si.N) != SUCCESS) {
        fddlasterror = 0xc0;
        return FAILURE;
    }
    fddlasterror = 0x00;
    return SUCCESS;
}

// Writes a whole track in one call, with IDs, fill data and the updated header. Track 0 starts a
// new layout and drops the old table; each later track is placed right behind the one before it,
// so tracks have to be formatted in ascending order.
BOOL fdd_formatinit_nfd(FDDFILE fdd) {
    _NFDINFO &nfd = fdd->inf.nfd;
    NFD_FILE_HEAD &h = nfd.head.r0;
    if (fdd->protect) {
        fddlasterror = 0x70;
        return FAILURE;
    }
    UINT drv = fdc_curdrv();
    UINT track = fdc_curtrack();
    // the ID table has 26 slots a track; the track is built in the controller's buffer
    if (track >= NFD_TRKMAX || fdc.N > 7 || fdc.sc == 0 || fdc.sc > NFD_SECMAX ||
        static_cast<UINT>(fdc.sc) * (128u << fdc.N) > FDC_BUFSIZE) {
        fddlasterror = 0xc0;
        return FAILURE;
    }
    // a later track follows the one formatted before it; without that it has no place
    UINT32 start = (track == 0) ? nfd.xdf.headersize : nfd.tptr[track];
    // tptr is cleared on mounting and gets an entry when the track before is formatted. Formatting
    // track 3 without track 2 finds 0 here and stops before anything could be written over the
    // header.
    if (start < NFD_HEADERSIZE) {
        fddlasterror = 0xc0;
        return FAILURE;
    }
    // The file is opened before the tables change, so a failed open leaves the layout in memory
    // intact.
    FILEH fh = file_open_regular(fdd->fname, FILEREG_WRITE);
    if (fh == nullptr) {
        fddlasterror = 0xc0;
        return FAILURE;
    }
    UINT secsize = 128u << fdc.N;
    UINT len = fdc.sc * secsize;
    memset(fdc.buf, fdc.d, len);
    UINT8 code;
    // The media code follows from the format, using values that nfdmedia accepts for r0: with N =
    // 2, 9 sectors give 0x10, 15 give 0x90 and 18 give 0x30. Other sizes get 0x90.
    if (fdc.N != 2) {
        code = 0x90;
    } else if (fdc.sc < 10) {
        code = 0x10;
    } else if (fdc.sc <= 16) {
        code = 0x90;
    } else {
        code = 0x30;
    }
    // Must precede the loop below, which fills in the new entries of track 0.
    if (track == 0) {
        memset(h.si, 0, sizeof(h.si));
        memset(nfd.ptr, 0, sizeof(nfd.ptr));
    }
    // For the last track, 162, this sets entry 163, which exists because tptr has NFD_TRKMAX1 =
    // 164 entries. Eight sectors of 1024 bytes from 68112 put the next track at 76304.
    nfd.tptr[track + 1] = start + len;
    for (UINT s = 0; s < fdc.sc; s++) {
        NFD_SECT_ID &si = h.si[track][s];
        memset(&si, 0, sizeof(si));
        si.C = fdc.treg[drv];
        si.H = fdc.hd;
        si.R = static_cast<UINT8>(s + 1);
        si.N = fdc.N;
        si.flMFM = 1;
        // Head 1 gives 0x04, the head bit of ST0.
        si.byST0 = static_cast<UINT8>(fdc.hd * 4);
        si.byPDA = code;
        nfd.ptr[track][s] = start + s * secsize;
    }
    // All slots not filled above are marked unused through C = 0xff, the value open_r0 and the
    // read and write handlers test. On track 0 this starts at fdc.sc to spare the new IDs.
    if (track == 0) {
        for (UINT t = 0; t < NFD_TRKMAX; t++) {
            for (UINT s = (t == 0) ? fdc.sc : 0; s < NFD_SECMAX; s++) {
                NFD_SECT_ID &si = h.si[t][s];
                si.C = si.H = si.R = si.N = 0xff;
                si.flMFM = si.flDDAM = 0xff;
                si.byStatus = 0xe0;
                si.byST0 = 0x40;
                si.byST1 = 0x01;
                si.byST2 = 0x00;
                si.byPDA = 0x00;
            }
        }
    }
    // The whole header goes out with every track, so the table in the file keeps up with the one
    // in memory. The data is written only if this succeeds.
    BOOL r = imgio_writeat(fh, 0, &h, NFD_HEADERSIZE);
    if (r == SUCCESS) {
        r = imgio_writeat(fh, start, fdc.buf, len);
    }
    // Closing can still report a failed write, so its result counts too.
    if (file_close(fh) != 0) {
        r = FAILURE;
    }
    if (r != SUCCESS) {
        fddlasterror = 0xc0;
        return FAILURE;
    }
    fddlasterror = 0x00;
    return SUCCESS;
}

// ---- r1 operations ----

BOOL fdd_seeksector_nfd1(FDDFILE fdd) {
    if (fdd_mediacheck_common(fdd) != SUCCESS) {
        return FAILURE;
    }
    // Decided before readtrack1, so an R of 0 costs no file access.
    if (fdc.R == 0) {
        fddlasterror = 0xc0;
        return FAILURE;
    }
    static NFDTRACK1 trk;
    if (readtrack1(fdd, fdc_curtrack(), &trk) != SUCCESS) {
        fddlasterror = 0xe0;
        return FAILURE;
    }
    // The records come from the file and may number R with gaps, so passing this does not prove
    // that the sector exists.
    if (fdc.R > maxr1(trk) || (fdc.mf != 0x40 && fdc.mf != 0xff)) {
        fddlasterror = 0xc0;
        return FAILURE;
    }
    return SUCCESS;
}

BOOL fdd_readid_nfd1(FDDFILE fdd) {
    if (fdd_readid_next(fdd)) {
        static NFDTRACK1 trk;
        if (readtrack1(fdd, fdc_curtrack(), &trk) == SUCCESS) {
            if (const NFD_SECT_ID1 *sec = findsec1(trk)) {
                fdc.N = sec->N;
                return SUCCESS;
            }
        }
    }
    fddlasterror = 0xe0;
    return FAILURE;
}

BOOL fdd_read_nfd1(FDDFILE fdd) {
    _NFDINFO &nfd = fdd->inf.nfd;
    // Counts read calls, failed ones included, and wraps from 255 to 0. It picks the retry copy
    // further down, which lets repeated reads of one sector return different data.
    rcnt++;
    fddlasterror = 0x00;
    if (fdd_seeksector_nfd1(fdd) != SUCCESS) {
        return FAILURE;
    }
    UINT track = fdc_curtrack();
    if (eotcheck(fdd, track) != SUCCESS) {
        return FAILURE;
    }
    static NFDTRACK1 trk;
    // The seek above loaded the same track, but into a static buffer of its own, so the records
    // are read again here.
    if (readtrack1(fdd, track, &trk) != SUCCESS) {
        fddlasterror = 0xe0;
        return FAILURE;
    }
    const NFD_SECT_ID1 *sec = nullptr;
    for (UINT s = 0; s < std::min(trk.sectors, NFD_RECMAX1); s++) {
        if (trk.sec[s].R == fdc.R) {
            sec = &trk.sec[s];
        }
    }
    if (sec == nullptr || sec->N > NFD_NMAX) {
        return FAILURE;
    }
    SINT64 pos;
    UINT len;
    // A request with the sector's own size gets the sector data; a different size is looked up
    // among the track's diagnostic records.
    if (sec->N == fdc.N) {
        len = 128u << sec->N;
        pos = nfd.ptr[track][fdc.R - 1];
        if (sec->byRetry != 0) {
            // Copies lie one after another, each len bytes long: rcnt = 7 with byRetry = 3 selects
            // 7 % 3 = 1, the second copy.
            pos += static_cast<SINT64>(rcnt % sec->byRetry) * len;
        }
    } else {
        // the data read with another size is kept after the track's sector data
        FILEH fh = file_open_regular(fdd->fname, FILEREG_READ);
        if (fh == nullptr) {
            fddlasterror = 0xe0;
            return FAILURE;
        }
        UINT32 idpos = loadle32(nfd.head.r1.dwTrackHead[track]);
        // The diagnostic records follow the track record and its sector records: an ID block at
        // 960 with 8 sectors has them at 960 + 16 * 9 = 1104.
        SINT64 diagpos = static_cast<SINT64>(idpos) + 16 * (1 + static_cast<SINT64>(trk.sectors));
        pos = static_cast<SINT64>(nfd.tptr[track]) + nfd.trksize[track];
        BOOL found = FALSE;
        BOOL r = (imgio_seek(fh, diagpos, SEEK_SET) == diagpos) ? SUCCESS : FAILURE;
        len = 0;
        // Records and data are walked in step. Each record that does not match moves pos past all
        // its copies, so on a match pos is at the first copy of the wanted data.
        for (UINT i = 0; i < trk.diags && r == SUCCESS && !found; i++) {
            NFD_DIAG_ID1 diag;
            if (file_read(fh, &diag, sizeof(diag)) != sizeof(diag)) {
                r = FAILURE;
                break;
            }
            UINT32 dlen = loadle32(diag.dwDataLen);
            if (diag.N == fdc.N) {
                found = TRUE;
                len = dlen;
            } else {
                pos += static_cast<SINT64>(1 + diag.byRetry) * dlen;
            }
        }
        file_close(fh);
        if (r != SUCCESS) {
            fddlasterror = 0xe0;
            return FAILURE;
        }
        // This length comes from the file and not from a size code, so it has to be checked
        // against the buffer before loading.
        if (!found || len > FDC_BUFSIZE) {
            fddlasterror = 0xc0;
            return FAILURE;
        }
    }
    if (imgio_loadat(fdd->fname, pos, fdc.buf, len) != SUCCESS) {
        fddlasterror = 0xe0;
        return FAILURE;
    }
    fdc.bufcnt = static_cast<SINT32>(len);
    fddlasterror = sec->byStatus;
    setpending(sec->bySTS0, sec->bySTS1, sec->bySTS2);
    return SUCCESS;
}

BOOL fdd_write_nfd1(FDDFILE fdd) {
    _NFDINFO &nfd = fdd->inf.nfd;
    if (fdd_seeksector_nfd1(fdd) != SUCCESS) {
        fddlasterror = 0xe0;
        return FAILURE;
    }
    if (fdd->protect) {
        fddlasterror = 0x70;
        return FAILURE;
    }
    UINT track = fdc_curtrack();
    if (eotcheck(fdd, track) != SUCCESS) {
        return FAILURE;
    }
    static NFDTRACK1 trk;
    if (readtrack1(fdd, track, &trk) != SUCCESS) {
        fddlasterror = 0xe0;
        return FAILURE;
    }
    const NFD_SECT_ID1 *sec = findsec1(trk);
    if (sec == nullptr) {
        return FAILURE;
    }
    // Only the sector's own size can be written; the diagnostic data for other sizes is read but
    // not changed.
    if (sec->N != fdc.N || sec->N > NFD_NMAX) {
        fddlasterror = 0xc0;
        return FAILURE;
    }
    if (imgio_storeat(fdd->fname, nfd.ptr[track][fdc.R - 1], fdc.buf, 128u << sec->N) != SUCCESS) {
        fddlasterror = 0xc0;
        return FAILURE;
    }
    fddlasterror = 0x00;
    return SUCCESS;
}
