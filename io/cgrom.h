// Character-generator ports A1h-A9h and the CG window at A4000h.
#pragma once

#include "common/vq7types.h"

struct VQ7CFG;

struct _CGROM {
    UINT32 code;    // high byte from A1h, low byte from A3h
    UINT32 lr;      // 0 left half, 800h right half
    UINT32 line;
};
static_assert(sizeof(_CGROM) == 12);

struct _CGWINDOW {
    UINT32 low;     // font-area offset seen at the even window bytes
    UINT32 high;    // ... at the odd window bytes
    UINT8 writable; // bit 0: odd bytes writable; bit 7: user pattern written
    UINT8 padding[3];
};
static_assert(sizeof(_CGWINDOW) == 12);

extern _CGROM cgrom;
extern _CGWINDOW cgwindow;

void cgrom_reset(const VQ7CFG *cfg);
void cgrom_bind(void);

void cgrom_oa1(UINT port, UINT8 dat);
void cgrom_oa3(UINT port, UINT8 dat);
void cgrom_oa5(UINT port, UINT8 dat);
void cgrom_oa9(UINT port, UINT8 dat);
UINT8 cgrom_ia9(UINT port);
