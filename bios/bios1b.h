// INT 1Bh disk BIOS (floppy part), the boot loader and the floppy equipment.
#pragma once

#include "common/vq7types.h"

void bios0x1b(void);
UINT8 fdd_operate(UINT8 type, BOOL rpm, BOOL ndensity);
UINT16 fdfmt_biospara(UINT8 type, BOOL rpm, UINT fmt);
void fddbios_equip(UINT8 type, BOOL clear);
UINT bios0x1b_wait(void);

UINT16 bootstrapload(void);
UINT16 boot_fd(UINT drive, UINT type);
UINT16 boot_fd1(UINT type, BOOL rpm);
UINT16 boot_hd(UINT8 drv);
