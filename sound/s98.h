// S98 register log. Nothing in the system opens a log, so it stays closed.
#pragma once

#include "common/vq7types.h"

void S98_init();
void S98_put(UINT module, UINT addr, UINT8 data);
BOOL S98_isopened();
void S98_sync();
