// PCM sample mixer: plays pre-decoded 16-bit mono samples on a user's tracks.
#pragma once

#include "common/vq7types.h"

typedef struct {
    SINT16* sample;   // owned by the user once loaded
    UINT samples;
} PMIXDAT;

typedef struct {
    UINT32 playing;   // bit n: track n sounds
    UINT32 enable;    // tracks that exist (bits 0 .. n-1)
} PMIXHDR;

enum {
    PMIXFLAG_L = 0x0001,
    PMIXFLAG_R = 0x0002,
    PMIXFLAG_LOOP = 0x0004
};

typedef struct {
    const SINT16* pcm;
    UINT remain;
    PMIXDAT data;
    UINT flag;
    SINT32 volume;    // 4096 = unit gain
} PMIXTRK;

// Decodes a sound file held in memory to 16-bit mono at `rate`; 0 or 1.
UINT pcmmix_regist(PMIXDAT* dat, const void* datptr, UINT datsize, UINT rate);
UINT pcmmix_regfile(PMIXDAT* dat, const char* fname, UINT rate);

// Stream source; `hdl` points at a PMIXHDR followed by its PMIXTRK array.
void pcmmix_getpcm(void* hdl, SINT32* pcm, UINT count);
