// MOV, XCHG, PUSH, POP, PUSHA and POPA.

#include "cpu386/ia32/instructions/handlers.h"

#include "cpu386/ia32/cpu.h"
#include "cpu386/ia32/instructions/alu.h"
#include "cpu386/ia32/instructions/operand.h"
#include "cpu386/ia32/segments.h"

// ---- MOV ---------------------------------------------------------------------

template <typename T> static inline void mov_eg() {
    // One body serves the byte, word and dword forms; T selects the register tables and the memory
    // write through Opnd. The register field is the source here and the other operand the
    // destination.
    const UINT32 op = fetch_b();
    const T src = *Opnd<T>::reg(op);
    if (op >= 0xc0) {
        CPU_WORKCLOCK(2);
        *Opnd<T>::rm(op) = src;
    } else {
        CPU_WORKCLOCK(3);
        const UINT32 madr = calc_ea_dst(op);
        Opnd<T>::write(madr, src);
    }
}

// The reverse direction. The register is assigned after load_e has returned, so a read that faults
// leaves it unchanged. No clocks are charged in this body itself.
template <typename T> static inline void mov_ge() {
    const UINT32 op = fetch_b();
    const T src = load_e<T>(op);
    *Opnd<T>::reg(op) = src;
}

void MOV_EbGb() { mov_eg<UINT8>(); }
void MOV_EwGw() { mov_eg<UINT16>(); }
void MOV_EdGd() { mov_eg<UINT32>(); }
void MOV_GbEb() { mov_ge<UINT8>(); }
void MOV_GwEw() { mov_ge<UINT16>(); }
void MOV_GdEd() { mov_ge<UINT32>(); }

// Segment-register fields 6 and 7 name no register.
static inline int sreg_index(UINT32 op) {
    // Bits 3 to 5 of the ModR/M byte hold the index: 0xd8 gives 3. Checking it here keeps every
    // caller from indexing past the segment registers, and the exception comes before the operand
    // is touched.
    const int idx = (op >> 3) & 7;
    if (idx >= CPU_SEGREG_NUM) EXCEPTION(UD_EXCEPTION, 0);
    return idx;
}

void MOV_EwSw() {
    const UINT32 op = fetch_b();
    const int idx = sreg_index(op);
    const UINT16 sel = CPU_REGS_SREG(idx);
    if (op >= 0xc0) {
        CPU_WORKCLOCK(2);
        *reg16_b20[op] = sel;
    } else {
        CPU_WORKCLOCK(3);
        const UINT32 madr = calc_ea_dst(op);
        cpu_vmemorywrite_w(CPU_INST_SEGREG, madr, sel);
    }
}

// The 32-bit form differs for a register operand alone: the selector is widened with zeros over
// all 32 bits.
void MOV_EdSw() {
    const UINT32 op = fetch_b();
    const int idx = sreg_index(op);
    const UINT16 sel = CPU_REGS_SREG(idx);
    if (op >= 0xc0) {
        CPU_WORKCLOCK(2);
        *reg32_b20[op] = sel;
    } else {
        CPU_WORKCLOCK(3);
        const UINT32 madr = calc_ea_dst(op);
        // Memory receives just the two selector bytes, even with a 32-bit operand size.
        cpu_vmemorywrite_w(CPU_INST_SEGREG, madr, sel);
    }
}

void MOV_SwEw() {
    const UINT32 op = fetch_b();
    const int idx = sreg_index(op);
    // CS is a legal destination only when the configured CPU model allows it. The test stands
    // ahead of the operand read, so an invalid instruction causes no memory access.
    if (idx == CPU_CS_INDEX && !i386cpuid.allow_movCS) EXCEPTION(UD_EXCEPTION, 0);
    UINT16 sel;
    if (op >= 0xc0) {
        CPU_WORKCLOCK(2);
        sel = *reg16_b20[op];
    } else {
        CPU_WORKCLOCK(5);
        const UINT32 madr = calc_ea_dst(op);
        sel = cpu_vmemoryread_w(CPU_INST_SEGREG, madr);
    }
    load_segreg_idx(idx, sel, GP_EXCEPTION);
    // On x86 the instruction after a load of SS is shielded from interrupts, so that the stack
    // pointer can be set to match the new segment. SS is therefore singled out, after the load has
    // gone through.
    if (idx == CPU_SS_INDEX) exec_shadow_1step();
}

void MOV_ALOb() {
    CPU_WORKCLOCK(5);
    // These forms have no ModR/M byte, so no calc_ea_dst call takes part and the segment comes
    // from cpu_default_segreg.
    const int seg = cpu_default_segreg();
    // The address size sets the width of the offset in the instruction, independent of the operand
    // size: AL may be loaded through a 32-bit offset.
    const UINT32 madr = CPU_INST_AS32 ? fetch_d() : fetch_w();
    CPU_AL = cpu_vmemoryread_b(seg, madr);
}

void MOV_AXOw() {
    CPU_WORKCLOCK(5);
    const int seg = cpu_default_segreg();
    const UINT32 madr = CPU_INST_AS32 ? fetch_d() : fetch_w();
    CPU_AX = cpu_vmemoryread_w(seg, madr);
}

void MOV_EAXOd() {
    CPU_WORKCLOCK(5);
    const int seg = cpu_default_segreg();
    // Even for a dword operand the offset is just two bytes long under 16-bit addressing.
    const UINT32 madr = CPU_INST_AS32 ? fetch_d() : fetch_w();
    CPU_EAX = cpu_vmemoryread_d(seg, madr);
}

void MOV_ObAL() {
    CPU_WORKCLOCK(3);
    const int seg = cpu_default_segreg();
    // The offset is fetched in full before the write, so the store is the last step of the
    // instruction.
    const UINT32 madr = CPU_INST_AS32 ? fetch_d() : fetch_w();
    cpu_vmemorywrite_b(seg, madr, CPU_AL);
}

void MOV_OwAX() {
    CPU_WORKCLOCK(3);
    const int seg = cpu_default_segreg();
    const UINT32 madr = CPU_INST_AS32 ? fetch_d() : fetch_w();
    cpu_vmemorywrite_w(seg, madr, CPU_AX);
}

void MOV_OdEAX() {
    CPU_WORKCLOCK(3);
    const int seg = cpu_default_segreg();
    const UINT32 madr = CPU_INST_AS32 ? fetch_d() : fetch_w();
    cpu_vmemorywrite_d(seg, madr, CPU_EAX);
}

// The opcode itself names the register, so there is one handler for each register and no ModR/M
// byte to decode. The same holds for the 16 and 32-bit macros below.
#define MOV_R8I(name, reg)         \
    void name() {                  \
        CPU_WORKCLOCK(2);          \
        reg = (UINT8)fetch_b();    \
    }
MOV_R8I(MOV_ALIb, CPU_AL)
MOV_R8I(MOV_CLIb, CPU_CL)
MOV_R8I(MOV_DLIb, CPU_DL)
MOV_R8I(MOV_BLIb, CPU_BL)
MOV_R8I(MOV_AHIb, CPU_AH)
MOV_R8I(MOV_CHIb, CPU_CH)
MOV_R8I(MOV_DHIb, CPU_DH)
MOV_R8I(MOV_BHIb, CPU_BH)

#define MOV_R16I(name, reg)        \
    void name() {                  \
        CPU_WORKCLOCK(2);          \
        reg = (UINT16)fetch_w();   \
    }
MOV_R16I(MOV_AXIw, CPU_AX)
MOV_R16I(MOV_CXIw, CPU_CX)
MOV_R16I(MOV_DXIw, CPU_DX)
MOV_R16I(MOV_BXIw, CPU_BX)
MOV_R16I(MOV_SPIw, CPU_SP)
MOV_R16I(MOV_BPIw, CPU_BP)
MOV_R16I(MOV_SIIw, CPU_SI)
MOV_R16I(MOV_DIIw, CPU_DI)

#define MOV_R32I(name, reg)        \
    void name() {                  \
        CPU_WORKCLOCK(2);          \
        reg = fetch_d();           \
    }
MOV_R32I(MOV_EAXId, CPU_EAX)
MOV_R32I(MOV_ECXId, CPU_ECX)
MOV_R32I(MOV_EDXId, CPU_EDX)
MOV_R32I(MOV_EBXId, CPU_EBX)
MOV_R32I(MOV_ESPId, CPU_ESP)
MOV_R32I(MOV_EBPId, CPU_EBP)
MOV_R32I(MOV_ESIId, CPU_ESI)
MOV_R32I(MOV_EDIId, CPU_EDI)

// The reg field of C6 and C7 is not examined; the immediate follows the
// displacement, so it is fetched after the address.
template <typename T> static inline void mov_ei() {
    const UINT32 op = fetch_b();
    if (op >= 0xc0) {
        CPU_WORKCLOCK(2);
        *Opnd<T>::rm(op) = Opnd<T>::imm();
    } else {
        CPU_WORKCLOCK(7);
        // The address needs its own statement. Inside the call below, C++ would leave open whether
        // it or the immediate is fetched first.
        const UINT32 madr = calc_ea_dst(op);
        Opnd<T>::write(madr, Opnd<T>::imm());
    }
}

void MOV_EbIb() { mov_ei<UINT8>(); }
void MOV_EwIw() { mov_ei<UINT16>(); }
void MOV_EdId() { mov_ei<UINT32>(); }

// ---- XCHG --------------------------------------------------------------------

UINT32 XCHG(UINT32, void *arg) { return rmw_val(arg); }

// The memory form exchanges in one read-modify-write call. XCHG serves as its callback: it ignores
// the old memory value and returns the register value packed by rmw_arg, and the old memory value
// that rmw returns then goes to the register.
template <typename T> static inline void xchg_eg() {
    const UINT32 op = fetch_b();
    T *r = Opnd<T>::reg(op);
    if (op >= 0xc0) {
        CPU_WORKCLOCK(3);
        T *d = Opnd<T>::rm(op);
        // The copy keeps the old destination while it is overwritten. If both fields name the same
        // register, its value survives unchanged.
        const T t = *d;
        *d = *r;
        *r = t;
    } else {
        CPU_WORKCLOCK(5);
        const UINT32 madr = calc_ea_dst(op);
        *r = (T)Opnd<T>::rmw(madr, XCHG, rmw_arg(*r));
    }
}

void XCHG_EbGb() { xchg_eg<UINT8>(); }
void XCHG_EwGw() { xchg_eg<UINT16>(); }
void XCHG_EdGd() { xchg_eg<UINT32>(); }

// T has to match the width of both registers, since t carries the old accumulator. A narrower type
// would lose its upper bits.
#define XCHG_ACC(name, T, acc, reg) \
    void name() {                   \
        CPU_WORKCLOCK(3);           \
        const T t = acc;            \
        acc = reg;                  \
        reg = t;                    \
    }
// The 16-bit forms exchange the low halves and leave the upper halves of the 32-bit registers
// alone.
XCHG_ACC(XCHG_CXAX, UINT16, CPU_AX, CPU_CX)
XCHG_ACC(XCHG_DXAX, UINT16, CPU_AX, CPU_DX)
XCHG_ACC(XCHG_BXAX, UINT16, CPU_AX, CPU_BX)
XCHG_ACC(XCHG_SPAX, UINT16, CPU_AX, CPU_SP)
XCHG_ACC(XCHG_BPAX, UINT16, CPU_AX, CPU_BP)
XCHG_ACC(XCHG_SIAX, UINT16, CPU_AX, CPU_SI)
XCHG_ACC(XCHG_DIAX, UINT16, CPU_AX, CPU_DI)
XCHG_ACC(XCHG_ECXEAX, UINT32, CPU_EAX, CPU_ECX)
XCHG_ACC(XCHG_EDXEAX, UINT32, CPU_EAX, CPU_EDX)
XCHG_ACC(XCHG_EBXEAX, UINT32, CPU_EAX, CPU_EBX)
XCHG_ACC(XCHG_ESPEAX, UINT32, CPU_EAX, CPU_ESP)
XCHG_ACC(XCHG_EBPEAX, UINT32, CPU_EAX, CPU_EBP)
XCHG_ACC(XCHG_ESIEAX, UINT32, CPU_EAX, CPU_ESI)
XCHG_ACC(XCHG_EDIEAX, UINT32, CPU_EAX, CPU_EDI)

// ---- PUSH and POP of general registers ---------------------------------------

// PUSH SP and PUSH ESP push the value from before the instruction.
#define PUSH_R16(name, reg)   \
    void name() {             \
        CPU_WORKCLOCK(3);     \
        push16(reg);          \
    }
PUSH_R16(PUSH_AX, CPU_AX)
PUSH_R16(PUSH_CX, CPU_CX)
PUSH_R16(PUSH_DX, CPU_DX)
PUSH_R16(PUSH_BX, CPU_BX)
PUSH_R16(PUSH_SP, CPU_SP)
PUSH_R16(PUSH_BP, CPU_BP)
PUSH_R16(PUSH_SI, CPU_SI)
PUSH_R16(PUSH_DI, CPU_DI)

#define PUSH_R32(name, reg)   \
    void name() {             \
        CPU_WORKCLOCK(3);     \
        push32(reg);          \
    }
PUSH_R32(PUSH_EAX, CPU_EAX)
PUSH_R32(PUSH_ECX, CPU_ECX)
PUSH_R32(PUSH_EDX, CPU_EDX)
PUSH_R32(PUSH_EBX, CPU_EBX)
PUSH_R32(PUSH_ESP, CPU_ESP)
PUSH_R32(PUSH_EBP, CPU_EBP)
PUSH_R32(PUSH_ESI, CPU_ESI)
PUSH_R32(PUSH_EDI, CPU_EDI)

#define POP_R16(name, reg)        \
    void name() {                 \
        CPU_WORKCLOCK(5);         \
        const UINT16 v = pop16(); \
        reg = v;                  \
    }
POP_R16(POP_AX, CPU_AX)
POP_R16(POP_CX, CPU_CX)
POP_R16(POP_DX, CPU_DX)
POP_R16(POP_BX, CPU_BX)
POP_R16(POP_BP, CPU_BP)
POP_R16(POP_SI, CPU_SI)
POP_R16(POP_DI, CPU_DI)

#define POP_R32(name, reg)        \
    void name() {                 \
        CPU_WORKCLOCK(5);         \
        const UINT32 v = pop32(); \
        reg = v;                  \
    }
POP_R32(POP_EAX, CPU_EAX)
POP_R32(POP_ECX, CPU_ECX)
POP_R32(POP_EDX, CPU_EDX)
POP_R32(POP_EBX, CPU_EBX)
POP_R32(POP_EBP, CPU_EBP)
POP_R32(POP_ESI, CPU_ESI)
POP_R32(POP_EDI, CPU_EDI)

// POP SP and POP ESP load the value read; the pointer is not moved.
void POP_SP() {
    CPU_WORKCLOCK(5);
    // The stack width, not the operand size, decides whether ESP or SP supplies the offset of the
    // word.
    CPU_SP = cpu_vmemoryread_w(CPU_SS_INDEX, CPU_STAT_SS32 ? CPU_ESP : CPU_SP);
}

void POP_ESP() {
    CPU_WORKCLOCK(5);
    // The loaded dword replaces the whole of ESP, so an increment made by pop32 would be lost
    // anyway.
    CPU_ESP = cpu_vmemoryread_d(CPU_SS_INDEX, CPU_STAT_SS32 ? CPU_ESP : CPU_SP);
}

// ---- immediates and memory operands -----------------------------------------

void PUSH_Iw() {
    CPU_WORKCLOCK(3);
    push16((UINT16)fetch_w());
}

void PUSH_Id() {
    CPU_WORKCLOCK(3);
    push32(fetch_d());
}

void PUSH_Ib() {
    CPU_WORKCLOCK(3);
    // One byte is stored in the instruction and widened with its sign: 0xff is pushed as 0xffff or
    // as 0xffffffff.
    const UINT32 v = fetch_sb();
    // One handler covers both operand sizes, so the choice is made here at run time.
    if (CPU_INST_OP32) push32(v);
    else push16((UINT16)v);
}

void PUSH_Ew(UINT32 op) {
    UINT16 v;
    if (op >= 0xc0) {
        CPU_WORKCLOCK(2);
        v = *reg16_b20[op];
    } else {
        CPU_WORKCLOCK(5);
        const UINT32 madr = calc_ea_dst(op);
        // The operand is read before the push, so an address based on ESP uses the value from
        // before the instruction, unlike in POP_Ew. The push is the last step, so nothing after it
        // can fault with the pointer already moved.
        v = cpu_vmemoryread_w(CPU_INST_SEGREG, madr);
    }
    push16(v);
}

void PUSH_Ed(UINT32 op) {
    UINT32 v;
    if (op >= 0xc0) {
        CPU_WORKCLOCK(2);
        v = *reg32_b20[op];
    } else {
        CPU_WORKCLOCK(5);
        const UINT32 madr = calc_ea_dst(op);
        v = cpu_vmemoryread_d(CPU_INST_SEGREG, madr);
    }
    push32(v);
}

// The ModR/M byte is fetched after the pop, so an ESP-based address sees the
// incremented ESP.
void POP_Ew() {
    CPU_WORKCLOCK(5);
    // The bracket is needed because the pop moves the stack pointer first, and the ModR/M fetch,
    // the address and the store can still fault after it.
    backout_begin();
    const UINT16 v = pop16();
    const UINT32 op = fetch_b();
    if (op >= 0xc0) {
        *reg16_b20[op] = v;
    } else {
        const UINT32 madr = calc_ea_dst(op);
        cpu_vmemorywrite_w(CPU_INST_SEGREG, madr, v);
    }
    backout_end();
}

void POP_Ed() {
    CPU_WORKCLOCK(5);
    backout_begin();
    const UINT32 v = pop32();
    const UINT32 op = fetch_b();
    if (op >= 0xc0) {
        *reg32_b20[op] = v;
    } else {
        // With a 32-bit stack and ESP at 0x1000, a pop to the address in ESP reads at 0x1000 and
        // writes at 0x1004.
        const UINT32 madr = calc_ea_dst(op);
        cpu_vmemorywrite_d(CPU_INST_SEGREG, madr, v);
    }
    backout_end();
}

// ---- segment registers ---------------------------------------------------------

#define PUSH_SREG(idx, name16, name32)         \
    void name16() {                            \
        CPU_WORKCLOCK(3);                      \
        push16(CPU_REGS_SREG(idx));            \
    }                                          \
    void name32() {                            \
        CPU_WORKCLOCK(3);                      \
        push32(CPU_REGS_SREG(idx));            \
    }
// Each use makes a 16 and a 32-bit handler. The 32-bit one takes a whole dword of stack for a
// 16-bit selector. CS can be pushed, but the pops below have no counterpart for it.
PUSH_SREG(CPU_ES_INDEX, PUSH16_ES, PUSH32_ES)
PUSH_SREG(CPU_CS_INDEX, PUSH16_CS, PUSH32_CS)
PUSH_SREG(CPU_SS_INDEX, PUSH16_SS, PUSH32_SS)
PUSH_SREG(CPU_DS_INDEX, PUSH16_DS, PUSH32_DS)
PUSH_SREG(CPU_FS_INDEX, PUSH16_FS, PUSH32_FS)
PUSH_SREG(CPU_GS_INDEX, PUSH16_GS, PUSH32_GS)

static void pop_sreg(int idx, bool is32) {
    CPU_WORKCLOCK(5);
    backout_begin();
    // The operand size decides how far the stack pointer moves, 4 or 2 bytes; the upper half of a
    // popped dword is discarded.
    const UINT16 sel = is32 ? (UINT16)pop32() : pop16();
    // Loading the segment can fault after the pop, so it stays inside the bracket.
    load_segreg_idx(idx, sel, GP_EXCEPTION);
    backout_end();
    // This comes after backout_end, so the bracket covers the pop and the load but not this step.
    if (idx == CPU_SS_INDEX) exec_shadow_1step();
}

void POP16_ES() { pop_sreg(CPU_ES_INDEX, false); }
void POP16_SS() { pop_sreg(CPU_SS_INDEX, false); }
void POP16_DS() { pop_sreg(CPU_DS_INDEX, false); }
void POP16_FS() { pop_sreg(CPU_FS_INDEX, false); }
void POP16_GS() { pop_sreg(CPU_GS_INDEX, false); }
void POP32_ES() { pop_sreg(CPU_ES_INDEX, true); }
void POP32_SS() { pop_sreg(CPU_SS_INDEX, true); }
void POP32_DS() { pop_sreg(CPU_DS_INDEX, true); }
void POP32_FS() { pop_sreg(CPU_FS_INDEX, true); }
void POP32_GS() { pop_sreg(CPU_GS_INDEX, true); }

// ---- PUSHA and POPA --------------------------------------------------------------

void PUSHA() {
    CPU_WORKCLOCK(17);
    backout_begin();
    // The pushes change SP, so its starting value is saved for the fifth slot. From SP 0x100 that
    // slot receives 0x100, and SP ends at 0xf0.
    const UINT16 sp = CPU_SP;
    push16(CPU_AX);
    push16(CPU_CX);
    push16(CPU_DX);
    push16(CPU_BX);
    push16(sp);
    push16(CPU_BP);
    push16(CPU_SI);
    push16(CPU_DI);
    backout_end();
}

void PUSHAD() {
    CPU_WORKCLOCK(17);
    // Eight separate pushes follow, and a later one can fault after earlier ones have moved the
    // pointer.
    backout_begin();
    // As in PUSHA, the value from before the first push is stored; the eight dwords move the
    // pointer by 32 bytes.
    const UINT32 sp = CPU_ESP;
    push32(CPU_EAX);
    push32(CPU_ECX);
    push32(CPU_EDX);
    push32(CPU_EBX);
    push32(sp);
    push32(CPU_EBP);
    push32(CPU_ESI);
    push32(CPU_EDI);
    backout_end();
}

// Steps over n bytes without reading them. On a 16-bit stack SP wraps at 64K and the upper half of
// ESP is left alone.
static inline void stack_skip(UINT n) {
    if (CPU_STAT_SS32) CPU_ESP += n;
    else CPU_SP = (UINT16)(CPU_SP + n);
}

void POPA() {
    CPU_WORKCLOCK(19);
    backout_begin();
    // The pops run in the reverse order of PUSHA and go into locals. A fault on any of them
    // therefore leaves the seven general registers as they were.
    const UINT16 di = pop16();
    const UINT16 si = pop16();
    const UINT16 bp = pop16();
    // This slot holds the SP saved by PUSHA. It is passed over and not loaded, since the pops
    // themselves bring SP back to its place.
    stack_skip(2);
    const UINT16 bx = pop16();
    const UINT16 dx = pop16();
    const UINT16 cx = pop16();
    const UINT16 ax = pop16();
    // From here on nothing reads the stack, so the registers can be replaced together.
    CPU_DI = di;
    CPU_SI = si;
    CPU_BP = bp;
    CPU_BX = bx;
    CPU_DX = dx;
    CPU_CX = cx;
    CPU_AX = ax;
    backout_end();
}

void POPAD() {
    CPU_WORKCLOCK(19);
    backout_begin();
    const UINT32 edi = pop32();
    const UINT32 esi = pop32();
    const UINT32 ebp = pop32();
    // The saved ESP is a dword, so four bytes are skipped in place of two.
    stack_skip(4);
    const UINT32 ebx = pop32();
    const UINT32 edx = pop32();
    const UINT32 ecx = pop32();
    const UINT32 eax = pop32();
    // The assignments wait for the last pop for the same reason as in POPA.
    CPU_EDI = edi;
    CPU_ESI = esi;
    CPU_EBP = ebp;
    CPU_EBX = ebx;
    CPU_EDX = edx;
    CPU_ECX = ecx;
    CPU_EAX = eax;
    backout_end();
}
