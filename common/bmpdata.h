// Uncompressed Windows BMP headers, the built-in packed bitmaps and their
// unpacker. Header fields are little-endian byte arrays, written as they stand.
#pragma once

#include "common/vq7types.h"

typedef struct {
    UINT8 bfType[2];
    UINT8 bfSize[4];
    UINT8 bfReserved1[2];
    UINT8 bfReserved2[2];
    UINT8 bfOffBits[4];
} BMPFILE;

typedef struct {
    UINT8 biSize[4];
    UINT8 biWidth[4];
    UINT8 biHeight[4];      // negative: top-down rows
    UINT8 biPlanes[2];
    UINT8 biBitCount[2];
    UINT8 biCompression[4];
    UINT8 biSizeImage[4];
    UINT8 biXPelsPerMeter[4];
    UINT8 biYPelsPerMeter[4];
    UINT8 biClrUsed[4];
    UINT8 biClrImportant[4];
} BMPINFO;

static_assert(sizeof(BMPFILE) == 14 && sizeof(BMPINFO) == 40);

typedef struct {
    int width;
    int height;
    int bpp;
} BMPDATA;

typedef union {
    UINT32 d;
    struct {
        UINT8 b;
        UINT8 g;
        UINT8 r;
        UINT8 e;
    } p;
} RGB32;

UINT bmpdata_getalign(const BMPINFO *bi);
UINT bmpdata_getdatasize(const BMPINFO *bi);
UINT bmpdata_setinfo(BMPINFO *bi, const BMPDATA *inf);
UINT bmpdata_sethead(BMPFILE *bf, const BMPINFO *bi);
// 0 when the header is usable (and its pixel data size fits 32 bits).
UINT bmpdata_getinfo(const BMPINFO *bi, BMPDATA *inf);
// 0 when image (size bytes) is a BMP file whose headers bmpdata_getinfo
// accepts and whose palette and pixel rows lie inside the image.
UINT bmpdata_checkfile(const UINT8 *image, UINT size, BMPDATA *inf);

// Built-in bitmaps: 3 bytes unpacked size, 1 byte level, then the packed
// stream. Results are allocated with malloc; the caller frees them.
UINT8 *bmpdata_solvedata(const UINT8 *dat);
// Null when a back-reference points before the start of the output.
UINT8 *bmpdata_lzx(int level, int size, const UINT8 *dat);
