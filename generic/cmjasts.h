// Printer-port sound adapter: each byte on the printer data port becomes the
// output level until the next one.
#pragma once

#include "x/commng.h"

enum { CMJAST_EVENTS = 512 };

// One level change, in processor clocks after the last sound synchronisation.
struct JSEVT {
    SINT32 clock;
    SINT32 pcm;
};

struct CMJASTREC {
    _COMMNG cm;
    SINT32 pcm;         // the current level
    SINT32 lastpcm;     // the level at the start of the next sample block
    UINT events;
    JSEVT event[CMJAST_EVENTS];
};
typedef CMJASTREC *CMJAST;

// Null when memory runs out.
COMMNG cmjasts_create(void);
