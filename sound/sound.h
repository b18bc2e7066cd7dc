// Sound stream core: one buffer of 32-bit stereo frames, filled in step with
// the emulated processor clock by the registered sources.
#pragma once

#include "common/vq7types.h"

// A source adds (never stores, never clips) `count` stereo frames at `pcm`.
typedef void (*SOUNDCB)(void* hdl, SINT32* pcm, UINT count);

typedef struct {
    UINT rate;          // output rate in Hz
    UINT32 hzbase;      // reduced sample rate
    UINT32 clockbase;   // reduced processor clock
    UINT32 minclock;    // two samples' worth of clocks
    UINT32 lastclock;   // clock up to which samples exist
    UINT writecount;    // samples since the last host hand-off
} SOUNDCFG;

extern SOUNDCFG soundcfg;

enum { SOUND_MAXCALLBACKS = 16 };

UINT sound_create(UINT rate, UINT ms);   // 0 success, 1 failure
void sound_destroy();
void sound_reset();
void sound_changeclock();
void sound_streamregist(void* hdl, SOUNDCB cbfn);
// Withdraws every registration of hdl with cbfn (a source that goes away
// between resets).
void sound_streamunregist(void* hdl, SOUNDCB cbfn);
void sound_sync();
// Continues the stream from the clock position a state file carried; one
// more than two samples back, or ahead, is not trusted: the stream then
// starts at the current clock.
void sound_resume(UINT32 clock);

// The current processor clock position (accumulated + executed in the slice).
UINT32 sound_getclock();

const SINT32* sound_pcmlock();
void sound_pcmunlock(const SINT32* hdl);

UINT sound_recstart(const char* filename);   // 0 success, 1 failure
// FAILURE when the recording could not be written whole.
BOOL sound_recstop();
BOOL sound_isrecording();
