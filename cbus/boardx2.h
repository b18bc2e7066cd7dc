// PC-9801-86 + -26K double board.
#pragma once

#include "common/vq7types.h"
#include "pccore.h"

void boardx2_reset(const VQ7CFG* pConfig);
void boardx2_bind();
void boardx2_unbind();
