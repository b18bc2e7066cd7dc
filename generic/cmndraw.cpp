// Format-independent drawing into tool-window surfaces.
#include "generic/cmndraw.h"

#include <cstring>

#include "common/byteorder.h"

namespace {

// Stores one pixel in the surface's depth from the member of c that belongs to it. memcpy serves
// 16 and 32 bits because p moves by xalign and need not be aligned. A depth outside the four cases
// writes nothing.
inline void putpixel(UINT8 *p, int bpp, CMNPAL c)
{
    switch (bpp) {
        case 8:
            *p = c.pal8;
            break;
        case 16:
            std::memcpy(p, &c.pal16, 2);
            break;
        case 24:
            p[0] = c.pal32.p.r;
            p[1] = c.pal32.p.g;
            p[2] = c.pal32.p.b;
            break;
        case 32:
            std::memcpy(p, &c.pal32.d, 4);
            break;
        default:
            break;
    }
}

// The 1-bit bitmap at src: clear bits in bg unless bg is null.
void blit1(const CMNVRAM *vram, const UINT8 *src, int x, int y, const CMNPAL *bg, CMNPAL fg)
{
    const int width = src[0];
    const int height = src[1];
    // Rows are padded to whole bytes: a width of 9 takes 2 bytes, and the last 7 bits are not
    // looked at.
    const int rowbytes = (width + 7) / 8;
    const UINT8 *row = src + 2;
    UINT8 *line = vram->ptr + y * vram->yalign + x * vram->xalign;
    for (int iy = 0; iy < height; iy++) {
        UINT8 *p = line;
        for (int ix = 0; ix < width; ix++) {
            if (row[ix >> 3] & (0x80 >> (ix & 7))) {
                putpixel(p, vram->bpp, fg);
            } else if (bg != nullptr) {
                putpixel(p, vram->bpp, *bg);
            }
            p += vram->xalign;
        }
        row += rowbytes;
        line += vram->yalign;
    }
}

// Offset of an image within the free space of one axis. Just the low two bits of mode count, so
// the vertical bits must be shifted down first. Centring rounds down, 5 spare pixels giving 2, and
// the value 3 acts like 0.
int placement(UINT mode, int space)
{
    switch (mode & 3) {
        case 1:
            return space / 2;
        case 2:
            return space;
        default:
            return 0;
    }
}

}  // namespace

void cmndraw_fill(const CMNVRAM *vram, int x, int y, int cx, int cy, CMNPAL fg)
{
    if (vram == nullptr) {
        return;
    }
    UINT8 *line = vram->ptr + y * vram->yalign + x * vram->xalign;
    for (int iy = 0; iy < cy; iy++) {
        UINT8 *p = line;
        for (int ix = 0; ix < cx; ix++) {
            putpixel(p, vram->bpp, fg);
            p += vram->xalign;
        }
        line += vram->yalign;
    }
}

void cmndraw_setfg(const CMNVRAM *vram, const UINT8 *src, int x, int y, CMNPAL fg)
{
    if (vram == nullptr || src == nullptr) {
        return;
    }
    blit1(vram, src, x, y, nullptr, fg);
}

void cmndraw_setpat(const CMNVRAM *vram, const UINT8 *src, int x, int y, CMNPAL bg, CMNPAL fg)
{
    if (vram == nullptr || src == nullptr) {
        return;
    }
    blit1(vram, src, x, y, &bg, fg);
}

void cmddraw_text8(const CMNVRAM *vram, int x, int y, const char *str, CMNPAL fg)
{
    if (vram == nullptr || str == nullptr) {
        return;
    }
    for (; *str != '\0'; str++) {
        // Plain char may be signed; without the cast the bytes from A0h up would compare as
        // negative and match neither range.
        const UINT8 c = static_cast<UINT8>(*str);
        int index;
        if (c >= 0x20 && c < 0x80) {
            index = c - 0x20;
        } else if (c >= 0xa0 && c < 0xe0) {
            // The second range follows the 96 glyphs of the first: B1h becomes 17 + 96 = 113, and
            // DFh gives 159, the last entry of minifont.
            index = c - 0xa0 + 96;
        } else {
            continue;
        }
        const UINT8 *glyph = minifont[index];
        // Repacks the glyph into the form blit1 reads, width and height ahead of the rows. One
        // byte per row limits a glyph to 8 pixels in width.
        UINT8 bitmap[2 + 7];
        bitmap[0] = glyph[0];
        bitmap[1] = 7;
        std::memcpy(bitmap + 2, glyph + 1, 7);
        blit1(vram, bitmap, x, y, nullptr, fg);
        x += glyph[0] + 1;
    }
}

void cmndraw_makegrad(RGB32 *pal, int pals, RGB32 bg, RGB32 fg)
{
    if (pals <= 0) {
        return;
    }
    // A single entry makes steps 0: the loop is passed over, nothing is divided by zero, and the
    // entry becomes fg.
    const int steps = pals - 1;
    for (int i = 0; i < steps; i++) {
        RGB32 c;
        // Multiplying before dividing keeps the fraction: from 0 to 255 with 5 entries the values
        // are 0, 63, 127 and 191, then 255 from the last store. The arithmetic is done in int, so
        // a falling channel works too.
        c.p.b = static_cast<UINT8>(bg.p.b + (i * (fg.p.b - bg.p.b)) / steps);
        c.p.g = static_cast<UINT8>(bg.p.g + (i * (fg.p.g - bg.p.g)) / steps);
        c.p.r = static_cast<UINT8>(bg.p.r + (i * (fg.p.r - bg.p.r)) / steps);
        c.p.e = static_cast<UINT8>(bg.p.e + (i * (fg.p.e - bg.p.e)) / steps);
        pal[i] = c;
    }
    pal[steps] = fg;
}

UINT cmndraw_bmp4inf(CMNBMP *bmp, const void *image)
{
    if (bmp == nullptr || image == nullptr) {
        return FAILURE;
    }
    const UINT8 *p = static_cast<const UINT8 *>(image);
    if (p[0] != 'B' || p[1] != 'M') {
        return FAILURE;
    }
    const BMPINFO *bi = reinterpret_cast<const BMPINFO *>(p + sizeof(BMPFILE));
    BMPDATA inf;
    if (bmpdata_getinfo(bi, &inf) != SUCCESS || inf.bpp != 4) {
        return FAILURE;
    }
    const UINT8 *bits = p + loadle32(reinterpret_cast<const BMPFILE *>(p)->bfOffBits);
    const int align = static_cast<int>(bmpdata_getalign(bi));
    bmp->width = inf.width;
    if (inf.height < 0) {
        bmp->height = -inf.height;
        bmp->ptr = bits;
        bmp->align = align;
    } else {
        bmp->height = inf.height;
        // Rows are stored bottom first, so the top row is the last one: 10 rows of 16 bytes start
        // at bits + 144 and step by -16.
        bmp->ptr = bits + align * (inf.height - 1);
        bmp->align = -align;
    }
    const UINT used = loadle32(bi->biClrUsed);
    bmp->pals = (used < 16) ? used : 16;
    std::memset(bmp->paltbl, 0, sizeof(bmp->paltbl));
    const UINT8 *pal = p + sizeof(BMPFILE) + sizeof(BMPINFO);
    for (UINT i = 0; i < bmp->pals; i++) {
        bmp->paltbl[i].p.b = pal[i * 4 + 0];
        bmp->paltbl[i].p.g = pal[i * 4 + 1];
        bmp->paltbl[i].p.r = pal[i * 4 + 2];
    }
    return SUCCESS;
}

void cmndraw_bmp16(const CMNVRAM *vram, const void *image, CMNPALCNV cnv, UINT flag)
{
    CMNBMP bmp;
    if (cnv == nullptr || vram == nullptr || cmndraw_bmp4inf(&bmp, image) != SUCCESS) {
        return;
    }
    // Past this test both spare spaces are zero or more, so placement cannot return a negative
    // offset.
    if (bmp.width > vram->width || bmp.height > vram->height) {
        return;
    }
    // Zeroed first, because cnv is asked for bmp.pals entries and a pixel may carry an index
    // beyond them.
    CMNPAL pal[16] = {};
    cnv(pal, bmp.paltbl, bmp.pals, static_cast<UINT>(vram->bpp));
    const int x = placement(flag, vram->width - bmp.width);
    const int y = placement(flag >> 2, vram->height - bmp.height);
    const UINT8 *src = bmp.ptr;
    UINT8 *line = vram->ptr + y * vram->yalign + x * vram->xalign;
    for (int iy = 0; iy < bmp.height; iy++) {
        UINT8 *q = line;
        for (int ix = 0; ix < bmp.width; ix++) {
            const UINT8 b = src[ix >> 1];
            // The high nibble is the left pixel of each pair.
            const UINT index = (ix & 1) ? (b & 15) : (b >> 4);
            putpixel(q, vram->bpp, pal[index]);
            q += vram->xalign;
        }
        src += bmp.align;
        line += vram->yalign;
    }
}
