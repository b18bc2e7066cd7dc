// Speak Board (on OPNA record 0, or 1 beside a -86) and Spark Board.
#pragma once

#include "common/vq7types.h"
#include "pccore.h"

void boardspb_reset(const VQ7CFG* pConfig, int opnaidx);
void boardspb_bind();
void boardspb_unbind();

void boardspr_reset(const VQ7CFG* pConfig);
void boardspr_bind();
void boardspr_unbind();
