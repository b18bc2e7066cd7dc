// Declarations of the ALU instruction handlers.
#pragma once

#include "common/vq7types.h"

// Declares the ALU handlers by pasting each instruction name onto a fixed set of suffixes. The
// value functions, suffixed 1, 2 and 4 for the operand size in bytes, map an old destination to a
// new one so that a memory read-modify-write call can apply them. The other handlers are complete
// instruction forms, and both macros are undefined after use to keep them out of including files.
#define ALU_VFDECLS(OP)                    \
    UINT32 OP##1(UINT32 dst, void *arg);   \
    UINT32 OP##2(UINT32 dst, void *arg);   \
    UINT32 OP##4(UINT32 dst, void *arg);
// Forms without parameters fetch their own ModR/M byte or immediate. Those taking p or madr get a
// resolved register pointer or memory offset plus the immediate in src.
#define ALU_DECLS(OP)                                  \
    void OP##_EbGb();                                  \
    void OP##_EwGw();                                  \
    void OP##_EdGd();                                  \
    void OP##_GbEb();                                  \
    void OP##_GwEw();                                  \
    void OP##_GdEd();                                  \
    void OP##_ALIb();                                  \
    void OP##_AXIw();                                  \
    void OP##_EAXId();                                 \
    void OP##_EbIb(UINT8 *p, UINT32 src);              \
    void OP##_EwIx(UINT16 *p, UINT32 src);             \
    void OP##_EdIx(UINT32 *p, UINT32 src);             \
    void OP##_EbIb_ext(UINT32 madr, UINT32 src);       \
    void OP##_EwIx_ext(UINT32 madr, UINT32 src);       \
    void OP##_EdIx_ext(UINT32 madr, UINT32 src);

// Addition and subtraction (CMP has no value functions).
ALU_VFDECLS(ADD) ALU_DECLS(ADD)
ALU_VFDECLS(ADC) ALU_DECLS(ADC)
ALU_VFDECLS(SUB) ALU_DECLS(SUB)
ALU_VFDECLS(SBB) ALU_DECLS(SBB)
ALU_DECLS(CMP)

// Logical.
ALU_VFDECLS(AND) ALU_DECLS(AND)
ALU_VFDECLS(OR) ALU_DECLS(OR)
ALU_VFDECLS(XOR) ALU_DECLS(XOR)

#undef ALU_DECLS
#undef ALU_VFDECLS

#define REG16_DECLS(OP) \
    void OP##_AX();     \
    void OP##_CX();     \
    void OP##_DX();     \
    void OP##_BX();     \
    void OP##_SP();     \
    void OP##_BP();     \
    void OP##_SI();     \
    void OP##_DI();
#define REG32_DECLS(OP) \
    void OP##_EAX();    \
    void OP##_ECX();    \
    void OP##_EDX();    \
    void OP##_EBX();    \
    void OP##_ESP();    \
    void OP##_EBP();    \
    void OP##_ESI();    \
    void OP##_EDI();

REG16_DECLS(INC)
REG32_DECLS(INC)
REG16_DECLS(DEC)
REG32_DECLS(DEC)

void INC_Eb(UINT32 op);
// For INC, DEC and NEG, op is the ModR/M byte, already fetched by the caller: 0xc0 and above
// selects a register, anything lower a memory operand.
void INC_Ew(UINT32 op);
void INC_Ed(UINT32 op);
void DEC_Eb(UINT32 op);
void DEC_Ew(UINT32 op);
void DEC_Ed(UINT32 op);
void NEG_Eb(UINT32 op);
void NEG_Ew(UINT32 op);
void NEG_Ed(UINT32 op);
void NOT_Eb(UINT32 op);
void NOT_Ew(UINT32 op);
void NOT_Ed(UINT32 op);

// INC, DEC and NEG ignore arg; it is there so that they fit the same callback signature as the
// two-operand value functions.
UINT32 INC1(UINT32 dst, void *arg);
UINT32 INC2(UINT32 dst, void *arg);
UINT32 INC4(UINT32 dst, void *arg);
UINT32 DEC1(UINT32 dst, void *arg);
UINT32 DEC2(UINT32 dst, void *arg);
UINT32 DEC4(UINT32 dst, void *arg);
UINT32 NEG1(UINT32 dst, void *arg);
UINT32 NEG2(UINT32 dst, void *arg);
UINT32 NEG4(UINT32 dst, void *arg);
UINT32 NOT1(UINT32 dst, void *arg);
UINT32 NOT2(UINT32 dst, void *arg);
UINT32 NOT4(UINT32 dst, void *arg);
