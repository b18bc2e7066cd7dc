// Tables shared by the FM generator's control and generation modules.
#pragma once

#include "common/vq7types.h"

extern SINT32 opngen_detunetable[8][32];
extern SINT32 opngen_attacktable[94];
extern SINT32 opngen_decaytable[94];
extern const SINT32 opngen_nulltable[32];
