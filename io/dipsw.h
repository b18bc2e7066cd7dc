// Software DIP-switch ports 841Eh-8E1Eh (reached through the dispatcher's
// default handlers); every byte written must have odd parity.
#pragma once

#include "common/vq7types.h"

void dipsw_w8(UINT port, UINT8 value);
UINT8 dipsw_r8(UINT port);
