// Host mouse as the bus-mouse interface reads it.
#pragma once

#include "common/vq7types.h"

// Button bits (bit 7 left, bit 5 right, set while released); stores the
// movement since the last call, clearing it when asked.
UINT8 mousemng_getstat(SINT16 *x, SINT16 *y, int clear);
