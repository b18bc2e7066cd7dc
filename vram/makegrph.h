// Graphic plane makers: 16-colour planes and 256-colour VRAM into the
// graphic index planes.
#pragma once

#include "common/vq7types.h"

extern UINT32 grph_table0[16];

void makegrph_initialize(void);
void makegrph(int page, int alldraw);
#if defined(VQ7_IA32)
void makegrphex(int page, int alldraw);
#endif
