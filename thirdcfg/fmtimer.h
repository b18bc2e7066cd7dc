// The two timers of the OPN chip: registers 24h-27h, expiry events, timer
// flags and the board interrupt.
#pragma once

#include "common/vq7types.h"
#include "nevent.h"

struct FMTIMER {
    UINT16 timera;  // 10 bits: 24h gives bits 2-9, 25h bits 0-1
    UINT8 timerb;
    UINT8 status;   // bit 0 timer A expired, bit 1 timer B expired
    UINT8 reg;      // last value of 27h
    UINT8 intr;     // jumper bits 6-7
    UINT8 irq;
    UINT8 irqbit;   // jumper bit 4, kept for the board
};

extern FMTIMER fmtimer;

// Takes the board's jumper byte: bits 6-7 choose the interrupt line.
void fmtimer_reset(UINT jumper);
void fmtimer_setreg(UINT reg, UINT value);
void fmport_a(NEVENTITEM item);
void fmport_b(NEVENTITEM item);
