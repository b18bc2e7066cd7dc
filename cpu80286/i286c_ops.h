// Opcode handlers that one instruction file defines and another's tables use.
#pragma once

#include "i286c.h"

// Operand handlers of the groups.
typedef void (*I286OP8XREG8)(UINT8 *p);
typedef void (*I286OP8XEXT8)(UINT32 madr);
typedef void (*I286OP8XREG16)(UINT8 *p, UINT32 src);
typedef void (*I286OP8XEXT16)(UINT32 madr, UINT32 src);
typedef void (*I286SFTR8)(UINT8 *p);
typedef void (*I286SFTE8)(UINT32 madr);
typedef void (*I286SFTR16)(UINT8 *p);
typedef void (*I286SFTE16)(UINT32 madr);
typedef void (*I286SFTR8CL)(UINT8 *p, UINT cl);
typedef void (*I286SFTE8CL)(UINT32 madr, UINT cl);
typedef void (*I286SFTR16CL)(UINT8 *p, UINT cl);
typedef void (*I286SFTE16CL)(UINT32 madr, UINT cl);

// Strings (i286c_rp.cpp).
void _movsb(void);
void _movsw(void);
void _cmpsb(void);
void _cmpsw(void);
void _stosb(void);
void _stosw(void);
void _lodsb(void);
void _lodsw(void);
void _scasb(void);
void _scasw(void);
void _insb(void);
void _insw(void);
void _outsb(void);
void _outsw(void);
void i286c_rep_movsb(void);
void i286c_rep_movsw(void);
void i286c_repe_cmpsb(void);
void i286c_repne_cmpsb(void);
void i286c_repe_cmpsw(void);
void i286c_repne_cmpsw(void);
void i286c_rep_stosb(void);
void i286c_rep_stosw(void);
void i286c_rep_lodsb(void);
void i286c_rep_lodsw(void);
void i286c_repe_scasb(void);
void i286c_repne_scasb(void);
void i286c_repe_scasw(void);
void i286c_repne_scasw(void);
void i286c_rep_insb(void);
void i286c_rep_insw(void);
void i286c_rep_outsb(void);
void i286c_rep_outsw(void);

// Immediate group (i286c_8x.cpp).
void _calc_ea8_i8(void);
void _calc_ea16_i16(void);
void _calc_ea16_i8(void);

// F6h/F7h (i286c_f6.cpp).
void _ope0xf6(void);
void _ope0xf7(void);
extern const I286OPEA c_ope0xf6_table[8];
extern const I286OPEA c_ope0xf7_table[8];
bool i286_div8(UINT s);
bool i286_idiv8(UINT s);
bool i286_div16(UINT s);
bool i286_idiv16(UINT s);

// FEh/FFh (i286c_fe.cpp).
void _ope0xfe(void);
void _ope0xff(void);

// Shifts (i286c_sf.cpp).
void _shift_ea8_1(void);
void _shift_ea16_1(void);
void _shift_ea8_cl(void);
void _shift_ea16_cl(void);
void _shift_ea8_data8(void);
void _shift_ea16_data8(void);
extern const I286SFTR8CL sft_r8cl_table[8];
extern const I286SFTE8CL sft_e8cl_table[8];
extern const I286SFTR16CL sft_r16cl_table[8];
extern const I286SFTE16CL sft_e16cl_table[8];

// Shift or rotate of the ModR/M operand (T is UINT8 or UINT16) by a count
// from CL, or with IMM from the byte after the address, given to the handler
// as COUNT(func, count).
template <typename T, bool IMM, UINT (*COUNT)(UINT func, UINT c)>
inline void i286_shift_ea_n(void)
{
    constexpr bool WORD = sizeof(T) == 2;
    const UINT op = i286_fetch8();
    const UINT func = (op >> 3) & 7;
    if (op >= 0xc0) {
        I286_CLOCK(5);
        const UINT c = IMM ? i286_fetch8() : CPU_CL;
        I286_CLOCK(c);
        UINT8 *p = WORD ? reg16p_b20(op) : reg8_b20(op);
        (WORD ? sft_r16cl_table : sft_r8cl_table)[func](p, COUNT(func, c));
        return;
    }
    I286_CLOCK(8);
    const UINT32 madr = calc_ea_dst(op);
    const UINT c = IMM ? i286_fetch8() : CPU_CL;
    I286_CLOCK(c);
    if (i286_direct<T>(madr)) {
        (WORD ? sft_r16cl_table : sft_r8cl_table)[func](mem + madr, COUNT(func, c));
    } else {
        (WORD ? sft_e16cl_table : sft_e8cl_table)[func](madr, COUNT(func, c));
    }
}

// 0Fh (i286c_0f.cpp).
void i286c_cts(void);
