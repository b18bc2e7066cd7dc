// TMS3631 tone generator of the PC-9801-14: eight channels from a fixed
// note table, two plain square waves and six four-footage organ voices.
#pragma once

#include "common/vq7types.h"

typedef struct {
    UINT32 freq;    // phase increment per quarter sample, 0 = silent
    UINT32 count;
} TMSCH;

typedef struct {
    TMSCH ch[8];
    UINT8 enable;   // bit n: channel n sounds
} _TMS3631, *TMS3631;

typedef struct {
    SINT32 left;        // level of channels 0-1 on each side
    SINT32 right;
    SINT32 feet[16];    // output by the four footage bits
    UINT32 freqtbl[64]; // phase increment by key code
} TMS3631CFG;

extern TMS3631CFG tms3631cfg;

void tms3631_initialize(UINT rate);
void tms3631_setvol(const UINT8* vol);
void tms3631_reset(TMS3631 tms);
void tms3631_setkey(TMS3631 tms, UINT8 ch, UINT8 key);
void tms3631_setenable(TMS3631 tms, UINT8 enable);
void tms3631_getpcm(void* hdl, SINT32* pcm, UINT count);
