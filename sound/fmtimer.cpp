// OPN timers A and B: periods from the chip registers, flags, the interrupt
// line shared with the 86-PCM, and the CSM key-on of timer A.
#include "io/pic.h"
#include "pccore.h"
#include "sound/fmboard.h"
#include "sound/fmtimer.h"
#include "sound/pcm86.h"

namespace {

constexpr UINT8 s_irqtable[4] = {3, 13, 10, 12};

// The second chip record has its own pair of events.
NEVENTID timera_id(POPNA opna) { return (opna == &g_opna[1]) ? NEVENT_FMTIMER2A : NEVENT_FMTIMERA; }
NEVENTID timerb_id(POPNA opna) { return (opna == &g_opna[1]) ? NEVENT_FMTIMER2B : NEVENT_FMTIMERB; }

void raise(POPNA opna) {
    if (opna->s.irq != 0xff) {
        pic_setirq(opna->s.irq);
    }
}

// Timer expiry: bit is the status flag, enable the control bit that lets it through.
void expire(POPNA opna, UINT8 bit, UINT8 enable) {
    const UINT8 ctrl = opna->s.reg[0x27];
    if (opna->s.irq != g_pcm86.irq) {
        if ((ctrl & enable) && !(opna->s.status & bit)) {
            opna->s.status |= bit;
            raise(opna);
        }
        return;
    }
    const BOOL pcmdue = pcm86gen_intrq();
    if (opna->s.status & bit) {
        if (pcmdue) {
            raise(opna);
        }
    } else if (ctrl & enable) {
        opna->s.status |= bit;
        raise(opna);
    } else if (g_pcm86.irqflag) {
        raise(opna);
    }
}

// An expiry `counts` timer steps away; k20 and k25 are the clocks of one
// step at multiple 1, times 625, on the 1996800 Hz and 2457600 Hz families.
void settimer(NEVENTID id, UINT counts, UINT k20, UINT k25, NEVENTCB cb, NEVENTPOSITION absolute) {
    const UINT k = (pccore.cpumode & CPUMODE_8MHZ) ? k20 : k25;
    const UINT64 clocks = (UINT64)(counts * k / 625) * pccore.multiple;
    nevent_set(id, (SINT32)clocks, cb, absolute);
}

} // namespace

void opna_timer(POPNA opna, UINT nIrq, NEVENTID nTimerA, NEVENTID nTimerB) {
    opna->s.intr = (UINT8)(nIrq & 0xc0);
    if (nIrq & 0x10) {
        opna->s.irq = s_irqtable[(nIrq >> 6) & 3];
    }
    g_nevent.item[nTimerA].userData = reinterpret_cast<intptr_t>(opna);
    g_nevent.item[nTimerB].userData = reinterpret_cast<intptr_t>(opna);
}

void set_fmtimeraevent(POPNA opna, NEVENTPOSITION absolute) {
    const UINT a = (opna->s.reg[0x24] << 2) | (opna->s.reg[0x25] & 3);
    settimer(timera_id(opna), 1024 - a, 22464, 27648, fmport_a, absolute);
}

void set_fmtimerbevent(POPNA opna, NEVENTPOSITION absolute) {
    settimer(timerb_id(opna), 256 - opna->s.reg[0x26], 359424, 442368, fmport_b, absolute);
}

void opna_settimer(POPNA opna, UINT8 cData) {
    if (cData & 0x10) {
        opna->s.reg[0x27] &= ~0x10;
        opna->s.status &= ~0x01;
    }
    if (cData & 0x20) {
        opna->s.reg[0x27] &= ~0x20;
        opna->s.status &= ~0x02;
    }
    if (cData & 0x01) {
        if (!nevent_iswork(timera_id(opna))) {
            set_fmtimeraevent(opna, NEVENT_ABSOLUTE);
        }
    } else {
        nevent_reset(timera_id(opna));
    }
    if (cData & 0x02) {
        if (!nevent_iswork(timerb_id(opna))) {
            set_fmtimerbevent(opna, NEVENT_ABSOLUTE);
        }
    } else {
        nevent_reset(timerb_id(opna));
    }
    if (!(cData & 0x03) || (cData & 0x30)) {
        const UINT8 irq = opna->s.irq;
        if (irq != 0xff && !(irq == g_pcm86.irq && g_pcm86.irqflag)) {
            pic_resetirq(irq);
        }
    }
}

void fmport_a(NEVENTITEM item) {
    POPNA opna = reinterpret_cast<POPNA>(item->userData);
    if (opna == nullptr || !(item->flag & NEVENT_SETEVENT)) {
        return;
    }
    expire(opna, 0x01, 0x04);
    set_fmtimeraevent(opna, NEVENT_RELATIVE);
    if ((opna->s.reg[0x27] & 0xc0) == 0x80) {
        opngen_csm(&opna->opngen);
    }
}

void fmport_b(NEVENTITEM item) {
    POPNA opna = reinterpret_cast<POPNA>(item->userData);
    if (opna == nullptr || !(item->flag & NEVENT_SETEVENT)) {
        return;
    }
    expire(opna, 0x02, 0x08);
    set_fmtimerbevent(opna, NEVENT_RELATIVE);
}
