// Diagnostic dumps of the processor state and memory.
#pragma once

#include "common/vq7types.h"

const char *debugsub_flags(UINT16 flag);
const char *debugsub_regs(void);
void debugsub_status(void);
void debugsub_memorydump(void);
