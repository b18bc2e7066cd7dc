// Raw sector images recognised by size (XDF, HDM, ...) and FDI images.
#pragma once

#include "common/vq7types.h"
#include "x/fileaccess.h"

struct _FDDFILE;
typedef struct _FDDFILE *FDDFILE;
struct _FDDFUNC;
typedef struct _FDDFUNC *FDDFUNC;

// Geometry of a sector image; every format record except D88 begins with it.
struct _XDFINFO {
    UINT32 headersize;  // file offset of the first track
    UINT8 tracks;       // cylinders x 2
    UINT8 sectors;      // sectors per track
    UINT8 n;            // sector size code (128 << n bytes)
    UINT8 disktype;     // DISKTYPE_2D, DISKTYPE_2DD or DISKTYPE_2HD
    UINT8 rpm;          // 0 = 360 rpm, 1 = 300 rpm (1.44 MB)
};
static_assert(sizeof(_XDFINFO) == 12);

// FDI file header, eight little-endian 32-bit words.
struct FDIHDR {
    UINT8 dummy[4];
    UINT8 fddtype[4];
    UINT8 headersize[4];
    UINT8 fddsize[4];
    UINT8 sectorsize[4];
    UINT8 sectors[4];
    UINT8 surfaces[4];
    UINT8 cylinders[4];
};
static_assert(sizeof(FDIHDR) == 32);

BOOL fdd_set_xdf(FDDFILE fdd, FDDFUNC fdd_fn, FILEH fh, const char *fname, int ro);
BOOL fdd_set_fdi(FDDFILE fdd, FDDFUNC fdd_fn, FILEH fh, const char *fname, int ro);

BOOL fdd_read_xdf(FDDFILE fdd);
BOOL fdd_write_xdf(FDDFILE fdd);
BOOL fdd_formatinit_xdf(FDDFILE fdd);
