// Segment-checked memory access: every operand and instruction byte.
#pragma once

#include <cstring>

#include "cpu386/cpumem.h"
#include "cpu386/ia32/ia32.h"

// Called with the old value from memory; what it returns is cut to the operand size and stored.
// arg is handed through untouched.
typedef UINT32 (*RMWFUNC)(UINT32 dst, void *arg);

// Protected-mode paths (type and limit checks through the descriptor cache).
UINT8 cpu_vmemoryread_b_pm(int idx, UINT32 offset);
UINT16 cpu_vmemoryread_w_pm(int idx, UINT32 offset);
UINT32 cpu_vmemoryread_d_pm(int idx, UINT32 offset);
void cpu_vmemorywrite_b_pm(int idx, UINT32 offset, UINT8 value);
void cpu_vmemorywrite_w_pm(int idx, UINT32 offset, UINT16 value);
void cpu_vmemorywrite_d_pm(int idx, UINT32 offset, UINT32 value);
// These return the old value, not the one func produced. They also serve real mode, despite
// standing among the protected-mode paths.
UINT32 cpu_vmemory_RMW_b(int idx, UINT32 offset, RMWFUNC func, void *arg);
UINT32 cpu_vmemory_RMW_w(int idx, UINT32 offset, RMWFUNC func, void *arg);
UINT32 cpu_vmemory_RMW_d(int idx, UINT32 offset, RMWFUNC func, void *arg);
// The 64- and 80-bit accesses test the mode themselves, so they have no separate _pm variants and
// can be called in any mode.
UINT64 cpu_vmemoryread_q(int idx, UINT32 offset);
void cpu_vmemorywrite_q(int idx, UINT32 offset, UINT64 value);
REG80 cpu_vmemoryread_f(int idx, UINT32 offset);
void cpu_vmemorywrite_f(int idx, UINT32 offset, const REG80 *value);

UINT8 cpu_codefetch_pm(UINT32 offset);
UINT16 cpu_codefetch_w_pm(UINT32 offset);
UINT32 cpu_codefetch_d_pm(UINT32 offset);

// e is the exception vector to raise. On success these mark the descriptor as checked, which is
// why it is passed non-const.
void cpu_memoryread_check(descriptor_t *sdp, UINT32 offset, UINT length, int e);
void cpu_memorywrite_check(descriptor_t *sdp, UINT32 offset, UINT length, int e);
// s supplies the error code of the stack fault. Both functions only test; the stack pointer stays
// with the caller.
void cpu_stack_push_check(UINT16 s, descriptor_t *sdp, UINT32 sp, UINT len, BOOL is32bit);
void cpu_stack_pop_check(UINT16 s, descriptor_t *sdp, UINT32 sp, UINT len, BOOL is32bit);
// Returns FALSE instead of raising, so the caller chooses the vector and error code.
BOOL check_limit_upstairs(descriptor_t *sdp, UINT32 offset, UINT len);

// Physical 64- and 80-bit accesses (paging unit).
UINT64 cpu_memoryread_q(UINT32 paddr);
void cpu_memorywrite_q(UINT32 paddr, UINT64 value);
REG80 cpu_memoryread_f(UINT32 paddr);
void cpu_memorywrite_f(UINT32 paddr, const REG80 *value);

// ---- real-mode fast paths --------------------------------------------------

static inline UINT16 cpu_load16(const UINT8 *p) {
    // memcpy allows any alignment and breaks no aliasing rule; the bytes are taken in host order,
    // which matches the guest only on a little-endian host.
    UINT16 v;
    memcpy(&v, p, 2);
    return v;
}
static inline UINT32 cpu_load32(const UINT8 *p) {
    UINT32 v;
    memcpy(&v, p, 4);
    return v;
}
static inline void cpu_store16(UINT8 *p, UINT16 v) { memcpy(p, &v, 2); }
static inline void cpu_store32(UINT8 *p, UINT32 v) { memcpy(p, &v, 4); }

static inline UINT8 cpu_codefetch(UINT32 offset) {
    // Real mode needs only base plus offset; no limit is tested on this path. Virtual-8086 mode
    // runs with protection enabled and so takes the _pm function.
    if (!CPU_STAT_PM) {
        const UINT32 a = CPU_STAT_SREGBASE(CPU_CS_INDEX) + offset;
        // Below 0xa4000 the byte comes straight from mem; higher addresses go through the memory
        // function.
        return a < 0xa4000 ? mem[a] : memp_read8_codefetch(a);
    }
    return cpu_codefetch_pm(offset);
}
static inline UINT16 cpu_codefetch_w(UINT32 offset) {
    if (!CPU_STAT_PM) {
        const UINT32 a = CPU_STAT_SREGBASE(CPU_CS_INDEX) + offset;
        // The bound is lowered by the operand size less one: 0xa3ffe + 1 = 0xa3fff is the last
        // direct byte. The 32-bit fetch uses 0xa3ffc for the same reason.
        return a <= 0xa3ffe ? cpu_load16(mem + a) : memp_read16_codefetch(a);
    }
    return cpu_codefetch_w_pm(offset);
}
static inline UINT32 cpu_codefetch_d(UINT32 offset) {
    if (!CPU_STAT_PM) {
        const UINT32 a = CPU_STAT_SREGBASE(CPU_CS_INDEX) + offset;
        return a <= 0xa3ffc ? cpu_load32(mem + a) : memp_read32_codefetch(a);
    }
    return cpu_codefetch_d_pm(offset);
}

static inline UINT8 cpu_vmemoryread_b(int idx, UINT32 offset) {
    if (!CPU_STAT_PM) {
        const UINT32 a = CPU_STAT_SREGBASE(idx) + offset;
        // Direct reads reach 0xa3fff but direct writes stop at 0x9ffff, so stores from 0xa0000 up
        // still pass through the memory functions.
        return a < 0xa4000 ? mem[a] : memp_read8(a);
    }
    return cpu_vmemoryread_b_pm(idx, offset);
}
static inline UINT16 cpu_vmemoryread_w(int idx, UINT32 offset) {
    if (!CPU_STAT_PM) {
        const UINT32 a = CPU_STAT_SREGBASE(idx) + offset;
        return a <= 0xa3ffe ? cpu_load16(mem + a) : memp_read16(a);
    }
    return cpu_vmemoryread_w_pm(idx, offset);
}
static inline UINT32 cpu_vmemoryread_d(int idx, UINT32 offset) {
    if (!CPU_STAT_PM) {
        const UINT32 a = CPU_STAT_SREGBASE(idx) + offset;
        return a <= 0xa3ffc ? cpu_load32(mem + a) : memp_read32(a);
    }
    return cpu_vmemoryread_d_pm(idx, offset);
}
static inline void cpu_vmemorywrite_b(int idx, UINT32 offset, UINT8 value) {
    if (!CPU_STAT_PM) {
        const UINT32 a = CPU_STAT_SREGBASE(idx) + offset;
        // A byte store to 0x457 is kept off the direct path, as it is in cpu_vmemory_RMW_b; the
        // two conditions must stay the same.
        if (a < 0xa0000 && a != 0x457) mem[a] = value;
        else memp_write8(a, value);
        return;
    }
    cpu_vmemorywrite_b_pm(idx, offset, value);
}
static inline void cpu_vmemorywrite_w(int idx, UINT32 offset, UINT16 value) {
    if (!CPU_STAT_PM) {
        const UINT32 a = CPU_STAT_SREGBASE(idx) + offset;
        // A word at 0x9ffff would cross into 0xa0000, so it goes to memp_write16 whole.
        if (a <= 0x9fffe) cpu_store16(mem + a, value);
        else memp_write16(a, value);
        return;
    }
    cpu_vmemorywrite_w_pm(idx, offset, value);
}
static inline void cpu_vmemorywrite_d(int idx, UINT32 offset, UINT32 value) {
    if (!CPU_STAT_PM) {
        const UINT32 a = CPU_STAT_SREGBASE(idx) + offset;
        if (a <= 0x9fffc) cpu_store32(mem + a, value);
        else memp_write32(a, value);
        return;
    }
    cpu_vmemorywrite_d_pm(idx, offset, value);
}
