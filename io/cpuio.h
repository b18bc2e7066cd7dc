// Processor-control ports F0h-F6h: processor reset and the A20 gate.
#pragma once

#include "common/vq7types.h"

void cpuio_bind(void);

void cpuio_of0(UINT port, UINT8 dat);
void cpuio_of2(UINT port, UINT8 dat);
UINT8 cpuio_if0(UINT port);
UINT8 cpuio_if2(UINT port);
#if !defined(VQ7_I286)
void cpuio_of6(UINT port, UINT8 dat);
UINT8 cpuio_if6(UINT port);
#endif
