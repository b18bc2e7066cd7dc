/*
 * Tests points against rectangles, finds overlaps, and cuts or merges areas; rectangles that
 * merely touch do not overlap. A UNIRECT gathers areas: unionrect_rst has to run first,
 * unionrect_add then grows one bounding box through rect_add, and unionrect_get hands out a
 * pointer into the caller's own structure, or null while the union is empty or unbounded.
 */
#include "common/rect.h"

#include <algorithm>

BOOL rect_in(const RECT_T *rect, int x, int y) {
    return rect && rect->left <= x && x < rect->right && rect->top <= y && y < rect->bottom;
}

int rect_num(const RECT_T *rect, int cnt, int x, int y) {
    if (rect) {
        for (int i = 0; i < cnt; i++) {
            if (rect_in(rect + i, x, y)) {
                return i;
            }
        }
    }
    return -1;
}

BOOL rect_isoverlap(const RECT_T *r1, const RECT_T *r2) {
    return r1->left < r2->right && r2->left < r1->right && r1->top < r2->bottom &&
           r2->top < r1->bottom;
}

void rect_add(RECT_T *dst, const RECT_T *src) {
    dst->left = std::min(dst->left, src->left);
    dst->top = std::min(dst->top, src->top);
    dst->right = std::max(dst->right, src->right);
    dst->bottom = std::max(dst->bottom, src->bottom);
}

// y is the top of what is still unreported. With base 0,0-10,10 and tag 2,3-5,6 the pieces are
// 0,0-10,3, then 0,3-2,6 and 5,3-10,6, then 0,6-10,10. r is reused, so a callback must copy what
// it wants to keep.
void rect_enumout(const RECT_T *tag, const RECT_T *base, void *arg, RECTENUMCB outcb) {
    if (tag == nullptr || base == nullptr || outcb == nullptr) {
        return;
    }
    RECT_T r;
    int y = base->top;
    const int above = std::min(tag->top, base->bottom);
    if (above > y) {
        r = {base->left, y, base->right, above};
        outcb(arg, &r);
        y = above;
    }
    const int band = std::min(tag->bottom, base->bottom);
    if (band > y) {
        const int leftend = std::min(tag->left, base->right);
        if (leftend > base->left) {
            r = {base->left, y, leftend, band};
            outcb(arg, &r);
        }
        const int rightstart = std::max(base->left, tag->right);
        if (base->right > rightstart) {
            r = {rightstart, y, base->right, band};
            outcb(arg, &r);
        }
        y = band;
    }
    if (base->bottom > y) {
        r = {base->left, y, base->right, base->bottom};
        outcb(arg, &r);
    }
}

void unionrect_rst(UNIRECT *unirct) {
    unirct->type = 0;
}

void unionrect_add(UNIRECT *unirct, const RECT_T *rct) {
    // Once unbounded, the union stays so until unionrect_rst.
    if (unirct->type < 0) {
        return;
    }
    if (rct == nullptr) {
        unirct->type = -1;
    } else if (unirct->type == 0) {
        unirct->r = *rct;
        unirct->type = 1;
    } else {
        rect_add(&unirct->r, rct);
        unirct->type++;
    }
}

const RECT_T *unionrect_get(const UNIRECT *unirct) {
    return (unirct->type > 0) ? &unirct->r : nullptr;
}
