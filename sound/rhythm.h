// YM2608 rhythm unit: six drum samples from the BIOS folder on mixer tracks.
#pragma once

#include "common/vq7types.h"
#include "sound/pcmmix.h"

enum { RHYTHM_DRUMS = 6 };

typedef struct {
    UINT rate;
    UINT pcmexist;
    PMIXDAT pcm[RHYTHM_DRUMS];
    UINT vol;
    UINT voltbl[96];
} RHYTHMCFG;

extern RHYTHMCFG rhythmcfg;

typedef struct {
    PMIXHDR hdr;
    PMIXTRK trk[RHYTHM_DRUMS];
    UINT vol;
    UINT8 trkvol[8];
} _RHYTHM, *RHYTHM;

void rhythm_initialize(UINT rate);
void rhythm_deinitialize();
UINT rhythm_getcaps();
void rhythm_setvol(UINT vol);

void rhythm_reset(RHYTHM rhy);
void rhythm_bind(RHYTHM rhy);
void rhythm_update(RHYTHM rhy);
void rhythm_setreg(RHYTHM rhy, UINT reg, UINT8 value);
