// AMD-98 board.
#pragma once

#include "common/vq7types.h"

void amd98_initialize(UINT rate);
void amd98_deinitialize(void);
