// Host sound output and the three effect-sound channels.
#pragma once

#include "common/vq7types.h"
#include "sound/morvelle/midiout.h"

enum {
    SOUND_PCMSEEK = 0,      // floppy seek
    SOUND_PCMSEEK1 = 1,     // floppy seek, one step
    SOUND_RELAY1 = 2        // display relay click
};

UINT soundmng_initialize(void);
void soundmng_deinitialize(void);

// Samples per host buffer, or 0 when the output cannot be opened.
UINT soundmng_create(UINT rate, UINT bufmsec);
void soundmng_destroy(void);
void soundmng_reset(void);
void soundmng_play(void);
void soundmng_stop(void);
void soundmng_sync(void);
void soundmng_setreverse(BOOL reverse);

int soundmng_pcmload(UINT num, const char *filename);
void soundmng_pcmvolume(UINT num, int volume);
int soundmng_pcmplay(UINT num, BOOL loop);
void soundmng_pcmstop(UINT num);

// The software synthesizer's instruments for the open output's rate; null
// while the output is closed or when no synthesizer configuration was found.
extern MIDIMOD morvelle_module;
