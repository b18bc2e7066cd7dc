// The interval-timer channels of the music boards (3 for the PC-9801-14,
// 4 for the AMD-98) on the event NEVENT_MUSICGEN: counts at or below
// `lowest` mean 65536; the 2.4576 MHz clock family is scaled by 16/13 so that
// both families count at the same rate.
#pragma once

#include <climits>

#include "nevent.h"
#include "pccore.h"

inline void musicgen_setevent(UINT32 count, UINT32 lowest, UINT64 scale, NEVENTCB cb,
                              NEVENTPOSITION absolute) {
    if (count <= lowest) {
        count = 0x10000;
    }
    UINT64 clk = (UINT64)count * pccore.multiple;
    if (!(pccore.cpumode & CPUMODE_8MHZ)) {
        clk = clk * 16 / 13;
    }
    clk *= scale;
    nevent_set(NEVENT_MUSICGEN, (clk > (UINT64)INT32_MAX) ? INT32_MAX : (SINT32)clk, cb, absolute);
}
