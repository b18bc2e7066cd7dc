// BIOS-I/O emulation: port accesses of native BIOS services that are queued in
// virtual-8086 mode and replayed by the stub as real IN/OUT instructions, so
// that the guest's I/O traps see them.
#pragma once

#include "common/vq7types.h"

enum {
    BIOSIOEMU_FLAG_NONE = 0x00,  // byte write
    BIOSIOEMU_FLAG_MB = 0x01,    // word access
    BIOSIOEMU_FLAG_READ = 0x02   // read; the value is discarded
};

constexpr UINT BIOSIOEMU_DATA_MAX = 20;

struct BIOSIOEMU_IODATA {
    UINT8 flag;
    UINT8 padding;
    UINT16 port;
    UINT32 data;
};

// Saved raw as "BIOSIOEMU".
struct BIOSIOEMU {
    UINT8 enable;
    UINT8 count;      // queued entries; the one at count - 1 runs next
    UINT8 padding[2];
    UINT32 oldEAX;
    UINT32 oldEDX;
    BIOSIOEMU_IODATA data[BIOSIOEMU_DATA_MAX];
};
static_assert(sizeof(BIOSIOEMU) == 172);

extern BIOSIOEMU biosioemu;

// On top of the queue: runs next.
void biosioemu_push8(UINT16 port, UINT8 value);
void biosioemu_push16(UINT16 port, UINT16 value);
void biosioemu_push8_read(UINT16 port);
void biosioemu_push16_read(UINT16 port);
// At the bottom: runs after everything already queued.
void biosioemu_enq8(UINT16 port, UINT8 value);
void biosioemu_enq16(UINT16 port, UINT16 value);
void biosioemu_enq8_read(UINT16 port);
void biosioemu_enq16_read(UINT16 port);

// Place the next queued instruction at CS:IP (after the service's trap), and
// the step at the stub's second trap.
void biosioemu_begin(void);
void biosioemu_proc(void);
