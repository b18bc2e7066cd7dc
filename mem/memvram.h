// Plain and GRCG page handlers of the graphic plane windows A8000h, B0000h,
// B8000h and E0000h, and the access table the memory bus installs from.
#pragma once

#include "common/vq7types.h"
#include "cpucore.h"    // VACCTBL: a row of the processor's page-handler kinds

// Row = access mode bits 0-3 (page, EGC, GRCG).
extern const VACCTBL vacctbl[16];

UINT8 memvram0_rd8(UINT32 address);
UINT8 memvram1_rd8(UINT32 address);
UINT16 memvram0_rd16(UINT32 address);
UINT16 memvram1_rd16(UINT32 address);
void memvram0_wr8(UINT32 address, UINT8 value);
void memvram1_wr8(UINT32 address, UINT8 value);
void memvram0_wr16(UINT32 address, UINT16 value);
void memvram1_wr16(UINT32 address, UINT16 value);

UINT8 memtcr0_rd8(UINT32 address);
UINT8 memtcr1_rd8(UINT32 address);
UINT16 memtcr0_rd16(UINT32 address);
UINT16 memtcr1_rd16(UINT32 address);
void memtdw0_wr8(UINT32 address, UINT8 value);
void memtdw1_wr8(UINT32 address, UINT8 value);
void memtdw0_wr16(UINT32 address, UINT16 value);
void memtdw1_wr16(UINT32 address, UINT16 value);
void memrmw0_wr8(UINT32 address, UINT8 value);
void memrmw1_wr8(UINT32 address, UINT8 value);
void memrmw0_wr16(UINT32 address, UINT16 value);
void memrmw1_wr16(UINT32 address, UINT16 value);

#if defined(VQ7_IA32)
UINT32 memvram0_rd32(UINT32 address);
UINT32 memvram1_rd32(UINT32 address);
void memvram0_wr32(UINT32 address, UINT32 value);
void memvram1_wr32(UINT32 address, UINT32 value);
UINT32 memtcr0_rd32(UINT32 address);
UINT32 memtcr1_rd32(UINT32 address);
void memtdw0_wr32(UINT32 address, UINT32 value);
void memtdw1_wr32(UINT32 address, UINT32 value);
void memrmw0_wr32(UINT32 address, UINT32 value);
void memrmw1_wr32(UINT32 address, UINT32 value);
#endif
