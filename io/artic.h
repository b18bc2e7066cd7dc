// ARTIC time-stamp counter at 5Ch-5Fh: 24 bits at 307.2 kHz, and a wait port.
#pragma once

#include "common/vq7types.h"

struct VQ7CFG;

struct _ARTIC {
    SINT32 lastclk2;    // twice the clock of the last update, less what is not counted yet
    SINT32 counter;
};

extern _ARTIC artic;
static_assert(sizeof(_ARTIC) == 8);  // saved raw

void artic_reset(const VQ7CFG *cfg);
void artic_bind(void);
void artic_callback(void);

void artic_o5f(UINT port, UINT8 dat);
UINT8 artic_i5c(UINT port);
UINT8 artic_i5d(UINT port);
UINT8 artic_i5f(UINT port);
UINT16 artic_r16(UINT port);
