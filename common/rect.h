// Rectangles with exclusive right and bottom edges, and their union.
#pragma once

#include "common/vq7types.h"

typedef struct {
    int left;
    int top;
    int right;
    int bottom;
} RECT_T;

typedef struct {
    int x;
    int y;
} POINT_T;

typedef struct {
    int type;   // 0 empty, > 0 rectangles merged, -1 unbounded
    RECT_T r;
} UNIRECT;

typedef void (*RECTENUMCB)(void *arg, const RECT_T *rect);

BOOL rect_in(const RECT_T *rect, int x, int y);
int rect_num(const RECT_T *rect, int cnt, int x, int y);
BOOL rect_isoverlap(const RECT_T *r1, const RECT_T *r2);
void rect_add(RECT_T *dst, const RECT_T *src);
// Reports the parts of base outside tag: above, left, right, below.
void rect_enumout(const RECT_T *tag, const RECT_T *base, void *arg, RECTENUMCB outcb);

void unionrect_rst(UNIRECT *unirct);
void unionrect_add(UNIRECT *unirct, const RECT_T *rct);
const RECT_T *unionrect_get(const UNIRECT *unirct);
