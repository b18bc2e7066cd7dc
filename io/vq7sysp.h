// The emulator's guest command port: command names are written as text to
// 7EFh, a 32-bit parameter through 7EDh, and the reply is read from 7EFh.
#pragma once

#include "common/vq7types.h"

struct VQ7CFG;

// Saved raw as "VQ7SYSPORT".
struct _VQ7SYSP {
    char substr[16];   // ring of the last 16 characters written
    char outstr[16];   // reply, at most 15 characters
    int strpos;
    int outpos;
    UINT32 outval;     // parameter written through 7EDh
    UINT32 inpval;     // value read through 7EDh
};
static_assert(sizeof(_VQ7SYSP) == 48);

extern _VQ7SYSP vq7sysp;

void vq7sysp_reset(const VQ7CFG *cfg);
void vq7sysp_bind(void);
void vq7sysp_outstr(const char *text);
void vq7sysp_o7ed(UINT port, UINT8 dat);
UINT8 vq7sysp_i7ed(UINT port);
void vq7sysp_o7ef(UINT port, UINT8 dat);
UINT8 vq7sysp_i7ef(UINT port);
