// The four EMS windows at C0000h-CFFFFh.
#pragma once

#include "common/vq7types.h"

// Each byte is read or written through the 16 KB window that its address falls in, low byte first.
UINT8 memems_rd8(UINT32 address);
void memems_wr8(UINT32 address, UINT8 value);
UINT16 memems_rd16(UINT32 address);
void memems_wr16(UINT32 address, UINT16 value);
#if !defined(VQ7_I286)
UINT32 memems_rd32(UINT32 address);
void memems_wr32(UINT32 address, UINT32 value);
#endif
