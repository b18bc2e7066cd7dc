// The emulated screen as displayed, as a complete BMP file image in memory.
#pragma once

#include "common/vq7types.h"

struct SCRNBMP {
    UINT32 type;    // SCRNSAVE_1BIT, SCRNSAVE_4BIT or SCRNSAVE_8BIT
    UINT8 *ptr;     // the BMP image, just behind this record
    UINT32 size;
};

// One allocation holding the record and the image; the caller frees it.
SCRNBMP *scrnbmp(void);
