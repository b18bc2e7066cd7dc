// Event scheduler: cuts processor time into slices that end at the next
// due device event. Times are processor clocks.
#pragma once

#include "common/vq7types.h"

enum tagNEventId {
    NEVENT_FLAMES = 0,
    NEVENT_ITIMER = 1,
    NEVENT_BEEP = 2,
    NEVENT_RS232C = 3,
    NEVENT_MUSICGEN = 4,
    NEVENT_FMTIMERA = 5,
    NEVENT_FMTIMERB = 6,
    NEVENT_FMTIMER2A = 7,
    NEVENT_FMTIMER2B = 8,
    NEVENT_MOUSE = 13,
    NEVENT_KEYBOARD = 14,
    NEVENT_MIDIWAIT = 15,
    NEVENT_MIDIINT = 16,
    NEVENT_PICMASK = 17,
    NEVENT_S98TIMER = 18,
    NEVENT_CS4231 = 19,
    NEVENT_GDCSLAVE = 20,
    NEVENT_FDBIOSBUSY = 21,
    NEVENT_FDCINT = 22,
    NEVENT_PC9861CH1 = 23,
    NEVENT_PC9861CH2 = 24,
    NEVENT_86PCM = 25,
    NEVENT_SASIIO = 26,
    NEVENT_SCSIIO = 27,
    NEVENT_CDWAIT = 28,
    NEVENT_CT1741 = 29,
    NEVENT_FDCSTATE = 32,
    NEVENT_WABSNDOFF = 33,
    NEVENT_HRTIMER = 34,
    NEVENT_MAXEVENTS = 35
};
typedef enum tagNEventId NEVENTID;

enum tagNEventPosition {
    NEVENT_RELATIVE = 0,    // from the slot's previous due time (keeps the phase)
    NEVENT_ABSOLUTE = 1     // from now
};
typedef enum tagNEventPosition NEVENTPOSITION;

enum {
    NEVENT_ENABLE = 0x0001,
    NEVENT_SETEVENT = 0x0002,   // expired, queued for its callback
    NEVENT_WAIT = 0x0004        // call again at the next slice end
};

// Slice length when nothing is pending.
constexpr SINT32 NEVENT_MAXCLOCK = 0x400000;

struct _NEVENTITEM;
typedef struct _NEVENTITEM *NEVENTITEM;
typedef void (*NEVENTCB)(NEVENTITEM item);

struct _NEVENTITEM {
    SINT32 clock;       // clocks from the slice start until due
    UINT32 flag;
    NEVENTCB proc;
    intptr_t userData;
};

struct _NEVENT {
    UINT readyevents;
    UINT waitevents;
    NEVENTID level[NEVENT_MAXEVENTS];
    NEVENTID waitevent[NEVENT_MAXEVENTS];
    _NEVENTITEM item[NEVENT_MAXEVENTS];
};

extern _NEVENT g_nevent;

void nevent_allreset(void);
void nevent_get1stevent(void);
void nevent_progress(void);
void nevent_changeclock(UINT32 oldclock, UINT32 newclock);

void nevent_set(NEVENTID id, SINT32 eventclock, NEVENTCB proc, NEVENTPOSITION absolute);
void nevent_setbyms(NEVENTID id, SINT32 ms, NEVENTCB proc, NEVENTPOSITION absolute);
void nevent_reset(NEVENTID id);
void nevent_waitreset(NEVENTID id);
BOOL nevent_iswork(NEVENTID id);
SINT32 nevent_getremain(NEVENTID id);
void nevent_forceexecute(NEVENTID id);
void nevent_forceexit(void);
