// Near jumps, calls, returns and loops.

#include "cpu386/ia32/cpu.h"
#include "cpu386/ia32/instructions/handlers.h"

// Moves control within the current code segment by changing EIP and leaving CS alone. A target
// above the CS limit raises #GP before EIP is written, so the old EIP is still there for the
// exception. Jumps and returns go through this one check; calls repeat it inline, because the
// return address must be pushed between the check and the change of EIP. Calls and returns also
// work between backout_begin and backout_end, since they move the stack pointer as well.
static inline void jump_to(UINT32 target) {
    if (target > CPU_STAT_SREGLIMIT(CPU_CS_INDEX)) EXCEPTION(GP_EXCEPTION, 0);
    CPU_EIP = target;
}

// rel8 targets are cut to 16 bits by the operand size.
static inline void jmp_rel8() {
    // The fetch has to come before EIP is read, as displacements count from the end of the
    // instruction. A two-byte jump at 0x100 with displacement -2 computes 0x102 - 2 and lands on
    // itself.
    const UINT32 disp = fetch_sb();
    UINT32 target = CPU_EIP + disp;
    if (!CPU_INST_OP32) target &= 0xffff;
    jump_to(target);
}
static inline void jmp_rel16() {
    // No sign extension is needed because the sum is cut to 16 bits: 0x0102 + 0xfffe gives
    // 0x10100, which becomes 0x0100.
    const UINT32 disp = fetch_w();
    jump_to((CPU_EIP + disp) & 0xffff);
}
static inline void jmp_rel32() {
    const UINT32 disp = fetch_d();
    // Backward jumps rely on the unsigned sum wrapping at 32 bits.
    jump_to(CPU_EIP + disp);
}

void JMP_Jb() {
    CPU_WORKCLOCK(7);
    jmp_rel8();
}
void JMP_Jw() {
    CPU_WORKCLOCK(7);
    jmp_rel16();
}
void JMP_Jd() {
    CPU_WORKCLOCK(7);
    jmp_rel32();
}

void JMP_Ew(UINT32 op) {
    UINT32 target;
    if (op >= 0xc0) {
        CPU_WORKCLOCK(7);
        // The word is widened with zeros, so the upper half of EIP is cleared by the jump.
        target = *reg16_b20[op];
    } else {
        CPU_WORKCLOCK(11);
        const UINT32 madr = calc_ea_dst(op);
        target = cpu_vmemoryread_w(CPU_INST_SEGREG, madr);
    }
    jump_to(target);
}

void JMP_Ed(UINT32 op) {
    UINT32 target;
    if (op >= 0xc0) {
        CPU_WORKCLOCK(7);
        target = *reg32_b20[op];
    } else {
        CPU_WORKCLOCK(11);
        const UINT32 madr = calc_ea_dst(op);
        target = cpu_vmemoryread_d(CPU_INST_SEGREG, madr);
    }
    jump_to(target);
}

// A jump not taken skips its displacement without fetching it.
#define JCC(name, cond)                       \
    void name##_Jb() {                        \
        if (cond) {                           \
            CPU_WORKCLOCK(7);                 \
            jmp_rel8();                       \
        } else {                              \
            CPU_WORKCLOCK(2);                 \
            cpu_add_eip(1);                   \
        }                                     \
    }                                         \
    void name##_Jw() {                        \
        if (cond) {                           \
            CPU_WORKCLOCK(7);                 \
            jmp_rel16();                      \
        } else {                              \
            CPU_WORKCLOCK(2);                 \
            cpu_add_eip(2);                   \
        }                                     \
    }                                         \
    void name##_Jd() {                        \
        if (cond) {                           \
            CPU_WORKCLOCK(7);                 \
            jmp_rel32();                      \
        } else {                              \
            CPU_WORKCLOCK(2);                 \
            cpu_add_eip(4);                   \
        }                                     \
    }

// Each use makes three handlers, for 8, 16 and 32-bit displacements. The condition is tested
// before anything is fetched, and the skip of 1, 2 or 4 bytes must match the displacement size.
// The CS limit is checked here for a taken jump alone.
JCC(JO, cc_o())
JCC(JNO, !cc_o())
JCC(JC, cc_c())
JCC(JNC, !cc_c())
JCC(JZ, cc_z())
JCC(JNZ, !cc_z())
JCC(JNA, cc_na())
JCC(JA, !cc_na())
JCC(JS, cc_s())
JCC(JNS, !cc_s())
JCC(JP, cc_p())
JCC(JNP, !cc_p())
JCC(JL, cc_l())
JCC(JNL, !cc_l())
JCC(JLE, cc_le())
JCC(JNLE, !cc_le())

void JeCXZ_Jb() {
    // The address size, not the operand size, picks the counter. The counter is tested but not
    // changed, and no flag is consulted.
    const UINT32 count = CPU_INST_AS32 ? CPU_ECX : CPU_CX;
    if (count == 0) {
        CPU_WORKCLOCK(8);
        jmp_rel8();
    } else {
        CPU_WORKCLOCK(4);
        cpu_add_eip(1);
    }
}

// The count is written after the target check, so a #GP leaves it.
static inline void loop_common(bool cond) {
    const UINT32 c = CPU_INST_AS32 ? CPU_ECX : CPU_CX;
    // Comparing with 1 tests the decremented count without storing it. A count of 1 ends the loop,
    // while a count of 0 wraps to the largest value and jumps.
    if (c != 1 && cond) {
        CPU_WORKCLOCK(8);
        jmp_rel8();
    } else {
        CPU_WORKCLOCK(4);
        cpu_add_eip(1);
    }
    if (CPU_INST_AS32) CPU_ECX = c - 1;
    else CPU_CX = (UINT16)(c - 1);
}

void LOOPNE_Jb() { loop_common(!cc_z()); }
void LOOPE_Jb() { loop_common(cc_z()); }
void LOOP_Jb() { loop_common(true); }

// ---- calls and returns ---------------------------------------------------------

void CALL_Aw() {
    CPU_WORKCLOCK(7);
    backout_begin();
    const UINT32 disp = fetch_w();
    const UINT32 target = (CPU_EIP + disp) & 0xffff;
    // The check precedes the push, so a rejected target has not touched the stack.
    if (target > CPU_STAT_SREGLIMIT(CPU_CS_INDEX)) EXCEPTION(GP_EXCEPTION, 0);
    // The displacement has been fetched, so EIP already points at the next instruction, which is
    // the return address.
    push16((UINT16)CPU_EIP);
    CPU_EIP = target;
    backout_end();
}

void CALL_Ad() {
    CPU_WORKCLOCK(7);
    backout_begin();
    const UINT32 disp = fetch_d();
    const UINT32 target = CPU_EIP + disp;
    if (target > CPU_STAT_SREGLIMIT(CPU_CS_INDEX)) EXCEPTION(GP_EXCEPTION, 0);
    push32(CPU_EIP);
    CPU_EIP = target;
    backout_end();
}

void CALL_Ew(UINT32 op) {
    backout_begin();
    UINT32 target;
    if (op >= 0xc0) {
        CPU_WORKCLOCK(7);
        // The target is read before the push, so a call through SP or through stack memory uses
        // the state from before the call.
        target = *reg16_b20[op];
    } else {
        CPU_WORKCLOCK(11);
        const UINT32 madr = calc_ea_dst(op);
        target = cpu_vmemoryread_w(CPU_INST_SEGREG, madr);
    }
    if (target > CPU_STAT_SREGLIMIT(CPU_CS_INDEX)) EXCEPTION(GP_EXCEPTION, 0);
    push16((UINT16)CPU_EIP);
    CPU_EIP = target;
    backout_end();
}

void CALL_Ed(UINT32 op) {
    backout_begin();
    UINT32 target;
    if (op >= 0xc0) {
        CPU_WORKCLOCK(7);
        target = *reg32_b20[op];
    } else {
        CPU_WORKCLOCK(11);
        const UINT32 madr = calc_ea_dst(op);
        target = cpu_vmemoryread_d(CPU_INST_SEGREG, madr);
    }
    if (target > CPU_STAT_SREGLIMIT(CPU_CS_INDEX)) EXCEPTION(GP_EXCEPTION, 0);
    push32(CPU_EIP);
    CPU_EIP = target;
    backout_end();
}

void RETnear16() {
    CPU_WORKCLOCK(11);
    backout_begin();
    // The pop comes before the limit check, so the exception can arise with the stack pointer
    // already moved; both steps lie inside the backout bracket.
    jump_to(pop16());
    backout_end();
}

void RETnear32() {
    CPU_WORKCLOCK(11);
    backout_begin();
    jump_to(pop32());
    backout_end();
}

static inline void release_stack(UINT32 n) {
    // On a 16-bit stack the sum wraps within SP: 0xfffe + 4 gives 0x0002.
    if (CPU_STAT_SS32) CPU_ESP += n;
    else CPU_SP = (UINT16)(CPU_SP + n);
}

void RETnear16_Iw() {
    CPU_WORKCLOCK(11);
    backout_begin();
    // The byte count has to be fetched before jump_to, since afterwards EIP points into the
    // caller's code.
    const UINT32 n = fetch_w();
    jump_to(pop16());
    release_stack(n);
    backout_end();
}

void RETnear32_Iw() {
    CPU_WORKCLOCK(11);
    backout_begin();
    const UINT32 n = fetch_w();
    // The extra bytes are released after this check has passed.
    jump_to(pop32());
    release_stack(n);
    backout_end();
}
