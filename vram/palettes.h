// The host palette (456 entries, fixed index layout) built from the emulated
// palette registers, and the raster palette events of a frame.
#pragma once

#include "common/vq7types.h"
#include "common/bmpdata.h"

enum {
    VQ7PAL_TEXT = 0,
    VQ7PALS_TXT = 10,
    VQ7PAL_SKIP = 10,
    VQ7PAL_GRPH = 26,
    VQ7PALS_GRPH = 16,
    VQ7PAL_TEXT2 = 42,
    VQ7PAL_TEXT3 = 170,
    VQ7PAL_TEXTEX = 180,
    VQ7PAL_NORMAL = 180,
    VQ7PAL_TEXTEX3 = 190,
    VQ7PAL_GRPHEX = 200,
    VQ7PAL_EXTEND = 456,
    VQ7PAL_MAX = 456
};

struct PAL1EVENT {
    SINT32 clock;    // clocks left to the frame event when the change happened
    UINT16 color;    // byte index in pal: colour x 4 + component (0 b, 1 g, 2 r)
    UINT8 value;
    UINT8 reserve;
};
static_assert(sizeof(PAL1EVENT) == 8);

enum { PALEVENT_MAX = 1024 };

struct PALEVENT {
    UINT16 anabit;
    UINT16 degbit;
    RGB32 pal[16];
    UINT32 vsyncpal;
    UINT32 events;    // FFFFFFFFh: recording off this frame
    PAL1EVENT event[PALEVENT_MAX];
};
static_assert(sizeof(PALEVENT) == 0x204c);

extern RGB32 vq7_pal32[VQ7PAL_MAX];
extern UINT16 vq7_pal16[VQ7PAL_MAX];
extern PALEVENT palevent;
extern UINT8 pal_monotable[16];

void pal_initlcdtable(void);
void pal_makelcdpal(void);
void pal_makeskiptable(void);
void pal_makegrad(RGB32 *pal, int pals, UINT32 bg, UINT32 fg);
void pal_change(BOOL textpalset);
void pal_makeanalog(const RGB32 *pal, UINT16 bit);
void pal_makeanalog_lcd(const RGB32 *pal, UINT16 bit);
void pal_eventclear(void);
