// The text CRTC's row registers and the graphic charger (GRCG) on ports 70h-7Eh.
#pragma once

#include "common/vq7types.h"

struct VQ7CFG;

struct _CRTCREG {
    UINT8 pl;
    UINT8 bl;
    UINT8 cl;
    UINT8 ssl;
    UINT8 sur;
    UINT8 sdr;
};

// The bytes let crtc_o70 index the registers by port, so the field order of _CRTCREG must follow
// ports 70h to 7Ah.
union _CRTC {
    _CRTCREG reg;
    UINT8 b[6];
};
static_assert(sizeof(_CRTC) == 6);

struct _GRCG {
    // Index of the tile that the next write to 7Eh fills, 0 to 3.
    UINT32 counter;
    UINT16 mode;
    UINT8 modereg;
    UINT8 padding;
    PAIR16 tile[4];
    // Copy of the two mode bits, already shifted to their place in vramop.operate.
    UINT32 gdcwithgrcg;
    UINT8 chip;
    UINT8 padding2[3];
};
static_assert(sizeof(_GRCG) == 24);

extern _CRTC crtc;
extern _GRCG grcg;

void crtc_biosreset(void);
void crtc_reset(const VQ7CFG *cfg);
void crtc_bind(void);

void crtc_o70(UINT port, UINT8 dat);
void crtc_o7c(UINT port, UINT8 dat);
void crtc_o7e(UINT port, UINT8 dat);
UINT8 crtc_i7c(UINT port);
