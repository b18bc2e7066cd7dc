// FEh/FFh group: INC, DEC, indirect CALL and JMP, PUSH, POP.
#include "i286c_ops.h"

void _inc_ea8(UINT op)
{
    if (op >= 0xc0) {
        I286_CLOCK(2);
        UINT8 *p = reg8_b20(op);
        *p = alu_inc8(*p);
        return;
    }
    I286_CLOCK(7);
    const UINT32 madr = calc_ea_dst(op);
    if (madr < I286_DIRECT) {
        mem[madr] = alu_inc8(mem[madr]);
    } else {
        memp_write8(madr, alu_inc8(memp_read8(madr)));
    }
}

void _dec_ea8(UINT op)
{
    if (op >= 0xc0) {
        I286_CLOCK(2);
        UINT8 *p = reg8_b20(op);
        *p = alu_dec8(*p);
        return;
    }
    I286_CLOCK(7);
    const UINT32 madr = calc_ea_dst(op);
    if (madr < I286_DIRECT) {
        mem[madr] = alu_dec8(mem[madr]);
    } else {
        memp_write8(madr, alu_dec8(memp_read8(madr)));
    }
}

void _inc_ea16(UINT op)
{
    if (op >= 0xc0) {
        I286_CLOCK(2);
        UINT16 *p = reg16_b20(op);
        *p = alu_inc16(*p);
        return;
    }
    I286_CLOCK(7);
    const UINT32 madr = calc_ea_dst(op);
    if (i286_direct16(madr)) {
        st16(mem + madr, alu_inc16(ld16(mem + madr)));
    } else {
        memp_write16(madr, alu_inc16(memp_read16(madr)));
    }
}

void _dec_ea16(UINT op)
{
    if (op >= 0xc0) {
        I286_CLOCK(2);
        UINT16 *p = reg16_b20(op);
        *p = alu_dec16(*p);
        return;
    }
    I286_CLOCK(7);
    const UINT32 madr = calc_ea_dst(op);
    if (i286_direct16(madr)) {
        st16(mem + madr, alu_dec16(ld16(mem + madr)));
    } else {
        memp_write16(madr, alu_dec16(memp_read16(madr)));
    }
}

namespace {
inline UINT16 operand16(UINT op, UINT regclk, UINT memclk)
{
    if (op >= 0xc0) {
        I286_CLOCK(regclk);
        return *reg16_b20(op);
    }
    I286_CLOCK(memclk);
    return i286_rd16(calc_ea_dst(op));
}
} // namespace

void _call_ea16(UINT op)
{
    const UINT16 target = operand16(op, 7, 11);
    i286_push(CPU_IP);
    CPU_IP = target;
}

void _jmp_ea16(UINT op)
{
    CPU_IP = operand16(op, 7, 11);
}

void _call_far_ea16(UINT op)
{
    I286_CLOCK(16);
    if (op >= 0xc0) {
        i286c_intnum(6, static_cast<UINT16>(CPU_IP - 2));
        return;
    }
    UINT32 seg;
    const UINT16 ofs = calc_a(op, &seg);
    i286_push(CPU_CS);
    i286_push(CPU_IP);
    CPU_IP = i286_rd16(seg + ofs);
    CPU_CS = i286_rd16(seg + static_cast<UINT16>(ofs + 2));
    CPU_CS_BASE = i286_segbase(CPU_CS);
}

void _jmp_far_ea16(UINT op)
{
    I286_CLOCK(11);
    if (op >= 0xc0) {
        i286c_intnum(6, static_cast<UINT16>(CPU_IP - 2));
        return;
    }
    UINT32 seg;
    const UINT16 ofs = calc_a(op, &seg);
    CPU_IP = i286_rd16(seg + ofs);
    CPU_CS = i286_rd16(seg + static_cast<UINT16>(ofs + 2));
    CPU_CS_BASE = i286_segbase(CPU_CS);
}

void _push_ea16(UINT op)
{
    i286_push(operand16(op, 3, 5));
}

void _pop_ea16(UINT op)
{
    const UINT16 v = i286_pop();
    I286_CLOCK(5);
    if (op >= 0xc0) {
        *reg16_b20(op) = v;
    } else {
        i286_wr16(calc_ea_dst(op), v);
    }
}

namespace {
const I286OPEA c_ope0xfe_table[2] = {_inc_ea8, _dec_ea8};

const I286OPEA c_ope0xff_table[8] = {
    _inc_ea16, _dec_ea16, _call_ea16, _call_far_ea16,
    _jmp_ea16, _jmp_far_ea16, _push_ea16, _pop_ea16,
};
} // namespace

void _ope0xfe(void)
{
    const UINT op = i286_fetch8();
    c_ope0xfe_table[(op >> 3) & 1](op);
}

void _ope0xff(void)
{
    const UINT op = i286_fetch8();
    c_ope0xff_table[(op >> 3) & 7](op);
}
