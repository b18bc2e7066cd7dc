// Timers A and B of an OPN/OPNA chip record on the event scheduler.
#pragma once

#include "common/vq7types.h"
#include "nevent.h"

struct tagOpna;

void opna_timer(tagOpna* opna, UINT nIrq, NEVENTID nTimerA, NEVENTID nTimerB);
void opna_settimer(tagOpna* opna, UINT8 cData);
void set_fmtimeraevent(tagOpna* opna, NEVENTPOSITION absolute);
void set_fmtimerbevent(tagOpna* opna, NEVENTPOSITION absolute);

// Event callbacks; the record is the event's user data.
void fmport_a(NEVENTITEM item);
void fmport_b(NEVENTITEM item);
