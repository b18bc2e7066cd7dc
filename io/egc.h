// The enhanced graphic charger: port registers 4A0h-4AFh and its state record.
#pragma once

#include "common/vq7types.h"

struct VQ7CFG;

union EGCWORD {
    UINT8 _b[2];
    UINT16 w;
};
static_assert(sizeof(EGCWORD) == 2);

union EGCQUAD {
    UINT8 _b[4][2];    // [plane][byte]
    UINT16 w[4];
    UINT32 d[2];
    UINT64 q;
};
static_assert(sizeof(EGCQUAD) == 8);

enum { EGC_BUFSIZE = 528 };

struct _EGC {
    UINT16 access;
    UINT16 fgbg;
    UINT16 ope;
    UINT16 fg;
    EGCWORD mask;
    UINT16 bg;
    UINT16 sft;
    UINT16 leng;
    EGCQUAD lastvram;
    EGCQUAD patreg;
    EGCQUAD fgc;
    EGCQUAD bgc;
    SINT32 func;
    UINT32 remain;
    UINT32 stack;
    UINT32 inptr;      // offset from buf, so the record saves as it stands
    UINT32 outptr;     // offset from buf
    EGCWORD mask2;
    EGCWORD srcmask;
    UINT8 srcbit;
    UINT8 dstbit;
    UINT8 sft8bitl;
    UINT8 sft8bitr;
    UINT8 padding_b[16];
    UINT8 buf[EGC_BUFSIZE];
    UINT8 padding_a[16];
};
static_assert(sizeof(_EGC) == 640);

extern _EGC egc;

void egc_reset(const VQ7CFG *cfg);
void egc_bind(void);
void egc_o4a0(UINT port, UINT8 dat);
void egc_w16(UINT port, UINT16 value);
