// Text plane maker: renders the text VRAM into the text index plane.
#pragma once

#include "common/vq7types.h"

struct TRAM_T {
    UINT8 timing;
    UINT8 count;
    UINT8 renewal;
    UINT8 gaiji;
    UINT8 attr;
    UINT8 curdisp;
    UINT8 curdisplast;
    UINT8 blink;
    UINT8 blinkdisp;
    UINT8 padding;
    UINT16 curpos;
};
static_assert(sizeof(TRAM_T) == 12);

extern TRAM_T tramflag;

void maketext_initialize(void);
void maketext_reset(void);
void maketext(int text_renewal);
void maketext40(int text_renewal);
UINT8 maketext_curblink(void);
