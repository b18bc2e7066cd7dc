// VFDD images: a table of sector IDs with a data offset for each sector.
#pragma once

#include "common/vq7types.h"
#include "diskimage/fd/fdd_xdf.h"

constexpr UINT VFDD_TRKMAX = 160;
constexpr UINT VFDD_SECMAX = 26;
constexpr UINT VFDD_HEADERSIZE = 50172;

struct _VFDD_HEAD {
    char verID[8];
    char memo[128];
    UINT8 write_protect[2];
    UINT8 spdrv[2];
    UINT8 dmy[80];
};
static_assert(sizeof(_VFDD_HEAD) == 220);

struct _VFDD_ID {
    UINT8 C, H, R, N;
    UINT8 D;            // filler of a sector without data
    UINT8 DDAM;
    UINT8 flMF;
    UINT8 flHD;
    UINT8 dataPoint[4]; // 0 or -1: no data
};
static_assert(sizeof(_VFDD_ID) == 12);

struct _VFDD_SP {
    UINT8 raw[32];      // kept as read, written back with the header
};

struct _VFDDINFO {
    _XDFINFO xdf;
    SINT32 ptr[VFDD_TRKMAX][VFDD_SECMAX];
    _VFDD_HEAD head;
    _VFDD_ID id[VFDD_TRKMAX][VFDD_SECMAX];
    _VFDD_SP sp_dmy;
};

BOOL fdd_set_vfdd(FDDFILE fdd, FDDFUNC fdd_fn, FILEH fh, const char *fname, int ro);

BOOL fdd_read_vfdd(FDDFILE fdd);
BOOL fdd_write_vfdd(FDDFILE fdd);
BOOL fdd_readid_vfdd(FDDFILE fdd);
