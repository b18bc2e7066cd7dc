// PC-9801-118 (OPN3, OPL3, CS4231 and control ports), the codec-only
// Mate-X PCM, and the codec part of the Wave Star.
#pragma once

#include "common/vq7types.h"
#include "pccore.h"

void board118_reset(const VQ7CFG* pConfig);
void board118_bind();
void board118_unbind();
void board118_finalize();
