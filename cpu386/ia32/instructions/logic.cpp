// AND, OR, XOR and NOT.

#include "cpu386/ia32/instructions/alu_decls.h"
#include "cpu386/ia32/instructions/alu_forms.h"

// Provides the bitwise operations: AND, OR and XOR come from the shared ALU_FORMS generator, while
// NOT is written out because it has one operand and leaves the flags alone.
ALU_FORMS(AND, and, 3)
ALU_FORMS(OR, or, 3)
ALU_FORMS(XOR, xor, 3)

// NOT changes no flag.
UINT32 NOT1(UINT32 dst, void *) { return ~dst & 0xff; }
UINT32 NOT2(UINT32 dst, void *) { return ~dst & 0xffff; }
UINT32 NOT4(UINT32 dst, void *) { return ~dst; }

// An op of 0xc0 or more names a register, changed in place. Otherwise rmw reads memory, applies vf
// and writes back; arg is nullptr because NOT has no second operand.
#define NOT_E(name, T, b20, rmw, vf)                 \
    void name(UINT32 op) {                           \
        if (op >= 0xc0) {                            \
            CPU_WORKCLOCK(2);                        \
            T *p = b20[op];                          \
            *p = (T)~*p;                             \
        } else {                                     \
            CPU_WORKCLOCK(5);                        \
            const UINT32 madr = calc_ea_dst(op);     \
            rmw(CPU_INST_SEGREG, madr, vf, nullptr); \
        }                                            \
    }

NOT_E(NOT_Eb, UINT8, reg8_b20, cpu_vmemory_RMW_b, NOT1)
NOT_E(NOT_Ew, UINT16, reg16_b20, cpu_vmemory_RMW_w, NOT2)
NOT_E(NOT_Ed, UINT32, reg32_b20, cpu_vmemory_RMW_d, NOT4)
