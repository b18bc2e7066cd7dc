// Port dispatcher: routes every processor port access to the handler a
// device attached, charges the bus time, and resets and binds the chipset.
#pragma once

#include "common/vq7types.h"

struct VQ7CFG;

typedef void (*IOOUT)(UINT port, UINT8 dat);
typedef UINT8 (*IOINP)(UINT port);

// Rows of the device tables.
typedef void (*IOCBFN)(void);
typedef void (*IORESETFN)(const VQ7CFG *cfg);

enum {
    IOFUNC_SYS = 0x01,  // the shared page of the partly decoded system ports
    IOFUNC_SND = 0x02,  // private page made for sound-board ports
    IOFUNC_EXT = 0x04   // private page made for single-port attachments
};

struct _IOFUNC {
    IOOUT ioout[256];
    IOINP ioinp[256];
    UINT type;
    UINT port;
};
typedef struct _IOFUNC *IOFUNC;

struct _IOCORE {
    IOFUNC base[256];   // page per high byte of the port; mirrors share one
    UINT busclock;      // clocks charged per access
    // Off on the machine. The processor test runners set it to see every
    // word and doubleword access in the byte tables, past the devices that
    // decode them whole.
    bool splitwide;
};

extern _IOCORE iocore;

struct TERMTBL {
    const UINT8 *item;
    UINT items;
};

// 16-bit access rule of each low port byte (0: two byte accesses).
extern UINT8 ioterminate[256];

// start and wiring
void iocore_create(void);
void iocore_destroy(void);
int iocore_build(void);
void iocore_reset(const VQ7CFG *cfg);
void iocore_bind(void);
void iocore_cbreset(const IORESETFN *table, UINT count, const VQ7CFG *cfg);
void iocore_cbbind(const IOCBFN *table, UINT count);

// attaching: SUCCESS, or FAILURE when a page copy cannot be made
int iocore_attachout(UINT port, IOOUT func);
int iocore_attachinp(UINT port, IOINP func);
int iocore_detachout(UINT port);
int iocore_detachinp(UINT port);
int iocore_attachcmnoutex(UINT port, UINT mask, const IOOUT *func, UINT funcs);
int iocore_attachcmninpex(UINT port, UINT mask, const IOINP *func, UINT funcs);
int iocore_attachsysoutex(UINT port, UINT mask, const IOOUT *func, UINT funcs);
int iocore_attachsysinpex(UINT port, UINT mask, const IOINP *func, UINT funcs);
int iocore_attachsndout(UINT port, IOOUT func);
int iocore_attachsndinp(UINT port, IOINP func);
int iocore_detachsndout(UINT port);
int iocore_detachsndinp(UINT port);

// access by the processor
void iocore_out8(UINT port, UINT dat);
UINT8 iocore_inp8(UINT port);
void iocore_out16(UINT port, UINT dat);
UINT16 iocore_inp16(UINT port);
void iocore_out32(UINT port, UINT32 dat);
UINT32 iocore_inp32(UINT port);

// The handlers of ports nobody attached.
void defout8(UINT port, UINT8 dat);
UINT8 definp8(UINT port);
