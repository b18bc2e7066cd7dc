// Where the emulated picture lies in the drawing area, and at what scale.
#pragma once

#include "common/vq7types.h"

struct RECT_T {
    int left;
    int top;
    int right;
    int bottom;
};

struct SCRNGEOMIN {
    BOOL fullscreen;
    BOOL rotate;
    int width, height;          // requested emulated size
    int extend;                 // requested extend column (scrnstat)
    int multiple;               // scale in eighths
    int fitwidth, fitheight;    // the size fitted into (monitor or window limit)
    int fitextend;              // drawmng.extend
    int paddingx, paddingy;
};

struct SCRNGEOM {
    int width, height;          // emulated size drawn
    int extend;                 // extend columns drawn
    RECT_T scrn;                // the picture in the drawing area
    int rectwidth, rectheight;  // the scaled picture
    double ratio_w, ratio_h;
    int areawidth, areaheight;  // size requested for the drawing area
};

void scrngeom_calc(const SCRNGEOMIN *in, SCRNGEOM *out);
