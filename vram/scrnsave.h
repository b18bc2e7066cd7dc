// Screenshots: a frozen capture of the composed screen, written as BMP or GIF.
#pragma once

#include "common/bmpdata.h"
#include "common/vq7types.h"

enum {
    SCRNSAVE_1BIT = 0,
    SCRNSAVE_4BIT = 1,
    SCRNSAVE_8BIT = 2,
    SCRNSAVE_24BIT = 3
};

struct tagScrnSave {
    int width;
    int height;
    UINT pals;
    UINT type;
};
typedef const tagScrnSave *SCRNSAVE;

SCRNSAVE scrnsave_create(void);
void scrnsave_destroy(SCRNSAVE hdl);
UINT scrnsave_gettype(SCRNSAVE hdl);
// 0 on success, 1 on failure (the file is then deleted).
int scrnsave_writebmp(SCRNSAVE hdl, const char *filename, UINT flag);
// The same BMP in memory: headers filled, palette and pixel rows allocated
// with malloc for the caller (palette null for 24 bits); 0 on success.
int scrnsave_getbmp(SCRNSAVE hdl, BMPFILE *bf, BMPINFO *bi, UINT8 **palette, UINT8 **pixels);
// GIF87a of a capture of up to 256 colours: 0 on success, 1 for a 24-bit
// capture or any failure (the file is then deleted).
int scrnsave_writegif(SCRNSAVE hdl, const char *filename, UINT flag);
