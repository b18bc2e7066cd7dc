// Internals of the 80286 core shared by its instruction files: opcode
// tables, fetch and memory helpers, operand pointers, flag arithmetic.
#pragma once

#include <cstring>

#include "cpucore.h"

#define I286_CLOCK(c) (CPU_REMAINCLOCK -= (c))

typedef void (*I286OP)(void);
typedef void (*I286OPEA)(UINT op);

extern I286OP i286op[256];
extern I286OP i286op_repe[256];
extern I286OP i286op_repne[256];
extern I286OP v30op[256];
extern I286OP v30op_repe[256];
extern I286OP v30op_repne[256];

// ---- memory: conventional memory below 80000h is taken in place ----------

constexpr UINT32 I286_DIRECT = 0x80000;

inline UINT16 ld16(const UINT8 *p)
{
    UINT16 v;
    std::memcpy(&v, p, 2);
    return v;
}

inline void st16(UINT8 *p, UINT16 v)
{
    std::memcpy(p, &v, 2);
}

inline UINT8 i286_rd8(UINT32 adrs)
{
    return (adrs < I286_DIRECT) ? mem[adrs] : memp_read8(adrs);
}

inline UINT16 i286_rd16(UINT32 adrs)
{
    return (adrs < I286_DIRECT - 1) ? ld16(mem + adrs) : memp_read16(adrs);
}

inline void i286_wr8(UINT32 adrs, UINT8 value)
{
    if (adrs < I286_DIRECT) {
        mem[adrs] = value;
    } else {
        memp_write8(adrs, value);
    }
}

inline void i286_wr16(UINT32 adrs, UINT16 value)
{
    if (adrs < I286_DIRECT - 1) {
        st16(mem + adrs, value);
    } else {
        memp_write16(adrs, value);
    }
}

// The place of a word operand in mem, when the direct path applies.
inline bool i286_direct16(UINT32 adrs)
{
    return adrs < I286_DIRECT && !(adrs & 1);
}

inline UINT8 i286_fetch8(void)
{
    UINT32 adrs = CPU_CS_BASE + CPU_IP;
    CPU_IP++;
    return i286_rd8(adrs);
}

inline UINT16 i286_fetch16(void)
{
    UINT32 adrs = CPU_CS_BASE + CPU_IP;
    CPU_IP += 2;
    return i286_rd16(adrs);
}

// ---- stack --------------------------------------------------------------

inline void i286_push(UINT16 value)
{
    CPU_SP -= 2;
    i286_wr16(CPU_SS_BASE + CPU_SP, value);
}

inline UINT16 i286_pop(void)
{
    UINT16 value = i286_rd16(CPU_SS_BASE + CPU_SP);
    CPU_SP += 2;
    return value;
}

// ---- registers named by a ModR/M byte ----------------------------------------

constexpr UINT8 reg8ofs[8] = {0, 2, 4, 6, 1, 3, 5, 7};

inline UINT8 *reg8_b53(UINT op)
{
    return i286core.s.r.b + reg8ofs[(op >> 3) & 7];
}

inline UINT8 *reg8_b20(UINT op)
{
    return i286core.s.r.b + reg8ofs[op & 7];
}

inline UINT16 *reg16_b53(UINT op)
{
    return i286core.s.r.w + ((op >> 3) & 7);
}

inline UINT16 *reg16_b20(UINT op)
{
    return i286core.s.r.w + (op & 7);
}

// Byte view of a word register, for handlers that take operand places.
inline UINT8 *reg16p_b20(UINT op)
{
    return i286core.s.r.b + ((op & 7) * 2);
}

// ---- effective addresses (i286c_ea.cpp) ---------------------------------------

UINT32 calc_ea_dst(UINT op);
UINT16 calc_lea(UINT op);
UINT16 calc_a(UINT op, UINT32 *seg);

// ---- operands by width: T is UINT8 or UINT16 ------------------------------------

template <typename T>
inline T *reg_b53(UINT op)
{
    if constexpr (sizeof(T) == 1) {
        return reg8_b53(op);
    } else {
        return reg16_b53(op);
    }
}

template <typename T>
inline T *reg_b20(UINT op)
{
    if constexpr (sizeof(T) == 1) {
        return reg8_b20(op);
    } else {
        return reg16_b20(op);
    }
}

template <typename T>
inline T i286_rd(UINT32 adrs)
{
    if constexpr (sizeof(T) == 1) {
        return i286_rd8(adrs);
    } else {
        return i286_rd16(adrs);
    }
}

template <typename T>
inline void i286_wr(UINT32 adrs, UINT value)
{
    if constexpr (sizeof(T) == 1) {
        i286_wr8(adrs, static_cast<UINT8>(value));
    } else {
        i286_wr16(adrs, static_cast<UINT16>(value));
    }
}

template <typename T>
inline T i286_fetch(void)
{
    if constexpr (sizeof(T) == 1) {
        return i286_fetch8();
    } else {
        return i286_fetch16();
    }
}

// The operand at adrs can be changed in place in mem.
template <typename T>
inline bool i286_direct(UINT32 adrs)
{
    if constexpr (sizeof(T) == 1) {
        return adrs < I286_DIRECT;
    } else {
        return i286_direct16(adrs);
    }
}

// The ModR/M operand as a source, charging regclk or memclk.
template <typename T>
inline T i286_src_ea(UINT op, UINT regclk, UINT memclk)
{
    if (op >= 0xc0) {
        I286_CLOCK(regclk);
        return *reg_b20<T>(op);
    }
    I286_CLOCK(memclk);
    return i286_rd<T>(calc_ea_dst(op));
}

// Stores value to the ModR/M operand, charging regclk or memclk.
template <typename T>
inline void i286_dst_ea(UINT op, UINT regclk, UINT memclk, UINT value)
{
    if (op >= 0xc0) {
        I286_CLOCK(regclk);
        *reg_b20<T>(op) = static_cast<T>(value);
    } else {
        I286_CLOCK(memclk);
        i286_wr<T>(calc_ea_dst(op), value);
    }
}

// The memory operand at madr replaced by f(old value).
template <typename T, typename F>
inline void i286_rmw(UINT32 madr, F f)
{
    if constexpr (sizeof(T) == 1) {
        if (madr < I286_DIRECT) {
            mem[madr] = f(mem[madr]);
        } else {
            memp_write8(madr, f(memp_read8(madr)));
        }
    } else {
        if (i286_direct16(madr)) {
            st16(mem + madr, f(ld16(mem + madr)));
        } else {
            memp_write16(madr, f(memp_read16(madr)));
        }
    }
}

// The ModR/M operand replaced by f(old value), charging regclk or memclk.
template <typename T, typename F>
inline void i286_rmw_ea(UINT op, UINT regclk, UINT memclk, F f)
{
    if (op >= 0xc0) {
        I286_CLOCK(regclk);
        T *p = reg_b20<T>(op);
        *p = f(*p);
        return;
    }
    I286_CLOCK(memclk);
    i286_rmw<T>(calc_ea_dst(op), f);
}

// Base of a selector: descriptor base in protected mode, else selector x 16.
inline UINT32 i286_segbase(UINT16 sel)
{
    return (CPU_MSW & 1) ? i286c_selector(sel) : (static_cast<UINT32>(sel) << 4);
}

// ---- flags --------------------------------------------------------------

// The low byte of FLAGS, stored as a whole word so that the next read of
// FLAGS is not held up behind a partial store.
inline void i286_setflagl(UINT v)
{
    CPU_FLAG = static_cast<UINT16>((CPU_FLAG & 0xff00) | (v & 0xff));
}

// SF, ZF and PF of a 16-bit result.
extern const std::array<UINT8, 65536> szpflag_w;

inline UINT8 szpw(UINT32 r)
{
    return szpflag_w[r & 0xffff];
}

inline UINT8 szpcw(UINT32 r)
{
    return static_cast<UINT8>(szpw(r) | ((r >> 16) & C_FLAG));
}

inline UINT8 alu_add8(UINT a, UINT b)
{
    UINT r = a + b;
    CPU_OV = (a ^ r) & (b ^ r) & 0x80;
    i286_setflagl(static_cast<UINT8>(iflags[r & 0x1ff] | ((a ^ b ^ r) & A_FLAG)));
    return static_cast<UINT8>(r);
}

inline UINT8 alu_adc8(UINT a, UINT b)
{
    UINT r = a + b + (CPU_FLAG & C_FLAG);
    CPU_OV = (a ^ r) & (b ^ r) & 0x80;
    i286_setflagl(static_cast<UINT8>(iflags[r & 0x1ff] | ((a ^ b ^ r) & A_FLAG)));
    return static_cast<UINT8>(r);
}

inline UINT8 alu_sub8(UINT a, UINT b)
{
    UINT r = a - b;
    CPU_OV = (a ^ r) & (a ^ b) & 0x80;
    i286_setflagl(static_cast<UINT8>(iflags[r & 0x1ff] | ((a ^ b ^ r) & A_FLAG)));
    return static_cast<UINT8>(r);
}

inline UINT8 alu_sbb8(UINT a, UINT b)
{
    UINT r = a - (b + (CPU_FLAG & C_FLAG));
    CPU_OV = (a ^ r) & (a ^ b) & 0x80;
    i286_setflagl(static_cast<UINT8>(iflags[r & 0x1ff] | ((a ^ b ^ r) & A_FLAG)));
    return static_cast<UINT8>(r);
}

inline UINT8 alu_and8(UINT a, UINT b)
{
    UINT r = a & b;
    CPU_OV = 0;
    i286_setflagl(iflags[r]);
    return static_cast<UINT8>(r);
}

inline UINT8 alu_or8(UINT a, UINT b)
{
    UINT r = a | b;
    CPU_OV = 0;
    i286_setflagl(iflags[r]);
    return static_cast<UINT8>(r);
}

inline UINT8 alu_xor8(UINT a, UINT b)
{
    UINT r = a ^ b;
    CPU_OV = 0;
    i286_setflagl(iflags[r]);
    return static_cast<UINT8>(r);
}

inline UINT16 alu_add16(UINT a, UINT b)
{
    UINT r = a + b;
    CPU_OV = (a ^ r) & (b ^ r) & 0x8000;
    i286_setflagl(static_cast<UINT8>(szpcw(r) | ((a ^ b ^ r) & A_FLAG)));
    return static_cast<UINT16>(r);
}

inline UINT16 alu_adc16(UINT a, UINT b)
{
    UINT r = a + b + (CPU_FLAG & C_FLAG);
    CPU_OV = (a ^ r) & (b ^ r) & 0x8000;
    i286_setflagl(static_cast<UINT8>(szpcw(r) | ((a ^ b ^ r) & A_FLAG)));
    return static_cast<UINT16>(r);
}

inline UINT16 alu_sub16(UINT a, UINT b)
{
    UINT r = a - b;
    CPU_OV = (a ^ r) & (a ^ b) & 0x8000;
    i286_setflagl(static_cast<UINT8>(szpcw(r) | ((a ^ b ^ r) & A_FLAG)));
    return static_cast<UINT16>(r);
}

inline UINT16 alu_sbb16(UINT a, UINT b)
{
    UINT r = a - (b + (CPU_FLAG & C_FLAG));
    CPU_OV = (a ^ r) & (a ^ b) & 0x8000;
    i286_setflagl(static_cast<UINT8>(szpcw(r) | ((a ^ b ^ r) & A_FLAG)));
    return static_cast<UINT16>(r);
}

inline UINT16 alu_and16(UINT a, UINT b)
{
    UINT r = a & b;
    CPU_OV = 0;
    i286_setflagl(szpw(r));
    return static_cast<UINT16>(r);
}

inline UINT16 alu_or16(UINT a, UINT b)
{
    UINT r = a | b;
    CPU_OV = 0;
    i286_setflagl(szpw(r));
    return static_cast<UINT16>(r);
}

inline UINT16 alu_xor16(UINT a, UINT b)
{
    UINT r = a ^ b;
    CPU_OV = 0;
    i286_setflagl(szpw(r));
    return static_cast<UINT16>(r);
}

// CMP: SUB for the flags only.
inline UINT8 alu_cmp8(UINT a, UINT b)
{
    return alu_sub8(a, b);
}

inline UINT16 alu_cmp16(UINT a, UINT b)
{
    return alu_sub16(a, b);
}

// INC and DEC keep CF.
inline UINT8 alu_inc8(UINT a)
{
    UINT r = (a + 1) & 0xff;
    CPU_OV = (a == 0x7f);
    i286_setflagl(static_cast<UINT8>((CPU_FLAG & C_FLAG) | (iflags[r] & ~C_FLAG) | ((a ^ r) & A_FLAG)));
    return static_cast<UINT8>(r);
}

inline UINT8 alu_dec8(UINT a)
{
    UINT r = (a - 1) & 0xff;
    CPU_OV = (a == 0x80);
    i286_setflagl(static_cast<UINT8>((CPU_FLAG & C_FLAG) | (iflags[r] & ~C_FLAG) | ((a ^ r) & A_FLAG)));
    return static_cast<UINT8>(r);
}

inline UINT16 alu_inc16(UINT a)
{
    UINT r = (a + 1) & 0xffff;
    CPU_OV = (a == 0x7fff);
    i286_setflagl(static_cast<UINT8>((CPU_FLAG & C_FLAG) | szpw(r) | ((a ^ r) & A_FLAG)));
    return static_cast<UINT16>(r);
}

inline UINT16 alu_dec16(UINT a)
{
    UINT r = (a - 1) & 0xffff;
    CPU_OV = (a == 0x8000);
    i286_setflagl(static_cast<UINT8>((CPU_FLAG & C_FLAG) | szpw(r) | ((a ^ r) & A_FLAG)));
    return static_cast<UINT16>(r);
}

// ---- slice control ------------------------------------------------------

// An interrupt can be taken now: trap set, or IF set with an unmasked request.
bool i286c_intdeliverable(void);

// End the slice after this instruction, counting only the clocks spent.
inline void i286_breakslice(void)
{
    if (CPU_REMAINCLOCK > 0) {
        CPU_BASECLOCK -= CPU_REMAINCLOCK;
        CPU_REMAINCLOCK = 0;
    }
}

// Make sure one more instruction runs in this slice.
inline void i286_onemore(void)
{
    if (CPU_REMAINCLOCK <= 0) {
        CPU_BASECLOCK += 1 - CPU_REMAINCLOCK;
        CPU_REMAINCLOCK = 1;
    }
}

// FLAGS as pushed: bits 0-10 with OF from ovflag.
inline UINT16 i286_getflags(void)
{
    return static_cast<UINT16>((CPU_FLAG & 0x07ff) | (CPU_OV ? O_FLAG : 0));
}

// FLAGS from a popped word (POPF, IRET).
inline void i286_setflags(UINT16 w)
{
    CPU_OV = w & O_FLAG;
    CPU_FLAG = w & 0x07ff;
    CPU_TRAP = (w & T_FLAG) ? 1 : 0;
}

// The segment-prefix bases go back to the segment registers.
inline void i286_restorefix(void)
{
    CPU_SS_FIX = CPU_SS_BASE;
    CPU_DS_FIX = CPU_DS_BASE;
}

// ---- prefixes -------------------------------------------------------------

// Count one more prefix byte and run the rest of the instruction through
// table; the eighth prefix in a row raises INT 6 instead.
inline void i286_prefix(I286OP const *table)
{
    CPU_PREFIX++;
    if (CPU_PREFIX > 7) {
        i286c_intnum(6, CPU_IP);
    } else {
        table[i286_fetch8()]();
    }
    CPU_PREFIX = 0;
}

inline void i286_segprefix(UINT32 base, I286OP const *table)
{
    CPU_SS_FIX = base;
    CPU_DS_FIX = base;
    i286_prefix(table);
    i286_restorefix();
}

