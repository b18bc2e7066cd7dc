// NEC machine ports 439h, 43Bh and 43Dh (BIOS / ITF bank selection).
#pragma once

#include "common/vq7types.h"

struct VQ7CFG;

// Saved raw as "NECIO".
struct _NECIO {
    UINT8 port0439;
    UINT8 port043b;
};
static_assert(sizeof(_NECIO) == 2);

extern _NECIO necio;

void necio_reset(const VQ7CFG *cfg);
void necio_bind(void);
void necio_o0439(UINT port, UINT8 dat);
void necio_o043b(UINT port, UINT8 dat);
UINT8 necio_i043b(UINT port);
void necio_o043d(UINT port, UINT8 dat);
