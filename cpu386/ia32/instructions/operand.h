// Register tables, memory access and immediate fetch of one operand width, so
// that the byte, word and dword forms of an instruction share one body.
#pragma once

#include "cpu386/ia32/cpu.h"

template <typename T> struct Opnd;
template <> struct Opnd<UINT8> {
    static UINT8 *rm(UINT32 op) { return reg8_b20[op]; }
    static UINT8 *reg(UINT32 op) { return reg8_b53[op]; }
    static UINT8 read(UINT32 madr) { return cpu_vmemoryread_b(CPU_INST_SEGREG, madr); }
    static void write(UINT32 madr, UINT8 v) { cpu_vmemorywrite_b(CPU_INST_SEGREG, madr, v); }
    static UINT32 rmw(UINT32 madr, RMWFUNC f, void *arg) { return cpu_vmemory_RMW_b(CPU_INST_SEGREG, madr, f, arg); }
    static UINT8 imm() { return (UINT8)fetch_b(); }
};
template <> struct Opnd<UINT16> {
    static UINT16 *rm(UINT32 op) { return reg16_b20[op]; }
    static UINT16 *reg(UINT32 op) { return reg16_b53[op]; }
    static UINT16 read(UINT32 madr) { return cpu_vmemoryread_w(CPU_INST_SEGREG, madr); }
    static void write(UINT32 madr, UINT16 v) { cpu_vmemorywrite_w(CPU_INST_SEGREG, madr, v); }
    static UINT32 rmw(UINT32 madr, RMWFUNC f, void *arg) { return cpu_vmemory_RMW_w(CPU_INST_SEGREG, madr, f, arg); }
    static UINT16 imm() { return (UINT16)fetch_w(); }
};
template <> struct Opnd<UINT32> {
    static UINT32 *rm(UINT32 op) { return reg32_b20[op]; }
    static UINT32 *reg(UINT32 op) { return reg32_b53[op]; }
    static UINT32 read(UINT32 madr) { return cpu_vmemoryread_d(CPU_INST_SEGREG, madr); }
    static void write(UINT32 madr, UINT32 v) { cpu_vmemorywrite_d(CPU_INST_SEGREG, madr, v); }
    static UINT32 rmw(UINT32 madr, RMWFUNC f, void *arg) { return cpu_vmemory_RMW_d(CPU_INST_SEGREG, madr, f, arg); }
    static UINT32 imm() { return fetch_d(); }
};

// The E operand of a load: 2 clocks from a register, 5 from memory.
template <typename T> static inline T load_e(UINT32 op) {
    if (op >= 0xc0) {
        CPU_WORKCLOCK(2);
        return *Opnd<T>::rm(op);
    }
    CPU_WORKCLOCK(5);
    return Opnd<T>::read(calc_ea_dst(op));
}

// A far pointer in memory: an offset of width T, then the selector. There is
// no register form.
struct FarPtr {
    UINT32 off;
    UINT16 sel;
};
template <typename T> static inline FarPtr load_mp(UINT32 op) {
    if (op >= 0xc0) EXCEPTION(UD_EXCEPTION, 0);
    const UINT32 madr = calc_ea_dst(op);
    const UINT32 off = Opnd<T>::read(madr);
    const UINT16 sel = cpu_vmemoryread_w(CPU_INST_SEGREG, madr + sizeof(T));
    return {off, sel};
}
