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
    UINT pcmplays[3];       // soundmng_pcmplay calls per effect sound
    UINT soundsyncs;        // buffers taken from the sound stream
    UINT captions;          // sysmng_updatecaption calls
    UINT frames;            // scrnmng_surfunlock calls (composed pictures)
    UINT exitrequests;      // taskmng_exit calls
    bool faketick;          // gettick returns tick instead of the host clock
    UINT32 tick;
    bool fixedtime;         // timemng_gettime returns time instead of the host's
    _SYSTIME time;
    UINT64 soundhash;       // FNV-1a of every sample taken from the sound stream
    UINT64 soundsamples;    // samples taken
    SINT16 mousex;          // host mouse movement not yet taken by the machine
    SINT16 mousey;
    UINT8 mouseb = 0xa0;    // mousemng_getstat's buttons: bit 7 left, bit 5 right, set while up
};

extern HEADLESS headless;

// Back to the state after start-up: nothing recorded, host clock and time.
void headless_reset(void);

// The host mouse: moves by (dx, dy) and holds the buttons (left, right)
// until the machine's next per-frame read.
void headless_mouse(int dx, int dy, bool left, bool right);

// The 24-bit surface the display composes into (RGB, 1280 x 1024 at most).
const UINT8 *headless_surface(int *width, int *height, int *yalign);
