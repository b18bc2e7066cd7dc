// Sound Blaster 16 DSP as the machine sees it: its DMA notification.
#pragma once

#include "common/vq7types.h"

void ct1741_initialize(UINT rate);
// DMA start/end notification of device kind CT1741; refuses while no DSP runs.
UINT8 ct1741dmafunc(UINT8 action);
