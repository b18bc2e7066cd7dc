// Off-screen surfaces of any depth for the painters, and pixel readers.
#pragma once

#include <cstring>
#include <vector>

#include "generic/cmndraw.h"

struct Surface {
    std::vector<UINT8> mem;
    CMNVRAM vram;

    // Rows padded by 3 bytes so that a write past a row's end shows.
    Surface(int width, int height, int bpp, UINT8 fillbyte = 0xaa)
    {
        const int bytes = bpp / 8;
        vram.width = width;
        vram.height = height;
        vram.xalign = bytes;
        vram.yalign = width * bytes + 3;
        vram.bpp = bpp;
        mem.assign((size_t)vram.yalign * height, fillbyte);
        vram.ptr = mem.data();
    }

    const UINT8 *at(int x, int y) const
    {
        return mem.data() + (size_t)y * vram.yalign + (size_t)x * vram.xalign;
    }

    // The pixel as the number a CMNPAL of this depth holds: pal8, pal16,
    // 00RRGGBBh for 24 bits (stored red, green, blue) and the 32-bit value.
    UINT32 pixel(int x, int y) const
    {
        const UINT8 *p = at(x, y);
        switch (vram.bpp) {
            case 8:
                return p[0];
            case 16:
                return (UINT32)(p[0] | (p[1] << 8));
            case 24:
                return ((UINT32)p[0] << 16) | ((UINT32)p[1] << 8) | p[2];
            default:
                return (UINT32)(p[0] | (p[1] << 8) | (p[2] << 16) | ((UINT32)p[3] << 24));
        }
    }
};

inline CMNPAL pal32(UINT32 v)
{
    CMNPAL c;
    c.pal32.d = v;
    return c;
}
