// Shift and rotate handlers of the native 80286 core and what they call.
// The handlers are entered from the run loop with its working state in
// registers (see i286a_shift.S), not called as functions.
#pragma once

#include "common/vq7types.h"

extern "C" {

void i286asft8_1(void);     // D0h
void i286asft16_1(void);    // D1h
void i286asft8_cl(void);    // D2h
void i286asft16_cl(void);   // D3h
void i286asft8_d8(void);    // C0h
void i286asft16_d8(void);   // C1h

// Provided by the rest of the core: the effective address of a ModR/M byte
// (consuming the displacement at CS:IP in the record), and memory access at
// any physical address.
UINT32 i286a_ea(UINT32 modrm);
UINT32 i286a_memoryread(UINT32 address);
UINT32 i286a_memoryread_w(UINT32 address);
void i286a_memorywrite(UINT32 address, UINT32 value);
void i286a_memorywrite_w(UINT32 address, UINT32 value);
}
