// PC-9861K RS-232C board.
#pragma once

#include "common/vq7types.h"

struct VQ7CFG;

void pc9861k_initialize(void);
void pc9861k_deinitialize(void);
void pc9861k_reset(const VQ7CFG *cfg);
void pc9861k_bind(void);
void pc9861k_midipanic(void);
