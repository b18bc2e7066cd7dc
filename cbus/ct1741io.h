// CT1741 DSP of the Sound Blaster 16: command/data ports, reply queue, DMA
// playback through a 1 KB ring, direct output and interrupts.
#pragma once

#include <cstddef>

#include "common/vq7types.h"
#include "nevent.h"

enum DSP_MODES : UINT32 {
    DSP_MODE_NONE = 0,
    DSP_MODE_DAC = 1,
    DSP_MODE_DMA = 2,
    DSP_MODE_DMA_PAUSE = 3,
    DSP_MODE_DMA_MASKED = 4
};

enum DMA_MODES : UINT32 {
    DSP_DMA_NONE = 0,
    DSP_DMA_2 = 1,
    DSP_DMA_3 = 2,
    DSP_DMA_4 = 3,
    DSP_DMA_8 = 4,
    DSP_DMA_16 = 5,
    DSP_DMA_16_ALIASED = 6
};

enum {
    DSP_STATUS_NORMAL = 0,
    DSP_STATUS_RESET = 1,
    DSP_STATUS_SPECIAL = 2      // after the reset byte C6h
};

enum { DSP_BUFSIZE = 1024 };

// Part of the board record, saved with it: layout is file format.
struct DMA_INFO {
    UINT8 stereo;
    UINT8 sign;
    UINT8 autoinit;
    UINT8 reserved1;
    DMA_MODES mode;
    UINT32 rate;
    UINT32 mul;
    UINT32 total;
    UINT32 left;
    UINT32 min;
    UINT8 buf[2048];
    UINT32 chan;        // the channel follows the board's dmach; kept for the layout
    UINT32 remain_size;
    UINT32 bufsize;
    UINT32 bufdatas;
    UINT32 bufpos;
    UINT32 bufwpos;
    UINT32 pos12;
    UINT32 step12;
    UINT8 buffer[DSP_BUFSIZE];
    UINT32 rate2;
    UINT8 lastautoinit;
    UINT8 last16mode;
    UINT8 reserved2[2];
    UINT32 laststartcount;
    UINT32 laststartaddr;
};
static_assert(sizeof(DMA_INFO) == 3148);
static_assert(offsetof(DMA_INFO, chan) == 2076 && offsetof(DMA_INFO, buffer) == 2108);

struct DSPQUEUE {
    UINT8 data[64];
    UINT32 pos;
    UINT32 used;
};

struct DSP_INFO {
    DMA_INFO dma;
    UINT8 state;
    UINT8 cmd;
    UINT8 cmd_len;
    UINT8 cmd_in_pos;
    UINT8 cmd_in[64];
    DSPQUEUE in;
    DSPQUEUE out;
    UINT8 test_register;
    UINT8 reserved1[3];
    UINT32 write_busy;
    DSP_MODES mode;
    UINT32 freq;
    UINT8 dmairq;
    UINT8 dmach;
    UINT8 cmd_o;
    UINT8 reserved2;
    SINT32 smpcounter2;
    SINT32 smpcounter;
    UINT8 speaker;
    UINT8 uartmode;
    UINT8 reserved3[2];
};
static_assert(sizeof(DSP_INFO) == 3392);
static_assert(offsetof(DSP_INFO, in) == 3216 && offsetof(DSP_INFO, out) == 3288);
static_assert(offsetof(DSP_INFO, write_busy) == 3364 && offsetof(DSP_INFO, freq) == 3372);
static_assert(offsetof(DSP_INFO, smpcounter2) == 3380 && offsetof(DSP_INFO, speaker) == 3388);

void ct1741_initialize(UINT rate);
void ct1741io_reset(void);
void ct1741io_bind(void);
void ct1741io_unbind(void);
// Whether a DSP state from a state file holds usable positions and modes.
bool ct1741_validstate(const DSP_INFO &dsp);

void ct1741_set_dma_irq(UINT8 value);
UINT8 ct1741_get_dma_irq(void);
void ct1741_set_dma_ch(UINT8 value);
UINT8 ct1741_get_dma_ch(void);

// DMA start/end notification of device kind CT1741.
UINT8 ct1741dmafunc(UINT8 action);
void ct1741_dma(NEVENTITEM item);
