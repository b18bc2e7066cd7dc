// Little Orchestra L: one OPN, FM channels and SSG panned apart.
#pragma once

#include "common/vq7types.h"
#include "pccore.h"

void boardlol_reset(const VQ7CFG* pConfig);
void boardlol_bind();
void boardlol_unbind();
