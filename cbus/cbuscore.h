// C-bus device tables and the four-port register groups of the sound boards.
#pragma once

#include "common/vq7types.h"
#include "io/iocore.h"
#include "pccore.h"

void cbuscore_reset(const VQ7CFG* pConfig);
void cbuscore_bind();

// Attaches out[i]/inp[i] at base + 2i on the port and all its 1000h aliases;
// null entries keep the port's handler.
void cbuscore_attachsndex(UINT port, const IOOUT* out, const IOINP* inp);
void cbuscore_detachsndex(UINT port);
