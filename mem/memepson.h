// Memory handlers of the ROM area: reads of F8000h-FFFFFh from the selected
// bank, writes to D0000h-DFFFFh where RAM is switched in, and the EPSON
// machine's writes into the RAM that shadows the ROM.
#pragma once

#include "cpucore.h"

UINT8 memf800_rd8(UINT32 address);
UINT16 memf800_rd16(UINT32 address);
UINT32 memf800_rd32(UINT32 address);
void memd000_wr8(UINT32 address, UINT8 value);
void memd000_wr16(UINT32 address, UINT16 value);
void memd000_wr32(UINT32 address, UINT32 value);
void memepson_wr8(UINT32 address, UINT8 value);
void memepson_wr16(UINT32 address, UINT16 value);
void memepson_wr32(UINT32 address, UINT32 value);
