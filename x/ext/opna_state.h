// State-file image of an OPNA chip record.
#pragma once

#include "statsave.h"
#include "x/ext/opna.h"

int opna_sfsave(PCOPNA opna, STFLAGH sfh, const SFENTRY* tbl);
int opna_sfload(POPNA opna, STFLAGH sfh, const SFENTRY* tbl);
