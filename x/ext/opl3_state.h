// State-file image of an OPL3 chip record.
#pragma once

#include "statsave.h"
#include "x/ext/opl3.h"

int opl3_sfsave(POPL3 opl3, STFLAGH sfh, const SFENTRY* tbl);
int opl3_sfload(POPL3 opl3, STFLAGH sfh, const SFENTRY* tbl);
