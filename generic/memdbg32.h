// Memory map view of the IA-32 program: one cell per 4 KB page of the first
// 16 MB, coloured by what the page is, with the processor mode below.
#pragma once

#include "common/vq7types.h"
#include "generic/cmndraw.h"

#if defined(VQ7_IA32)

struct MEMDBG32 {
    UINT mode;          // at the last paint: 0 real, 1 protected, 2 virtual-8086
    int width;
    int height;
    int bpp;            // the depth pal was converted for
    CMNPAL pal[7];
};

extern MEMDBG32 memdbg32;

void memdbg32_initialize(void);
void memdbg32_getsize(int *width, int *height);
BOOL memdbg32_process(void);
// vram: the locked surface, at least width x height; TRUE when it painted.
BOOL memdbg32_paint(const CMNVRAM *vram, CMNPALCNV cnv, BOOL redraw);

#endif
