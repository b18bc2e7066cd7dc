// State-file image of the OPL3 chip records and the boards' OPL3 cores.
#pragma once

#include "statsave.h"
#include "x/ext/opl3.h"

int opl3_sfsave(POPL3 opl3, STFLAGH sfh, const SFENTRY* tbl);
int opl3_sfload(POPL3 opl3, STFLAGH sfh, const SFENTRY* tbl);

// The OPL3 component of the sound-board section: the 8 records, then per
// core its image size and image, or a size of 0 when the core does not exist.
int opl3_sfsave_chips(STFLAGH sfh);
int opl3_sfload_chips(STFLAGH sfh);
