// PC-9801-86 board: one OPNA at 188h-18Eh (or 288h-28Eh) and the 86-PCM.
#pragma once

#include "common/vq7types.h"
#include "pccore.h"

// Timer interrupt byte of the -86 option: bits 3-2 line, bit 4 enable.
UINT board86_irqbyte(UINT8 opt);
void board86_reset(const VQ7CFG* pConfig, BOOL adpcm);
void board86_bind();
void board86_unbind();
