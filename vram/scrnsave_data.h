// The capture record behind a screenshot handle, shared by its writers.
#pragma once

#include "common/bmpdata.h"
#include "vram/palettes.h"
#include "vram/scrndraw.h"
#include "vram/scrnsave.h"

struct SCRNDATA {
    tagScrnSave pub;
    RGB32 pal[VQ7PAL_MAX];      // captures of up to 256 colours
    UINT32 dat[SURFACE_SIZE];   // one value per surface dot, 640 a row
};

// Writes the pieces one after the other into a new file; false, and the
// file deleted, when it cannot be created or a write falls short.
struct SCRNPIECE {
    const void *data;
    UINT size;
};
bool scrnsave_putfile(const char *filename, const SCRNPIECE *pieces, UINT count);
