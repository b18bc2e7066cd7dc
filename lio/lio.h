// LIO graphics services: the guest stub at F9900h and the native services
// its traps reach (INT A0h-AFh, CEh).
#pragma once

#include "common/vq7types.h"

enum : UINT32 {
    LIO_SEGMENT = 0xF990,
    LIO_FONT = 0x00A0,        // offset of the stub's 8x16 glyphs
    LIO_STUBSIZE = 1219
};

enum : UINT8 {
    LIO_SUCCESS = 0,
    LIO_ILLEGALFUNC = 5
};

// Copies the stub to F9900h (built-in BIOS only).
void lio_initialize(void);

// The trap of service cmd: result in AH.
void bios_lio(UINT8 cmd);
