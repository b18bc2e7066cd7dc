// Screenshots: a frozen capture of the composed screen, written as BMP.
#pragma once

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
int scrnsave_writebmp(SCRNSAVE hdl, const char *filename, UINT flag);
