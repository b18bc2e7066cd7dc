// DMA controller (8237A-5 with bank registers) and its transfer pump.
#pragma once

#include "common/vq7types.h"

struct VQ7CFG;

enum {
    DMAEXT_START = 0,
    DMAEXT_END = 1,
    DMAEXT_BREAK = 2
};

enum {
    DMA_MODE_MASK = 0x0c,
    DMA_MODE_VERIFY = 0x00,
    DMA_MODE_WRITE = 0x04,      // device to memory
    DMA_MODE_READ = 0x08,       // memory to device
    DMA_MODE_DEC = 0x20
};

enum {
    DMADEV_NONE = 0,
    DMADEV_2HD = 1,
    DMADEV_2DD = 2,
    DMADEV_SASI = 3,
    DMADEV_SCSI = 4,
    DMADEV_CS4231 = 5,
    DMADEV_CT1741 = 6,
    DMADEV_KINDS = 7
};

typedef void (*DMAOUT)(UINT8 data);         // takes a byte read from memory
typedef UINT8 (*DMAINP)(void);              // gives a byte to write to memory
typedef UINT8 (*DMAEXT)(UINT8 action);      // DMAEXT_*; nonzero accepts

struct DMAPROC {
    DMAOUT outproc;
    DMAINP inproc;
    DMAEXT extproc;
};

struct DMADEV {
    UINT8 device;
    UINT8 channel;
};

struct _DMACH {
    UINT32 startaddr;
    UINT32 lastaddr;
    UINT16 startcount;
    union {
        UINT32 d;
        UINT8 b[4];
    } adrs;
    union {
        UINT16 w;
        UINT8 b[2];
    } leng;
    UINT16 adrsorg;
    UINT16 lengorg;
    UINT8 bound;
    UINT8 action;
    DMAPROC proc;
    UINT8 mode;
    UINT8 sreq;
    UINT8 ready;        // set by the device when it can transfer
    UINT8 mask;
};
typedef struct _DMACH *DMACH;

enum {
    DMAC_MAXDEVICES = 8
};

struct _DMAC {
    _DMACH dmach[8];    // channels 0 to 3 are used
    int lh;             // byte flip-flop
    UINT8 work;         // devices told to start
    UINT8 working;      // channels the pump moves
    UINT8 mask;
    UINT8 stat;         // terminal count per channel
    UINT devices;
    DMADEV device[DMAC_MAXDEVICES];
};
typedef struct _DMAC *DMAC;

extern _DMAC dmac;

void dmac_reset(const VQ7CFG *cfg);
void dmac_bind(void);

void dmac_attach(UINT8 device, UINT8 channel);
void dmac_detach(UINT8 device);
void dmac_procset(void);
void dmac_check(void);
UINT dmac_getdatas(DMACH ch, UINT8 *buf, UINT size);

// One pump step; the V30 form wraps the address within its 64 KB bank.
void dmax86(void);
void dmav30(void);

void dma_dummyout(UINT8 data);
UINT8 dma_dummyin(void);
UINT8 dma_dummyproc(UINT8 action);

void dmac_o01(UINT port, UINT8 dat);
void dmac_o03(UINT port, UINT8 dat);
void dmac_o13(UINT port, UINT8 dat);
void dmac_o15(UINT port, UINT8 dat);
void dmac_o17(UINT port, UINT8 dat);
void dmac_o19(UINT port, UINT8 dat);
void dmac_o1b(UINT port, UINT8 dat);
void dmac_o1d(UINT port, UINT8 dat);
void dmac_o1f(UINT port, UINT8 dat);
void dmac_o21(UINT port, UINT8 dat);
void dmac_o29(UINT port, UINT8 dat);
void dmac_oe05(UINT port, UINT8 dat);
UINT8 dmac_i01(UINT port);
UINT8 dmac_i03(UINT port);
UINT8 dmac_i11(UINT port);
