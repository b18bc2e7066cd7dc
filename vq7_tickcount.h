// Host monotonic clock in nanoseconds.
#pragma once

#include "common/vq7types.h"

// Offers monotonic nanosecond counts, absolute or since initialization, and two calls that return
// through a pointer.
void VQ7_TickCount_Initialize(void);
SINT64 VQ7_TickCount_GetCount(void);
SINT64 VQ7_TickCount_GetCountFromInit(void);
SINT64 VQ7_TickCount_GetFrequency(void);

BOOL QueryPerformanceCounter(SINT64 *count);
BOOL QueryPerformanceFrequency(SINT64 *freq);
