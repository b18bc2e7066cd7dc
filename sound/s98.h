// S98 register log: the chips' register writes with 1 ms timing, behind a
// header describing the installed board and a dump of the first OPNA.
#pragma once

#include "common/vq7types.h"

// Records are {device byte, register, value}: device index x 2, plus 1 for
// a chip's second register bank.
void S98_init();
UINT S98_open(const char* filename);   // 0 success, 1 failure
void S98_close();
void S98_trash();
void S98_put(UINT module, UINT addr, UINT8 data);
BOOL S98_isopened();
void S98_sync();
