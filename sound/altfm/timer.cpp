// Timers A and B: periods from the registers, counting in microseconds.
#include <algorithm>
#include <initializer_list>

#include "sound/altfm/timer.h"

namespace FM {

// Runs two down-counters that a chip class programs through registers and advances with Count.
// SetTimerBase must come before the period writes, because these multiply timer_step at once and
// are not recomputed when it changes. Reset leaves timer_step alone, and a count of 0 means a
// stopped timer. Status bits go through the virtual SetStatus and ResetStatus of the derived
// class.
void Timer::Reset() {
    status = 0;
    regtc = 0;
    regta[0] = regta[1] = 0;
    timera = timera_count = 0;
    timerb = timerb_count = 0;
}

void Timer::SetTimerBase(uint clock) {
    // Microseconds per tick in 16.16: a clock of 100000 gives 655360, or 10 us.
    timer_step = clock ? (int32)(65536.0 * 1000000.0 / clock) : 0;
}

void Timer::SetTimerA(uint addr, uint data) {
    regta[addr & 1] = (uint8)data;
    const int32 tmp = (regta[0] << 2) + (regta[1] & 3);
    timera = (int32)((int64_t)timer_step * (1024 - tmp));
}

void Timer::SetTimerB(uint data) {
    // Count takes 4096 per microsecond from this timer against 65536 for timer A, so a tick lasts
    // 16 times longer: with a 10 us step, data 200 gives 56 * 160 = 8960 us.
    timerb = (int32)((int64_t)timer_step * (256 - (int)(data & 0xff)));
}

void Timer::SetTimerControl(uint data) {
    const uint tmp = regtc ^ data;
    regtc = (uint8)data;
    if (data & 0x10) {
        ResetStatus(1);
    }
    if (data & 0x20) {
        ResetStatus(2);
    }
    // Only a change of the start bit loads or clears the count; writing 1 again leaves a running
    // timer undisturbed.
    if (tmp & 0x01) {
        timera_count = (data & 1) ? timera : 0;
    }
    if (tmp & 0x02) {
        timerb_count = (data & 2) ? timerb : 0;
    }
}

bool Timer::Count(int32 us) {
    bool event = false;
    if (timera_count) {
        int64_t c = (int64_t)timera_count - (int64_t)us * 65536;
        if (c <= 0) {
            event = true;
            TimerA();
            if (timera > 0) {
                // Adds whole periods until the count is positive, keeping the overshoot. A 10 us
                // timer advanced by 25 us ends with 5 us left, and its expiries count as one
                // event.
                c += ((-c) / timera + 1) * (int64_t)timera;
            } else {
                c = 0;
            }
            if (regtc & 4) {
                SetStatus(1);
            }
        }
        timera_count = (int32)c;
    }
    if (timerb_count) {
        int64_t c = (int64_t)timerb_count - (int64_t)us * 4096;
        if (c <= 0) {
            event = true;
            if (timerb > 0) {
                c += ((-c) / timerb + 1) * (int64_t)timerb;
            } else {
                c = 0;
            }
            if (regtc & 8) {
                SetStatus(2);
            }
        }
        timerb_count = (int32)c;
    }
    return event;
}

int32 Timer::GetNextEvent() {
    // Rounds up to whole microseconds so that counting the returned time reaches the expiry. With
    // both timers stopped the result is 0.
    const uint32 ta = (uint32)(((int64_t)timera_count + 0xffff) >> 16) - 1;
    const uint32 tb = (uint32)(((int64_t)timerb_count + 0xfff) >> 12) - 1;
    // a stopped timer (0) wraps to the largest value
    return (int32)((ta < tb ? ta : tb) + 1);
}

void Timer::DataSave(RecWriter& w) const {
    w.u8(status);
    w.u8(regtc);
    w.u8(regta[0]);
    w.u8(regta[1]);
    for (int32 v : {timera, timera_count, timerb, timerb_count, timer_step}) {
        w.i32(v);
    }
}

void Timer::DataLoad(RecReader& r) {
    status = r.u8();
    regtc = r.u8();
    regta[0] = r.u8();
    regta[1] = r.u8();
    timera = r.i32();
    timera_count = r.i32();
    timerb = r.i32();
    timerb_count = r.i32();
    timer_step = r.i32();
}

} // namespace FM
