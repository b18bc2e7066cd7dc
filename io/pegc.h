// The 256-colour plane-mode engine (packed-bits view of the bank windows).
#pragma once

#include "common/vq7types.h"

#if defined(VQ7_IA32)

struct VQ7CFG;

struct _PEGC {
    UINT8 enable;
    UINT8 lastdata[64];
    UINT8 padding[3];
    SINT32 lastdatalen;
    UINT32 remain;
};
static_assert(sizeof(_PEGC) == 0x4c);

extern _PEGC pegc;

void pegc_reset(const VQ7CFG *cfg);
void pegc_bind(void);

// Pixel n (0-15) of the pattern registers at E0120h + 4k: its colour bit k
// is bit n of register k.
UINT8 pegc_getpatternpixel(UINT n);
void pegc_setpatternpixel(UINT n, UINT8 colour);

UINT16 pegc_memvgaplane_rd16(UINT32 address);
void pegc_memvgaplane_wr16(UINT32 address, UINT16 value);

#endif
