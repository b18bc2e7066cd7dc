// Head movement of the floppy drives: seek sounds and the floppy BIOS busy time.
#pragma once

#include "common/vq7types.h"
#include "nevent.h"

struct _FDDMTR {
    SINT32 busy;        // the floppy BIOS reports busy while set
    UINT8 head[4];      // head cylinder per drive as the sound logic sees it
    UINT32 nextevent;   // host ms at which the running sound event ends
    UINT8 curevent;     // 0 none, 80 one step, 100 several steps
};

extern _FDDMTR fddmtr;

void fddmtr_initialize(void);
void fddmtr_reset(void);
void fddmtr_callback(UINT32 nowtime);
void fddmtr_seek(UINT drv, UINT c, UINT size);
void fdbiosout(NEVENTITEM item);

void fddmtrsnd_initialize(UINT rate);
void fddmtrsnd_bind(void);
void fddmtrsnd_deinitialize(void);
void fddmtrsnd_play(UINT num, BOOL play);
