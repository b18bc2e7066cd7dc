// Bank-memory port: selects one 128 KB bank of a separate memory block.
#pragma once

#include "common/vq7types.h"

struct VQ7CFG;

struct _BMSIOCFG {
    BOOL enabled;
    UINT16 port;
    UINT16 portmask;
    UINT8 numbanks;
};
typedef _BMSIOCFG BMSIOCFG;

struct _BMSIO {
    UINT8 nomem;    // the selected bank does not exist
    UINT8 bank;
    _BMSIOCFG cfg;
};

struct _BMSIOWORK {
    UINT8 *bmsmem;
    UINT32 bmsmemsize;
};

extern _BMSIO bmsio;
extern _BMSIOCFG bmsiocfg;
extern _BMSIOWORK bmsiowork;

void bmsio_set(void);
void bmsio_setnumbanks(UINT8 banks);
void bmsio_reset(const VQ7CFG *cfg);
void bmsio_bind(void);

void bmsio_o00ec(UINT port, UINT8 dat);
UINT8 bmsio_i00ec(UINT port);
