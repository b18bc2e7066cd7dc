/*
 * Puts a CD image behind a SXSIDEV and serves its sectors as 2048-byte blocks. cd_mount copies the
 * track list into a CDINFO kept in sxsi->hdl, has cd_sizetracks fit the tracks to the data if no
 * total was given, and lets set_secread pick the reader for the sector sizes. A reader checks the
 * request with readstart, turns the sector into a file position counted from the first track's
 * start_offset, and reads there. cd_close and cd_reopen only drop and renew the file handle, while
 * cd_destroy frees the CDINFO itself.
 */
#include "diskimage/cddfile.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "common/byteorder.h"
#include "cpucore.h"
#include "diskimage/cd/cdsheet.h"
#include "diskimage/imgio.h"

namespace {

constexpr UINT32 EDC_POLY = 0xD8018001;

// Entry i is what remains of byte i after eight shifts, lowest bit first. Entry 128 reaches its
// only set bit at the eighth shift and so equals EDC_POLY.
constexpr std::array<UINT32, 256> makeedctable() {
    std::array<UINT32, 256> t{};
    for (UINT32 i = 0; i < 256; i++) {
        UINT32 v = i;
        for (int b = 0; b < 8; b++) {
            v = (v & 1) ? ((v >> 1) ^ EDC_POLY) : (v >> 1);
        }
        t[i] = v;
    }
    return t;
}
constexpr std::array<UINT32, 256> crcTable = makeedctable();

constexpr UINT8 SYNC[12] = {0x00, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x00};

// Mode 1 and Mode 2 Form 1: EDC over sync to user data, stored after it.
constexpr UINT EDC_MODE1_END = 2064;
// The checked span starts after sync and header, so that a sector's address does not affect its
// EDC.
constexpr UINT EDC_FORM1_END = 2072;
// The EDC fills the last four bytes of the 2352.
constexpr UINT EDC_FORM2_END = 2348;
constexpr UINT SUBHEADER_SUBMODE = 18;
constexpr UINT8 SUBMODE_FORM2 = 0x20;

// Null once cd_destroy has cleared hdl.
inline CDINFO cdinfo(SXSIDEV sxsi) {
    return reinterpret_cast<CDINFO>(sxsi->hdl);
}

// Checks shared by every sector reader: a result code, or 00h to go on.
UINT8 readstart(SXSIDEV sxsi, FILEPOS pos) {
    if (sxsi_prepare(sxsi) != SUCCESS) {
        return SXSIRES_NOTREADY;
    }
    if (pos < 0 || pos >= sxsi->totals) {
        return SXSIRES_RANGE;
    }
    return SXSIRES_OK;
}

UINT8 readchunk(FILEH fh, SINT64 pos, void *buf, UINT size) {
    if (imgio_seek(fh, pos, SEEK_SET) != pos) {
        return SXSIRES_READFAULT;
    }
    // One clock is charged per byte, before the read, so a short read costs as much as a full one.
    CPU_REMAINCLOCK -= static_cast<SINT32>(size);
    return (file_read(fh, buf, size) == size) ? SXSIRES_OK : SXSIRES_READFAULT;
}

UINT8 sec2048_read(SXSIDEV sxsi, FILEPOS pos, UINT8 *buf, UINT size) {
    UINT8 r = readstart(sxsi, pos);
    if (r != SXSIRES_OK) {
        return r;
    }
    CDINFO cd = cdinfo(sxsi);
    SINT64 fpos;
    // One seek is enough, because the user data of consecutive 2048-byte sectors lie back to back.
    // The other readers must place each sector separately to step over the bytes between.
    if (!cdinfo_filepos(cd, static_cast<UINT64>(pos) * CD_SECSIZE_DATA, &fpos) ||
        imgio_seek(cd->fh, fpos, SEEK_SET) != fpos) {
        return SXSIRES_READFAULT;
    }
    while (size) {
        UINT chunk = std::min<UINT>(size, CD_SECSIZE_DATA);
        CPU_REMAINCLOCK -= static_cast<SINT32>(chunk);
        if (file_read(cd->fh, buf, chunk) != chunk) {
            return SXSIRES_READFAULT;
        }
        buf += chunk;
        size -= chunk;
    }
    return SXSIRES_OK;
}

// Reads size bytes at rel in the image data.
UINT8 readat(CDINFO cd, UINT64 rel, void *buf, UINT size) {
    SINT64 fpos;
    if (!cdinfo_filepos(cd, rel, &fpos)) {
        return SXSIRES_READFAULT;
    }
    return readchunk(cd->fh, fpos, buf, size);
}

// The readers that place each sector on its own: readone(cd, sector, out,
// bytes) delivers at most 2048 bytes of one sector.
template <typename F>
UINT8 eachsector(SXSIDEV sxsi, FILEPOS pos, UINT8 *buf, UINT size, F readone) {
    UINT8 r = readstart(sxsi, pos);
    if (r != SXSIRES_OK) {
        return r;
    }
    CDINFO cd = cdinfo(sxsi);
    for (; size; pos++) {
        // A request of 5000 bytes becomes chunks of 2048, 2048 and 904. On an error, the chunks
        // before it are already in buf.
        UINT chunk = std::min<UINT>(size, CD_SECSIZE_DATA);
        r = readone(cd, pos, buf, chunk);
        if (r != SXSIRES_OK) {
            return r;
        }
        buf += chunk;
        size -= chunk;
    }
    return SXSIRES_OK;
}

UINT8 sec2448_read(SXSIDEV sxsi, FILEPOS pos, UINT8 *buf, UINT size) {
    return eachsector(sxsi, pos, buf, size, [](CDINFO cd, FILEPOS sector, UINT8 *out, UINT chunk) -> UINT8 {
        // Sector 10 starts 24480 bytes into the data; the offset then steps over the sync and
        // header to the payload.
        return readat(cd, static_cast<UINT64>(sector) * CD_SECSIZE_SUB + CD_RAW_DATAOFFSET, out, chunk);
    });
}

// Whether a whole data sector's EDC matches. Sectors without the sync
// pattern (audio) and Mode 0 sectors carry no EDC; Mode 2 Form 2 sectors may
// leave theirs 0.
bool edcmatches(const UINT8 *raw) {
    if (memcmp(raw, SYNC, sizeof(SYNC)) != 0) {
        return true;
    }
    // Byte 15 holds the mode, behind twelve sync and three address bytes.
    switch (raw[15]) {
        case 1:
            return cd_edc(raw, EDC_MODE1_END) == loadle32(raw + EDC_MODE1_END);
        case 2:
            if (raw[SUBHEADER_SUBMODE] & SUBMODE_FORM2) {
                UINT32 stored = loadle32(raw + EDC_FORM2_END);
                return stored == 0 ||
                       cd_edc(raw + CD_RAW_DATAOFFSET, EDC_FORM2_END - CD_RAW_DATAOFFSET) == stored;
            }
            return cd_edc(raw + CD_RAW_DATAOFFSET, EDC_FORM1_END - CD_RAW_DATAOFFSET) ==
                   loadle32(raw + EDC_FORM1_END);
        default:
            return true;
    }
}

// 2352-byte sectors: the user data, with the EDC of every sector checked.
UINT8 sec2352_read(SXSIDEV sxsi, FILEPOS pos, UINT8 *buf, UINT size) {
    return eachsector(sxsi, pos, buf, size, [sxsi](CDINFO cd, FILEPOS sector, UINT8 *out, UINT chunk) -> UINT8 {
        UINT8 raw[CD_SECSIZE_RAW];
        // The whole sector is read even for a short chunk, since the EDC spans more than the user
        // data.
        UINT8 r = readat(cd, static_cast<UINT64>(sector) * CD_SECSIZE_RAW, raw, CD_SECSIZE_RAW);
        if (r != SXSIRES_OK) {
            return r;
        }
        memcpy(out, raw + CD_RAW_DATAOFFSET, chunk);
        if (!edcmatches(raw)) {
            // A mismatch does not fail the read: the data are delivered and the flag reports the
            // error. A later good sector does not clear it.
            sxsi->cdflag_ecc = static_cast<UINT8>((sxsi->cdflag_ecc & ~CD_ECC_BITMASK) | CD_ECC_ERROR);
        }
        return SXSIRES_OK;
    });
}

// A common sector size that no reader knows (MODE2/2336, for one).
UINT8 sec_none(SXSIDEV sxsi, FILEPOS pos, UINT8 *buf, UINT size) {
    return SXSIRES_NOTREADY;
}

// Tracks of different sector sizes: each sector at its track's place.
UINT8 sec_read(SXSIDEV sxsi, FILEPOS pos, UINT8 *buf, UINT size) {
    return eachsector(sxsi, pos, buf, size, [](CDINFO cd, FILEPOS sector, UINT8 *out, UINT chunk) -> UINT8 {
        UINT64 rel;
        UINT16 secsize;
        // Looked up per sector, so one request may cross from a track of one sector size into
        // another.
        if (!cdinfo_offset(cd, sector, &rel, &secsize)) {
            return SXSIRES_RANGE;
        }
        if (secsize != CD_SECSIZE_DATA) {
            rel += CD_RAW_DATAOFFSET;
        }
        return readat(cd, rel, out, chunk);
    });
}

// Overwrites cd->fh without closing it, so cd_close must have run before.
BOOL cd_reopen(SXSIDEV sxsi) {
    CDINFO cd = cdinfo(sxsi);
    if (cd == nullptr) {
        return FAILURE;
    }
    cd->fh = file_open_regular(cd->path, FILEREG_READ);
    return (cd->fh != nullptr) ? SUCCESS : FAILURE;
}

// Keeps the CDINFO with its path and tracks, which cd_reopen needs.
void cd_close(SXSIDEV sxsi) {
    CDINFO cd = cdinfo(sxsi);
    if (cd != nullptr && cd->fh != nullptr) {
        file_close(cd->fh);
        cd->fh = nullptr;
    }
}

void cd_destroy(SXSIDEV sxsi) {
    CDINFO cd = cdinfo(sxsi);
    if (cd != nullptr) {
        if (cd->fh != nullptr) {
            file_close(cd->fh);
        }
        free(cd);
    }
    // Cleared so that later calls find a null CDINFO instead of freed memory.
    sxsi->hdl = 0;
}

// Lets a refusal set its reason and return -1 in one statement.
inline FILELEN sizerefused(const char **why, const char *reason) {
    *why = reason;
    return -1;
}

inline bool readablesize(UINT16 s) {
    return s == CD_SECSIZE_DATA || s == CD_SECSIZE_RAW || s == CD_SECSIZE_SUB;
}

}  // namespace

UINT16 cd_findsecsize(FILELEN size) {
    static constexpr UINT16 sizes[] = {CD_SECSIZE_DATA, CD_SECSIZE_RAW, CD_SECSIZE_SUB};
    // The order decides ties: 301056 bytes are 147 sectors of 2048 and also 128 of 2352, and 2048
    // wins.
    for (UINT16 s : sizes) {
        if (size % s == 0) {
            return s;
        }
    }
    return 0;
}

UINT32 cd_edc(const UINT8 *data, UINT size) {
    // Starts at 0 and has no final inversion, so data of all zeros give 0.
    UINT32 crc = 0;
    for (UINT i = 0; i < size; i++) {
        crc = crcTable[(crc ^ data[i]) & 0xff] ^ (crc >> 8);
    }
    return crc;
}

// The check for callers outside the readers, such as cdda_getpcm: null unless sxsi is a CD unit
// marked ready.
CDINFO cdinfo_of(SXSIDEV sxsi) {
    if (sxsi == nullptr || sxsi->devtype != SXSIDEV_CDROM || !(sxsi->flag & SXSIFLAG_READY)) {
        return nullptr;
    }
    return cdinfo(sxsi);
}

bool cdinfo_filepos(CDINFO cd, UINT64 rel, SINT64 *pos) {
    UINT64 base = cd->trk[0].start_offset;
    // The base is tested first, as otherwise INT64_MAX - base would wrap. Callers report false as
    // a read fault.
    if (base > static_cast<UINT64>(INT64_MAX) || rel > static_cast<UINT64>(INT64_MAX) - base) {
        return false;
    }
    *pos = static_cast<SINT64>(base + rel);
    return true;
}

bool cdinfo_offset(CDINFO cd, FILEPOS sector, UINT64 *rel, UINT16 *secsize) {
    if (sector < 0) {
        return false;
    }
    UINT64 offset = 0;
    // offset sums the bytes of the tracks passed, which assumes their data follow each other in
    // list order. With 100 sectors of 2048 ahead of a 2352-byte track starting at 100, sector 110
    // lies at 204800 + 10 x 2352 = 228320.
    for (UINT i = 0; i < cd->trks; i++) {
        const _CDTRK &t = cd->trk[i];
        if (static_cast<UINT64>(sector) >= t.str_sec && static_cast<UINT64>(sector) - t.str_sec < t.sectors) {
            *rel = offset + (static_cast<UINT64>(sector) - t.str_sec) * t.sector_size;
            *secsize = t.sector_size;
            return true;
        }
        offset += static_cast<UINT64>(t.sectors) * t.sector_size;
    }
    return false;
}

// Returns the sector count and fills each track's str_sec, end_sec and sectors, or returns -1 with
// a reason in why. A datasize of 0 means the size of fh; with another value fh is not used and may
// be null. Tracks may be partly filled when it refuses.
FILELEN cd_sizetracks(FILEH fh, _CDTRK *trk, UINT trks, FILELEN datasize, const char **why) {
    if (trks == 0 || trks > CD_MAXTRACKS) {
        return sizerefused(why, "no tracks or more than 99");
    }
    if (datasize == 0) {
        datasize = imgio_size(fh);
    }
    if (datasize < 0) {
        return sizerefused(why, "the data's size cannot be read");
    }
    if (trks == 1) {
        // a declared size that does not fit the data yields to the one that does
        UINT16 found = cd_findsecsize(datasize);
        if (found == 0) {
            return sizerefused(why, "the data's size is no whole number of 2048-, 2352- or 2448-byte sectors");
        }
        UINT16 size = trk[0].sector_size;
        // A track declared as 2352 over 204800 bytes leaves a remainder, so it becomes 2048 with
        // 100 sectors.
        if (size == 0 || (readablesize(size) && datasize % size != 0)) {
            size = found;
        }
        // A size without a reader, such as 2336, stays in the track, but the count comes from the
        // size that divides the data.
        UINT64 count = static_cast<UINT64>(datasize) / (readablesize(size) ? size : found);
        if (count > static_cast<UINT64>(INT32_MAX)) {
            return sizerefused(why, "the data hold too many sectors");
        }
        trk[0].sector_size = size;
        trk[0].str_sec = 0;
        trk[0].sectors = static_cast<UINT32>(count);
        trk[0].end_sec = trk[0].sectors - 1;
        return static_cast<FILELEN>(count);
    }
    // A track begins at its index 0 if it has one, so a pregap belongs to the track it precedes.
    // With track 2 at pos0 1000 and pos 1150, a first track starting at 0 gets 1000 sectors and
    // end_sec 999.
    auto start = [&](UINT i) { return (trk[i].pos0 != 0) ? trk[i].pos0 : trk[i].pos; };
    UINT64 rest = static_cast<UINT64>(datasize);
    UINT64 total = 0;
    for (UINT i = 0; i + 1 < trks; i++) {
        UINT32 s = start(i);
        UINT32 next = start(i + 1);
        // Equal starts are refused too, so next - s is at least 1 and cannot wrap.
        if (next <= s) {
            return sizerefused(why, "track starts do not increase");
        }
        UINT64 bytes = static_cast<UINT64>(next - s) * trk[i].sector_size;
        if (bytes > rest) {
            return sizerefused(why, "the data end inside a track");
        }
        // What the earlier tracks leave over is the last track's data, as no following start
        // bounds it.
        rest -= bytes;
        trk[i].str_sec = s;
        trk[i].end_sec = next - 1;
        trk[i].sectors = next - s;
        total += trk[i].sectors;
    }
    _CDTRK &last = trk[trks - 1];
    if (last.sector_size == 0 || rest % last.sector_size != 0) {
        return sizerefused(why, "the last track's data are no whole number of its sectors");
    }
    UINT64 n = rest / last.sector_size;
    UINT32 s = start(trks - 1);
    // The first test keeps end_sec within 32 bits, the second keeps the disc's total within a
    // signed 32-bit count.
    if (n > UINT32_MAX - static_cast<UINT64>(s) || total + n > static_cast<UINT64>(INT32_MAX)) {
        return sizerefused(why, "the data hold too many sectors");
    }
    last.str_sec = s;
    last.sectors = static_cast<UINT32>(n);
    last.end_sec = static_cast<UINT32>(s + n - 1);
    return static_cast<FILELEN>(total + n);
}

// For callers that need no reason for a refusal; the result is the same.
FILELEN set_trkinfo(FILEH fh, _CDTRK *trk, UINT trks, FILELEN datasize) {
    const char *why;
    return cd_sizetracks(fh, trk, trks, datasize, &why);
}

void set_secread(SXSIDEV sxsi, const _CDTRK *trk, UINT trks) {
    // Tracks of one size need no lookup: the position is the sector number times that size. A
    // single differing track sends the whole disc through sec_read.
    UINT16 size = trk[0].sector_size;
    for (UINT i = 1; i < trks; i++) {
        if (trk[i].sector_size != size) {
            sxsi->read = sec_read;
            return;
        }
    }
    switch (size) {
        case CD_SECSIZE_DATA:
            sxsi->read = sec2048_read;
            break;
        case CD_SECSIZE_RAW:
            sxsi->read = sec2352_read;
            break;
        case CD_SECSIZE_SUB:
            sxsi->read = sec2448_read;
            break;
        case 0:
            sxsi->read = sec_read;
            break;
        default:
            sxsi->read = sec_none;
            break;
    }
}

BOOL setsxsidev(SXSIDEV sxsi, const char *path, const _CDTRK *trk, UINT trks) {
    if (path == nullptr || path[0] == '\0') {
        return FAILURE;
    }
    int why;
    IMGFILE fh(file_open_regular(path, FILEREG_READ, &why));
    if (!fh) {
        return cd_refuse(path, (why == FILEREG_NOTFILE) ? "CD image data are not a regular file"
                                                        : "CD image data cannot be opened");
    }
    return cd_mount(sxsi, std::move(fh), path, trk, trks);
}

// Takes ownership of data. sxsi->totals is an input: -1 asks for measuring, while 0 or more is
// taken as the sector count and leaves the tracks' sector fields as the caller filled them.
BOOL cd_mount(SXSIDEV sxsi, IMGFILE data, const char *path, const _CDTRK *trk, UINT trks) {
    if (trk == nullptr || trks == 0 || !data || path == nullptr || strlen(path) >= MAX_PATH) {
        return FAILURE;
    }
    // The cap also leaves room for the lead-out, which is written at index trks.
    trks = std::min<UINT>(trks, CD_MAXTRACKS);
    CDINFO cd = static_cast<CDINFO>(calloc(1, sizeof(_CDINFO)));
    if (cd == nullptr) {
        return FAILURE;
    }
    // Released only once the CDINFO exists; up to here data would close the file itself. From here
    // the failure path must close it by hand.
    FILEH fh = data.release();
    cd->fh = fh;
    memcpy(cd->trk, trk, trks * sizeof(_CDTRK));
    // Saved before sxsi_setnomedia and written back after it.
    FILELEN totals = sxsi->totals;
    const char *why = "the disc has a negative size";
    if (totals == -1) {
        totals = cd_sizetracks(fh, cd->trk, trks, 0, &why);
    }
    if (totals < 0) {
        file_close(fh);
        free(cd);
        return cd_refuse(path, why);
    }
    UINT8 media = 0;
    for (UINT i = 0; i < trks; i++) {
        if (cd->trk[i].adr_ctl == CD_TRK_DATA) {
            media |= SXSIMEDIA_DATA;
        } else if (cd->trk[i].adr_ctl == CD_TRK_AUDIO) {
            media |= SXSIMEDIA_AUDIO;
        }
    }
    // The lead-out sits behind the last track with the disc's total as its position. trks does not
    // count it, so loops over the tracks stop before it.
    _CDTRK &leadout = cd->trk[trks];
    memset(&leadout, 0, sizeof(leadout));
    leadout.adr_ctl = CD_TRK_AUDIO;
    leadout.point = CD_LEADOUT;
    leadout.pos = static_cast<UINT32>(totals);
    cd->trks = trks;
    file_cpyname(cd->path, path, sizeof(cd->path));

    // Nothing below can fail, so a refused image never gets this far.
    sxsi_setnomedia(sxsi);
    set_secread(sxsi, cd->trk, trks);
    sxsi->reopen = cd_reopen;
    sxsi->close = cd_close;
    sxsi->destroy = cd_destroy;
    sxsi->hdl = reinterpret_cast<intptr_t>(cd);
    sxsi->totals = totals;
    sxsi->cylinders = static_cast<UINT16>(totals / 2048);
    // The unit's sector size is 2048 whatever the image stores, since the readers deliver user
    // data only.
    sxsi->size = CD_SECSIZE_DATA;
    sxsi->sectors = 1;
    sxsi->surfaces = 1;
    sxsi->headersize = 0;
    sxsi->mediatype = media;
    sxsi->cdflag_ecc = CD_ECC_NOERROR;
    return SUCCESS;
}
