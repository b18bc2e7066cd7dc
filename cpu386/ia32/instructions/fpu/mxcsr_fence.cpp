// The SSE members of the 0F AEh group, reached through the x87 set's group
// handler after its clock charge and CR0 check.

#include "cpu386/ia32/cpu.h"
#include "cpu386/ia32/instructions/fpu/fpu.h"

// Every value is taken, reserved bits included.
void SSE_LDMXCSR(UINT32 offset) { CPU_MXCSR = cpu_vmemoryread_d(CPU_INST_SEGREG, offset); }

void SSE_STMXCSR(UINT32 offset) { cpu_vmemorywrite_d(CPU_INST_SEGREG, offset, CPU_MXCSR); }

// Memory is strongly ordered here: the fences have nothing to wait for.
void SSE_SFENCE(UINT32) {}
void SSE_LFENCE(UINT32) {}
void SSE_MFENCE(UINT32) {}

// No cache to flush; the memory form only consumes its address bytes.
void SSE_CLFLUSH(UINT32 op) {
    if (op < 0xc0) calc_ea_dst(op);
}
