// Area-averaging image scaler with pixel-format conversion on the way.
#pragma once

#include "common/vq7types.h"

enum {          // destination by source
    RSZFN_8BPP = 0,
    RSZFN_16BPP,
    RSZFN_24BPP,
    RSZFN_32BPP,
    RSZFN_16BY24,
    RSZFN_16BY32,
    RSZFN_24BY16,
    RSZFN_32BY16,
    RSZFN_32BY24,
    RSZFNMAX
};

typedef struct _rszhdl *RSZHDL;
typedef void (*RSZFN)(RSZHDL hdl, UINT type, UINT8 *dst, int dalign, const UINT8 *src,
                      int salign);

struct _rszhdl {
    RSZFN func;
    int width;      // destination
    int height;
};

UINT resize_gettype(int dbpp, int sbpp);
// Null for a size of 0 or less; the caller frees the handle with free().
RSZHDL resize(int xdst, int ydst, int xsrc, int ysrc);
