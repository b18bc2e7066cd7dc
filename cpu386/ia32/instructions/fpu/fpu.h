// x87 unit: set selection, WAIT and the escape handlers.
#pragma once

#include "common/vq7types.h"

// Installs the x87 set of the processor identity into the opcode tables and
// resets it.
void fpu_initialize();

void FPU_FWAIT();

void NOFPU_ESC0();
void NOFPU_ESC1();
void NOFPU_ESC2();
void NOFPU_ESC3();
void NOFPU_ESC4();
void NOFPU_ESC5();
void NOFPU_ESC6();
void NOFPU_ESC7();
void NOFPU_FPU_FXSAVERSTOR();
void NOFPU_FPU_FINIT();

// Register text of the selected set for the processor dump; null when none.
const char *fpu_reg2str();
