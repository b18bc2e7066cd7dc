// FEh/FFh group: INC, DEC, indirect CALL and JMP, PUSH, POP.
#include "i286c_ops.h"

// Runs the operations that opcodes FEh and FFh select through the reg field of the ModR/M byte.
// The dispatchers at the end fetch that byte and pass it to a handler, which resolves the operand
// and so consumes any displacement. Handlers that save IP do so after that step, so that the
// return address is the next instruction.
void _inc_ea8(UINT op)
{
    i286_rmw_ea<UINT8>(op, 2, 7, [](UINT v) { return alu_inc8(v); });
}

void _dec_ea8(UINT op)
{
    i286_rmw_ea<UINT8>(op, 2, 7, [](UINT v) { return alu_dec8(v); });
}

void _inc_ea16(UINT op)
{
    i286_rmw_ea<UINT16>(op, 2, 7, [](UINT v) { return alu_inc16(v); });
}

void _dec_ea16(UINT op)
{
    i286_rmw_ea<UINT16>(op, 2, 7, [](UINT v) { return alu_dec16(v); });
}

void _call_ea16(UINT op)
{
    // Read before the push, so that CALL SP jumps to the value SP had beforehand.
    const UINT16 target = i286_src_ea<UINT16>(op, 7, 11);
    i286_push(CPU_IP);
    CPU_IP = target;
}

void _jmp_ea16(UINT op)
{
    CPU_IP = i286_src_ea<UINT16>(op, 7, 11);
}

void _call_far_ea16(UINT op)
{
    I286_CLOCK(16);
    // A far pointer cannot sit in a register, so this form raises interrupt 6 with IP back on the
    // FFh byte.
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
    // The segment word follows the offset word and wraps within the segment: offset FFFEh
    // continues at 0000h.
    CPU_CS = i286_rd16(seg + static_cast<UINT16>(ofs + 2));
    CPU_CS_BASE = i286_segbase(CPU_CS);
}

void _push_ea16(UINT op)
{
    i286_push(i286_src_ea<UINT16>(op, 3, 5));
}

void _pop_ea16(UINT op)
{
    const UINT16 v = i286_pop();
    i286_dst_ea<UINT16>(op, 5, 5, v);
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
    // Only the lowest bit of the reg field is used, which keeps the index inside the two-entry
    // table.
    c_ope0xfe_table[(op >> 3) & 1](op);
}

void _ope0xff(void)
{
    const UINT op = i286_fetch8();
    c_ope0xff_table[(op >> 3) & 7](op);
}
