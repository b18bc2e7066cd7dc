// Frame pacing of the main loop: which frames run, which are drawn, and
// when the loop waits for host time.
#pragma once

#include "common/vq7types.h"

struct FRAMEPACE {
    UINT framecnt;      // frames run since the last frame reset; draw when 0
    UINT waitcnt;       // due frames being waited for (automatic skipping)
    UINT framemax;      // frames per group in automatic skipping, 1-12
};

// What a pacing step does to the host.
struct FRAMEPACEHOST {
    void (*runframe)(BOOL draw);
    void (*sleep)(void);                // about 1 ms, handling pending events
    void (*framereset)(UINT count);     // tool windows and caption
};

extern FRAMEPACE framepace;

void framepace_init(void);
// One step: runs at most one frame (or waits), reading the skip settings.
void framepace_step(const FRAMEPACEHOST *host, UINT8 nowait, UINT8 drawskip);
