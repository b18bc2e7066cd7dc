// The host's local date and time.
#include "x/hostclock.h"

#include <ctime>

int hostclock_localtime(_SYSTIME *systime)
{
    const time_t now = time(nullptr);
    struct tm tm;
    if (localtime_r(&now, &tm) == nullptr) {
        return FAILURE;
    }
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
