// The host's clocks, shared by the programs and the test host.
#pragma once
#include "x/timemng.h"

// FAILURE when the host cannot break its clock down into local time.
int hostclock_localtime(_SYSTIME *systime);

// Milliseconds of the monotonic clock (wraps).
UINT32 hostclock_tick(void);
