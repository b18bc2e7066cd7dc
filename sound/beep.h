// Beeper: square wave from interval-timer channel 1 gated by the timer output
// and the system port, or playback of counts logged by the timer (mode 0).
#pragma once

#include "common/vq7types.h"

typedef struct {
    UINT rate;
    UINT vol;
    UINT __puchibase;
    UINT samplebase;   // output samples per processor clock, 16.16
} BEEPCFG;

typedef struct {
    UINT32 clock;     // distance from the previous event, 1/65536 sample
    SINT32 enable;
} BPEVENT;

enum {
    BEEPEVENT_MAX = 256,
    BEEPEVENT_SYNC = 128,
    BEEP_DATA_MAX = 1048576
};

// Saved raw as the state section "BEEP": field order and widths are file format.
typedef struct {
    UINT16 cnt;
    UINT16 hz;
    SINT32 buz;
    SINT32 __puchi;
    UINT8 mode;
    UINT8 padding[3];
    SINT32 low;
    SINT32 enable;
    SINT32 lastenable;
    SINT32 lastremain;
    SINT32 lastonevt;
    SINT32 lastclk;
    UINT32 clock;
    UINT32 beep_data_curr_loc;
    UINT32 beep_data_load_loc;
    UINT32 beep_laskclk;
    UINT32 events;
    BPEVENT event[BEEPEVENT_MAX];
} _BEEP, *BEEP;
static_assert(sizeof(_BEEP) == 0x83c);

extern BEEPCFG beepcfg;
extern _BEEP g_beep;

// Counter-sample log, defined and written by the interval timer in counting mode 0.
extern UINT16 beep_data[BEEP_DATA_MAX];
extern UINT32 beep_time[BEEP_DATA_MAX];

void beep_initialize(UINT rate);
void beep_deinitialize();
void beep_setvol(UINT vol);
void beep_changeclock();
void beep_reset();
void beep_hzset(UINT16 cnt);
void beep_modeset();
void beep_eventinit();
void beep_eventreset();
void beep_lheventset(int low);
void beep_oneventset();

void beep_getpcm(void* hdl, SINT32* pcm, UINT count);
