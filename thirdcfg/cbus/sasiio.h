// SASI hard-disk interface: data port 80h, control/status port 82h, 256-byte
// sectors by port or DMA channel 0, completion on IRQ 9, ROM at D0000h.
#pragma once

#include "common/vq7types.h"
#include "nevent.h"

struct VQ7CFG;

enum {
    SASIPHASE_FREE = 0,
    SASIPHASE_CMD = 1,
    SASIPHASE_C2 = 2,
    SASIPHASE_SENSE = 3,
    SASIPHASE_READ = 4,
    SASIPHASE_WRITE = 5,
    SASIPHASE_STAT = 6,
    SASIPHASE_MSG = 7
};

struct SASIIO {
    UINT8 phase;
    UINT8 ocr;
    UINT8 stat;
    UINT8 error;
    UINT8 unit;
    UINT8 intflag;
    UINT8 cmd[6];
    UINT cmdpos;
    UINT8 sense[4];
    UINT sensepos;
    UINT c2pos;
    SINT32 sector;
    SINT32 blocks;
    UINT datpos;
    UINT datsize;
    UINT8 buf[256];
};

extern SASIIO sasiio;

// The interface ROM placed at D0000h when "sasi.rom" is not usable.
extern const UINT8 sasiio_builtinrom[215];

void sasiio_reset(const VQ7CFG *cfg);
void sasiio_bind(void);
void sasiioint(NEVENTITEM item);

void sasiio_o80(UINT port, UINT8 dat);
void sasiio_o82(UINT port, UINT8 dat);
UINT8 sasiio_i80(UINT port);
UINT8 sasiio_i82(UINT port);

// Procedures of DMA device DMADEV_SASI.
void sasi_datawrite(UINT8 data);
UINT8 sasi_dataread(void);
UINT8 sasi_dmafunc(UINT8 func);
