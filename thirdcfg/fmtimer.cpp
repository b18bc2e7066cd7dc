// OPN timers A and B on events 5 and 6; they share the board's interrupt
// line with the 86-PCM.
#include "thirdcfg/fmtimer.h"

#include "io/pic.h"
#include "pccore.h"
#include "sound/pcm86.h"

namespace {

// Indexed by bits 6 and 7 of the jumper value: 40h selects IRQ 13, C0h IRQ 12.
constexpr UINT8 irqtable[4] = {3, 13, 10, 12};

bool is8mhz(void)
{
    return pccore.cpumode & CPUMODE_8MHZ;
}

// The period is the count left up to 1024, scaled to processor clocks. With timera 0, multiple 10
// and no 8 MHz mode, 1024 * 27648 / 625 is cut to 45298, giving 452980.
SINT32 periodA(void)
{
    const UINT k = is8mhz() ? 22464 : 27648;
    return static_cast<SINT32>(pccore.multiple * ((1024 - fmtimer.timera) * k / 625));
}

SINT32 periodB(void)
{
    // Both constants are 16 times those of timer A, so one step of timer B lasts 16 steps of A.
    const UINT k = is8mhz() ? 359424 : 442368;
    return static_cast<SINT32>(pccore.multiple * ((256 - fmtimer.timerb) * k / 625));
}

void setirq(void)
{
    pic_setirq(fmtimer.irq);
}

// One expiry of timer A (bit 0) or B (bit 1); the timer runs on.
void expire(NEVENTITEM item, UINT bit)
{
    if (!(item->flag & NEVENT_SETEVENT)) {
        return;
    }
    // The 86-PCM is asked on each expiry, as its request can raise the shared line when the
    // timer's own is disabled.
    const bool pcm = pcm86gen_intrq();
    // Bits 2 and 3 of register 27h let timers A and B set their status bits; without them the
    // timer runs on silently.
    if (fmtimer.reg & (bit << 2)) {
        fmtimer.status |= static_cast<UINT8>(bit);
        setirq();
    } else if (pcm) {
        setirq();
    }
    if (bit == 1) {
        nevent_set(NEVENT_FMTIMERA, periodA(), fmport_a, NEVENT_RELATIVE);
    } else {
        nevent_set(NEVENT_FMTIMERB, periodB(), fmport_b, NEVENT_RELATIVE);
    }
}

} // namespace

FMTIMER fmtimer;

void fmtimer_reset(UINT jumper)
{
    fmtimer.timera = 0;
    fmtimer.timerb = 0;
    fmtimer.status = 0;
    fmtimer.reg = 0;
    fmtimer.intr = static_cast<UINT8>(jumper & 0xc0);
    fmtimer.irqbit = static_cast<UINT8>(jumper & 0x10);
    fmtimer.irq = irqtable[(jumper >> 6) & 3];
}

void fmtimer_setreg(UINT reg, UINT value)
{
    switch (reg) {
    case 0x24:
        // The ten-bit count arrives in two parts, each keeping the other: 80h here and 3 in
        // register 25h make 515.
        fmtimer.timera = static_cast<UINT16>((value & 0xff) * 4 + (fmtimer.timera & 3));
        break;
    case 0x25:
        fmtimer.timera = static_cast<UINT16>((fmtimer.timera & 0x3fc) + (value & 3));
        break;
    case 0x26:
        fmtimer.timerb = static_cast<UINT8>(value);
        break;
    case 0x27:
        fmtimer.reg = static_cast<UINT8>(value);
        // Bits 4 and 5 clear status bits 0 and 1.
        fmtimer.status &= static_cast<UINT8>(~((value & 0x30) >> 4));
        if (value & 1) {
            // A running timer is not restarted, so rewriting the register to clear a flag doesn't
            // stretch the current period.
            if (!nevent_iswork(NEVENT_FMTIMERA)) {
                nevent_set(NEVENT_FMTIMERA, periodA(), fmport_a, NEVENT_ABSOLUTE);
            }
        } else {
            nevent_reset(NEVENT_FMTIMERA);
        }
        if (value & 2) {
            if (!nevent_iswork(NEVENT_FMTIMERB)) {
                nevent_set(NEVENT_FMTIMERB, periodB(), fmport_b, NEVENT_ABSOLUTE);
            }
        } else {
            nevent_reset(NEVENT_FMTIMERB);
        }
        if (!(value & 3)) {
            pic_resetirq(fmtimer.irq);
        }
        break;
    default:
        break;
    }
}

void fmport_a(NEVENTITEM item)
{
    expire(item, 1);
}

void fmport_b(NEVENTITEM item)
{
    expire(item, 2);
}
