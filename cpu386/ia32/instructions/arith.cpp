// ADD, ADC, SUB, SBB, CMP, INC, DEC and NEG.

#include "cpu386/ia32/instructions/alu_decls.h"
#include "cpu386/ia32/instructions/alu_forms.h"

// Implements the additive, compare, increment, decrement and negate instructions by expanding
// macros around the alu_ helpers, which compute both result and flags. Forms with a ModR/M byte
// split at 0xc0: register operands are updated in place through lookup tables, while memory
// operands go through calc_ea_dst and then a read or a read-modify-write call that is handed a
// value function. The address is computed in its own statement before that call, because C++ does
// not fix the order in which arguments such as CPU_INST_SEGREG are evaluated.
ALU_FORMS(ADD, add, 2)
ALU_FORMS(ADC, adc, 2)
ALU_FORMS(SUB, sub, 2)
ALU_FORMS(SBB, sbb, 2)

// CMP computes SUB's flags and writes nothing; memory operands cost 5 here
// and 7 through group 1.
#define CMP_EG(name, bits, rd, b20, b53)                      \
    void name() {                                             \
        const UINT32 op = fetch_b();                          \
        if (op >= 0xc0) {                                     \
            CPU_WORKCLOCK(2);                                 \
            alu_sub##bits(*b20[op], *b53[op]);                \
        } else {                                              \
            CPU_WORKCLOCK(5);                                 \
            const UINT32 madr = calc_ea_dst(op);              \
            alu_sub##bits(rd(CPU_INST_SEGREG, madr), *b53[op]); \
        }                                                     \
    }
#define CMP_GE(name, bits, rd, b20, b53)                      \
    void name() {                                             \
        const UINT32 op = fetch_b();                          \
        if (op >= 0xc0) {                                     \
            CPU_WORKCLOCK(2);                                 \
            alu_sub##bits(*b53[op], *b20[op]);                \
        } else {                                              \
            CPU_WORKCLOCK(5);                                 \
            const UINT32 madr = calc_ea_dst(op);              \
            alu_sub##bits(*b53[op], rd(CPU_INST_SEGREG, madr)); \
        }                                                     \
    }

CMP_EG(CMP_EbGb, 8, cpu_vmemoryread_b, reg8_b20, reg8_b53)
CMP_EG(CMP_EwGw, 16, cpu_vmemoryread_w, reg16_b20, reg16_b53)
CMP_EG(CMP_EdGd, 32, cpu_vmemoryread_d, reg32_b20, reg32_b53)
CMP_GE(CMP_GbEb, 8, cpu_vmemoryread_b, reg8_b20, reg8_b53)
CMP_GE(CMP_GwEw, 16, cpu_vmemoryread_w, reg16_b20, reg16_b53)
CMP_GE(CMP_GdEd, 32, cpu_vmemoryread_d, reg32_b20, reg32_b53)

void CMP_ALIb() {
    CPU_WORKCLOCK(2);
    // The difference is dropped on purpose; the flags left in CPU_FLAGL and CPU_OV are the whole
    // result.
    alu_sub8(CPU_AL, fetch_b());
}
void CMP_AXIw() {
    CPU_WORKCLOCK(2);
    alu_sub16(CPU_AX, fetch_w());
}
void CMP_EAXId() {
    CPU_WORKCLOCK(2);
    alu_sub32(CPU_EAX, fetch_d());
}
// The group-1 forms from here on charge no clocks themselves. src must already fit in a byte, as
// nothing masks it here.
void CMP_EbIb(UINT8 *p, UINT32 src) { alu_sub8(*p, src); }
// The mask matters for a sign-extended immediate: 0xffff - 0xffffffff gives 0x10000, whose bit 16
// would report a false borrow, while 0xffff - 0xffff gives 0 and no carry.
void CMP_EwIx(UINT16 *p, UINT32 src) { alu_sub16(*p, src & 0xffff); }
void CMP_EdIx(UINT32 *p, UINT32 src) { alu_sub32(*p, src); }
// A plain read is enough, since CMP never stores. madr is already computed, so CPU_INST_SEGREG
// must still belong to this instruction when the call is made.
void CMP_EbIb_ext(UINT32 madr, UINT32 src) { alu_sub8(cpu_vmemoryread_b(CPU_INST_SEGREG, madr), src); }
void CMP_EwIx_ext(UINT32 madr, UINT32 src) { alu_sub16(cpu_vmemoryread_w(CPU_INST_SEGREG, madr), src & 0xffff); }
void CMP_EdIx_ext(UINT32 madr, UINT32 src) { alu_sub32(cpu_vmemoryread_d(CPU_INST_SEGREG, madr), src); }

// ---- INC, DEC, NEG ----------------------------------------------------------

UINT32 INC1(UINT32 dst, void *) { return alu_inc8(dst); }
// These wrappers serve the memory path only; the register path calls the same alu_ helper
// directly, so both produce identical flags.
UINT32 INC2(UINT32 dst, void *) { return alu_inc16(dst); }
UINT32 INC4(UINT32 dst, void *) { return alu_inc32(dst); }
UINT32 DEC1(UINT32 dst, void *) { return alu_dec8(dst); }
UINT32 DEC2(UINT32 dst, void *) { return alu_dec16(dst); }
UINT32 DEC4(UINT32 dst, void *) { return alu_dec32(dst); }
// Unlike INC and DEC, NEG replaces the carry: it is clear for a zero operand and set for any
// other.
UINT32 NEG1(UINT32 dst, void *) { return alu_neg8(dst); }
UINT32 NEG2(UINT32 dst, void *) { return alu_neg16(dst); }
UINT32 NEG4(UINT32 dst, void *) { return alu_neg32(dst); }

// reg is both read and assigned, so it must be an lvalue. REG_UNARY(INC_CX, inc, 16, CPU_CX)
// yields a function that charges 2 clocks and stores alu_inc16(CPU_CX) back.
#define REG_UNARY(name, fn, bits, reg) \
    void name() {                      \
        CPU_WORKCLOCK(2);              \
        reg = alu_##fn##bits(reg);     \
    }
// The pasted names have to match those that REG16_DECLS declares. The registers follow x86
// encoding order, 0 for AX to 7 for DI.
#define REG16_UNARY(OP, fn)                \
    REG_UNARY(OP##_AX, fn, 16, CPU_AX)     \
    REG_UNARY(OP##_CX, fn, 16, CPU_CX)     \
    REG_UNARY(OP##_DX, fn, 16, CPU_DX)     \
    REG_UNARY(OP##_BX, fn, 16, CPU_BX)     \
    REG_UNARY(OP##_SP, fn, 16, CPU_SP)     \
    REG_UNARY(OP##_BP, fn, 16, CPU_BP)     \
    REG_UNARY(OP##_SI, fn, 16, CPU_SI)     \
    REG_UNARY(OP##_DI, fn, 16, CPU_DI)
#define REG32_UNARY(OP, fn)                \
    REG_UNARY(OP##_EAX, fn, 32, CPU_EAX)   \
    REG_UNARY(OP##_ECX, fn, 32, CPU_ECX)   \
    REG_UNARY(OP##_EDX, fn, 32, CPU_EDX)   \
    REG_UNARY(OP##_EBX, fn, 32, CPU_EBX)   \
    REG_UNARY(OP##_ESP, fn, 32, CPU_ESP)   \
    REG_UNARY(OP##_EBP, fn, 32, CPU_EBP)   \
    REG_UNARY(OP##_ESI, fn, 32, CPU_ESI)   \
    REG_UNARY(OP##_EDI, fn, 32, CPU_EDI)

// Because these leave the carry alone, guest code can step a counter or pointer between the ADC or
// SBB steps of a multiword sum.
REG16_UNARY(INC, inc)
REG32_UNARY(INC, inc)
REG16_UNARY(DEC, dec)
REG32_UNARY(DEC, dec)

#define EUNARY(name, fn, memclk, bits, T, b20, rmw, vf) \
    void name(UINT32 op) {                              \
        if (op >= 0xc0) {                               \
            CPU_WORKCLOCK(2);                           \
            T *p = b20[op];                             \
            *p = (T)alu_##fn##bits(*p);                 \
        } else {                                        \
            CPU_WORKCLOCK(memclk);                      \
            const UINT32 madr = calc_ea_dst(op);        \
            rmw(CPU_INST_SEGREG, madr, vf, nullptr);    \
        }                                               \
    }

EUNARY(INC_Eb, inc, 5, 8, UINT8, reg8_b20, cpu_vmemory_RMW_b, INC1)
EUNARY(INC_Ew, inc, 5, 16, UINT16, reg16_b20, cpu_vmemory_RMW_w, INC2)
EUNARY(INC_Ed, inc, 5, 32, UINT32, reg32_b20, cpu_vmemory_RMW_d, INC4)
EUNARY(DEC_Eb, dec, 5, 8, UINT8, reg8_b20, cpu_vmemory_RMW_b, DEC1)
EUNARY(DEC_Ew, dec, 5, 16, UINT16, reg16_b20, cpu_vmemory_RMW_w, DEC2)
EUNARY(DEC_Ed, dec, 5, 32, UINT32, reg32_b20, cpu_vmemory_RMW_d, DEC4)
EUNARY(NEG_Eb, neg, 7, 8, UINT8, reg8_b20, cpu_vmemory_RMW_b, NEG1)
EUNARY(NEG_Ew, neg, 7, 16, UINT16, reg16_b20, cpu_vmemory_RMW_w, NEG2)
EUNARY(NEG_Ed, neg, 7, 32, UINT32, reg32_b20, cpu_vmemory_RMW_d, NEG4)
