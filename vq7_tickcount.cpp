// Host monotonic clock in nanoseconds.
#include "vq7_tickcount.h"

#include <ctime>

// Reads CLOCK_MONOTONIC as one 64-bit nanosecond count, so setting the wall clock does not make it
// jump. Initialization stores the count that VQ7_TickCount_GetCountFromInit subtracts; until then
// the difference is the plain count.
static SINT64 initcount;

SINT64 VQ7_TickCount_GetCount(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // Widened before multiplying, as the product passes 32 bits from 3 seconds on.
    return (SINT64)ts.tv_sec * 1000000000 + (SINT64)ts.tv_nsec;
}

void VQ7_TickCount_Initialize(void)
{
    initcount = VQ7_TickCount_GetCount();
}

SINT64 VQ7_TickCount_GetCountFromInit(void)
{
    return VQ7_TickCount_GetCount() - initcount;
}

SINT64 VQ7_TickCount_GetFrequency(void)
{
    struct timespec res;
    if (clock_getres(CLOCK_MONOTONIC, &res) != 0) {
        return 1000000000;
    }
    const SINT64 ns = (SINT64)res.tv_sec * 1000000000 + (SINT64)res.tv_nsec;
    return (ns > 0) ? (1000000000 / ns) : 1000000000;
}

BOOL QueryPerformanceCounter(SINT64 *count)
{
    *count = VQ7_TickCount_GetCount();
    return TRUE;
}

BOOL QueryPerformanceFrequency(SINT64 *freq)
{
    *freq = VQ7_TickCount_GetFrequency();
    return TRUE;
}
