// Memory bus of the native 80286 core for the first megabyte: handlers per
// 32 KB page and the two operations that re-point them.
#pragma once

#include "common/vq7types.h"

typedef UINT32 (*I286AMEMRD)(UINT32 address);
typedef void (*I286AMEMWR)(UINT32 address, UINT32 value);

struct I286AMEMFN {
    I286AMEMRD rd8[32];
    I286AMEMWR wr8[32];
    I286AMEMRD rd16[32];
    I286AMEMWR wr16[32];
};

extern I286AMEMFN memfn;

void i286_memorymap(UINT mode);
void i286_vram_dispatch(UINT mode);

UINT32 i286_nonram_r(UINT32 address);
UINT32 i286_nonram_rw(UINT32 address);
