// 16-bit pixel layouts of host visuals.
#pragma once

#include "common/bmpdata.h"
#include "common/vq7types.h"

struct PAL16MASK {
    RGB32 mask;     // the channel masks reduced to 8 bits
    UINT8 r16b;     // right shift of blue
    UINT8 l16r;     // left shift of red
    UINT8 l16g;     // left shift of green
};

void drawmng_make16mask(PAL16MASK *pal16, UINT32 bmask, UINT32 rmask, UINT32 gmask);
UINT16 drawmng_makepal16(const PAL16MASK *pal16, RGB32 pal32);

// The width of an image of width pixels widened until a row of bits-per-pixel
// pixels fills whole units of scanline_pad bits.
int drawmng_padwidth(int width, int bpp, int scanline_pad);
