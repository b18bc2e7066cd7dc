// INT 1Ch: calendar, interval timer and high-resolution timer count.
#pragma once

#include "common/vq7types.h"

void bios0x1c(void);
