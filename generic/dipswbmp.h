// DIP switches and jumpers of expansion boards, set as a configuration
// value says, drawn into pictures of the boards. Each function returns a
// newly allocated BMP file image (the caller frees it with free), or null.
#pragma once

#include "common/vq7types.h"

UINT8 *dipswbmp_get9861(const UINT8 *s, const UINT8 *j);    // 3 switch bytes, 6 jumper bytes
UINT8 *dipswbmp_getsnd26(UINT8 cfg);
UINT8 *dipswbmp_getsnd86(UINT8 cfg);
UINT8 *dipswbmp_getsndspb(UINT8 cfg, UINT8 vrc);
UINT8 *dipswbmp_getmpu(UINT8 cfg);
UINT8 *dipswbmp_getsmpu(UINT8 cfg);
// The PC-9801-118 has no picture.
UINT8 *dipswbmp_getsnd118(UINT16 io, UINT8 dma, UINT8 irqf, UINT8 irqp, UINT8 irqm, UINT8 rom);
