// x87 unit: set selection, WAIT and the escape handlers of the four sets.
#pragma once

#include "common/vq7types.h"

// Installs the x87 set of the processor identity into the opcode tables and
// resets it.
void fpu_initialize();
// Installs the handlers of the set only, keeping the x87 registers (a loaded
// machine state).
void fpu_install();

void FPU_FWAIT();

// The 80-bit set's rounding mode taken up from the loaded control word.
void fpu80_resume();

#define FPU_DECLARE_SET(prefix)     \
    void prefix##_ESC0();           \
    void prefix##_ESC1();           \
    void prefix##_ESC2();           \
    void prefix##_ESC3();           \
    void prefix##_ESC4();           \
    void prefix##_ESC5();           \
    void prefix##_ESC6();           \
    void prefix##_ESC7();           \
    void prefix##_FPU_FXSAVERSTOR(); \
    void prefix##_FPU_FINIT();

FPU_DECLARE_SET(NOFPU)
FPU_DECLARE_SET(SF)
FPU_DECLARE_SET(DB)
FPU_DECLARE_SET(DB2)

// The non-x87 members of the 0F AEh group.
void SSE_LDMXCSR(UINT32 offset);
void SSE_STMXCSR(UINT32 offset);
void SSE_SFENCE(UINT32 op);
void SSE_LFENCE(UINT32 op);
void SSE_MFENCE(UINT32 op);
void SSE_CLFLUSH(UINT32 op);

// Register text of the selected set for the processor dump; null when none.
const char *fpu_reg2str();
