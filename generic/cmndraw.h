// Drawing targets of the tool windows and the primitives that paint them in
// any host depth (8, 16, 24 or 32 bits per pixel). None of them clips: the
// caller keeps every pixel inside the surface.
#pragma once

#include "common/bmpdata.h"
#include "common/vq7types.h"

struct CMNVRAM {
    UINT8 *ptr;     // pixel (0, 0)
    int width;
    int height;
    int xalign;     // bytes from one pixel to the next on a row
    int yalign;     // bytes from one row to the next
    int bpp;
};

// One colour prepared for a target: 8 bits pal8, 16 bits pal16, 24 bits the
// bytes red, green, blue of pal32, 32 bits the whole pal32.
union CMNPAL {
    RGB32 pal32;
    UINT16 pal16;
    UINT8 pal8;
};

// Fills dst[0 .. pals - 1] with the colours of src prepared for bpp.
typedef void (*CMNPALCNV)(CMNPAL *dst, const RGB32 *src, UINT pals, UINT bpp);

// A window's colours handed to a painter; each function gets the record itself.
struct CMNPALFN {
    UINT8 (*get8)(CMNPALFN *self, UINT num);
    UINT32 (*get32)(CMNPALFN *self, UINT num);
    UINT16 (*cnv16)(CMNPALFN *self, RGB32 pal32);
    void *userdata;
};

// A 4-bit BMP parsed by cmndraw_bmp4inf.
struct CMNBMP {
    const UINT8 *ptr;   // first byte of the top row
    int width;
    int height;
    int align;          // bytes to the row below; negative for bottom-up images
    UINT pals;          // palette entries used, at most 16
    RGB32 paltbl[16];
};

// 1-bit bitmaps: byte 0 width (1 to 255), byte 1 height, then the rows top
// first, each of (width + 7) / 8 bytes, bit 7 the leftmost pixel.

// The 7-row font of cmddraw_text8: 20h..7Fh, then A0h..DFh; byte 0 of an
// entry is the width, bytes 1 to 7 the rows.
extern const UINT8 minifont[160][8];

void cmndraw_fill(const CMNVRAM *vram, int x, int y, int cx, int cy, CMNPAL fg);
// Set bits become fg; clear bits leave the surface as it is.
void cmndraw_setfg(const CMNVRAM *vram, const UINT8 *src, int x, int y, CMNPAL fg);
// Set bits become fg, clear bits bg.
void cmndraw_setpat(const CMNVRAM *vram, const UINT8 *src, int x, int y, CMNPAL bg, CMNPAL fg);
// Bytes outside 20h..7Fh and A0h..DFh are skipped without moving the pen.
void cmddraw_text8(const CMNVRAM *vram, int x, int y, const char *str, CMNPAL fg);
// pal[0 .. pals - 1] from bg to fg, the last entry fg.
void cmndraw_makegrad(RGB32 *pal, int pals, RGB32 bg, RGB32 fg);
// SUCCESS when image is a 4-bit BMP file held in memory.
UINT cmndraw_bmp4inf(CMNBMP *bmp, const void *image);
// Draws a 4-bit BMP; flag bits 0-1 horizontal, 2-3 vertical placement
// (0 left/top, 1 centred, 2 right/bottom). An image larger than the surface
// is not drawn.
void cmndraw_bmp16(const CMNVRAM *vram, const void *image, CMNPALCNV cnv, UINT flag);
