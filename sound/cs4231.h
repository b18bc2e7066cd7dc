// CS4231 codec record (PCM of the PC-9801-118, Mate-X PCM and Wave Star).
#pragma once

#include <cstddef>

#include "common/vq7types.h"
#include "nevent.h"

typedef struct {
    UINT8 adc_l;
    UINT8 adc_r;
    UINT8 aux1_l;
    UINT8 aux1_r;
    UINT8 aux2_l;
    UINT8 aux2_r;
    UINT8 dac_l;
    UINT8 dac_r;
    UINT8 datafmt;
    UINT8 iface;
    UINT8 pinctrl;
    UINT8 errorstatus;
    UINT8 mode_id;
    UINT8 loopctrl;
    UINT8 playcount[2];
    UINT8 featurefunc[2];
    UINT8 line_l;
    UINT8 line_r;
    UINT8 timer[2];
    UINT8 reserved1;
    UINT8 reserved2;
    UINT8 featurestatus;
    UINT8 chipid;
    UINT8 monoinput;
    UINT8 reserved3;
    UINT8 cap_datafmt;
    UINT8 reserved4;
    UINT8 cap_basecount[2];
} CS4231REG;
static_assert(sizeof(CS4231REG) == 32);

enum { CS4231_BUFFERS = 2048 };

// Saved as a raw image in state files: field order and widths are file format.
typedef struct {
    UINT bufsize;
    UINT bufdatas;
    UINT bufpos;
    UINT bufwpos;
    UINT32 pos12;
    UINT32 step12;
    UINT8 enable;
    UINT8 portctrl;
    UINT8 dmairq;
    UINT8 dmach;
    UINT16 port[16];
    UINT8 adrs;
    UINT8 index;
    UINT8 intflag;
    UINT8 outenable;
    UINT8 extfunc;
    UINT8 extindex;
    UINT16 timer;
    SINT32 timercounter;
    CS4231REG reg;
    UINT8 buffer[CS4231_BUFFERS];
    UINT8 devvolume[256];
    SINT32 totalsample;
} _CS4231, *CS4231;
static_assert(sizeof(_CS4231) == 2412);
static_assert(offsetof(_CS4231, reg) == 72);
static_assert(offsetof(_CS4231, devvolume) == 2152);

typedef struct {
    UINT rate;
} CS4231CFG;

// Playback values outside the saved record.
typedef struct {
    SINT32 DACvolume_L;       // 0..1024
    SINT32 DACvolume_R;
    int DACvolumereg_L;       // register value the gain is from, -1 = none
    int DACvolumereg_R;
    int playcountsmp_Ictl;    // DMA event period in output samples
    int calpenflag;           // driver patterns of index-9 writes
    int w31play;
    UINT32 playcount_adjustcounter;
    int playcount_adjustcounter2;
    int bufdelaycounter;      // calls that still play after a stop
} CS4231WORK;

extern CS4231WORK cs4231work;

// Bytes per sample frame by data format (datafmt >> 4).
extern const UINT8 cs4231_playcountshift[16];

extern CS4231CFG cs4231cfg;
extern _CS4231 cs4231;

void cs4231_initialize(UINT rate);
void cs4231_reset();
void cs4231_update();
void cs4231_setvol(UINT vol);
void cs4231_control(UINT idx, UINT8 dat);
void cs4231_datasend(UINT8 dat);
UINT8 cs4231dmafunc(UINT8 func);
void cs4231_dma(NEVENTITEM item);
void cs4231_getpcm(void* hdl, SINT32* pcm, UINT count);
