// First register bank of an OPL-family chip: nine two-operator channels and
// the rhythm mode at the chip's internal rate, averaged down to the output
// rate like the OPN generator.
#pragma once

#include "common/vq7types.h"

enum { OPLCH_MAX = 9 };

constexpr UINT32 OPL_CLOCK = 3579545;

typedef struct {
    SINT32 totallevel;    // (127 - TL) x 8
    SINT32 totallevel2;   // less the key-scale attenuation
    SINT32 decaylevel;
    const SINT32* attack;
    const SINT32* decay1;
    const SINT32* release;
    SINT32 freq_cnt;
    SINT32 freq_inc;
    UINT8 multiple;
    UINT8 mode;           // register 20h: bit 5 holds the sustain level
    UINT8 keyscalelevel;  // right shift of the channel's KSL base
    UINT8 keyscalerate;   // 0 or 2
    UINT8 env_mode;
    UINT8 envratio;
    SINT32 env_cnt;
    SINT32 env_end;
    SINT32 env_inc;
    SINT32 env_inc_attack;
    SINT32 env_inc_decay1;
    SINT32 env_inc_release;
    const SINT32* sintable;
} OPLSLOT;

typedef struct {
    OPLSLOT slot[2];      // modulator, carrier
    UINT8 algorithm;      // CNT bit
    UINT8 feedback;       // 8 - FB, or 0
    UINT8 playing;        // bit per slot
    UINT8 kcode;
    SINT32 op1fb;
    SINT32* connect1;
    SINT32* connect2;
    UINT blkfnum;         // block and F-number, 13 bits
    UINT32 keynote;
    UINT32 kslbase;
} OPLCH;

typedef struct {
    UINT playing;
    UINT8 rhythm;         // register BDh
    SINT32 feedback2;     // input of the carrier
    SINT32 outdc;
    SINT32 calcremain;
    UINT noise;           // 23-bit shift register
    SINT32 calc1024;
    OPLCH oplch[OPLCH_MAX];
} _OPLGEN, *OPLGEN;

typedef struct {
    SINT32 fmvol;
    UINT rate;
    UINT ratebit;
    SINT32 sintable[8][1024];
    SINT32 envtable[1024];
    SINT32 envcurve[2048 + 1];
} OPLCFG;

extern OPLCFG oplcfg;

void oplgen_initialize(UINT rate);
void oplgen_setvol(UINT vol);

void oplgen_reset(OPLGEN oplgen, UINT nBaseClock);
void oplgen_setreg(OPLGEN oplgen, UINT reg, UINT8 value);

void oplgen_getpcm(void* hdl, SINT32* pcm, UINT count);
