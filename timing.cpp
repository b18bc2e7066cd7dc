// Frame pacing against the host millisecond clock.
#include "timing.h"

#include "fdd/fdd_mtr.h"
#include "wab/wab.h"
#include "x/vq7.h"

// Counts the frames due from elapsed host milliseconds in 16.16 fixed point. timing_getcount moves
// the stored tick forward, runs the two callbacks and keeps the remainder, while the other two
// readers compute from the same state without changing it.
TIMING timing;

void timing_reset(void)
{
    timing.cnt = 0;
    timing.fraction = 0;
    timing.tick = gettick();
}

UINT32 timing_setrate(UINT lines, UINT crthz)
{
    if (lines != 0) {
        // 8192 / 125 is 65536 / 1000: 24830 Hz and 440 lines give 3698, about 56.4 frames a
        // second.
        timing.msstep = (UINT32)((UINT64)crthz * 8192 / lines / 125);
    }
    return timing.msstep;
}

void timing_setcount(UINT value)
{
    timing.cnt = value;
}

namespace {

// at most one second is counted per reading
inline UINT32 capped(UINT32 elapsed)
{
    return (elapsed < 1000) ? elapsed : 1000;
}

}  // namespace

UINT timing_getcount(void)
{
    const UINT32 now = gettick();
    if (now == timing.tick) {
        return timing.cnt;
    }
    const UINT32 elapsed = now - timing.tick;
    timing.tick = now;
    fddmtr_callback(now);
    wabrly_callback(now);
    // At a msstep of 3698, 17 ms add 62866 and no frame; one more ms makes 66564, one frame with
    // 1028 kept.
    timing.fraction += timing.msstep * capped(elapsed);
    timing.cnt += timing.fraction >> 16;
    timing.fraction &= 0xffff;
    return timing.cnt;
}

UINT timing_getcount_baseclock(void)
{
    const UINT32 elapsed = gettick() - timing.tick;
    if (elapsed == 0) {
        return timing.cnt;
    }
    return timing.cnt + ((timing.fraction + timing.msstep * capped(elapsed)) >> 16);
}

double timing_getcount_raw(void)
{
    const UINT32 elapsed = gettick() - timing.tick;
    if (elapsed == 0) {
        return timing.cnt;
    }
    return timing.cnt + (double)(timing.fraction + timing.msstep * capped(elapsed)) / 65536.0;
}
