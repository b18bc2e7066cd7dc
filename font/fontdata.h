// Built-in glyphs for what no font file supplies.
#pragma once

#include "common/vq7types.h"

extern const UINT8 fontdata_8[256 * 8];
extern const UINT8 fontdata_16[3][32 * 16];    // codes 00h-1Fh, 80h-9Fh, E0h-FFh
extern const UINT8 fontdata_29[94 * 16];
extern const UINT8 fontdata_2a[94 * 16];
extern const UINT8 fontdata_2b[94 * 16];
extern const UINT8 fontdata_2c[76 * 32];

void fontdata_ank8store(const UINT8 *ptr, UINT pos, UINT cnt);
void fontdata_patch16a(void);
void fontdata_patch16b(void);
void fontdata_patchjis(void);
