// Immediate group 80h-83h: ALU operation r/m, immediate.
#include "i286c_ops.h"

// Operand in place (register or mem) or on the memory bus; the byte members
// read the imm8 themselves.
#define OP8X(name, store)                                                            \
    void _##name##_r8_i(UINT8 *p)                                                    \
    {                                                                                \
        const UINT8 r = alu_##name##8(*p, i286_fetch8());                            \
        if (store) {                                                                 \
            *p = r;                                                                  \
        }                                                                            \
    }                                                                                \
    void _##name##_ext8_i(UINT32 madr)                                               \
    {                                                                                \
        const UINT src = i286_fetch8();                                              \
        const UINT8 r = alu_##name##8(memp_read8(madr), src);                        \
        if (store) {                                                                 \
            memp_write8(madr, r);                                                    \
        }                                                                            \
    }                                                                                \
    void _##name##_r16_i(UINT8 *p, UINT32 src)                                       \
    {                                                                                \
        const UINT16 r = alu_##name##16(ld16(p), src);                               \
        if (store) {                                                                 \
            st16(p, r);                                                              \
        }                                                                            \
    }                                                                                \
    void _##name##_ext16_i(UINT32 madr, UINT32 src)                                  \
    {                                                                                \
        const UINT16 r = alu_##name##16(memp_read16(madr), src);                     \
        if (store) {                                                                 \
            memp_write16(madr, r);                                                   \
        }                                                                            \
    }

// Carries out an ALU operation between an r/m operand and an immediate, with the operation picked
// by the reg field of the ModR/M byte. The entry functions fetch that byte, resolve the operand
// and index one of four tables, split by operand width and by direct pointer or bus address. The
// table order is therefore the encoding order of the reg field and must not change. Byte handlers
// fetch their immediate themselves, while word handlers receive it ready-made, because its encoded
// size differs between opcodes. CMP passes false for store, so it changes the flags and leaves the
// operand alone.
OP8X(add, true)
OP8X(or, true)
OP8X(adc, true)
OP8X(sbb, true)
OP8X(and, true)
OP8X(sub, true)
OP8X(xor, true)
OP8X(cmp, false)

namespace {

// Reached for registers and for directly addressable memory alike, since both come down to a byte
// pointer.
const I286OP8XREG8 c_op8xreg8_table[8] = {
    _add_r8_i, _or_r8_i, _adc_r8_i, _sbb_r8_i, _and_r8_i, _sub_r8_i, _xor_r8_i, _cmp_r8_i,
};
const I286OP8XEXT8 c_op8xext8_table[8] = {
    _add_ext8_i, _or_ext8_i, _adc_ext8_i, _sbb_ext8_i, _and_ext8_i, _sub_ext8_i, _xor_ext8_i, _cmp_ext8_i,
};
// Word handlers go through ld16 and st16 on a byte pointer, so one handler serves a register as
// well as a location in mem.
const I286OP8XREG16 c_op8xreg16_table[8] = {
    _add_r16_i, _or_r16_i, _adc_r16_i, _sbb_r16_i, _and_r16_i, _sub_r16_i, _xor_r16_i, _cmp_r16_i,
};
const I286OP8XEXT16 c_op8xext16_table[8] = {
    _add_ext16_i, _or_ext16_i, _adc_ext16_i, _sbb_ext16_i, _and_ext16_i, _sub_ext16_i, _xor_ext16_i, _cmp_ext16_i,
};

// IMM8 selects the short form, whose single immediate byte is sign-extended to a word: FFh becomes
// FFFFh, so an ADD with it subtracts 1.
template <bool IMM8>
inline void calc_ea16(void)
{
    const UINT op = i286_fetch8();
    const UINT func = (op >> 3) & 7;
    // From C0h up the mod field is 3 and names a register. E8h, for example, gives func 5 (SUB) on
    // register 0, which is AX.
    if (op >= 0xc0) {
        I286_CLOCK(3);
        const UINT32 src = IMM8 ? static_cast<UINT16>(static_cast<SINT8>(i286_fetch8())) : i286_fetch16();
        c_op8xreg16_table[func](reg16p_b20(op), src);
        return;
    }
    I286_CLOCK(7);
    // The address must be worked out before the immediate is fetched, because displacement bytes
    // come first in the instruction stream.
    const UINT32 madr = calc_ea_dst(op);
    const UINT32 src = IMM8 ? static_cast<UINT16>(static_cast<SINT8>(i286_fetch8())) : i286_fetch16();
    // A word needs its own test for direct access, since its second byte lies one address further
    // on than madr.
    if (i286_direct16(madr)) {
        c_op8xreg16_table[func](mem + madr, src);
    } else {
        c_op8xext16_table[func](madr, src);
    }
}

} // namespace

void _calc_ea8_i8(void)
{
    const UINT op = i286_fetch8();
    const UINT func = (op >> 3) & 7;
    if (op >= 0xc0) {
        I286_CLOCK(3);
        c_op8xreg8_table[func](reg8_b20(op));
        return;
    }
    I286_CLOCK(7);
    // This consumes the displacement, which leaves IP on the immediate that the chosen handler
    // then fetches.
    const UINT32 madr = calc_ea_dst(op);
    if (madr < I286_DIRECT) {
        c_op8xreg8_table[func](mem + madr);
    } else {
        c_op8xext8_table[func](madr);
    }
}

void _calc_ea16_i16(void)
{
    // The immediate is a full word here; the _calc_ea16_i8 variant differs only in that fetch.
    calc_ea16<false>();
}

void _calc_ea16_i8(void)
{
    calc_ea16<true>();
}
