// CD units of the unit table: mounting an image and the whole-sector reads
// that the ATAPI layer and the CD-DA player use.
#pragma once

#include "common/vq7types.h"
#include "diskimage/cddfile.h"
#include "fdd/sxsi.h"

enum { SXSICD_HASHMAX = CD_SECSIZE_SUB };

// Picks the reader by the path's extension and mounts the image.
BOOL sxsicd_open(SXSIDEV sxsi, const char *fname);
// The track table (trks tracks, then the lead-out entry), or null without a disc.
CDTRK sxsicd_gettrk(SXSIDEV sxsi, UINT *tracks);
// One whole 2352-byte sector at disc sector pos (0 to totals, read only where
// a track's image data hold it). FAILURE for 2048-byte sectors and sectors
// out of range. Charges no clocks.
BOOL sxsicd_readraw(SXSIDEV sxsi, FILEPOS pos, void *buf);
// One image sector as stored (at most SXSICD_HASHMAX bytes), for hashing;
// *size gets its byte count.
// 0, or 1 no buffer, 2 no disc, 5 file not open, 6 seek failed.
int sxsicd_readraw_forhash(SXSIDEV sxsi, FILEPOS pos, void *buf, UINT *size);

// Index of the last track whose index 1 lies at or before pos; 0 when none.
UINT sxsicd_trackbypos(const _CDTRK *trk, UINT trks, UINT32 pos);
// The track whose image stretch holds the sector, or null.
const _CDTRK *sxsicd_trackbysec(const _CDTRK *trk, UINT trks, FILEPOS sector);
