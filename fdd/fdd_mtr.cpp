/*
 * Simulates the floppy drives' head movement: it plays seek sounds and holds fddmtr.busy for a
 * while. fddmtr_seek() starts both, fddmtr_callback() ends the sound event, and the
 * NEVENT_FDBIOSBUSY timer clears the flag through fdbiosout().
 */
#include "fdd/fdd_mtr.h"

#include <cstdlib>

#include "pccore.h"
#include "x/vq7.h"

_FDDMTR fddmtr;

namespace {

constexpr UINT8 MTREVENT_NONE = 0;
// The order of these values matters: a step starts only when curevent is below it, while a longer
// move may replace a step.
constexpr UINT8 MTREVENT_STEP = 80;
constexpr UINT8 MTREVENT_MOVE = 100;
constexpr UINT MTR_STEPMS = 25;
constexpr UINT MTR_MOVEMS = 15;     // per cylinder
constexpr UINT MTR_LONGSEEK = 32;
constexpr UINT MTR_LONGSEEKMS = 166;
constexpr UINT8 MTR_HOMECYL = 42;

void setbusy(SINT32 ms) {
    fddmtr.busy = 1;
    nevent_setbyms(NEVENT_FDBIOSBUSY, ms, fdbiosout, NEVENT_ABSOLUTE);
}

}  // namespace

void fdbiosout(NEVENTITEM item) {
    fddmtr.busy = 0;
}

void fddmtr_initialize(void) {
    fddmtrsnd_play(0, FALSE);
    fddmtr.busy = 0;
    fddmtr.nextevent = 0;
    fddmtr.curevent = MTREVENT_NONE;
    for (auto &h : fddmtr.head) {
        h = MTR_HOMECYL;
    }
}

void fddmtr_reset(void) {
    fddmtr.busy = 0;
    // Without this a timer already running could clear a busy period started after the reset.
    nevent_reset(NEVENT_FDBIOSBUSY);
}

void fddmtr_callback(UINT32 nowtime) {
    // The signed difference survives tick wraparound: now 5 against FFFFFFF0h gives 21, so the
    // event is due.
    if (fddmtr.curevent != MTREVENT_NONE && static_cast<SINT32>(nowtime - fddmtr.nextevent) >= 0) {
        if (fddmtr.curevent == MTREVENT_MOVE) {
            fddmtrsnd_play(0, FALSE);
        }
        fddmtr.curevent = MTREVENT_NONE;
    }
}

void fddmtr_seek(UINT drv, UINT c, UINT size) {
    UINT8 &head = fddmtr.head[drv & 3];
    int old = head;
    // The position is tracked even with MOTOR off, so distances are right once it is switched on.
    head = static_cast<UINT8>(c);
    if (!vq7cfg.MOTOR) {
        if (size != 0) {
            fddmtr.busy = 1;
            nevent_set(NEVENT_FDBIOSBUSY, static_cast<SINT32>(size * pccore.multiple), fdbiosout, NEVENT_ABSOLUTE);
        }
        return;
    }
    UINT distance = static_cast<UINT>(std::abs(static_cast<int>(c) - old));
    // 8,192 bytes take 166 ms and 1,024 take 20; below 50 bytes the result is 0 and sets no busy
    // time.
    SINT32 busyms = static_cast<SINT32>((static_cast<UINT64>(size) * 166) >> 13);
    UINT32 now = gettick();
    if (distance == 1) {
        if (fddmtr.curevent < MTREVENT_STEP) {
            fddmtrsnd_play(1, TRUE);
            fddmtr.curevent = MTREVENT_STEP;
            fddmtr.nextevent = now + MTR_STEPMS;
        }
    } else if (distance > 1) {
        if (fddmtr.curevent != MTREVENT_MOVE) {
            fddmtrsnd_play(0, TRUE);
            fddmtr.curevent = MTREVENT_MOVE;
            fddmtr.nextevent = now + distance * MTR_MOVEMS;
        }
        // A 40-cylinder seek with 1,024 bytes stays busy for 20 + 166 = 186 ms.
        if (distance >= MTR_LONGSEEK) {
            setbusy(busyms + MTR_LONGSEEKMS);
            return;
        }
    }
    if (busyms != 0) {
        setbusy(busyms);
    }
}
