// DIP-switch pictures: the board picture is unpacked, the knobs and jumper
// caps are drawn into it, and the whole BMP file image is handed out.
#include "generic/dipswbmp.h"

#include <cstdlib>

#include "common/bmpdata.h"
#include "common/byteorder.h"
#include "generic/dipswres.h"

namespace {

struct DIPBMP {
    BMPDATA inf;        // height made positive
    UINT8 *ptr;         // top row of pixels
    int yalign;         // bytes to the row below
};

// The unpacked picture, or null when it is not a 4-bit BMP whose pixels lie
// inside the image.
UINT8 *prepare(const UINT8 *packed, DIPBMP &bmp)
{
    UINT8 *image = bmpdata_solvedata(packed);
    if (image == nullptr) {
        return nullptr;
    }
    const UINT size = packed[0] | (packed[1] << 8) | (packed[2] << 16);
    if (bmpdata_checkfile(image, size, &bmp.inf) != SUCCESS || bmp.inf.bpp != 4) {
        free(image);
        return nullptr;
    }
    const BMPFILE *bf = reinterpret_cast<const BMPFILE *>(image);
    const BMPINFO *bi = reinterpret_cast<const BMPINFO *>(image + sizeof(BMPFILE));
    UINT8 *pixels = image + loadle32(bf->bfOffBits);
    const int stride = static_cast<int>(bmpdata_getalign(bi));
    if (bmp.inf.height > 0) {
        bmp.ptr = pixels + stride * (bmp.inf.height - 1);
        bmp.yalign = -stride;
    } else {
        bmp.inf.height = -bmp.inf.height;
        bmp.ptr = pixels;
        bmp.yalign = stride;
    }
    return image;
}

// The picture of packed with the marks drawn by draw(bmp), or null.
template <typename DRAW>
UINT8 *drawn(const UINT8 *packed, DRAW draw)
{
    DIPBMP bmp;
    UINT8 *image = prepare(packed, bmp);
    if (image) {
        draw(bmp);
    }
    return image;
}

// Pixels outside the picture are left alone.
void fill(const DIPBMP &bmp, int x, int y, int cx, int cy, UINT8 c)
{
    for (int py = y; py < y + cy; py++) {
        if (py < 0 || py >= bmp.inf.height) {
            continue;
        }
        UINT8 *row = bmp.ptr + py * bmp.yalign;
        for (int px = x; px < x + cx; px++) {
            if (px < 0 || px >= bmp.inf.width) {
                continue;
            }
            UINT8 &b = row[px >> 1];
            b = (px & 1) ? ((b & 0xf0) | c) : ((b & 0x0f) | (c << 4));
        }
    }
}

constexpr UINT8 CAPCOLOR = 0;
constexpr int GRID = 9;     // pixels per pin

// A cap over two pins above each other, at cell (x, y).
void vcap(const DIPBMP &bmp, int x, int y)
{
    const int a = GRID * x;
    const int b = GRID * y;
    fill(bmp, a, b, 9, 2, CAPCOLOR);
    fill(bmp, a, b + 17, 9, 2, CAPCOLOR);
    fill(bmp, a, b, 2, 19, CAPCOLOR);
    fill(bmp, a + 8, b, 2, 19, CAPCOLOR);
}

// A cap over two pins side by side, at cell (x, y).
void hcap(const DIPBMP &bmp, int x, int y)
{
    const int a = GRID * x;
    const int b = GRID * y;
    fill(bmp, a, b, 19, 2, CAPCOLOR);
    fill(bmp, a, b + 8, 19, 2, CAPCOLOR);
    fill(bmp, a, b, 2, 9, CAPCOLOR);
    fill(bmp, a + 17, b, 2, 9, CAPCOLOR);
}

struct BLOCK {
    int x;
    int y;
    int n;
};

constexpr BLOCK dip9861s[3] = {{1, 1, 6}, {10, 1, 4}, {17, 1, 6}};
constexpr BLOCK dip9861j[6] = {{1, 4, 6}, {9, 4, 6}, {17, 4, 2}, {1, 7, 8}, {11, 7, 6}, {19, 7, 6}};

// The MIDI interfaces differ only in the bit of each switch.
UINT8 *midiboard(UINT8 cfg, bool smpu)
{
    return drawn(bmpmpu, [&](const DIPBMP &bmp) {
        for (int i = 0; i < 4; i++) {
            const bool on = cfg & (1 << (smpu ? 4 + i : 7 - i));
            fill(bmp, 19 + 9 * i, on ? 14 : 18, 7, 3, 2);
        }
        vcap(bmp, 12 - (cfg & 3), 1);
    });
}

}  // namespace

UINT8 *dipswbmp_get9861(const UINT8 *s, const UINT8 *j)
{
    if (s == nullptr || j == nullptr) {
        return nullptr;
    }
    return drawn(bmp9861, [&](const DIPBMP &bmp) {
        for (int k = 0; k < 3; k++) {
            const BLOCK &b = dip9861s[k];
            for (int i = 0; i < b.n; i++) {
                const int top = GRID * b.y + ((s[k] & (1 << i)) ? 5 : 9);
                fill(bmp, GRID * (b.x + i) + 1, top, 7, 3, 0);
            }
        }
        // bits beyond a block's positions have no pins to cap
        for (int k = 0; k < 6; k++) {
            const BLOCK &b = dip9861j[k];
            for (int i = 0; i < b.n; i++) {
                if (j[k] & (1 << i)) {
                    vcap(bmp, b.x + i, b.y);
                }
            }
        }
    });
}

UINT8 *dipswbmp_getsnd26(UINT8 cfg)
{
    return drawn(bmp26, [&](const DIPBMP &bmp) {
        vcap(bmp, (cfg & 0x10) ? 16 : 15, 1);
        hcap(bmp, (cfg & 0x80) ? 9 : 10, 1);
        hcap(bmp, (cfg & 0x40) ? 9 : 10, 2);
        vcap(bmp, (cfg & 0x04) ? 6 : (cfg & 7) + 2, 1);
    });
}

UINT8 *dipswbmp_getsnd86(UINT8 cfg)
{
    return drawn(bmp86, [&](const DIPBMP &bmp) {
        for (int i = 0; i < 8; i++) {
            fill(bmp, 8 * i + 17, (cfg & (1 << i)) ? 16 : 9, 6, 7, 3);
        }
    });
}

UINT8 *dipswbmp_getsndspb(UINT8 cfg, UINT8 vrc)
{
    return drawn(bmpspb, [&](const DIPBMP &bmp) {
        hcap(bmp, (cfg & 0x80) ? 2 : 3, 1);
        hcap(bmp, (cfg & 0x40) ? 2 : 3, 2);
        vcap(bmp, (cfg & 0x10) ? 11 : 10, 1);
        vcap(bmp, (cfg & 0x04) ? 18 : (cfg & 7) + 14, 1);
        if (cfg & 0x20) {
            vcap(bmp, 7, 1);
        }
        hcap(bmp, (vrc & 0x02) ? 21 : 22, 1);
        hcap(bmp, (vrc & 0x01) ? 21 : 22, 2);
    });
}

UINT8 *dipswbmp_getmpu(UINT8 cfg)
{
    return midiboard(cfg, false);
}

UINT8 *dipswbmp_getsmpu(UINT8 cfg)
{
    return midiboard(cfg, true);
}

UINT8 *dipswbmp_getsnd118(UINT16 io, UINT8 dma, UINT8 irqf, UINT8 irqp, UINT8 irqm, UINT8 rom)
{
    return nullptr;
}
