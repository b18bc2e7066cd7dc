// EMS window ports: 16 KB pages of extended memory in the four windows at C0000h.
#pragma once

#include "common/vq7types.h"
#include "io/bmsio.h"

struct VQ7CFG;

// Stored raw in the save state (20 bytes).
struct _EMSIO {
    UINT8 maxmem;       // highest extended megabyte that may be mapped
    UINT8 target;       // selected megabyte; 0 shows conventional memory
    UINT16 padding;
    UINT32 addr[4];     // physical address shown in each window
};

extern _EMSIO emsio;

void emsio_reset(const VQ7CFG *cfg);
void emsio_bind(void);
// After a state load, before bind: the selection and window addresses
// limited to what the port can map.
void emsio_restore(void);

void emsio_o08e1(UINT port, UINT8 dat);
void emsio_o08e9(UINT port, UINT8 dat);
UINT8 emsio_i08e9(UINT port);
