// 8255 system port at 31h-37h: DIP switches, calendar data, RS-232C lines,
// interrupt enables and beeper control.
#pragma once

#include "common/vq7types.h"

struct VQ7CFG;

struct _SYSPORT {
    UINT8 c;    // port C
};

extern _SYSPORT sysport;
static_assert(sizeof(_SYSPORT) == 1);  // saved raw

void systemport_reset(const VQ7CFG *cfg);
void systemport_bind(void);

UINT8 sysp_i31(UINT port);
UINT8 sysp_i33(UINT port);
UINT8 sysp_i35(UINT port);
void sysp_o35(UINT port, UINT8 dat);
void sysp_o37(UINT port, UINT8 dat);
