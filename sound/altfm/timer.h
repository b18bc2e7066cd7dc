// Timers A and B of the OPN/OPM family, the base of every chip class.
#pragma once

#include "sound/altfm/fmtypes.h"
#include "sound/altfm/recio.h"

namespace FM {

constexpr int TIMERDATA_SIZE = 24;

class Timer {
public:
    Timer() : timer_step(0) { Reset(); }
    void Reset();
    bool Count(int32 us);
    int32 GetNextEvent();

    void DataSave(RecWriter& w) const;
    void DataLoad(RecReader& r);

protected:
    virtual void SetStatus(uint bit) = 0;
    virtual void ResetStatus(uint bit) = 0;
    virtual void TimerA() {}

    void SetTimerBase(uint clock);
    void SetTimerA(uint addr, uint data);
    void SetTimerB(uint data);
    void SetTimerControl(uint data);

    uint8 status;
    uint8 regtc;
    uint8 regta[2];
    int32 timera, timera_count;
    int32 timerb, timerb_count;
    int32 timer_step;
};

} // namespace FM
