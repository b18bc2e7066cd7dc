// EPSON machine ports: bank selection and the copies between the ROM images
// and the RAM that shadows them.
#pragma once

#include "common/vq7types.h"

struct VQ7CFG;

// Saved raw as "EPSON".
struct _EPSONIO {
    UINT8 cpumode;   // read at C03h
    UINT8 bankioen;  // bit 0 banking through 43Dh 00h/02h allowed, bit 1 selected that way
};
static_assert(sizeof(_EPSONIO) == 2);

extern _EPSONIO epsonio;

void epsonio_reset(const VQ7CFG *cfg);
void epsonio_bind(void);
void epsonio_o043d(UINT port, UINT8 dat);
void epsonio_o043f(UINT port, UINT8 dat);
void epsonio_oc07(UINT port, UINT8 dat);
UINT8 epsonio_ic03(UINT port);
UINT8 epsonio_ic13(UINT port);
