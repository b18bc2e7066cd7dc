// Otomi-chanx2 PX1 (four OPN chips) and PX2 (plus a -86 type OPNA and the 86-PCM).
#pragma once

#include "common/vq7types.h"
#include "pccore.h"

void boardpx1_reset(const VQ7CFG* pConfig);
void boardpx1_bind();
void boardpx1_unbind();

void boardpx2_reset(const VQ7CFG* pConfig);
void boardpx2_bind();
void boardpx2_unbind();
