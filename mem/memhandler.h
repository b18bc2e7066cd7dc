// Memory handler types shared by both processors' buses and the devices that
// install handlers into them.
#pragma once

#include "common/vq7types.h"

typedef UINT8 (*MEM8READ)(UINT32 address);
typedef void (*MEM8WRITE)(UINT32 address, UINT8 value);
typedef UINT16 (*MEM16READ)(UINT32 address);
typedef void (*MEM16WRITE)(UINT32 address, UINT16 value);
typedef UINT32 (*MEM32READ)(UINT32 address);
typedef void (*MEM32WRITE)(UINT32 address, UINT32 value);
