// Page handlers of the text VRAM page A0000h-A7FFFh (codes, attributes,
// memory switches and the CG window).
#pragma once

#include "common/vq7types.h"

UINT8 memtram_rd8(UINT32 address);
UINT16 memtram_rd16(UINT32 address);
UINT32 memtram_rd32(UINT32 address);
void memtram_wr8(UINT32 address, UINT8 value);
void memtram_wr16(UINT32 address, UINT16 value);
void memtram_wr32(UINT32 address, UINT32 value);
