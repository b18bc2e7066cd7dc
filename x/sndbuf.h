// Host sound buffers handed from the main thread to the audio thread, and
// the driver setting's text form.
#pragma once

#include "common/vq7types.h"

constexpr UINT SNDBUF_COUNT = 4;

struct sndbuf_t {
    sndbuf_t *next;
    UINT8 *buf;
    UINT size;
    UINT remain;        // bytes not yet played; read position is size - remain
};

// Every buffer is in the filled queue, in the free list, or held by the one
// side that mixes or fills it. lock/unlock guard the two lists.
struct SNDBUFQ {
    sndbuf_t buffer[SNDBUF_COUNT];
    sndbuf_t *first;    // oldest filled buffer
    sndbuf_t **last;    // where the next filled buffer is linked
    sndbuf_t *freelist;
    UINT frame;         // bytes per buffer
    void (*lock)(void);
    void (*unlock)(void);
};

// Adds len bytes of 16-bit samples from src into dst at the given gain (0-128).
typedef void (*SNDMIXFN)(UINT8 *dst, const UINT8 *src, UINT len, int volume);

void sndbufq_init(SNDBUFQ *q, void (*lock)(void), void (*unlock)(void));
// Frees earlier buffers and allocates four of frame bytes, then clears them;
// FAILURE leaves no buffer.
int sndbufq_alloc(SNDBUFQ *q, UINT frame);
void sndbufq_free(SNDBUFQ *q);
// Empties the queue and chains every buffer into the free list (0 first).
void sndbufq_clear(SNDBUFQ *q);
// A free buffer to fill, or null when all are queued.
sndbuf_t *sndbufq_takefree(SNDBUFQ *q);
void sndbufq_queue(SNDBUFQ *q, sndbuf_t *sb);
// The audio side: mixes up to len bytes of queued samples into stream;
// whole buffers at full gain, the closing piece at lastvolume.
void sndbufq_drain(SNDBUFQ *q, UINT8 *stream, UINT len, int lastvolume, SNDMIXFN mix);

// Samples per host buffer for the rate and buffer time; 0 for a rate the
// output does not take.
UINT soundmng_samples(UINT rate, UINT bufmsec);

UINT8 snddrv_drv2num(const char *cfgstring);
const char *snddrv_num2drv(UINT8 num);
