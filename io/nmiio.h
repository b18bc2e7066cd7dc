// NMI enable ports 50h/52h.
#pragma once

#include "common/vq7types.h"

struct VQ7CFG;

struct _NMIIO {
    int enable;
};

extern _NMIIO nmiio;
static_assert(sizeof(_NMIIO) == 4);  // saved raw

void nmiio_reset(const VQ7CFG *cfg);
void nmiio_bind(void);

void nmiio_o50(UINT port, UINT8 dat);
void nmiio_o52(UINT port, UINT8 dat);
