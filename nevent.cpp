// Event scheduler.
#include "nevent.h"

#include <climits>
#include <cstring>

#include "cpucore.h"
#include "pccore.h"

// Divides processor time into slices that end when the earliest pending event is due. The ready
// list is sorted by due time and slot clocks count from the slice start; CPU_BASECLOCK is the
// slice length and CPU_REMAINCLOCK what is left, so their difference is the time spent.
// nevent_progress closes a slice, moves expired slots to the wait list, opens the next slice and
// then runs the callbacks, which may set their slots again.
_NEVENT g_nevent;

void nevent_allreset(void)
{
    std::memset(&g_nevent, 0, sizeof(g_nevent));
}

void nevent_get1stevent(void)
{
    if (g_nevent.readyevents) {
        CPU_BASECLOCK = g_nevent.item[g_nevent.level[0]].clock;
    } else {
        CPU_BASECLOCK = NEVENT_MAXCLOCK;
    }
    CPU_REMAINCLOCK = CPU_BASECLOCK;
}

static void nevent_execute(void)
{
    UINT kept = 0;
    for (UINT i = 0; i < g_nevent.waitevents; i++) {
        const NEVENTID id = g_nevent.waitevent[i];
        _NEVENTITEM *item = &g_nevent.item[id];
        if (item->proc != nullptr) {
            item->proc(item);
            // A callback that sets NEVENT_WAIT stays queued for the next slice end; nevent_set
            // zeroes the flag, so setting the slot again ends that.
            if (item->flag & NEVENT_WAIT) {
                g_nevent.waitevent[kept++] = id;
            }
        } else {
            item->flag &= ~NEVENT_WAIT;
        }
        item->flag &= ~NEVENT_SETEVENT;
    }
    g_nevent.waitevents = kept;
}

void nevent_progress(void)
{
    CPU_CLOCK += CPU_BASECLOCK;
    SINT32 nextbase = NEVENT_MAXCLOCK;
    bool flames = false;
    UINT kept = 0;
    for (UINT i = 0; i < g_nevent.readyevents; i++) {
        const NEVENTID id = g_nevent.level[i];
        _NEVENTITEM *item = &g_nevent.item[id];
        if (id == NEVENT_FLAMES) {
            flames = true;
        }
        item->clock -= CPU_BASECLOCK;
        // An expired slot keeps its residue, zero or below, and a relative nevent_set adds to it:
        // -3 plus 100 gives 97, which holds the phase.
        if (item->clock > 0) {
            g_nevent.level[kept++] = id;
            if (nextbase > item->clock) {
                nextbase = item->clock;
            }
        } else {
            // the guard keeps a slot that was re-set while queued from
            // filling the list past its size
            if (!(item->flag & (NEVENT_SETEVENT | NEVENT_WAIT)) &&
                g_nevent.waitevents < NEVENT_MAXEVENTS) {
                g_nevent.waitevent[g_nevent.waitevents++] = id;
            }
            item->flag = (item->flag & ~NEVENT_ENABLE) | NEVENT_SETEVENT;
        }
    }
    g_nevent.readyevents = kept;
    CPU_BASECLOCK = nextbase;
    // An overrun is carried over: with -5 left and a next slice of 1000, 995 remain and 5 count as
    // spent. The list and both clocks must be settled before the callbacks call nevent_set.
    CPU_REMAINCLOCK += nextbase;
    nevent_execute();
    // Without a pending frame event nothing else would end the loop in pccore_exec.
    if (!flames) {
        pcstat.screendispflag = 0;
    }
}

static bool nevent_remove(NEVENTID id)
{
    for (UINT i = 0; i < g_nevent.readyevents; i++) {
        if (g_nevent.level[i] == id) {
            g_nevent.readyevents--;
            std::memmove(&g_nevent.level[i], &g_nevent.level[i + 1],
                         (g_nevent.readyevents - i) * sizeof(g_nevent.level[0]));
            return true;
        }
    }
    return false;
}

void nevent_set(NEVENTID id, SINT32 eventclock, NEVENTCB proc, NEVENTPOSITION absolute)
{
    if ((UINT)id >= NEVENT_MAXEVENTS) {
        return;
    }
    _NEVENTITEM *item = &g_nevent.item[id];
    item->proc = proc;
    item->flag = 0;
    if (absolute == NEVENT_ABSOLUTE) {
        item->clock = (CPU_BASECLOCK - CPU_REMAINCLOCK) + eventclock;
    } else {
        item->clock += eventclock;
    }
    // Removing the slot first keeps it in the list at most once, so the list cannot outgrow its
    // array.
    nevent_remove(id);

    UINT pos = 0;
    // Equal due times queue behind those already there.
    while (pos < g_nevent.readyevents && g_nevent.item[g_nevent.level[pos]].clock <= item->clock) {
        pos++;
    }
    std::memmove(&g_nevent.level[pos + 1], &g_nevent.level[pos],
                 (g_nevent.readyevents - pos) * sizeof(g_nevent.level[0]));
    g_nevent.level[pos] = id;
    g_nevent.readyevents++;

    // Both values move by the same amount, so the time spent is unchanged: 1000 long with 600 left
    // and an event at 500 becomes 500 long with 100 left.
    if (pos == 0) {
        CPU_REMAINCLOCK -= (CPU_BASECLOCK - item->clock);
        CPU_BASECLOCK = item->clock;
    }
}

void nevent_setbyms(NEVENTID id, SINT32 ms, NEVENTCB proc, NEVENTPOSITION absolute)
{
    // from the base clock and multiplier: realclock cannot hold the fastest settings
    const SINT64 perms = (SINT64)(pccore_realclock64() / 1000);
    SINT64 clocks = (SINT64)ms * perms;
    if (clocks > INT32_MAX) {
        clocks = INT32_MAX;
    } else if (clocks < INT32_MIN) {
        clocks = INT32_MIN;
    }
    nevent_set(id, (SINT32)clocks, proc, absolute);
}

// Touches the ready list alone: a slot that has already expired still gets its callback unless
// nevent_waitreset removes it.
void nevent_reset(NEVENTID id)
{
    if ((UINT)id < NEVENT_MAXEVENTS) {
        nevent_remove(id);
    }
}

void nevent_waitreset(NEVENTID id)
{
    for (UINT i = 0; i < g_nevent.waitevents; i++) {
        if (g_nevent.waitevent[i] == id) {
            g_nevent.waitevents--;
            std::memmove(&g_nevent.waitevent[i], &g_nevent.waitevent[i + 1],
                         (g_nevent.waitevents - i) * sizeof(g_nevent.waitevent[0]));
            return;
        }
    }
}

BOOL nevent_iswork(NEVENTID id)
{
    for (UINT i = 0; i < g_nevent.readyevents; i++) {
        if (g_nevent.level[i] == id) {
            return TRUE;
        }
    }
    return FALSE;
}

SINT32 nevent_getremain(NEVENTID id)
{
    if (!nevent_iswork(id)) {
        return -1;
    }
    return g_nevent.item[id].clock - (CPU_BASECLOCK - CPU_REMAINCLOCK);
}

void nevent_forceexecute(NEVENTID id)
{
    if ((UINT)id < NEVENT_MAXEVENTS && g_nevent.item[id].proc != nullptr) {
        g_nevent.item[id].proc(&g_nevent.item[id]);
    }
}

void nevent_forceexit(void)
{
    // Shortens the slice to the time spent, so nevent_progress charges no more than that.
    if (CPU_REMAINCLOCK > 0) {
        CPU_BASECLOCK -= CPU_REMAINCLOCK;
        CPU_REMAINCLOCK = 0;
    }
}

void nevent_changeclock(UINT32 oldclock, UINT32 newclock)
{
    // An old clock below the base clock would make oldmul, the divisor below, zero.
    if (pccore.baseclock == 0 || oldclock < pccore.baseclock) {
        return;
    }
    const UINT64 newmul = newclock / pccore.baseclock;
    const UINT64 oldmul = oldclock / pccore.baseclock;
    // 64-bit products: clock counts times a multiplier overflow 32 bits
    for (UINT i = 0; i < g_nevent.readyevents; i++) {
        _NEVENTITEM *item = &g_nevent.item[g_nevent.level[i]];
        if (item->clock > 0) {
            item->clock = (SINT32)(newmul * (UINT64)item->clock / oldmul);
        }
    }
    CPU_BASECLOCK = (SINT32)((SINT64)newmul * CPU_BASECLOCK / (SINT64)oldmul);
    CPU_REMAINCLOCK = (SINT32)((SINT64)newmul * CPU_REMAINCLOCK / (SINT64)oldmul);
}
