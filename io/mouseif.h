// Bus-mouse interface: a uPD8255 at 7FD9h-7FDFh, interrupt rate at BFDBh, IRQ 13.
#pragma once

#include "common/vq7types.h"
#include "nevent.h"

struct VQ7CFG;

struct uPD8255 {
    UINT8 porta;
    UINT8 portb;
    UINT8 portc;
    UINT8 mode;
};

// Stored raw in the save state.
struct _MOUSEIF {
    uPD8255 upd8255;
    UINT32 lastc;       // clock count up to which movement was released
    UINT32 intrclock;   // interrupt period at rate 0
    UINT32 moveclock;
    SINT16 x;
    SINT16 y;
    SINT16 rx;          // movement of this frame not yet released
    SINT16 ry;
    SINT16 sx;          // movement of this frame from the host
    SINT16 sy;
    SINT16 latch_x;
    SINT16 latch_y;
    UINT8 timing;
    UINT8 rapid;
    UINT8 b;
};

extern _MOUSEIF mouseif;
static_assert(sizeof(_MOUSEIF) == 36);

void mouseif_reset(const VQ7CFG *cfg);
void mouseif_bind(void);
void mouseif_changeclock(void);
// After a state load: the rate and latches limited, the clocks derived anew.
void mouseif_restore(void);
void mouseif_sync(void);
void mouseint(NEVENTITEM item);

void mouseif_o7fd9(UINT port, UINT8 dat);
void mouseif_o7fdb(UINT port, UINT8 dat);
void mouseif_o7fdd(UINT port, UINT8 dat);
void mouseif_o7fdf(UINT port, UINT8 dat);
void mouseif_obfdb(UINT port, UINT8 dat);
UINT8 mouseif_i7fd9(UINT port);
UINT8 mouseif_i7fdb(UINT port);
UINT8 mouseif_i7fdd(UINT port);
