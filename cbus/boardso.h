// Sound Orchestra (and its V model): an OPN and an OPL on one port group.
#pragma once

#include "common/vq7types.h"
#include "pccore.h"

void boardso_reset(const VQ7CFG* pConfig, BOOL vmodel);
void boardso_bind();
void boardso_unbind();
