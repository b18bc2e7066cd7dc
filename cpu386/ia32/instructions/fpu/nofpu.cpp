// Escape opcodes on a processor without a coprocessor: #NM, except the forms
// that software uses to probe for one.

#include "cpu386/ia32/cpu.h"
#include "cpu386/ia32/instructions/fpu/fpu.h"

// Fetches the ModR/M byte and, for a memory form, the operand's offset.
static UINT32 nofpu_operand(UINT32 *offset) {
    const UINT32 op = fetch_b();
    if (op < 0xc0) *offset = calc_ea_dst(op);
    return op;
}

void NOFPU_ESC0() {
    UINT32 offset;
    nofpu_operand(&offset);
    EXCEPTION(NM_EXCEPTION, 0);
}

void NOFPU_ESC1() {
    UINT32 offset = 0;
    const UINT32 op = nofpu_operand(&offset);
    if (op < 0xc0) {
        switch ((op >> 3) & 7) {
        case 5:  // FLDCW
            cpu_vmemoryread_w(CPU_INST_SEGREG, offset);
            return;
        case 7:  // FNSTCW
            cpu_vmemorywrite_w(CPU_INST_SEGREG, offset, 0xffff);
            return;
        }
    }
    EXCEPTION(NM_EXCEPTION, 0);
}

void NOFPU_ESC2() { NOFPU_ESC0(); }

void NOFPU_ESC3() {
    UINT32 offset;
    const UINT32 op = nofpu_operand(&offset);
    if (op == 0xe3) return;  // FNINIT
    EXCEPTION(NM_EXCEPTION, 0);
}

void NOFPU_ESC4() { NOFPU_ESC0(); }

void NOFPU_ESC5() {
    UINT32 offset = 0;
    const UINT32 op = nofpu_operand(&offset);
    if (op < 0xc0 && ((op >> 3) & 7) == 7) {  // FNSTSW m16
        cpu_vmemorywrite_w(CPU_INST_SEGREG, offset, 0xffff);
        return;
    }
    EXCEPTION(NM_EXCEPTION, 0);
}

void NOFPU_ESC6() { NOFPU_ESC0(); }

void NOFPU_ESC7() {
    UINT32 offset;
    const UINT32 op = nofpu_operand(&offset);
    if (op == 0xe0) {  // FNSTSW AX
        CPU_AX = 0xffff;
        return;
    }
    EXCEPTION(NM_EXCEPTION, 0);
}

void NOFPU_FPU_FXSAVERSTOR() { EXCEPTION(UD_EXCEPTION, 0); }

void NOFPU_FPU_FINIT() {}
