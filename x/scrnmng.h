// Host screen: the 24-bit back surface the display composes into.
#pragma once

#include "common/vq7types.h"

struct SCRNSURF {
    UINT8 *ptr;         // pixel (0, 0)
    int xalign;         // bytes to the next pixel on the right
    int yalign;         // bytes to the next line below
    int width;
    int height;
    UINT bpp;
    int extend;         // extra columns left of the picture (0 or 1)
};

enum {
    SCRNFLAG_FULLSCREEN = 0x01,
    SCRNFLAG_HAVEEXTEND = 0x02,
    SCRNFLAG_ENABLE = 0x80
};

struct SCRNMNG {
    UINT8 flag;
    UINT8 bpp;
    UINT8 allflash;
    UINT8 palchanged;
};

extern SCRNMNG *scrnmngp;

void scrnmng_initialize(void);
int scrnmng_create(UINT8 mode);
void scrnmng_destroy(void);
void scrnmng_fullscreen(int on);
void scrnmng_setwidth(int posx, int width);
void scrnmng_setheight(int posy, int height);
void scrnmng_setextend(int extend);
void scrnmng_setmultiple(int multiple);
const SCRNSURF *scrnmng_surflock(void);
void scrnmng_surfunlock(const SCRNSURF *surf);
void scrnmng_update(void);
// Paints an area of the drawing area again from the last picture drawn.
void scrnmng_expose(int x, int y, int width, int height);
void scrnmng_updatefsres(void);
void scrnmng_blthdc(void);
void scrnmng_bltwab(void);
UINT16 scrnmng_makepal16(UINT32 rgb32);
