// Host local date and time.
#pragma once

#include "common/vq7types.h"

struct _SYSTIME {
    UINT16 year;
    UINT16 month;       // 1-12
    UINT16 week;        // day of the week, 0 = Sunday
    UINT16 day;
    UINT16 hour;
    UINT16 minute;
    UINT16 second;
    UINT16 milli;
};

// SUCCESS, or FAILURE when the host time cannot be read.
int timemng_gettime(_SYSTIME *systime);
