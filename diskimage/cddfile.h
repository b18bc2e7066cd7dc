// CD-ROM images: the track table every reader fills, the common mount step
// that sizes the tracks against the image data, and the sector readers.
#pragma once

#include "common/vq7types.h"
#include "fdd/sxsi.h"
#include "diskimage/imgio.h"
#include "x/fileaccess.h"

enum {
    CD_MAXTRACKS = 99,          // a disc holds tracks 1-99
    CD_TRKSLOTS = 100,          // the tracks and the lead-out entry
    CD_TRK_DATA = 0x14,         // adr_ctl of a data track
    CD_TRK_AUDIO = 0x10,        // adr_ctl of an audio track
    CD_LEADOUT = 0xAA,          // point of the lead-out entry
    CD_SECSIZE_DATA = 2048,     // user data of a Mode 1 sector
    CD_SECSIZE_RAW = 2352,      // a whole sector
    CD_SECSIZE_SUB = 2448,      // a whole sector with its sub-channel
    CD_RAW_DATAOFFSET = 16,     // user data follow sync and header
    CD_PREGAP = 150             // MSF addresses count the 2 s lead-in
};

// One track of the disc, in the order the readers fill the fields.
struct _CDTRK {
    UINT8 adr_ctl;              // CD_TRK_DATA or CD_TRK_AUDIO (MDS, NRG: as stored)
    UINT8 point;                // track number; CD_LEADOUT in the lead-out entry
    UINT32 pos;                 // disc position of index 1, in sectors
    UINT32 pos0;                // disc position of index 0; 0 when absent
    UINT32 str_sec;             // first sector of the track's stretch of the image (sizing)
    UINT32 end_sec;             // last sector of that stretch (sizing)
    UINT32 sectors;             // sectors in the stretch (sizing)
    UINT16 sector_size;         // bytes per image sector: 2048, 2352 or 2448
    UINT32 pregap_sector;       // MDS: start sector - pregap
    UINT32 start_sector;        // MDS: the track block's start sector
    UINT32 end_sector;          // MDS: start + length - 1; ISO: sector count
    UINT32 img_pregap_sec;      // CUE: index 0 (index 1 when absent)
    UINT32 img_start_sec;       // CUE: index 1
    UINT32 img_end_sec;         // ISO: sector count
    UINT64 pregap_offset;       // MDS, NRG: byte offset of the pregap
    UINT64 start_offset;        // MDS, NRG: byte offset of the track data; track 1's is the image base
    UINT64 end_offset;          // MDS, NRG, ISO: byte offset of the track's end
    UINT32 pregap_sectors;      // CUE: PREGAP + (index 1 - index 0); MDS: the extra block's pregap
    UINT32 track_sectors;       // MDS: the extra block's length; ISO: sector count
};
typedef struct _CDTRK *CDTRK;

// The mount record of a CD unit, owned through the unit's hdl.
struct _CDINFO {
    FILEH fh;                   // the open image data file, or null while flushed
    UINT trks;                  // number of tracks, at most CD_MAXTRACKS
    _CDTRK trk[CD_TRKSLOTS];    // the tracks, then the lead-out entry
    char path[MAX_PATH];        // the image data file
};
typedef struct _CDINFO *CDINFO;

// The mount record of a CD unit, or null.
CDINFO cdinfo_of(SXSIDEV sxsi);

// Mounts the data file with its tracks on the unit. With sxsi->totals -1 the
// tracks are sized first. FAILURE changes nothing on the unit but totals.
BOOL setsxsidev(SXSIDEV sxsi, const char *path, const _CDTRK *trk, UINT trks);
// setsxsidev on a data file the reader has open already; takes the file.
BOOL cd_mount(SXSIDEV sxsi, IMGFILE data, const char *path, const _CDTRK *trk, UINT trks);
// Sizes the tracks against datasize bytes (the file's size when 0); the
// total sector count, or -1 when the data do not fit the table.
FILELEN set_trkinfo(FILEH fh, _CDTRK *trk, UINT trks, FILELEN datasize);
// set_trkinfo that also tells why the tracks do not fit.
FILELEN cd_sizetracks(FILEH fh, _CDTRK *trk, UINT trks, FILELEN datasize, const char **why);
// Installs the read handler that fits the tracks' sector sizes.
void set_secread(SXSIDEV sxsi, const _CDTRK *trk, UINT trks);

// Byte offset of a disc sector in the image data (the base not added) and
// its track's sector size, from the tracks' stretches; false when none holds it.
bool cdinfo_offset(CDINFO cd, FILEPOS sector, UINT64 *rel, UINT16 *secsize);

// The file position of a byte offset in the image data: the first track's
// start_offset is the base; false when the sum leaves the file range.
bool cdinfo_filepos(CDINFO cd, UINT64 rel, SINT64 *pos);

// The first of 2048, 2352 and 2448 that divides size, or 0.
UINT16 cd_findsecsize(FILELEN size);

// The CD-ROM EDC (reflected CRC-32 of polynomial D8018001h, start 0).
UINT32 cd_edc(const UINT8 *data, UINT size);
