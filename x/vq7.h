// Main loop services: the host millisecond clock and the state slots.
#pragma once

#include "common/vq7types.h"

// Host milliseconds from the monotonic clock, wrapping at 2^32.
UINT32 gettick(void);

int flagsave(const char *ext);
int flagload(const char *ext, const char *title, BOOL force);
void flagdelete(const char *ext);
