// Port instructions with the I/O protection checks.
#pragma once

#include "common/vq7types.h"

UINT8 cpu_in(UINT port);
UINT16 cpu_in_w(UINT port);
UINT32 cpu_in_d(UINT port);
void cpu_out(UINT port, UINT8 data);
void cpu_out_w(UINT port, UINT16 data);
void cpu_out_d(UINT port, UINT32 data);

// I/O permission bitmap test; raises #GP(0) when the access is refused.
void check_io(UINT port, UINT len);
