// Decoder of sound files held in memory (RIFF WAVE: PCM, MS ADPCM, IMA ADPCM)
// into 16-bit PCM at a chosen rate and channel count.
#pragma once

#include "common/vq7types.h"

typedef struct _getsnd _GETSND;
typedef _GETSND* GETSND;

typedef UINT (*GSDEC)(GETSND hdl, void* buf);
typedef void (*GSDECEND)(GETSND hdl);
typedef void* (*GSCNV)(GETSND hdl, void* pcm, void* pcmterm);

struct _getsnd {
    UINT8* work;
    UINT8* buffer;
    void* buf;
    UINT remain;
    long mrate;
    long rem;
    long pcml;
    long pcmr;
    const UINT8* datptr;
    UINT datsize;
    void* snd;
    GSDEC dec;
    GSDECEND decend;
    GSCNV cnv;
    UINT samplingrate;
    UINT channels;
    UINT bit;
    UINT blocksamples;
    UINT blocksize;
};

GETSND getsnd_create(const void* datptr, UINT datsize);
void getsnd_destroy(GETSND hdl);
UINT getsnd_setmixproc(GETSND hdl, UINT samprate, UINT channels);   // 0 or 1
UINT getsnd_getpcmbyleng(GETSND hdl, void* pcm, UINT leng);
