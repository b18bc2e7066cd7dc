// GPIB board.
#pragma once

#include "common/vq7types.h"

struct VQ7CFG;

void gpibio_initialize(void);
void gpibio_shutdown(void);
void gpibio_reset(const VQ7CFG *cfg);
void gpibio_bind(void);
