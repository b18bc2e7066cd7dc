// Line blitters: one specialised loop per host depth, extend column, line
// mode and shown planes.
#pragma once

#include "common/vq7types.h"
#include "vram/scrndraw.h"

struct SCRNSURF;

struct _SDRAW {
    const UINT8 *src;
    const UINT8 *src2;
    UINT8 *dst;
    int width;
    int xbytes;
    int y;
    int xalign;
    int yalign;
    UINT8 dirty[SURFACE_HEIGHT];
};
typedef _SDRAW *SDRAW;

typedef void (*SDRAWFN)(SDRAW sdraw, int maxy);

const SDRAWFN *sdraw_getproctbl(const SCRNSURF *surf);
#if defined(VQ7_IA32)
const SDRAWFN *sdraw_getproctblex(const SCRNSURF *surf);
#endif
