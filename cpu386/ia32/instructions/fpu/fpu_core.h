// What the x87 sets share: register file access, the handler prologue, push
// and pop, and the memory accesses that record the last data pointer.
#pragma once

#include <bit>
#include <cmath>

#include "cpu386/ia32/cpu.h"

#define FPU_STAT (i386core.s.fpu_stat)
#define FPU_CTRLWORD (i386core.s.fpu_regs.control)
#define FPU_STATUSWORD (i386core.s.fpu_regs.status)

constexpr UINT16 FP_C0 = 0x0100;
constexpr UINT16 FP_C1 = 0x0200;
constexpr UINT16 FP_C2 = 0x0400;
constexpr UINT16 FP_C3 = 0x4000;
constexpr UINT16 FP_TOP_MASK = 0x3800;
constexpr UINT16 FP_ZE = 0x0004;
constexpr int FP_SCRATCH = 8;  // the converted memory operand

// Physical register number of ST(i).
static inline int fpu_st(int i) { return (FPU_STAT.top + i) & 7; }

// TOP copied into the status word, as every store of it needs.
static inline UINT16 fpu_status_refresh() {
    FPU_STATUSWORD = (UINT16)((FPU_STATUSWORD & ~FP_TOP_MASK) | (FPU_STAT.top << 11));
    return FPU_STATUSWORD;
}

static inline bool fpu_pending_unmasked() { return (FPU_STATUSWORD & ~FPU_CTRLWORD & 0x3f) != 0; }

// Steps 1 to 3 of every computing-set handler: clocks, ModR/M, #NM.
static inline UINT32 fpu_prologue() {
    CPU_WORKCLOCK(6);
    const UINT32 op = fetch_b();
    if (CPU_CR0 & (CPU_CR0_EM | CPU_CR0_TS)) EXCEPTION(NM_EXCEPTION, 0);
    return op;
}

static inline void fpu_check_mf() {
    if (fpu_pending_unmasked()) EXCEPTION(MF_EXCEPTION, 0);
}

// Tag word: two bits per physical register.
static inline UINT16 fpu_tagword() {
    UINT16 w = 0;
    for (int i = 0; i < 8; i++) w |= (UINT16)((FPU_STAT.tag[i] & 3) << (i * 2));
    return w;
}
static inline void fpu_set_tagword(UINT16 w) {
    for (int i = 0; i < 8; i++) FPU_STAT.tag[i] = (FP_TAG)((w >> (i * 2)) & 3);
}

// The state every reset shares; registers and the set's own extras are the
// caller's.
static inline void fpu_reset_words() {
    FPU_CTRLWORD = 0x037f;
    FPU_STATUSWORD = 0;
    FPU_STAT.round = ROUND_Nearest;
    FPU_STAT.top = 0;
    for (int i = 0; i < 8; i++) FPU_STAT.tag[i] = TAG_Empty;
    FPU_STAT.tag[FP_SCRATCH] = TAG_Valid;
}

// Bytes 0-9 of registers 0-7 cleared (the reset routines).
static inline void fpu_clear_regs() {
    for (int i = 0; i < 8; i++) {
        FPU_STAT.reg[i].d.low = 0;
        FPU_STAT.reg[i].d.high = 0;
    }
}

// ---- memory operands: each access records the data pointer first -------------

static inline void fpu_record(UINT32 offset) {
    i386core.s.fpu_regs.data.seg = (UINT16)CPU_INST_SEGREG_INDEX;
    i386core.s.fpu_regs.data.offset = offset;
}

static inline UINT8 fpu_memoryread_b(UINT32 offset) {
    fpu_record(offset);
    return cpu_vmemoryread_b(CPU_INST_SEGREG, offset);
}
static inline UINT16 fpu_memoryread_w(UINT32 offset) {
    fpu_record(offset);
    return cpu_vmemoryread_w(CPU_INST_SEGREG, offset);
}
static inline UINT32 fpu_memoryread_d(UINT32 offset) {
    fpu_record(offset);
    return cpu_vmemoryread_d(CPU_INST_SEGREG, offset);
}
static inline UINT64 fpu_memoryread_q(UINT32 offset) {
    fpu_record(offset);
    return cpu_vmemoryread_q(CPU_INST_SEGREG, offset);
}
static inline REG80 fpu_memoryread_f(UINT32 offset) {
    fpu_record(offset);
    return cpu_vmemoryread_f(CPU_INST_SEGREG, offset);
}
static inline void fpu_memorywrite_b(UINT32 offset, UINT8 v) {
    fpu_record(offset);
    cpu_vmemorywrite_b(CPU_INST_SEGREG, offset, v);
}
static inline void fpu_memorywrite_w(UINT32 offset, UINT16 v) {
    fpu_record(offset);
    cpu_vmemorywrite_w(CPU_INST_SEGREG, offset, v);
}
static inline void fpu_memorywrite_d(UINT32 offset, UINT32 v) {
    fpu_record(offset);
    cpu_vmemorywrite_d(CPU_INST_SEGREG, offset, v);
}
static inline void fpu_memorywrite_q(UINT32 offset, UINT64 v) {
    fpu_record(offset);
    cpu_vmemorywrite_q(CPU_INST_SEGREG, offset, v);
}
static inline void fpu_memorywrite_f(UINT32 offset, const REG80 &v) {
    fpu_record(offset);
    cpu_vmemorywrite_f(CPU_INST_SEGREG, offset, &v);
}
static inline UINT32 fpu_memoryread_f32(UINT32 offset) { return fpu_memoryread_d(offset); }
static inline UINT64 fpu_memoryread_f64(UINT32 offset) { return fpu_memoryread_q(offset); }
static inline void fpu_memorywrite_f32(UINT32 offset, UINT32 v) { fpu_memorywrite_d(offset, v); }
static inline void fpu_memorywrite_f64(UINT32 offset, UINT64 v) { fpu_memorywrite_q(offset, v); }

// Integer operands of the escape map by width.
template <typename T> T fpu_read_int(UINT32 offset);
template <> inline UINT16 fpu_read_int<UINT16>(UINT32 offset) { return fpu_memoryread_w(offset); }
template <> inline UINT32 fpu_read_int<UINT32>(UINT32 offset) { return fpu_memoryread_d(offset); }
static inline void fpu_write_int(UINT32 offset, UINT16 v) { fpu_memorywrite_w(offset, v); }
static inline void fpu_write_int(UINT32 offset, UINT32 v) { fpu_memorywrite_d(offset, v); }

// C0, C3 and C1 from the low three bits of a remainder's quotient; C2 when
// the reduction is partial and asks for another step.
static inline void fpu_remainder_cc(UINT64 q, bool partial) {
    UINT16 sw = FPU_STATUSWORD & ~(FP_C3 | FP_C2 | FP_C1 | FP_C0);
    if (partial) sw |= FP_C2;
    if (q & 4) sw |= FP_C0;
    if (q & 2) sw |= FP_C3;
    if (q & 1) sw |= FP_C1;
    FPU_STATUSWORD = sw;
}

// The constants of D9 E8-EE as doubles: 1, log2(10), log2(e), pi, log10(2),
// ln(2), zero. The power and logarithm functions use the ln(2) and log2(e)
// among them, with what those doubles miss of the true values.
constexpr UINT64 FPU_CONST_BITS[7] = {
    0x3FF0000000000000ULL, 0x400A934F0979A371ULL, 0x3FF71547652B82FEULL, 0x400921FB54442D18ULL,
    0x3FD34413509F79FFULL, 0x3FE62E42FEFA39EFULL, 0,
};
constexpr double FPU_LN2 = std::bit_cast<double>(FPU_CONST_BITS[5]);
constexpr double FPU_LN2_LO = 2.3190468138462996e-17;
constexpr double FPU_LOG2E = std::bit_cast<double>(FPU_CONST_BITS[2]);
constexpr double FPU_LOG2E_LO = 2.0355273740931033e-17;

// 2^x - 1 without the cancellation of a power minus one near 0: expm1 of
// x ln 2, with the product's rounding error carried into the result.
static inline double fpu_exp2m1(double x) {
    const double t = x * FPU_LN2;
    const double e = std::expm1(t);
    const double dt = std::fma(x, FPU_LN2, -t) + x * FPU_LN2_LO;
    if (dt == 0.0 || !std::isfinite(e) || !std::isfinite(dt)) return e;  // a zero keeps its sign
    return e + dt * (e + 1.0);
}

// log2(1 + x) without the cancellation of forming 1 + x.
static inline double fpu_log2p1(double x) {
    const double l = std::log1p(x);
    return std::fma(l, FPU_LOG2E, l * FPU_LOG2E_LO);
}

// The ten bytes of a register slot as a memory image and back.
static inline REG80 fpu_reg80(const FP_REG &r) {
    REG80 m;
    memcpy(m.b, r.b, 10);
    return m;
}
static inline void fpu_set_reg80(FP_REG &r, const REG80 &m) { memcpy(r.b, m.b, 10); }
