// Native halves of the hardware-interrupt handlers: keyboard (INT 09h),
// RS-232C receive (INT 0Ch) and the floppy interfaces (INT 12h, INT 13h).
#pragma once

#include "common/vq7types.h"

void bios0x09(void);
void bios0x09_init(void);
// The work-area half of bios0x09_init (the port writes may be queued).
void bios0x09_initwork(void);
void updateshiftkey(void);
void bios0x0c(void);
void bios0x12(void);
void bios0x13(void);
