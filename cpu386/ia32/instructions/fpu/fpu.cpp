// x87 set selection and the WAIT instruction.

#include "cpu386/ia32/instructions/fpu/fpu.h"

#include "cpu386/ia32/cpu.h"

// Only the no-coprocessor set exists in this build; an identity with an FPU
// runs it too until the floating-point sets are added.
void fpu_initialize() {
    static const INSTFN esc[8] = {NOFPU_ESC0, NOFPU_ESC1, NOFPU_ESC2, NOFPU_ESC3,
                                  NOFPU_ESC4, NOFPU_ESC5, NOFPU_ESC6, NOFPU_ESC7};
    for (int row = 0; row < 2; row++) {
        for (int i = 0; i < 8; i++) insttable_1byte[row][0xd8 + i] = esc[i];
        insttable_2byte[row][0xae] = NOFPU_FPU_FXSAVERSTOR;
    }
    NOFPU_FPU_FINIT();
}

void FPU_FWAIT() {
    if (!(i386cpuid.cpu_feature & CPU_FEATURE_FPU)) return;
    if ((CPU_CR0 & (CPU_CR0_MP | CPU_CR0_TS)) == (CPU_CR0_MP | CPU_CR0_TS)) EXCEPTION(NM_EXCEPTION, 0);
    const FPU_REGS_S &f = i386core.s.fpu_regs;
    if (f.status & ~f.control & 0x3f) EXCEPTION(MF_EXCEPTION, 0);
}

const char *fpu_reg2str() { return nullptr; }
