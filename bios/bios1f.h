// INT 1Fh: block moves between conventional and extended memory.
#pragma once

#include "common/vq7types.h"

void bios0x1f(void);
