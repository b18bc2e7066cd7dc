// 256-colour windows: the bank windows at A8000h and B0000h, the register
// page at E0000h and the linear window of the whole 512 KB.
#pragma once

#include "common/vq7types.h"

#if defined(VQ7_IA32)

UINT8 memvga0_rd8(UINT32 address);
UINT16 memvga0_rd16(UINT32 address);
UINT32 memvga0_rd32(UINT32 address);
void memvga0_wr8(UINT32 address, UINT8 value);
void memvga0_wr16(UINT32 address, UINT16 value);
void memvga0_wr32(UINT32 address, UINT32 value);

UINT8 memvga1_rd8(UINT32 address);
UINT16 memvga1_rd16(UINT32 address);
UINT32 memvga1_rd32(UINT32 address);
void memvga1_wr8(UINT32 address, UINT8 value);
void memvga1_wr16(UINT32 address, UINT16 value);
void memvga1_wr32(UINT32 address, UINT32 value);

UINT8 memvgaio_rd8(UINT32 address);
UINT16 memvgaio_rd16(UINT32 address);
UINT32 memvgaio_rd32(UINT32 address);
void memvgaio_wr8(UINT32 address, UINT8 value);
void memvgaio_wr16(UINT32 address, UINT16 value);
void memvgaio_wr32(UINT32 address, UINT32 value);

// Linear window: called with the physical address (F00000h-F7FFFFh and
// FFF00000h-FFF7FFFFh).
UINT8 memvgaf_rd8(UINT32 address);
UINT16 memvgaf_rd16(UINT32 address);
UINT32 memvgaf_rd32(UINT32 address);
void memvgaf_wr8(UINT32 address, UINT8 value);
void memvgaf_wr16(UINT32 address, UINT16 value);
void memvgaf_wr32(UINT32 address, UINT32 value);

#endif
