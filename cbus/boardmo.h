// Multimedia Orchestra: an OPN and two OPL register images.
#pragma once

#include "common/vq7types.h"
#include "pccore.h"

void boardmo_reset(const VQ7CFG* pConfig);
void boardmo_bind();
void boardmo_unbind();
