// YM2608 ADPCM (delta-T) unit with its 256 KB sample memory.
#pragma once

#include "common/vq7types.h"

enum {
    ADTIMING_BIT = 11,
    ADTIMING = 1 << ADTIMING_BIT,
    ADPCM_SHIFT = 3
};

typedef struct {
    UINT8 ctrl1;      // 00h
    UINT8 ctrl2;      // 01h
    UINT8 start[2];   // 02h-03h
    UINT8 stop[2];    // 04h-05h
    UINT8 reg06;
    UINT8 reg07;
    UINT8 data;       // 08h
    UINT8 delta[2];   // 09h-0Ah
    UINT8 level;      // 0Bh
    UINT8 limit[2];   // 0Ch-0Dh
    UINT8 reg0e;
    UINT8 reg0f;
    UINT8 flag;       // 10h
    UINT8 reg11;
    UINT8 reg12;
    UINT8 reg13;
} ADPCMREG;
static_assert(sizeof(ADPCMREG) == 20);

// Saved whole in state files: field order and widths are file format.
typedef struct {
    ADPCMREG reg;
    UINT32 pos;
    UINT32 start;
    UINT32 stop;
    UINT32 limit;
    SINT32 level;
    UINT32 base;
    SINT32 samp;
    SINT32 delta;
    SINT32 remain;
    SINT32 step;
    SINT32 out0;
    SINT32 out1;
    SINT32 fb;
    SINT32 pertim;
    UINT8 status;
    UINT8 play;
    UINT8 mask;
    UINT8 fifopos;
    UINT8 fifo[2];
    UINT8 padding[2];
    UINT8 buf[0x40000];
} _ADPCM, *ADPCM;
static_assert(sizeof(_ADPCM) == 262228);

typedef struct {
    UINT rate;
    UINT vol;
} ADPCMCFG;

extern ADPCMCFG adpcmcfg;

void adpcm_initialize(UINT rate);
void adpcm_setvol(UINT vol);

void adpcm_reset(ADPCM ad);
void adpcm_update(ADPCM ad);
void adpcm_setreg(ADPCM ad, UINT reg, UINT8 value);
UINT8 adpcm_status(ADPCM ad);
UINT8 adpcm_readsample(ADPCM ad);
void adpcm_datawrite(ADPCM ad, UINT8 data);

void adpcm_getpcm(void* hdl, SINT32* pcm, UINT count);
void adpcm_getpcm_dummy(void* hdl, SINT32* pcm, UINT count);
