// Calendar clock.
#include "calendar.h"

#include "pccore.h"

// Keeps the machine's date and time in cal and hands them out as six BCD bytes. calendar_inc moves
// the virtual clock on through secinc, while calendar_get picks that clock or the host's time by
// vq7cfg.calendar. calendar_initialize must run first, since it seeds the virtual clock from the
// host.
_CALENDAR cal;

namespace {

UINT8 tobcd(UINT value)
{
    value %= 100;
    return (UINT8)(((value / 10) << 4) | (value % 10));
}

UINT frombcd(UINT8 bcd)
{
    return ((bcd >> 4) * 10) + (bcd & 0x0f);
}

void encode(const _SYSTIME *t, UINT8 *bcd)
{
    bcd[0] = tobcd(t->year);
    bcd[1] = (UINT8)(((t->month & 0x0f) << 4) | (t->week & 0x0f));
    bcd[2] = tobcd(t->day);
    bcd[3] = tobcd(t->hour);
    bcd[4] = tobcd(t->minute);
    bcd[5] = tobcd(t->second);
}

// A month out of range gives 30, so days[] is not indexed outside. Testing year & 3 is enough for
// 1980 to 2079, the years calendar_set can produce.
UINT monthdays(const _SYSTIME *t)
{
    static const UINT8 days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (t->month < 1 || t->month > 12) {
        return 30;
    }
    if (t->month == 2 && (t->year & 3) == 0) {
        return 29;
    }
    return days[t->month - 1];
}

void secinc(_SYSTIME *t)
{
    if (++t->second < 60) {
        return;
    }
    t->second = 0;
    if (++t->minute < 60) {
        return;
    }
    t->minute = 0;
    if (++t->hour < 24) {
        return;
    }
    t->hour = 0;
    t->week = (UINT16)((t->week + 1) % 7);
    if (++t->day <= monthdays(t)) {
        return;
    }
    t->day = 1;
    if (++t->month <= 12) {
        return;
    }
    t->month = 1;
    t->year++;
}

}  // namespace

void calendar_initialize(void)
{
    timemng_gettime(&cal.dt);
    cal.steps = 0;
    cal.realchg = 1;
}

void calendar_inc(void)
{
    cal.realchg = 1;
    // Ten per frame against 564 makes 56.4 frames a second: from 560 the next frame gives 570, the
    // second advances and 6 is carried over.
    cal.steps += 10;
    if (cal.steps > 563) {
        cal.steps -= 564;
        secinc(&cal.dt);
    }
}

void calendar_set(const UINT8 *bcd)
{
    const UINT year = frombcd(bcd[0]);
    // Two-digit years pivot at 80: 79 becomes 2079, 80 becomes 1980.
    cal.dt.year = (UINT16)((year < 80) ? (2000 + year) : (1900 + year));
    cal.dt.month = (UINT16)(bcd[1] >> 4);
    cal.dt.week = (UINT16)(bcd[1] & 0x0f);
    cal.dt.day = (UINT16)frombcd(bcd[2]);
    cal.dt.hour = (UINT16)frombcd(bcd[3]);
    cal.dt.minute = (UINT16)frombcd(bcd[4]);
    cal.dt.second = (UINT16)frombcd(bcd[5]);
}

void calendar_getvir(UINT8 *bcd)
{
    encode(&cal.dt, bcd);
}

void calendar_getreal(UINT8 *bcd)
{
    timemng_gettime(&cal.realc);
    encode(&cal.realc, bcd);
}

void calendar_get(UINT8 *bcd)
{
    if (!vq7cfg.calendar) {
        encode(&cal.dt, bcd);
        return;
    }
    // The host is asked here at most once per calendar_inc.
    if (cal.realchg) {
        cal.realchg = 0;
        timemng_gettime(&cal.realc);
    }
    encode(&cal.realc, bcd);
}
