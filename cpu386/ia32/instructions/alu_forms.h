// Generators of the handler forms shared by the two-operand ALU instructions.
#pragma once

#include "cpu386/ia32/cpu.h"
#include "cpu386/ia32/instructions/alu.h"

// E,G and G,E forms, accumulator-immediate forms, group-1 targets and the
// value functions of an instruction that writes its destination.
#define ALU_FORMS(OP, fn, accclk)                                                          \
    UINT32 OP##1(UINT32 dst, void *arg) { return alu_##fn##8(dst, rmw_val(arg)); }          \
    UINT32 OP##2(UINT32 dst, void *arg) { return alu_##fn##16(dst, rmw_val(arg)); }         \
    UINT32 OP##4(UINT32 dst, void *arg) { return alu_##fn##32(dst, rmw_val(arg)); }         \
    void OP##_EbGb() {                                                                     \
        const UINT32 op = fetch_b();                                                       \
        const UINT32 src = *reg8_b53[op];                                                  \
        if (op >= 0xc0) {                                                                  \
            CPU_WORKCLOCK(2);                                                              \
            UINT8 *d = reg8_b20[op];                                                       \
            *d = (UINT8)alu_##fn##8(*d, src);                                              \
        } else {                                                                           \
            CPU_WORKCLOCK(7);                                                              \
            const UINT32 madr = calc_ea_dst(op);                                           \
            cpu_vmemory_RMW_b(CPU_INST_SEGREG, madr, OP##1, rmw_arg(src));                 \
        }                                                                                  \
    }                                                                                      \
    void OP##_EwGw() {                                                                     \
        const UINT32 op = fetch_b();                                                       \
        const UINT32 src = *reg16_b53[op];                                                 \
        if (op >= 0xc0) {                                                                  \
            CPU_WORKCLOCK(2);                                                              \
            UINT16 *d = reg16_b20[op];                                                     \
            *d = (UINT16)alu_##fn##16(*d, src);                                            \
        } else {                                                                           \
            CPU_WORKCLOCK(7);                                                              \
            const UINT32 madr = calc_ea_dst(op);                                           \
            cpu_vmemory_RMW_w(CPU_INST_SEGREG, madr, OP##2, rmw_arg(src));                 \
        }                                                                                  \
    }                                                                                      \
    void OP##_EdGd() {                                                                     \
        const UINT32 op = fetch_b();                                                       \
        const UINT32 src = *reg32_b53[op];                                                 \
        if (op >= 0xc0) {                                                                  \
            CPU_WORKCLOCK(2);                                                              \
            UINT32 *d = reg32_b20[op];                                                     \
            *d = alu_##fn##32(*d, src);                                                    \
        } else {                                                                           \
            CPU_WORKCLOCK(7);                                                              \
            const UINT32 madr = calc_ea_dst(op);                                           \
            cpu_vmemory_RMW_d(CPU_INST_SEGREG, madr, OP##4, rmw_arg(src));                 \
        }                                                                                  \
    }                                                                                      \
    void OP##_GbEb() {                                                                     \
        const UINT32 op = fetch_b();                                                       \
        UINT32 src;                                                                        \
        if (op >= 0xc0) {                                                                  \
            CPU_WORKCLOCK(2);                                                              \
            src = *reg8_b20[op];                                                           \
        } else {                                                                           \
            CPU_WORKCLOCK(7);                                                              \
            const UINT32 madr = calc_ea_dst(op);                                           \
            src = cpu_vmemoryread_b(CPU_INST_SEGREG, madr);                                \
        }                                                                                  \
        UINT8 *d = reg8_b53[op];                                                           \
        *d = (UINT8)alu_##fn##8(*d, src);                                                  \
    }                                                                                      \
    void OP##_GwEw() {                                                                     \
        const UINT32 op = fetch_b();                                                       \
        UINT32 src;                                                                        \
        if (op >= 0xc0) {                                                                  \
            CPU_WORKCLOCK(2);                                                              \
            src = *reg16_b20[op];                                                          \
        } else {                                                                           \
            CPU_WORKCLOCK(7);                                                              \
            const UINT32 madr = calc_ea_dst(op);                                           \
            src = cpu_vmemoryread_w(CPU_INST_SEGREG, madr);                                \
        }                                                                                  \
        UINT16 *d = reg16_b53[op];                                                         \
        *d = (UINT16)alu_##fn##16(*d, src);                                                \
    }                                                                                      \
    void OP##_GdEd() {                                                                     \
        const UINT32 op = fetch_b();                                                       \
        UINT32 src;                                                                        \
        if (op >= 0xc0) {                                                                  \
            CPU_WORKCLOCK(2);                                                              \
            src = *reg32_b20[op];                                                          \
        } else {                                                                           \
            CPU_WORKCLOCK(7);                                                              \
            const UINT32 madr = calc_ea_dst(op);                                           \
            src = cpu_vmemoryread_d(CPU_INST_SEGREG, madr);                                \
        }                                                                                  \
        UINT32 *d = reg32_b53[op];                                                         \
        *d = alu_##fn##32(*d, src);                                                        \
    }                                                                                      \
    void OP##_ALIb() {                                                                     \
        CPU_WORKCLOCK(accclk);                                                             \
        CPU_AL = (UINT8)alu_##fn##8(CPU_AL, fetch_b());                                    \
    }                                                                                      \
    void OP##_AXIw() {                                                                     \
        CPU_WORKCLOCK(accclk);                                                             \
        CPU_AX = (UINT16)alu_##fn##16(CPU_AX, fetch_w());                                  \
    }                                                                                      \
    void OP##_EAXId() {                                                                    \
        CPU_WORKCLOCK(accclk);                                                             \
        CPU_EAX = alu_##fn##32(CPU_EAX, fetch_d());                                        \
    }                                                                                      \
    void OP##_EbIb(UINT8 *p, UINT32 src) { *p = (UINT8)alu_##fn##8(*p, src); }             \
    void OP##_EwIx(UINT16 *p, UINT32 src) { *p = (UINT16)alu_##fn##16(*p, src & 0xffff); } \
    void OP##_EdIx(UINT32 *p, UINT32 src) { *p = alu_##fn##32(*p, src); }                  \
    void OP##_EbIb_ext(UINT32 madr, UINT32 src) {                                          \
        cpu_vmemory_RMW_b(CPU_INST_SEGREG, madr, OP##1, rmw_arg(src));                     \
    }                                                                                      \
    void OP##_EwIx_ext(UINT32 madr, UINT32 src) {                                          \
        cpu_vmemory_RMW_w(CPU_INST_SEGREG, madr, OP##2, rmw_arg(src & 0xffff));            \
    }                                                                                      \
    void OP##_EdIx_ext(UINT32 madr, UINT32 src) {                                          \
        cpu_vmemory_RMW_d(CPU_INST_SEGREG, madr, OP##4, rmw_arg(src));                     \
    }
