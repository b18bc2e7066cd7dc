// GPIB board: its ROM at D4000h, a placeholder register block at C0h-CFh and
// the setting ports 99h/9Bh.
#pragma once

#include "common/vq7types.h"

struct VQ7CFG;

struct _GPIB {
    UINT8 enable;
    UINT8 irq;
    UINT8 mode;
    UINT8 gpibaddr;
    UINT8 ifcflag;
    UINT16 exiobase;
};

extern _GPIB gpib;

enum { GPIB_ROMSIZE = 8192 };

void gpibio_initialize(void);
void gpibio_shutdown(void);
void gpibio_reset(const VQ7CFG *cfg);
void gpibio_bind(void);
