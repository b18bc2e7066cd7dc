// INT 18h: keyboard buffer, text screen, font and graphic screen.
#pragma once

#include "common/vq7types.h"

void bios0x18(void);
void bios0x18_0a(UINT8 mode);
void bios0x18_0c(void);
void bios0x18_10(UINT8 flag);
void bios0x18_14(UINT16 seg, UINT16 off, UINT16 code);
void bios0x18_16(UINT8 chr, UINT8 atr);
#if defined(VQ7_IA32)
UINT8 bios0x18_30(UINT8 rate, UINT8 scrn);
#endif
void bios0x18_40(void);
void bios0x18_41(void);
void bios0x18_42(UINT8 mode);
