// Frame pacing against the host millisecond clock.
#pragma once

#include "common/vq7types.h"

struct TIMING {
    UINT32 tick;        // host milliseconds of the last update
    UINT32 msstep;      // frames per millisecond, 16.16 fixed point
    UINT cnt;           // whole frames due
    UINT32 fraction;    // below 65536
};

extern TIMING timing;

void timing_reset(void);
UINT32 timing_setrate(UINT lines, UINT crthz);
void timing_setcount(UINT value);
UINT timing_getcount(void);
UINT timing_getcount_baseclock(void);
double timing_getcount_raw(void);
