// EMS window ports and the bank-memory port.
#pragma once

#include "common/vq7types.h"

struct VQ7CFG;

struct BMSIOCFG {
    BOOL enabled;
    UINT16 port;
    UINT16 portmask;
    UINT8 numbanks;
};

extern BMSIOCFG bmsiocfg;

void emsio_reset(const VQ7CFG *cfg);
void emsio_bind(void);

void bmsio_set(void);
void bmsio_reset(const VQ7CFG *cfg);
void bmsio_bind(void);
