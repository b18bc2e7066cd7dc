// Glyphs of a host TrueType font.
#pragma once

#include "common/rect.h"
#include "common/vq7types.h"

struct _FNTDAT {
    int width;          // also the row stride of the pixels that follow
    int height;
    int pitch;          // advance to the next character
};
typedef struct _FNTDAT *FNTDAT;

typedef void *FNTMNG;

int fontmng_init(void);
void fontmng_setdeffontname(const char *name);
// The TrueType font file that fontmng_create opens.
const char *fontmng_getdeffontname(void);
FNTMNG fontmng_create(int size, UINT type, const char *fontface);
void fontmng_destroy(FNTMNG hdl);
FNTDAT fontmng_get(FNTMNG hdl, const char *str);
int fontmng_getsize(FNTMNG hdl, const char *str, POINT_T *pt);
int fontmng_getdrawsize(FNTMNG hdl, const char *str, POINT_T *pt);
