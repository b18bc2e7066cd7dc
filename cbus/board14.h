// PC-9801-14 music generator board: its timer count (interval-timer channel 3).
#pragma once

#include "common/vq7types.h"

UINT16 board14_pitcount(void);
void board14_allkeymake(void);
