// The machine's date and time: a virtual clock that runs with emulated
// frames, or the host's time of day.
#pragma once

#include "common/vq7types.h"
#include "x/timemng.h"

struct _CALENDAR {
    _SYSTIME dt;        // the virtual clock
    _SYSTIME realc;     // the last host time read
    UINT steps;         // tenths of a frame towards the next second
    UINT realchg;       // the host time must be read again
};

extern _CALENDAR cal;
static_assert(sizeof(_CALENDAR) == 40);  // saved raw

// Every interface uses 6 BCD bytes: year, month << 4 | weekday, day,
// hour, minute, second.
void calendar_initialize(void);
void calendar_inc(void);
void calendar_set(const UINT8 *bcd);
void calendar_getvir(UINT8 *bcd);
void calendar_getreal(UINT8 *bcd);
void calendar_get(UINT8 *bcd);
