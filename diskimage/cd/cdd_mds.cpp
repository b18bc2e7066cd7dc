/*
 * Reads a binary descriptor and mounts the .mdf file of the same name beside it. The first pass
 * walks the track blocks in file order and collects tracks along with the offsets of their extra
 * blocks. The second pass seeks to those extra blocks for pregap and length, and shifts the track
 * positions by the pregaps. The descriptor is then closed and setsxsidev opens the data file.
 */
#include "diskimage/cd/cdd_mds.h"

#include <cstring>

#include "common/byteorder.h"
#include "diskimage/cd/cdsheet.h"
#include "diskimage/cddfile.h"
#include "diskimage/imgio.h"

namespace {

constexpr char MDS_SIGNATURE[16] = {'M', 'E', 'D', 'I', 'A', ' ', 'D', 'E',
                                    'S', 'C', 'R', 'I', 'P', 'T', 'O', 'R'};
constexpr UINT MDS_HEADERSIZE = 88;
constexpr UINT MDS_SESSIONSIZE = 24;
constexpr UINT MDS_TRACKSIZE = 80;
constexpr UINT MDS_EXTRASIZE = 8;
constexpr UINT8 MDS_MODE_TRACK1 = 0xA9;     // the block modes that describe a track
constexpr UINT8 MDS_MODE_TRACK2 = 0xAA;

// Fields of the stored records that the reader uses (little-endian).
constexpr UINT HDR_SESSIONS_OFFSET = 80;
constexpr UINT SES_NUM_ALL_BLOCKS = 10;
constexpr UINT TRK_MODE = 0, TRK_ADR_CTL = 2, TRK_POINT = 4, TRK_MIN = 9, TRK_SEC = 10, TRK_FRAME = 11,
               TRK_EXTRA_OFFSET = 12, TRK_SECTOR_SIZE = 16, TRK_START_SECTOR = 36, TRK_START_OFFSET = 40;

// The low 32-bit word is stored first.
inline UINT64 loadle64(const UINT8 *p) {
    return static_cast<UINT64>(loadle32(p)) | (static_cast<UINT64>(loadle32(p + 4)) << 32);
}

}  // namespace

BOOL openmds(SXSIDEV sxsi, IMGFILE sheet, const char *fname) {
    char datafile[MAX_PATH];
    if (cdsheet_withext(datafile, fname, ".mdf") != SUCCESS) {
        return cd_refuse(fname, "the data file's path is too long");
    }
    // Borrowed only: sheet keeps ownership, so the early returns need no close of their own.
    FILEH fh = sheet.get();
    UINT8 hdr[MDS_HEADERSIZE];
    if (imgio_readat(fh, 0, hdr, sizeof(hdr)) != SUCCESS || memcmp(hdr, MDS_SIGNATURE, sizeof(MDS_SIGNATURE)) != 0) {
        return cd_refuse(fname, "not a Media Descriptor image");
    }
    UINT8 ses[MDS_SESSIONSIZE];
    if (imgio_readat(fh, loadle32(hdr + HDR_SESSIONS_OFFSET), ses, sizeof(ses)) != SUCCESS) {
        return cd_refuse(fname, "session block cannot be read");
    }
    const UINT blocks = ses[SES_NUM_ALL_BLOCKS];
    if (blocks == 0) {
        return cd_refuse(fname, "session has no track blocks");
    }
    CDTRACKS tracks;
    tracks.trks = 0;
    UINT32 extra[CD_MAXTRACKS];
    // the track blocks follow the session block
    for (UINT b = 0; b < blocks; b++) {
        UINT8 blk[MDS_TRACKSIZE];
        // Reads on from where the session block ended, so nothing in this loop may move the file
        // position. That is why the extra blocks wait for a second loop.
        if (file_read(fh, blk, sizeof(blk)) != sizeof(blk)) {
            return cd_refuse(fname, "track block cannot be read");
        }
        if (blk[TRK_MODE] != MDS_MODE_TRACK1 && blk[TRK_MODE] != MDS_MODE_TRACK2) {
            continue;
        }
        if (tracks.trks == CD_MAXTRACKS) {
            return cd_refuse(fname, "more than 99 tracks");
        }
        // Stored before cdsheet_addtrack raises the count, so extra[i] belongs to trk[i].
        extra[tracks.trks] = loadle32(blk + TRK_EXTRA_OFFSET);
        _CDTRK *t = cdsheet_addtrack(&tracks);
        // Minute, second and frame become one sector number: 0, 2, 0 gives 150.
        t->pos = (blk[TRK_MIN] * 60 + blk[TRK_SEC]) * 75 + blk[TRK_FRAME];
        t->adr_ctl = blk[TRK_ADR_CTL];
        t->point = blk[TRK_POINT];
        t->start_sector = loadle32(blk + TRK_START_SECTOR);
        t->sector_size = loadle16(blk + TRK_SECTOR_SIZE);
        t->start_offset = loadle64(blk + TRK_START_OFFSET);
    }
    UINT32 pregaps = 0;
    for (UINT i = 0; i < tracks.trks; i++) {
        if (extra[i] == 0) {
            continue;
        }
        UINT8 ext[MDS_EXTRASIZE];
        if (imgio_readat(fh, extra[i], ext, sizeof(ext)) != SUCCESS) {
            return cd_refuse(fname, "track extra block cannot be read");
        }
        _CDTRK &t = tracks.trk[i];
        const UINT32 pregap = loadle32(ext);
        const UINT32 length = loadle32(ext + 4);
        // Split in two so that neither unsigned subtraction can wrap.
        if (pregaps > t.pos || pregap > t.pos - pregaps) {
            return cd_refuse(fname, "track pregaps run before the disc's start");
        }
        // The sum includes this track's own pregap. With pregaps of 150 each, positions 150 and
        // 10300 become 0 and 10000.
        pregaps += pregap;
        t.pos -= pregaps;
        t.pregap_offset = t.start_offset;
        // Widened before the multiplication: 2000000 sectors of 2352 bytes already exceed 32 bits.
        t.end_offset = t.start_offset + static_cast<UINT64>(length) * t.sector_size;
        t.pregap_sectors = pregap;
        t.pregap_sector = t.start_sector - pregap;
        t.track_sectors = length;
        t.end_sector = t.start_sector + length - 1;
    }
    // fh is invalid from here on.
    sheet.reset();
    if (tracks.trks == 0) {
        return cd_refuse(fname, "descriptor has no track");
    }
    sxsi->totals = -1;
    return setsxsidev(sxsi, datafile, tracks.trk, tracks.trks);
}
