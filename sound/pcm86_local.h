// Shared between the 86-PCM control and playback modules.
#pragma once

#include "sound/pcm86.h"

// Clocks x 64 since lastclock. The processor clock wraps at 32 bits, so the
// difference is taken modulo 2^38 (32 bits of clocks, 6 of fraction).
inline UINT64 pcm86_elapsed64(const _PCM86* pcm86, UINT32 now) {
    return ((UINT64)now * 64 - pcm86->lastclock) & 0x3fffffffffULL;
}

// Bytes per frame by (dactrl >> 4) & 7.
extern const UINT8 pcm86_framebytes[8];
// log2 of the bytes per frame by (dactrl >> 4) & 7.
extern const UINT8 pcm86bits[8];
// Latency limit in frames by rate index.
extern const SINT32 pcm86rescue[8];

// Frame size and latency limit after the DAC format (dactrl) changed.
inline void pcm86_setstep(_PCM86* pcm86) {
    pcm86->stepbit = pcm86bits[(pcm86->dactrl >> 4) & 7];
    pcm86->stepmask = (1U << pcm86->stepbit) - 1;
    pcm86->rescue = pcm86rescue[pcm86->fifo & 7] << pcm86->stepbit;
}

// The playback module's under-run counter, cleared by the FIFO event.
void pcm86gen_clearundercounter();
// Raises the FIFO interrupt: reqirq 0, irqflag 1, the line unless none.
void pcm86gen_raiseirq();
