// uPD4990 calendar chip at port 20h, and the high-resolution timer at 128h.
#pragma once

#include "common/vq7types.h"
#include "nevent.h"

struct VQ7CFG;

struct _UPD4990 {
    UINT8 last;
    UINT8 cmd;
    UINT8 serial;
    UINT8 parallel;
    UINT8 reg[8];
    UINT pos;
    UINT8 cdat;         // the output bit, read through the system port
    UINT8 regsft;
};
typedef struct _UPD4990 *UPD4990;

struct _UPD4990HRT {
    UINT32 hrtimerdiv;      // 16, 32, 64, or 0 when stopped
    UINT32 hrtimerclock;
    UINT32 hrtimerclock32;  // nonzero keeps the BIOS time counter
    // events since the last interrupt and since the reset: a saved state
    // carries the phase of both
    UINT32 clockcounter;
    UINT32 clockcounter32;
};
typedef struct _UPD4990HRT *UPD4990HRT;
static_assert(sizeof(_UPD4990) == 20 && sizeof(_UPD4990HRT) == 20);  // saved raw

extern _UPD4990 uPD4990;
extern _UPD4990HRT uPD4990HRT;
extern int io22value;

void uPD4990_reset(const VQ7CFG *cfg);
void uPD4990_bind(void);
void upd4990_hrtimer_count(void);
void upd4990_hrtimer_proc(NEVENTITEM item);

void upd4990_o20(UINT port, UINT8 dat);
void upd4990_o22(UINT port, UINT8 dat);
UINT8 upd4990_i22(UINT port);
void upd4990_o128(UINT port, UINT8 dat);
UINT8 upd4990_i128(UINT port);
