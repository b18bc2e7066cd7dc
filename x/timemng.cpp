// Time manager: the host's local date and time.
#include "x/timemng.h"

#include "x/hostclock.h"

int timemng_gettime(_SYSTIME *systime)
{
    return hostclock_localtime(systime);
}
