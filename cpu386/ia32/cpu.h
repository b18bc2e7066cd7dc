// Decoder, dispatch tables and the helpers every instruction handler uses.
#pragma once

#include "cpu386/ia32/cpu_mem.h"
#include "cpu386/ia32/exception.h"
#include "cpu386/ia32/ia32.h"

typedef void (*INSTFN)();
typedef void (*INSTFN_REP)(int reptype);

extern INSTFN insttable_1byte[2][256];
extern INSTFN insttable_2byte[2][256];
extern const UINT8 insttable_info[256];
extern INSTFN_REP insttable_1byte_repfunc[2][256];

// Prefixed two-byte and three-byte SIMD tables (null where no form exists).
extern INSTFN insttable_2byte660F_32[256];
extern INSTFN insttable_2byteF20F_32[256];
extern INSTFN insttable_2byteF30F_32[256];
extern INSTFN insttable_2byte0F38_32[256];
extern INSTFN insttable_3byte660F38_32[256];
extern INSTFN insttable_3byteF20F38_32[256];
extern INSTFN insttable_3byteF20F38_16[256];
extern INSTFN insttable_2byte0F3A_32[256];
extern INSTFN insttable_3byte660F3A_32[256];

enum {
    INST_PREFIX = 0x01,
    INST_STRING = 0x02,
    REP_CHECKZF = 0x80,
};

void exec_1step();
void exec_allstep();

void undef_op();
void undef_op2(UINT32 op);

// Runs the instruction after STI or an SS load at once; a run of such
// instructions executes one level deep only.
void exec_shadow_1step();
// Run loops clear the nesting state when a fault leaves an instruction.
void exec_shadow_reset();

// Ends the slice early, keeping the elapsed time exact.
static inline void cpu_end_slice() {
    if (CPU_REMAINCLOCK > 0) {
        CPU_BASECLOCK -= CPU_REMAINCLOCK;
        CPU_REMAINCLOCK = 0;
    }
}

// ---- instruction stream -----------------------------------------------------

// EIP wraps at 16 bits in a 16-bit code segment.
static inline void cpu_add_eip(UINT32 n) {
    const UINT32 mask = 0xffffu | (0u - (UINT32)CPU_INST_OP32_DEFAULT);
    CPU_EIP = (CPU_EIP + n) & mask;
}

static inline UINT32 fetch_b() {
    const UINT32 v = cpu_codefetch(CPU_EIP);
    cpu_add_eip(1);
    return v;
}
static inline UINT32 fetch_sb() { return (UINT32)(SINT32)(SINT8)fetch_b(); }
static inline UINT32 fetch_w() {
    const UINT32 v = cpu_codefetch_w(CPU_EIP);
    cpu_add_eip(2);
    return v;
}
static inline UINT32 fetch_d() {
    const UINT32 v = cpu_codefetch_d(CPU_EIP);
    cpu_add_eip(4);
    return v;
}

// ---- effective addresses ----------------------------------------------------

typedef UINT32 (*CALC_EA_FN)();
extern CALC_EA_FN calc_ea_dst_tbl[0x100];
extern CALC_EA_FN calc_ea32_dst_tbl[0x100];
void resolve_init();

// Offset of the memory operand of ModR/M byte op (below C0h).
static inline UINT32 calc_ea_dst(UINT32 op) {
    if (CPU_INST_AS32) return calc_ea32_dst_tbl[op]();
    return calc_ea_dst_tbl[op]() & 0xffff;
}

// Segment index of the current memory operand.
#define CPU_INST_SEGREG ((int)CPU_INST_SEGREG_INDEX)

// Default segment (DS unless overridden) for operands without a ModR/M byte.
static inline int cpu_default_segreg() {
    if (!CPU_INST_SEGUSE) CPU_INST_SEGREG_INDEX = CPU_DS_INDEX;
    return (int)CPU_INST_SEGREG_INDEX;
}

// ---- flag conditions ------------------------------------------------------

static inline bool cc_o() { return CPU_OV != 0; }
static inline bool cc_c() { return CPU_FLAGL & C_FLAG; }
static inline bool cc_z() { return CPU_FLAGL & Z_FLAG; }
static inline bool cc_na() { return CPU_FLAGL & (C_FLAG | Z_FLAG); }
static inline bool cc_s() { return CPU_FLAGL & S_FLAG; }
static inline bool cc_p() { return CPU_FLAGL & P_FLAG; }
static inline bool cc_l() { return ((CPU_FLAGL & S_FLAG) != 0) != (CPU_OV != 0); }
static inline bool cc_le() { return cc_z() || cc_l(); }

// ---- stack -----------------------------------------------------------------

static inline void push16(UINT16 v) {
    if (CPU_STAT_SS32) {
        const UINT32 sp = CPU_ESP - 2;
        cpu_vmemorywrite_w(CPU_SS_INDEX, sp, v);
        CPU_ESP = sp;
    } else {
        const UINT16 sp = (UINT16)(CPU_SP - 2);
        cpu_vmemorywrite_w(CPU_SS_INDEX, sp, v);
        CPU_SP = sp;
    }
}
static inline void push32(UINT32 v) {
    if (CPU_STAT_SS32) {
        const UINT32 sp = CPU_ESP - 4;
        cpu_vmemorywrite_d(CPU_SS_INDEX, sp, v);
        CPU_ESP = sp;
    } else {
        const UINT16 sp = (UINT16)(CPU_SP - 4);
        cpu_vmemorywrite_d(CPU_SS_INDEX, sp, v);
        CPU_SP = sp;
    }
}
static inline UINT16 pop16() {
    if (CPU_STAT_SS32) {
        const UINT16 v = cpu_vmemoryread_w(CPU_SS_INDEX, CPU_ESP);
        CPU_ESP += 2;
        return v;
    }
    const UINT16 v = cpu_vmemoryread_w(CPU_SS_INDEX, CPU_SP);
    CPU_SP += 2;
    return v;
}
static inline UINT32 pop32() {
    if (CPU_STAT_SS32) {
        const UINT32 v = cpu_vmemoryread_d(CPU_SS_INDEX, CPU_ESP);
        CPU_ESP += 4;
        return v;
    }
    const UINT32 v = cpu_vmemoryread_d(CPU_SS_INDEX, CPU_SP);
    CPU_SP += 4;
    return v;
}

// The stack back-out pair of an instruction that moves ESP before it may fault.
static inline void backout_begin() {
    CPU_PREV_ESP = CPU_ESP;
    CPU_STAT_BACKOUT_SP = 1;
}
static inline void backout_end() { CPU_STAT_BACKOUT_SP = 0; }
