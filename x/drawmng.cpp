// 16-bit colours from 24-bit ones for a visual's channel masks.
#include "x/drawmng.h"

namespace {

// Shifts a mask right until it has no bit above bit 7.
UINT8 fitright(UINT32 &mask)
{
    UINT8 count = 0;
    // A red mask of F800h takes 8 shifts and leaves F8h; a green mask of 07E0h takes 3 and leaves
    // FCh.
    while ((mask & ~0xffu) && count < 32) {
        mask >>= 1;
        count++;
    }
    return count;
}

}  // namespace

void drawmng_make16mask(PAL16MASK *pal16, UINT32 bmask, UINT32 rmask, UINT32 gmask)
{
    if (pal16 == nullptr) {
        return;
    }
    UINT8 count = 0;
    // Blue goes the other way, up to bit 7: 001Fh becomes F8h after 3 shifts.
    while (!(bmask & 0x80) && count < 32) {
        bmask <<= 1;
        count++;
    }
    pal16->r16b = count;
    pal16->mask.p.b = (UINT8)bmask;
    pal16->l16r = fitright(rmask);
    pal16->mask.p.r = (UINT8)rmask;
    pal16->l16g = fitright(gmask);
    pal16->mask.p.g = (UINT8)gmask;
}

UINT16 drawmng_makepal16(const PAL16MASK *pal16, RGB32 pal32)
{
    // Dropping the low bits first keeps the shifted channels from overlapping, so the additions
    // act as ORs: white in 5-6-5 gives F800h + 07E0h + 001Fh = FFFFh.
    pal32.d &= pal16->mask.d;
    return (UINT16)(((UINT)pal32.p.r << pal16->l16r) + ((UINT)pal32.p.g << pal16->l16g) +
                    ((UINT)pal32.p.b >> pal16->r16b));
}

int drawmng_padwidth(int width, int bpp, int scanline_pad)
{
    const int bytes = bpp / 8;
    const int unit = (scanline_pad / 8 > 0) ? scanline_pad / 8 : 1;
    // At 24 bits and a 32-bit pad, a width of 5 (15 bytes) grows to 8 (24 bytes). Depths below 8
    // bits give bytes = 0 and keep their width.
    while (bytes > 0 && (width * bytes) % unit != 0) {
        width++;
    }
    return width;
}
