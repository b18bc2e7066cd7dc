// The host's clocks.
#include "x/hostclock.h"

#include <ctime>

int hostclock_localtime(_SYSTIME *systime)
{
    const time_t now = time(nullptr);
    struct tm tm;
    // Leaves *systime untouched on failure.
    if (localtime_r(&now, &tm) == nullptr) {
        return FAILURE;
    }
    // tm_year counts from 1900 and tm_mon from 0, so 124 and 0 become 2024 and 1.
    systime->year = (UINT16)(tm.tm_year + 1900);
    systime->month = (UINT16)(tm.tm_mon + 1);
    systime->week = (UINT16)tm.tm_wday;
    systime->day = (UINT16)tm.tm_mday;
    systime->hour = (UINT16)tm.tm_hour;
    systime->minute = (UINT16)tm.tm_min;
    systime->second = (UINT16)tm.tm_sec;
    systime->milli = 0;
    return SUCCESS;
}

UINT32 hostclock_tick(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // Cutting to 32 bits wraps after about 49.7 days; unsigned subtraction of ticks still works
    // across one wrap.
    return (UINT32)((UINT64)ts.tv_sec * 1000 + (UINT64)ts.tv_nsec / 1000000);
}
