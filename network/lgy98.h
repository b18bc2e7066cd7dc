// LGY-98 network board and the host bridge behind it.
#pragma once

#include "common/vq7types.h"

struct VQ7CFG;

struct LGY98CFG {
    UINT8 enabled;
    UINT16 baseaddr;
};

extern LGY98CFG lgy98cfg;

void lgy98_reset(const VQ7CFG *cfg);
void lgy98_bind(void);
void lgy98_ob200_16(UINT port, UINT16 dat);
UINT16 lgy98_ib200_16(UINT port);

void vq7net_reset(const VQ7CFG *cfg);
void vq7net_bind(void);
