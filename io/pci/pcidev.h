// PCI configuration space (IA-32 program only).
#pragma once

#include "common/vq7types.h"

struct VQ7CFG;

struct _PCIDEV {
    UINT8 enable;       // the PCI bus is present and enabled
    char biosname[16];  // file name of the PCI BIOS image; empty when none
};

extern _PCIDEV pcidev;

void pcidev_reset(const VQ7CFG *cfg);
void pcidev_bind(void);
void pcidev_basereset(void);

void pcidev_w16_0xcfc(UINT port, UINT16 value);
UINT16 pcidev_r16_0xcfc(UINT port);
void pcidev_w32(UINT port, UINT32 value);
UINT32 pcidev_r32(UINT port);
