// Printer interface: data port 40h and status port 42h (which also carries
// machine configuration bits).
#pragma once

#include "common/vq7types.h"

struct VQ7CFG;

void printif_reset(const VQ7CFG *cfg);
void printif_bind(void);
void printif_finalize(void);
void prt_o40(UINT port, UINT8 dat);
UINT8 prt_i42(UINT port);
