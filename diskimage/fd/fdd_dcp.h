// DCP/DCU images (raw tracks behind a track map) and BKDSK images.
#pragma once

#include "common/vq7types.h"
#include "diskimage/fd/fdd_xdf.h"

constexpr UINT DCP_HEADERSIZE = 162;
constexpr UINT DCP_TRACKMAX = 160;

// The values leave gaps, 0x05 being followed by 0x08, so they serve as codes to compare and not as
// table indices.
enum {
    DCP_DISK_2HD_08 = 0x01,
    DCP_DISK_2HD_15 = 0x02,
    DCP_DISK_2HQ_18 = 0x03,
    DCP_DISK_2DD_08 = 0x04,
    DCP_DISK_2DD_09 = 0x05,
    DCP_DISK_2HD_09 = 0x08,
    DCP_DISK_2HD_BAS = 0x11,
    DCP_DISK_2DD_BAS = 0x19,
    DCP_DISK_2HD_26 = 0x21
};

struct _DCPHEAD {
    UINT8 mediatype;
    UINT8 trackmap[DCP_TRACKMAX];
    UINT8 alltrackflg;
};
// Every member is made of single bytes, so there is no padding and 1 + 160 + 1 gives 162.
static_assert(sizeof(_DCPHEAD) == DCP_HEADERSIZE);

struct _DCPINFO {
    _XDFINFO xdf;
    UINT32 ptr[DCP_TRACKMAX];   // file offset of each track, 0 = not stored
    _DCPHEAD head;
};
// BKDSK state is the same type, so a change to _DCPINFO changes both.
typedef _DCPINFO _BKDSKINFO;

constexpr UINT BKDSK_FILESIZE = 1021696;

BOOL fdd_set_dcp(FDDFILE fdd, FDDFUNC fdd_fn, FILEH fh, const char *fname, int ro);
BOOL fdd_set_bkdsk(FDDFILE fdd, FDDFUNC fdd_fn, FILEH fh, const char *fname, int ro);

BOOL fdd_read_dcp(FDDFILE fdd);
BOOL fdd_write_dcp(FDDFILE fdd);
