// PC-9801-86 board: one OPNA at 188h-18Eh (or 288h-28Eh) and the 86-PCM.
#pragma once

#include "common/vq7types.h"
#include "pccore.h"

void board86_reset(const VQ7CFG* pConfig, BOOL adpcm);
void board86_bind();
void board86_unbind();
