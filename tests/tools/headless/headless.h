// The headless host: quiet stand-ins for the front-end services, recording
// what the machine hands them so that tests and tools can look.
#pragma once

#include <string>
#include <vector>

#include "common/vq7types.h"
#include "x/timemng.h"

struct HEADLESSMSG {
    std::string title;
    std::string text;
    UINT flags;
};

struct HEADLESS {
    std::vector<HEADLESSMSG> msgboxes;
    UINT soundplay;         // soundmng_play calls
    UINT soundstop;         // soundmng_stop calls
    UINT soundsyncs;        // buffers taken from the sound stream
    UINT captions;          // sysmng_updatecaption calls
    UINT frames;            // scrnmng_surfunlock calls (composed pictures)
    UINT8 led;              // last softkbd_led value
    UINT exitrequests;      // taskmng_exit calls
    bool faketick;          // gettick returns tick instead of the host clock
    UINT32 tick;
    bool fixedtime;         // timemng_gettime returns time instead of the host's
    _SYSTIME time;
};

extern HEADLESS headless;

// Back to the state after start-up: nothing recorded, host clock and time.
void headless_reset(void);

// The 24-bit surface the display composes into (RGB, 1280 x 1024 at most).
const UINT8 *headless_surface(int *width, int *height, int *yalign);
