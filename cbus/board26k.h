// PC-9801-26K: one OPN at 188h/18Ah (or 088h/08Ah).
#pragma once

#include "common/vq7types.h"
#include "pccore.h"

void board26k_reset(const VQ7CFG* pConfig);
void board26k_bind();
void board26k_unbind();
