// EGC access to the graphic planes: shifter, raster operations and page handlers.
#pragma once

#include "common/vq7types.h"

void egcshift(void);

UINT8 egc_readbyte(UINT32 addr);
UINT16 egc_readword(UINT32 addr);
void egc_writebyte(UINT32 addr, UINT8 value);
void egc_writeword(UINT32 addr, UINT16 value);

UINT8 memegc_rd8(UINT32 address);
UINT16 memegc_rd16(UINT32 address);
void memegc_wr8(UINT32 address, UINT8 value);
void memegc_wr16(UINT32 address, UINT16 value);
#if defined(VQ7_IA32)
UINT32 memegc_rd32(UINT32 address);
void memegc_wr32(UINT32 address, UINT32 value);
#endif
