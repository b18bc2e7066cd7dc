/*
 * Mounts an image whose track tables sit behind its data, working backwards from the footer. The
 * footer gives the offset of the chunks; the cue chunk there yields the tracks and the position of
 * the disc-at-once chunk, which adds sector sizes and offsets to the same tracks. The tracks are
 * sized against the data ahead of the chunks, not the whole file. The file that was read is also
 * the one mounted, so its handle moves on to cd_mount.
 */
#include "diskimage/cd/cdd_nrg.h"

#include <cstring>
#include <utility>

#include "common/byteorder.h"
#include "diskimage/cd/cdsheet.h"
#include "diskimage/cddfile.h"
#include "diskimage/imgio.h"

namespace {

constexpr UINT NRG_CUEBLOCKSIZE = 8;
constexpr UINT NRG_DAOHEADERSIZE = 22;
constexpr UINT NRG_DAOBLOCK32SIZE = 30;
constexpr UINT NRG_DAOBLOCK64SIZE = 42;
constexpr UINT8 NRG_LEADOUT = 0xAA;
// The data before the chunks begin 150 sectors ahead of the disc's sector 0.
constexpr FILELEN NRG_LEADIN = 150;

inline UINT64 loadbe64(const UINT8 *p) {
    return (static_cast<UINT64>(loadbe32(p)) << 32) | loadbe32(p + 4);
}

// 0x41 becomes 0x14.
inline UINT8 swapnibbles(UINT8 v) {
    return static_cast<UINT8>((v << 4) | (v >> 4));
}

struct CHUNK {
    char id[4];
    UINT32 size;
};

// Callers go on with plain file_read, relying on the position just after these eight bytes.
BOOL readchunk(FILEH fh, SINT64 pos, CHUNK *c) {
    UINT8 b[8];
    if (imgio_readat(fh, pos, b, sizeof(b)) != SUCCESS) {
        return FAILURE;
    }
    memcpy(c->id, b, 4);
    c->size = loadbe32(b + 4);
    return SUCCESS;
}

// The ids have no terminator in the chunk, hence memcmp over exactly four bytes.
inline bool isid(const CHUNK &c, const char *a, const char *b) {
    return memcmp(c.id, a, 4) == 0 || memcmp(c.id, b, 4) == 0;
}

// The footer: the chunks' offset (which is also the data size) and the style.
BOOL readfooter(FILEH fh, UINT32 *offset, bool *newstyle) {
    SINT64 size = imgio_size(fh);
    UINT8 b[12];
    // The longer footer is an id with a 64-bit offset, the shorter one an id with a 32-bit offset.
    // The size tests keep the read position from going negative.
    if (size >= 12 && imgio_readat(fh, size - 12, b, 12) == SUCCESS && memcmp(b, "NER5", 4) == 0) {
        *offset = static_cast<UINT32>(loadbe64(b + 4));
        *newstyle = true;
        return SUCCESS;
    }
    if (size >= 8 && imgio_readat(fh, size - 8, b, 8) == SUCCESS && memcmp(b, "NERO", 4) == 0) {
        *offset = loadbe32(b + 4);
        *newstyle = false;
        return SUCCESS;
    }
    return FAILURE;
}

// The cue chunk: one track per index-1 entry. A refusal's reason, or null.
const char *readcues(FILEH fh, UINT32 offset, CDTRACKS &tracks, SINT64 *next) {
    CHUNK c;
    if (readchunk(fh, offset, &c) != SUCCESS || !isid(c, "CUEX", "CUES")) {
        return "Nero image without its cue chunk";
    }
    UINT32 pos0 = 0;
    for (UINT32 i = 0; i < c.size / NRG_CUEBLOCKSIZE; i++) {
        UINT8 e[NRG_CUEBLOCKSIZE];
        if (file_read(fh, e, sizeof(e)) != sizeof(e)) {
            return "Nero cue chunk is cut short";
        }
        const UINT8 track = e[1];
        const UINT8 index = e[2];
        if (index == 1 && track != NRG_LEADOUT) {
            _CDTRK *t = cdsheet_addtrack(&tracks);
            if (t == nullptr) {
                return "more than 99 tracks";
            }
            // Numbered by place in the list, 1 for the first, whatever number the entry carries.
            t->point = static_cast<UINT8>(tracks.trks);
            t->adr_ctl = swapnibbles(e[0]);
            t->pos = loadbe32(e + 4);
            t->pos0 = pos0;
            // An index 0 entry comes ahead of its track's index 1 entry; the reset keeps it from
            // reaching a later track that has none.
            pos0 = 0;
        } else if (index == 0 && track > 1) {
            pos0 = loadbe32(e + 4);
        }
    }
    *next = static_cast<SINT64>(offset) + 8 + c.size;
    return nullptr;
}

// The disc-at-once chunk: sector size and offsets of each track in order.
const char *readdao(FILEH fh, SINT64 pos, bool newstyle, CDTRACKS &tracks) {
    CHUNK c;
    if (readchunk(fh, pos, &c) != SUCCESS || !isid(c, "DAOX", "DAOI")) {
        return "Nero image without its disc-at-once chunk";
    }
    UINT8 hdr[NRG_DAOHEADERSIZE];
    // The size is tested first because the unsigned subtraction below would wrap. A new-style
    // chunk of 106 bytes holds (106 - 22) / 42 = 2 blocks.
    if (c.size < NRG_DAOHEADERSIZE || file_read(fh, hdr, sizeof(hdr)) != sizeof(hdr)) {
        return "Nero disc-at-once chunk is cut short";
    }
    const UINT blocksize = newstyle ? NRG_DAOBLOCK64SIZE : NRG_DAOBLOCK32SIZE;
    const UINT32 blocks = (c.size - NRG_DAOHEADERSIZE) / blocksize;
    // Blocks are matched to tracks by order alone; surplus blocks are ignored.
    for (UINT32 i = 0; i < blocks && i < tracks.trks; i++) {
        // Sized for the larger block, so it serves both styles.
        UINT8 b[NRG_DAOBLOCK64SIZE];
        if (file_read(fh, b, blocksize) != blocksize) {
            return "Nero disc-at-once chunk is cut short";
        }
        _CDTRK &t = tracks.trk[i];
        t.sector_size = loadbe16(b + 12);
        if (newstyle) {
            t.pregap_offset = loadbe64(b + 18);
            t.start_offset = loadbe64(b + 26);
            t.end_offset = loadbe64(b + 34);
        } else {
            t.pregap_offset = loadbe32(b + 18);
            t.start_offset = loadbe32(b + 22);
            t.end_offset = loadbe32(b + 26);
        }
    }
    return nullptr;
}

}  // namespace

BOOL opennrg(SXSIDEV sxsi, IMGFILE fh, const char *fname) {
    UINT32 offset;
    bool newstyle;
    if (readfooter(fh.get(), &offset, &newstyle) != SUCCESS) {
        return cd_refuse(fname, "not a Nero image (no NER5 or NERO footer)");
    }
    // An offset of 0 would make cd_sizetracks ask for the file's size, and it is given no file
    // below.
    if (offset == 0) {
        return cd_refuse(fname, "Nero image holds no data before its chunks");
    }
    CDTRACKS tracks;
    tracks.trks = 0;
    SINT64 dao = 0;
    const char *why = readcues(fh.get(), offset, tracks, &dao);
    if (why == nullptr) {
        why = readdao(fh.get(), dao, newstyle, tracks);
    }
    if (why != nullptr) {
        return cd_refuse(fname, why);
    }
    if (tracks.trks == 0) {
        return cd_refuse(fname, "Nero image has no track");
    }
    const char *why2;
    FILELEN total = cd_sizetracks(nullptr, tracks.trk, tracks.trks, offset, &why2);
    if (total < 0) {
        return cd_refuse(fname, why2);
    }
    // Besides keeping the count from going negative, this keeps a total of 149 from becoming -1,
    // which cd_mount takes as a request to measure. A total of 1000 leaves 850.
    if (total < NRG_LEADIN) {
        return cd_refuse(fname, "Nero image is shorter than its lead-in");
    }
    sxsi->totals = total - NRG_LEADIN;
    return cd_mount(sxsi, std::move(fh), fname, tracks.trk, tracks.trks);
}
