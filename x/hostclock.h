// The host's local date and time, shared by the programs and the test host.
#pragma once
#include "x/timemng.h"

// FAILURE when the host cannot break its clock down into local time.
int hostclock_localtime(_SYSTIME *systime);
