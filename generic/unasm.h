// Guest code unassembler: one IA-32 instruction to a mnemonic and an
// operand text in Intel order (lower-case hex, no prefix or suffix).
#pragma once

#include "common/vq7types.h"

struct _UNASM {
    const char *mnemonic;
    char operand[44];
};
typedef _UNASM *UNASM;

// The instruction's length, or 0 when it needs bytes beyond leng. d: the
// default operand and address size is 32 bits; addr: the instruction's
// address (for relative targets). r may be null (length only).
UINT unasm(UNASM r, const UINT8 *ptr, UINT leng, BOOL d, UINT32 addr);
