// One-byte instructions: moves, arithmetic and logic, control transfer,
// stack, flags, ports, adjustments, prefixes; and the opcode tables.
#include "i286c_ops.h"

#include "bios/bios.h"
#include "io/iocore.h"

namespace {

// ---- ALU family -----------------------------------------------------------

// F is the operation of width T (UINT8 or UINT16); without STORE only the
// flags are kept (CMP).
template <typename T, T (*F)(UINT a, UINT b), bool STORE>
inline void alu_ea_r(void)
{
    const UINT op = i286_fetch8();
    // The source is copied by value, so the operation still sees the old register when both
    // operands name the same one.
    const UINT src = *reg_b53<T>(op);
    if (op >= 0xc0) {
        I286_CLOCK(2);
        T *dst = reg_b20<T>(op);
        const T r = F(*dst, src);
        if (STORE) {
            *dst = r;
        }
        return;
    }
    // A memory operand that is written back costs one clock more than one that is only read.
    I286_CLOCK(STORE ? 7 : 6);
    const UINT32 madr = calc_ea_dst(op);
    if (STORE) {
        // The memory value is passed as the first operand and the register as the second; the
        // order matters for SUB, SBB and CMP.
        i286_rmw<T>(madr, [src](UINT v) { return F(v, src); });
    } else {
        F(i286_rd<T>(madr), src);
    }
}

template <typename T, T (*F)(UINT a, UINT b), bool STORE>
inline void alu_r_ea(void)
{
    const UINT op = i286_fetch8();
    T *dst = reg_b53<T>(op);
    // The memory clocks match those of alu_ea_r, although the result lands in a register here.
    const UINT src = i286_src_ea<T>(op, 2, STORE ? 7 : 6);
    const T r = F(*dst, src);
    if (STORE) {
        *dst = r;
    }
}

template <typename T, T (*F)(UINT a, UINT b), bool STORE>
inline void alu_acc_data(void)
{
    I286_CLOCK(3);
    T *acc = reg_b20<T>(0); // AL or AX
    // The immediate is fetched at the width of T, so IP moves by one or two bytes to match the
    // opcode.
    const T r = F(*acc, i286_fetch<T>());
    if (STORE) {
        *acc = r;
    }
}

} // namespace

#define ALU_FAMILY(name, store)                                                      \
    void _##name##_ea_r8(void) { alu_ea_r<UINT8, alu_##name##8, store>(); }         \
    void _##name##_ea_r16(void) { alu_ea_r<UINT16, alu_##name##16, store>(); }      \
    void _##name##_r8_ea(void) { alu_r_ea<UINT8, alu_##name##8, store>(); }         \
    void _##name##_r16_ea(void) { alu_r_ea<UINT16, alu_##name##16, store>(); }      \
    void _##name##_al_data8(void) { alu_acc_data<UINT8, alu_##name##8, store>(); }  \
    void _##name##_ax_data16(void) { alu_acc_data<UINT16, alu_##name##16, store>(); }

// Each line yields six handlers, named after the operand forms, which fill the first six slots of
// that operation's row in i286op.
ALU_FAMILY(add, true)
ALU_FAMILY(or, true)
ALU_FAMILY(adc, true)
ALU_FAMILY(sbb, true)
ALU_FAMILY(and, true)
ALU_FAMILY(sub, true)
ALU_FAMILY(xor, true)

ALU_FAMILY(cmp, false)

// ---- TEST -----------------------------------------------------------------

void _test_ea_r8(void) { alu_ea_r<UINT8, alu_and8, false>(); }
// TEST is an AND that is not stored, so the ALU templates serve it unchanged.
void _test_ea_r16(void) { alu_ea_r<UINT16, alu_and16, false>(); }
void _test_al_data8(void) { alu_acc_data<UINT8, alu_and8, false>(); }
void _test_ax_data16(void) { alu_acc_data<UINT16, alu_and16, false>(); }

// ---- INC and DEC of word registers ---------------------------------------------

#define INCDEC_REG(reg, n)                                                           \
    void _inc_##reg(void) { I286_CLOCK(2); CPU_##n = alu_inc16(CPU_##n); }          \
    void _dec_##reg(void) { I286_CLOCK(2); CPU_##n = alu_dec16(CPU_##n); }

// These take the one-byte 40h-4Fh opcodes; the same operations on a ModR/M operand are in the FFh
// group.
INCDEC_REG(ax, AX)
INCDEC_REG(cx, CX)
INCDEC_REG(dx, DX)
INCDEC_REG(bx, BX)
INCDEC_REG(sp, SP)
INCDEC_REG(bp, BP)
INCDEC_REG(si, SI)
INCDEC_REG(di, DI)

// ---- IMUL with an immediate ------------------------------------------------------

namespace {
// Three-operand multiply: the r/m word times the immediate goes to the reg field's register, and
// the upper half of the product is discarded.
void imul_r16_ea(bool imm8)
{
    const UINT op = i286_fetch8();
    // The operand is resolved first because its displacement lies ahead of the immediate.
    const SINT32 src = static_cast<SINT16>(i286_src_ea<UINT16>(op, 21, 24));
    const SINT32 imm = imm8 ? static_cast<SINT8>(i286_fetch8()) : static_cast<SINT16>(i286_fetch16());
    const UINT32 p = static_cast<UINT32>(src * imm);
    *reg16_b53(op) = static_cast<UINT16>(p);
    // Adding 8000h moves the range -32768..32767 onto 0..FFFFh, so any bit left above means the
    // product did not fit. 200 * 200 = 9C40h becomes 11C40h and counts as overflow; -1 becomes
    // 7FFFh and does not.
    CPU_OV = (p + 0x8000) & 0xffff0000;
    // Carry mirrors overflow, while sign, zero, adjust and parity keep their previous values.
    i286_setflagl(static_cast<UINT8>((CPU_FLAG & (S_FLAG | Z_FLAG | A_FLAG | P_FLAG)) | (CPU_OV ? C_FLAG : 0)));
}
} // namespace

void _imul_reg_ea_data16(void)
{
    imul_r16_ea(false);
}

void _imul_reg_ea_data8(void)
{
    imul_r16_ea(true);
}

// ---- data movement ---------------------------------------------------------------

namespace {

template <typename T>
inline void mov_ea_r(void)
{
    const UINT op = i286_fetch8();
    i286_dst_ea<T>(op, 2, 3, *reg_b53<T>(op));
}

template <typename T>
inline void mov_r_ea(void)
{
    const UINT op = i286_fetch8();
    *reg_b53<T>(op) = i286_src_ea<T>(op, 2, 5);
}

template <typename T>
inline void xchg_ea_r(void)
{
    const UINT op = i286_fetch8();
    // A pointer is kept because the register is both read and written.
    T *reg = reg_b53<T>(op);
    if (op >= 0xc0) {
        I286_CLOCK(3);
        T *place = reg_b20<T>(op);
        const T v = *place;
        *place = *reg;
        *reg = v;
        return;
    }
    I286_CLOCK(5);
    const UINT32 madr = calc_ea_dst(op);
    // The old memory value is held until the register has been stored. The address was computed
    // earlier, so XCHG BX,[BX] is not disturbed by the change to BX.
    const T v = i286_rd<T>(madr);
    i286_wr<T>(madr, *reg);
    *reg = v;
}

} // namespace

void _mov_ea_r8(void) { mov_ea_r<UINT8>(); }
void _mov_ea_r16(void) { mov_ea_r<UINT16>(); }
void _mov_r8_ea(void) { mov_r_ea<UINT8>(); }
void _mov_r16_ea(void) { mov_r_ea<UINT16>(); }
void _xchg_ea_r8(void) { xchg_ea_r<UINT8>(); }
void _xchg_ea_r16(void) { xchg_ea_r<UINT16>(); }

#define XCHG_AX(reg, n)                                                              \
    void _xchg_ax_##reg(void)                                                        \
    {                                                                                \
        I286_CLOCK(3);                                                               \
        const UINT16 v = CPU_AX;                                                     \
        CPU_AX = CPU_##n;                                                            \
        CPU_##n = v;                                                                 \
    }

// There is no AX entry: opcode 90h, which would swap AX with itself, goes to _nop instead.
XCHG_AX(cx, CX)
XCHG_AX(dx, DX)
XCHG_AX(bx, BX)
XCHG_AX(sp, SP)
XCHG_AX(bp, BP)
XCHG_AX(si, SI)
XCHG_AX(di, DI)

void _mov_ea_seg(void)
{
    // Two bits of the reg field index the segment registers, so the index stays within 0..3.
    const UINT op = i286_fetch8();
    i286_dst_ea<UINT16>(op, 2, 3, i286core.s.sreg[(op >> 3) & 3]);
}

void _lea_r16_ea(void)
{
    // IP is already past the opcode, so stepping back one byte gives the address to report if the
    // operand is invalid.
    const UINT16 opip = static_cast<UINT16>(CPU_IP - 1);
    I286_CLOCK(3);
    const UINT op = i286_fetch8();
    // A register has no address to load, so mod 3 raises interrupt 6.
    if (op >= 0xc0) {
        i286c_intnum(6, opip);
        return;
    }
    *reg16_b53(op) = calc_lea(op);
}

// Loads a segment register together with its cached base. The selector is read through the old
// bases first, so MOV DS,[mem] takes its operand from the old data segment.
void _mov_seg_ea(void)
{
    const UINT16 opip = static_cast<UINT16>(CPU_IP - 1);
    const UINT op = i286_fetch8();
    const UINT16 sel = i286_src_ea<UINT16>(op, 2, 5);
    const UINT32 base = i286_segbase(sel);
    switch ((op >> 3) & 3) {
    case 0:
        CPU_ES = sel;
        CPU_ES_BASE = base;
        break;
    // CS cannot be loaded by MOV; interrupt 6 is raised and CS stays as it was.
    case 1:
        i286c_intnum(6, opip);
        break;
    case 2:
        CPU_SS = sel;
        CPU_SS_BASE = base;
        // The FIX copy is what calc_ea_dst adds for BP forms, so it has to change along with the
        // base.
        CPU_SS_FIX = base;
        // The processor holds off interrupts for one instruction after SS is loaded, so that a
        // following load of SP completes the stack switch. _pop_ss does the same.
        i286_onemore();
        break;
    // Only the value 3 gets here, as the field is masked to two bits.
    default:
        CPU_DS = sel;
        CPU_DS_BASE = base;
        CPU_DS_FIX = base;
        break;
    }
}

namespace {
// LES and LDS: the register, then the selector from offset + 2 of the segment.
bool loadfar(UINT16 *sel, UINT32 *base)
{
    const UINT16 opip = static_cast<UINT16>(CPU_IP - 1);
    I286_CLOCK(3);
    const UINT op = i286_fetch8();
    if (op >= 0xc0) {
        i286c_intnum(6, opip);
        return false;
    }
    UINT32 seg;
    // Segment and offset are fixed before the register is overwritten, so LES BX,[BX] still reads
    // its selector from the old address.
    const UINT16 ofs = calc_a(op, &seg);
    *reg16_b53(op) = i286_rd16(seg + ofs);
    *sel = i286_rd16(seg + static_cast<UINT16>(ofs + 2));
    *base = i286_segbase(*sel);
    // True tells the caller that both outputs are set; on false they are uninitialised and must
    // not be used.
    return true;
}
} // namespace

void _les_r16_ea(void)
{
    UINT16 sel;
    UINT32 base;
    if (loadfar(&sel, &base)) {
        // ES has no FIX copy, so selector and base are enough here, whereas _lds_r16_ea has to
        // update three values.
        CPU_ES = sel;
        CPU_ES_BASE = base;
    }
}

void _lds_r16_ea(void)
{
    UINT16 sel;
    UINT32 base;
    if (loadfar(&sel, &base)) {
        CPU_DS = sel;
        CPU_DS_BASE = base;
        CPU_DS_FIX = base;
    }
}

void _pop_ea(void)
{
    I286_CLOCK(5);
    // The pop comes before the ModR/M byte is read. That is harmless to the address, since no
    // address form uses SP, and for POP SP the popped value is stored last and stays.
    const UINT16 v = i286_pop();
    const UINT op = i286_fetch8();
    if (op >= 0xc0) {
        *reg16_b20(op) = v;
    } else {
        i286_wr16(calc_ea_dst(op), v);
    }
}

void _mov_al_m8(void)
{
    I286_CLOCK(5);
    // The offset comes straight from the instruction without a ModR/M byte. Adding CPU_DS_FIX
    // rather than CPU_DS_BASE uses the same data base as the ModR/M forms.
    CPU_AL = i286_rd8(CPU_DS_FIX + i286_fetch16());
}

void _mov_ax_m16(void)
{
    I286_CLOCK(5);
    CPU_AX = i286_rd16(CPU_DS_FIX + i286_fetch16());
}

void _mov_m8_al(void)
{
    I286_CLOCK(3);
    i286_wr8(CPU_DS_FIX + i286_fetch16(), CPU_AL);
}

void _mov_m16_ax(void)
{
    I286_CLOCK(3);
    i286_wr16(CPU_DS_FIX + i286_fetch16(), CPU_AX);
}

#define MOV_R8_IMM(reg, n)                                                            \
    void _mov_##reg##_imm(void) { I286_CLOCK(2); CPU_##n = i286_fetch8(); }
#define MOV_R16_IMM(reg, n)                                                           \
    void _mov_##reg##_imm(void) { I286_CLOCK(2); CPU_##n = i286_fetch16(); }

// The first eight lines load byte registers and the rest word registers; the two macros differ in
// how many immediate bytes they fetch.
MOV_R8_IMM(al, AL)
MOV_R8_IMM(cl, CL)
MOV_R8_IMM(dl, DL)
MOV_R8_IMM(bl, BL)
MOV_R8_IMM(ah, AH)
MOV_R8_IMM(ch, CH)
MOV_R8_IMM(dh, DH)
MOV_R8_IMM(bh, BH)
MOV_R16_IMM(ax, AX)
MOV_R16_IMM(cx, CX)
MOV_R16_IMM(dx, DX)
MOV_R16_IMM(bx, BX)
MOV_R16_IMM(sp, SP)
MOV_R16_IMM(bp, BP)
MOV_R16_IMM(si, SI)
MOV_R16_IMM(di, DI)

namespace {
// The immediate follows the displacement.
template <typename T>
inline void mov_ea_data(void)
{
    const UINT op = i286_fetch8();
    if (op >= 0xc0) {
        I286_CLOCK(2);
        *reg_b20<T>(op) = i286_fetch<T>();
    } else {
        I286_CLOCK(3);
        // Held in a variable so that the displacement is certain to be consumed before the
        // immediate; C++ does not fix the order in which two call arguments are evaluated.
        const UINT32 madr = calc_ea_dst(op);
        i286_wr<T>(madr, i286_fetch<T>());
    }
}
} // namespace

void _mov_ea8_data8(void) { mov_ea_data<UINT8>(); }
void _mov_ea16_data16(void) { mov_ea_data<UINT16>(); }

void _cbw(void)
{
    I286_CLOCK(2);
    // Sign extension fills AH with copies of bit 7: 80h becomes FF80h and 7Fh becomes 007Fh.
    CPU_AX = static_cast<UINT16>(static_cast<SINT8>(CPU_AL));
}

void _cwd(void)
{
    I286_CLOCK(2);
    // DX becomes sixteen copies of the sign bit of AX, which prepares DX:AX for a signed division.
    CPU_DX = (CPU_AX & 0x8000) ? 0xffff : 0;
}

void _xlat(void)
{
    I286_CLOCK(5);
    // The sum wraps at 64K before the base is added: BX = FFF0h with AL = 20h reads offset 0010h.
    CPU_AL = i286_rd8(CPU_DS_FIX + static_cast<UINT16>(CPU_BX + CPU_AL));
}

// ---- jumps and loops ------------------------------------------------------------

namespace {
inline void jmp_short(void)
{
    I286_CLOCK(7);
    // The displacement is fetched in its own statement because it counts from the next
    // instruction, and the fetch moves IP there. At 0100h, EBh FEh leaves IP at 0102h and adds
    // FFFEh, which jumps back to 0100h.
    const UINT16 d = static_cast<UINT16>(static_cast<SINT8>(i286_fetch8()));
    CPU_IP += d;
}

// A jump that is not taken still has to step over its displacement byte; it does so without
// fetching it.
inline void jcc(bool taken)
{
    if (taken) {
        jmp_short();
    } else {
        I286_CLOCK(3);
        CPU_IP++;
    }
}

inline bool flag_c(void) { return CPU_FLAG & C_FLAG; }
inline bool flag_z(void) { return CPU_FLAG & Z_FLAG; }
inline bool flag_s(void) { return CPU_FLAG & S_FLAG; }
inline bool flag_p(void) { return CPU_FLAG & P_FLAG; }
// Overflow is held in CPU_OV, apart from the other flags, and any nonzero value counts as set.
inline bool flag_o(void) { return CPU_OV != 0; }
// After a signed compare, less-than shows as sign and overflow disagreeing.
inline bool flag_l(void) { return flag_s() != flag_o(); }

// Same branch mechanics as jcc with the clock counts of the LOOP group; the callers decide the
// condition and do any change to CX.
inline void loopjmp(bool taken)
{
    if (taken) {
        I286_CLOCK(8);
        const UINT16 d = static_cast<UINT16>(static_cast<SINT8>(i286_fetch8()));
        CPU_IP += d;
    } else {
        I286_CLOCK(4);
        CPU_IP++;
    }
}
} // namespace

void _jo_short(void) { jcc(flag_o()); }
void _jno_short(void) { jcc(!flag_o()); }
void _jc_short(void) { jcc(flag_c()); }
void _jnc_short(void) { jcc(!flag_c()); }
void _jz_short(void) { jcc(flag_z()); }
void _jnz_short(void) { jcc(!flag_z()); }
// Unsigned below-or-equal: a compare sets carry for below and zero for equal.
void _jna_short(void) { jcc(flag_c() || flag_z()); }
void _ja_short(void) { jcc(!flag_c() && !flag_z()); }
void _js_short(void) { jcc(flag_s()); }
void _jns_short(void) { jcc(!flag_s()); }
void _jp_short(void) { jcc(flag_p()); }
void _jnp_short(void) { jcc(!flag_p()); }
void _jl_short(void) { jcc(flag_l()); }
void _jnl_short(void) { jcc(!flag_l()); }
// Signed less-or-equal; _jnle_short is its exact complement.
void _jle_short(void) { jcc(flag_z() || flag_l()); }
void _jnle_short(void) { jcc(!flag_z() && !flag_l()); }

void _jmp_short(void)
{
    jmp_short();
}

void _jmp_near(void)
{
    I286_CLOCK(7);
    // Like the short form, the word is fetched first so that IP stands at the next instruction
    // when it is added.
    const UINT16 d = i286_fetch16();
    CPU_IP += d;
}

void _jmp_far(void)
{
    I286_CLOCK(11);
    const UINT16 ofs = i286_fetch16();
    // Both words are fetched before CS or IP changes, since the fetch itself reads through them.
    const UINT16 sel = i286_fetch16();
    CPU_IP = ofs;
    CPU_CS = sel;
    CPU_CS_BASE = i286_segbase(sel);
}

void _loop(void)
{
    // The decrement precedes the test, so starting with CX = 0 wraps to FFFFh and loops 65536
    // times. CPU_FLAG is not touched.
    CPU_CX--;
    loopjmp(CPU_CX != 0);
}

void _loopz(void)
{
    CPU_CX--;
    // The zero flag is the one left by the loop body, because the decrement of CX does not alter
    // it.
    loopjmp(CPU_CX != 0 && flag_z());
}

void _loopnz(void)
{
    CPU_CX--;
    loopjmp(CPU_CX != 0 && !flag_z());
}

void _jcxz(void)
{
    // CX is tested without being decremented, which lets code skip a loop whose count is zero.
    loopjmp(CPU_CX == 0);
}

// ---- calls and returns ----------------------------------------------------------

void _call_near(void)
{
    I286_CLOCK(7);
    const UINT16 d = i286_fetch16();
    // The displacement has been consumed by now, so the pushed IP is the address of the next
    // instruction.
    i286_push(CPU_IP);
    CPU_IP += d;
}

void _call_far(void)
{
    I286_CLOCK(13);
    // CS is saved before it is replaced and ahead of IP, so that _ret_far can pop IP first and CS
    // second.
    i286_push(CPU_CS);
    // The pointer is read through the current CS base without moving IP. The 4 added afterwards
    // turns IP into the return address, which is pushed before ofs replaces it.
    const UINT16 ofs = i286_rd16(CPU_CS_BASE + CPU_IP);
    const UINT16 sel = i286_rd16(CPU_CS_BASE + static_cast<UINT16>(CPU_IP + 2));
    CPU_IP += 4;
    CPU_CS = sel;
    CPU_CS_BASE = i286_segbase(sel);
    i286_push(CPU_IP);
    CPU_IP = ofs;
}

void _ret_near(void)
{
    I286_CLOCK(11);
    CPU_IP = i286_pop();
}

void _ret_near_data16(void)
{
    I286_CLOCK(11);
    // The count must be fetched before IP is replaced by the return address.
    const UINT16 n = i286_fetch16();
    CPU_IP = i286_pop();
    // The caller's arguments lie above the return address, so they are released after the pop.
    CPU_SP += n;
}

void _ret_far(void)
{
    I286_CLOCK(15);
    CPU_IP = i286_pop();
    CPU_CS = i286_pop();
    CPU_CS_BASE = i286_segbase(CPU_CS);
}

void _ret_far_data16(void)
{
    I286_CLOCK(15);
    const UINT16 n = i286_fetch16();
    CPU_IP = i286_pop();
    CPU_CS = i286_pop();
    // Both return words have to be popped before SP skips the arguments.
    CPU_SP += n;
    CPU_CS_BASE = i286_segbase(CPU_CS);
}

// ---- interrupts -----------------------------------------------------------------

void _int_03(void)
{
    I286_CLOCK(3);
    // IP is already past the one-byte opcode, so the handler returns to the instruction after it.
    i286c_intnum(3, CPU_IP);
}

void _int_data8(void)
{
    I286_CLOCK(3);
    // Fetching the vector first also makes the IP passed on the next line the address of the
    // following instruction.
    const UINT vect = i286_fetch8();
    i286c_intnum(vect, CPU_IP);
}

void _into(void)
{
    I286_CLOCK(4);
    // With overflow clear the instruction costs its clocks and has no other effect.
    if (CPU_OV) {
        i286c_intnum(4, CPU_IP);
    }
}

void _iret(void)
{
    // The words come off in the order IP, CS, flags.
    CPU_IP = i286_pop();
    CPU_CS = i286_pop();
    CPU_CS_BASE = static_cast<UINT32>(CPU_CS) << 4;
    i286_setflags(i286_pop());
    I286_CLOCK(31);
    // The restored flags may have enabled interrupts, so the time slice is cut short when one can
    // be delivered now. _popf has the same need.
    if (i286c_intdeliverable()) {
        i286_breakslice();
    }
}

// ---- stack ----------------------------------------------------------------------

#define PUSHPOP_REG(reg, n)                                                           \
    void _push_##reg(void) { I286_CLOCK(3); i286_push(CPU_##n); }                    \
    void _pop_##reg(void) { I286_CLOCK(5); CPU_##n = i286_pop(); }

PUSHPOP_REG(ax, AX)
PUSHPOP_REG(cx, CX)
PUSHPOP_REG(dx, DX)
PUSHPOP_REG(bx, BX)
PUSHPOP_REG(sp, SP)
PUSHPOP_REG(bp, BP)
PUSHPOP_REG(si, SI)
PUSHPOP_REG(di, DI)

void _push_es(void) { I286_CLOCK(3); i286_push(CPU_ES); }
void _push_cs(void) { I286_CLOCK(3); i286_push(CPU_CS); }
void _push_ss(void) { I286_CLOCK(3); i286_push(CPU_SS); }
void _push_ds(void) { I286_CLOCK(3); i286_push(CPU_DS); }

void _pop_es(void)
{
    I286_CLOCK(5);
    CPU_ES = i286_pop();
    // The cached base has to follow each selector load, because memory accesses add the base and
    // do not look at the selector.
    CPU_ES_BASE = i286_segbase(CPU_ES);
}

void _pop_ss(void)
{
    I286_CLOCK(5);
    // The pop still uses the old stack segment; only afterwards is the base replaced.
    CPU_SS = i286_pop();
    CPU_SS_BASE = i286_segbase(CPU_SS);
    CPU_SS_FIX = CPU_SS_BASE;
    i286_onemore();
}

void _pop_ds(void)
{
    I286_CLOCK(5);
    CPU_DS = i286_pop();
    // Base and FIX copy are renewed together so that the next ModR/M operand already uses the new
    // segment.
    CPU_DS_BASE = i286_segbase(CPU_DS);
    CPU_DS_FIX = CPU_DS_BASE;
}

void _push_data16(void)
{
    I286_CLOCK(3);
    i286_push(i286_fetch16());
}

void _push_data8(void)
{
    I286_CLOCK(3);
    // The byte is sign-extended to a full stack word: 80h is pushed as FF80h.
    i286_push(static_cast<UINT16>(static_cast<SINT8>(i286_fetch8())));
}

void _pusha(void)
{
    I286_CLOCK(17);
    // SP is saved first because the slot between BX and BP must hold its value from before the
    // first push.
    const UINT16 sp = CPU_SP;
    i286_push(CPU_AX);
    i286_push(CPU_CX);
    i286_push(CPU_DX);
    i286_push(CPU_BX);
    i286_push(sp);
    i286_push(CPU_BP);
    i286_push(CPU_SI);
    i286_push(CPU_DI);
}

void _popa(void)
{
    I286_CLOCK(19);
    CPU_DI = i286_pop();
    CPU_SI = i286_pop();
    CPU_BP = i286_pop();
    // The SP image stored by _pusha is skipped and not loaded; loading it would upset the pops
    // that follow.
    CPU_SP += 2;
    CPU_BX = i286_pop();
    CPU_DX = i286_pop();
    CPU_CX = i286_pop();
    CPU_AX = i286_pop();
}

void _pushf(void)
{
    I286_CLOCK(3);
    i286_push(i286_getflags());
}

void _popf(void)
{
    I286_CLOCK(5);
    i286_setflags(i286_pop());
    // Interrupts may just have been enabled by the popped flags, so a deliverable one should not
    // wait for the end of the slice.
    if (i286c_intdeliverable()) {
        i286_breakslice();
    }
}

void _enter(void)
{
    const UINT16 size = i286_fetch16();
    UINT level = i286_fetch8();
    const UINT16 oldbp = CPU_BP;
    i286_push(oldbp);
    // The new frame pointer is the address of the saved BP, taken before any nesting pointers are
    // pushed.
    const UINT16 frame = CPU_SP;
    // Only five bits count, so nesting levels run from 0 to 31.
    level &= 0x1f;
    if (level == 0) {
        I286_CLOCK(11);
    } else if (level == 1) {
        I286_CLOCK(15);
        i286_push(frame);
    } else {
        I286_CLOCK(12 + 4 * level);
        // Copies level - 1 frame pointers from below the old BP and then adds the new frame. Level
        // 3 pushes the words at oldbp - 2 and oldbp - 4, then frame, for 24 clocks.
        for (UINT i = 1; i < level; i++) {
            // The stack base is used directly rather than its FIX copy, and the offset wraps at
            // 64K.
            i286_push(i286_rd16(CPU_SS_BASE + static_cast<UINT16>(oldbp - 2 * i)));
        }
        i286_push(frame);
    }
    CPU_BP = frame;
    // Local space is reserved last, below the nesting pointers.
    CPU_SP -= size;
}

void fleave(void)
{
    I286_CLOCK(5);
    // Dropping the locals first puts SP on the BP value saved by _enter, which the pop then
    // restores.
    CPU_SP = CPU_BP;
    CPU_BP = i286_pop();
}

// ---- flags and HLT --------------------------------------------------------------

void _cmc(void) { I286_CLOCK(2); CPU_FLAG ^= C_FLAG; }
void _clc(void) { I286_CLOCK(2); CPU_FLAG &= ~C_FLAG; }
void _stc(void) { I286_CLOCK(2); CPU_FLAG |= C_FLAG; }
void _cld(void) { I286_CLOCK(2); CPU_FLAG &= ~D_FLAG; }
void _std(void) { I286_CLOCK(2); CPU_FLAG |= D_FLAG; }
void _cli(void) { I286_CLOCK(2); CPU_FLAG &= ~I_FLAG; }

void _sti(void)
{
    I286_CLOCK(2);
    // Only a change from disabled to enabled can release a waiting interrupt; otherwise the
    // function ends in i286_onemore().
    if (!(CPU_FLAG & I_FLAG)) {
        CPU_FLAG |= I_FLAG;
        if (i286c_intdeliverable()) {
            // exactly one more instruction, then the controller is asked
            CPU_BASECLOCK += 1 - CPU_REMAINCLOCK;
            // The base clock was changed by the same amount, so the difference between the two
            // counters is preserved. With 200 clocks left, the base drops by 199 and the remainder
            // becomes 1.
            CPU_REMAINCLOCK = 1;
            return;
        }
    }
    i286_onemore();
}

void _sahf(void)
{
    I286_CLOCK(2);
    // AH replaces the low flag byte; the overflow flag is not part of that byte.
    i286_setflagl(CPU_AH);
}

void _lahf(void)
{
    I286_CLOCK(2);
    // The cast keeps the low byte of the flags, the part that _sahf writes back.
    CPU_AH = static_cast<UINT8>(CPU_FLAG);
}

void _setalc(void)
{
    // Spreads the carry over the whole of AL and leaves the flags unchanged.
    CPU_AL = (CPU_FLAG & C_FLAG) ? 0xff : 0x00;
}

void _hlt(void)
{
    // IP goes back onto the HLT opcode, so the processor stays at this instruction while halted.
    CPU_IP--;
    // A negative remainder uses up the current slice, so no further instruction is charged to it.
    CPU_REMAINCLOCK = -1;
    i286core.s.hlt = 1;
}

// ---- ports ----------------------------------------------------------------------

void _in_al_data8(void)
{
    I286_CLOCK(5);
    const UINT port = i286_fetch8();
    // While the port is read, this holds the linear address just past the instruction, so the
    // immediate must be fetched first. It is cleared afterwards, so a nonzero value marks a read
    // made by this form of IN.
    CPU_INPADRS = CPU_CS_BASE + CPU_IP;
    CPU_AL = iocore_inp8(port);
    CPU_INPADRS = 0;
}

void _in_ax_data8(void)
{
    I286_CLOCK(5);
    // An immediate port number is one byte and reaches ports 00h-FFh; the DX forms cover the full
    // 16-bit range.
    CPU_AX = iocore_inp16(i286_fetch8());
}

void _in_al_dx(void)
{
    I286_CLOCK(5);
    CPU_AL = iocore_inp8(CPU_DX);
}

void _in_ax_dx(void)
{
    I286_CLOCK(5);
    CPU_AX = iocore_inp16(CPU_DX);
}

void _out_data8_al(void)
{
    I286_CLOCK(3);
    // Only the port is encoded in the instruction, and the data comes from the accumulator.
    iocore_out8(i286_fetch8(), CPU_AL);
}

void _out_data8_ax(void)
{
    I286_CLOCK(3);
    iocore_out16(i286_fetch8(), CPU_AX);
}

void _out_dx_al(void)
{
    I286_CLOCK(3);
    iocore_out8(CPU_DX, CPU_AL);
}

void _out_dx_ax(void)
{
    I286_CLOCK(3);
    iocore_out16(CPU_DX, CPU_AX);
}

// ---- decimal and ASCII adjustment ------------------------------------------------

void _daa(void)
{
    I286_CLOCK(3);
    UINT al = CPU_AL;
    // Overflow is judged from AL before the adjustment. From 7Ah up, adding 6 crosses into 80h;
    // from 1Ah to 79h the sign changes only if carry also causes 60h to be added, as in 20h + 60h
    // = 80h.
    if (al >= 0x7a && al <= 0x7f) {
        CPU_OV = 1;
    } else if (al >= 0x1a && al <= 0x79) {
        CPU_OV = CPU_FLAG & C_FLAG;
    } else {
        CPU_OV = 0;
    }
    UINT cf = CPU_FLAG & C_FLAG;
    UINT af = CPU_FLAG & A_FLAG;
    // After 79h + 35h = AEh the low digit is above 9, so 6 is added to give B4h. The next step
    // adds 60h, leaving 14h with carry, that is 114.
    if (af || (al & 0x0f) > 9) {
        al += 6;
        // Adding 6 to FAh or more leaves the byte, and that carry must survive the masking below.
        cf |= (al >> 8) & 1;
        al &= 0xff;
        af = A_FLAG;
    }
    // The limit is 9Fh because the low digit has already been corrected: 9Ah has become A0h here
    // and goes on to 00h with carry.
    if (cf || al > 0x9f) {
        al = (al + 0x60) & 0xff;
        cf = C_FLAG;
    }
    CPU_AL = static_cast<UINT8>(al);
    i286_setflagl(static_cast<UINT8>(cf | af | iflags[al]));
}

void _das(void)
{
    I286_CLOCK(3);
    UINT al = CPU_AL;
    UINT cf = CPU_FLAG & C_FLAG;
    UINT af = CPU_FLAG & A_FLAG;
    // The high digit is corrected first, so the limit is 99h on the unadjusted value. 25h - 38h
    // leaves EDh with carry: 8Dh after this step and 87h after the next, which is 125 - 38.
    if (cf || al > 0x99) {
        al = (al - 0x60) & 0xff;
        cf = C_FLAG;
    }
    if (af || (al & 0x0f) > 9) {
        // Subtracting 6 from a value below 6 borrows, so carry has to be decided before al
        // changes.
        cf |= (al < 6) ? C_FLAG : 0;
        al = (al - 6) & 0xff;
        af = A_FLAG;
    }
    CPU_AL = static_cast<UINT8>(al);
    i286_setflagl(static_cast<UINT8>(cf | af | iflags[al]));
}

void _aaa(void)
{
    I286_CLOCK(3);
    if ((CPU_FLAG & A_FLAG) || (CPU_AL & 0x0f) > 9) {
        // The 6 is added to all of AX, so a carry out of AL reaches AH in addition to the 1 added
        // below. AX = 000Bh gives 0011h and ends as AH = 1, AL = 1.
        const UINT16 t = static_cast<UINT16>(CPU_AX + 6);
        CPU_AH = static_cast<UINT8>((t >> 8) + 1);
        CPU_AL = t & 0x0f;
        CPU_FLAG |= A_FLAG | C_FLAG;
    } else {
        CPU_FLAG &= ~(A_FLAG | C_FLAG);
        CPU_AL &= 0x0f;
    }
}

void _aas(void)
{
    I286_CLOCK(3);
    if ((CPU_FLAG & A_FLAG) || (CPU_AL & 0x0f) > 9) {
        // The mirror image of _aaa, with borrows reaching AH through the word: AX = 02FFh gives
        // 02F9h and ends as AH = 1, AL = 9.
        const UINT16 t = static_cast<UINT16>(CPU_AX - 6);
        CPU_AH = static_cast<UINT8>((t >> 8) - 1);
        CPU_AL = t & 0x0f;
        CPU_FLAG |= A_FLAG | C_FLAG;
    } else {
        CPU_FLAG &= ~(A_FLAG | C_FLAG);
        // Even without a correction the upper nibble is cleared, leaving one unpacked digit.
        CPU_AL &= 0x0f;
    }
}

void _aam(void)
{
    // A zero divisor reports the address of the opcode itself, as the divide members of the F6h
    // group do.
    const UINT16 opip = static_cast<UINT16>(CPU_IP - 1);
    I286_CLOCK(16);
    const UINT div = i286_fetch8();
    if (!div) {
        i286c_intnum(0, opip);
        return;
    }
    // AL is copied because both halves of the register are about to be replaced: 63 divided by 10
    // leaves AH = 6 and AL = 3.
    const UINT al = CPU_AL;
    CPU_AH = static_cast<UINT8>(al / div);
    CPU_AL = static_cast<UINT8>(al % div);
    i286_setflagl(static_cast<UINT8>((CPU_FLAG & (C_FLAG | A_FLAG | 0x2a)) | (CPU_AH & S_FLAG) |
                                   (CPU_AX ? 0 : Z_FLAG) | (iflags[CPU_AL] & P_FLAG)));
}

void _aad(void)
{
    I286_CLOCK(14);
    const UINT mul = i286_fetch8();
    // The reverse of _aam: AH = 6 and AL = 3 with a factor of 10 give 63. The sum is kept modulo
    // 256.
    CPU_AL = static_cast<UINT8>(CPU_AL + CPU_AH * mul);
    CPU_AH = 0;
    i286_setflagl(static_cast<UINT8>((CPU_FLAG & ~(S_FLAG | Z_FLAG | P_FLAG)) | (iflags[CPU_AL] & (S_FLAG | Z_FLAG | P_FLAG))));
}

// ---- BOUND, ARPL and the undefined opcodes ----------------------------------------

void _bound(void)
{
    I286_CLOCK(13);
    const UINT op = i286_fetch8();
    if (op >= 0xc0) {
        i286c_intnum(6, CPU_IP);
        return;
    }
    const UINT32 madr = calc_ea_dst(op);
    const UINT16 v = *reg16_b53(op);
    const UINT16 lo = i286_rd16(madr);
    const UINT16 hi = i286_rd16(madr + 2);
    if (v < lo || v > hi) {
        i286c_intnum(5, CPU_IP);
    }
}

void _arpl(void)
{
    const UINT op = i286_fetch8();
    if (op >= 0xc0) {
        I286_CLOCK(10);
    } else {
        CPU_IP++;
        I286_CLOCK(11);
    }
    i286c_intnum(6, CPU_IP);
}

void _reserved(void)
{
    // IP is moved back onto the opcode, so the handler sees the address of the undefined
    // instruction.
    i286c_intnum(6, static_cast<UINT16>(CPU_IP - 1));
}

// ---- coprocessor escapes, WAIT, LOCK and NOP ---------------------------------------

void _esc(void)
{
    I286_CLOCK(2);
    const UINT op = i286_fetch8();
    if (op < 0xc0) {
        // Called only to fetch the displacement, so that IP ends up behind the instruction; the
        // offset is dropped and no memory is accessed.
        calc_lea(op);
    }
}

void _wait(void)
{
    I286_CLOCK(2);
}

void _lock(void)
{
    // LOCK takes its clocks as an instruction of its own, and the one it prefixes is then
    // dispatched as usual.
    I286_CLOCK(2);
}

void _nop(void)
{
    I286_CLOCK(3);
    // IP is past the opcode, so one is subtracted to get the linear address of the NOP itself.
    const UINT32 adrs = CPU_CS_BASE + static_cast<UINT16>(CPU_IP - 1);
    // Inside this address range a NOP also acts as a hook: biosfunc receives its address.
    // Elsewhere it only takes time.
    if (adrs >= 0xf8000 && adrs <= 0xfffff) {
        biosfunc(adrs);
        // The segment registers may differ after the call, so the cached bases are rebuilt from
        // them as selector times 16.
        CPU_ES_BASE = static_cast<UINT32>(CPU_ES) << 4;
        CPU_CS_BASE = static_cast<UINT32>(CPU_CS) << 4;
        CPU_SS_BASE = static_cast<UINT32>(CPU_SS) << 4;
        CPU_DS_BASE = static_cast<UINT32>(CPU_DS) << 4;
        // Runs after the bases have been rebuilt, as the FIX copies depend on them.
        i286_restorefix();
    }
}

// ---- prefixes -------------------------------------------------------------------

void _segprefix_es(void) { i286_segprefix(CPU_ES_BASE, i286op); }
// A segment prefix passes on the base to use and the table for the next opcode; the plain prefixes
// continue in i286op.
void _segprefix_cs(void) { i286_segprefix(CPU_CS_BASE, i286op); }
void _segprefix_ss(void) { i286_segprefix(CPU_SS_BASE, i286op); }
void _segprefix_ds(void) { i286_segprefix(CPU_DS_BASE, i286op); }
// These variants stay in the repeat table, so that REP followed by a segment prefix still reaches
// the repeating string handlers.
void _repe_segprefix_es(void) { i286_segprefix(CPU_ES_BASE, i286op_repe); }
void _repe_segprefix_cs(void) { i286_segprefix(CPU_CS_BASE, i286op_repe); }
void _repe_segprefix_ss(void) { i286_segprefix(CPU_SS_BASE, i286op_repe); }
void _repe_segprefix_ds(void) { i286_segprefix(CPU_DS_BASE, i286op_repe); }
void _repne_segprefix_es(void) { i286_segprefix(CPU_ES_BASE, i286op_repne); }
void _repne_segprefix_cs(void) { i286_segprefix(CPU_CS_BASE, i286op_repne); }
void _repne_segprefix_ss(void) { i286_segprefix(CPU_SS_BASE, i286op_repne); }
void _repne_segprefix_ds(void) { i286_segprefix(CPU_DS_BASE, i286op_repne); }

void _repne(void)
{
    // The next opcode is looked up in the table for this prefix, where the string instructions are
    // replaced by their loops.
    i286_prefix(i286op_repne);
}

void _repe(void)
{
    i286_prefix(i286op_repe);
}

// ---- opcode tables ------------------------------------------------------------------

I286OP i286op[256] = {
    _add_ea_r8, _add_ea_r16, _add_r8_ea, _add_r16_ea,              // 00
    _add_al_data8, _add_ax_data16, _push_es, _pop_es,
    _or_ea_r8, _or_ea_r16, _or_r8_ea, _or_r16_ea,                  // 08
    _or_al_data8, _or_ax_data16, _push_cs, i286c_cts,
    _adc_ea_r8, _adc_ea_r16, _adc_r8_ea, _adc_r16_ea,              // 10
    _adc_al_data8, _adc_ax_data16, _push_ss, _pop_ss,
    _sbb_ea_r8, _sbb_ea_r16, _sbb_r8_ea, _sbb_r16_ea,              // 18
    _sbb_al_data8, _sbb_ax_data16, _push_ds, _pop_ds,
    _and_ea_r8, _and_ea_r16, _and_r8_ea, _and_r16_ea,              // 20
    _and_al_data8, _and_ax_data16, _segprefix_es, _daa,
    _sub_ea_r8, _sub_ea_r16, _sub_r8_ea, _sub_r16_ea,              // 28
    _sub_al_data8, _sub_ax_data16, _segprefix_cs, _das,
    _xor_ea_r8, _xor_ea_r16, _xor_r8_ea, _xor_r16_ea,              // 30
    _xor_al_data8, _xor_ax_data16, _segprefix_ss, _aaa,
    _cmp_ea_r8, _cmp_ea_r16, _cmp_r8_ea, _cmp_r16_ea,              // 38
    _cmp_al_data8, _cmp_ax_data16, _segprefix_ds, _aas,
    _inc_ax, _inc_cx, _inc_dx, _inc_bx,                            // 40
    _inc_sp, _inc_bp, _inc_si, _inc_di,
    _dec_ax, _dec_cx, _dec_dx, _dec_bx,                            // 48
    _dec_sp, _dec_bp, _dec_si, _dec_di,
    _push_ax, _push_cx, _push_dx, _push_bx,                        // 50
    _push_sp, _push_bp, _push_si, _push_di,
    _pop_ax, _pop_cx, _pop_dx, _pop_bx,                            // 58
    _pop_sp, _pop_bp, _pop_si, _pop_di,
    _pusha, _popa, _bound, _arpl,                                  // 60
    _reserved, _reserved, _reserved, _reserved,
    _push_data16, _imul_reg_ea_data16, _push_data8, _imul_reg_ea_data8, // 68
    _insb, _insw, _outsb, _outsw,
    _jo_short, _jno_short, _jc_short, _jnc_short,                  // 70
    _jz_short, _jnz_short, _jna_short, _ja_short,
    _js_short, _jns_short, _jp_short, _jnp_short,                  // 78
    _jl_short, _jnl_short, _jle_short, _jnle_short,
    _calc_ea8_i8, _calc_ea16_i16, _calc_ea8_i8, _calc_ea16_i8,     // 80
    _test_ea_r8, _test_ea_r16, _xchg_ea_r8, _xchg_ea_r16,
    _mov_ea_r8, _mov_ea_r16, _mov_r8_ea, _mov_r16_ea,              // 88
    _mov_ea_seg, _lea_r16_ea, _mov_seg_ea, _pop_ea,
    _nop, _xchg_ax_cx, _xchg_ax_dx, _xchg_ax_bx,                   // 90
    _xchg_ax_sp, _xchg_ax_bp, _xchg_ax_si, _xchg_ax_di,
    _cbw, _cwd, _call_far, _wait,                                  // 98
    _pushf, _popf, _sahf, _lahf,
    _mov_al_m8, _mov_ax_m16, _mov_m8_al, _mov_m16_ax,              // A0
    _movsb, _movsw, _cmpsb, _cmpsw,
    _test_al_data8, _test_ax_data16, _stosb, _stosw,               // A8
    _lodsb, _lodsw, _scasb, _scasw,
    _mov_al_imm, _mov_cl_imm, _mov_dl_imm, _mov_bl_imm,            // B0
    _mov_ah_imm, _mov_ch_imm, _mov_dh_imm, _mov_bh_imm,
    _mov_ax_imm, _mov_cx_imm, _mov_dx_imm, _mov_bx_imm,            // B8
    _mov_sp_imm, _mov_bp_imm, _mov_si_imm, _mov_di_imm,
    _shift_ea8_data8, _shift_ea16_data8, _ret_near_data16, _ret_near, // C0
    _les_r16_ea, _lds_r16_ea, _mov_ea8_data8, _mov_ea16_data16,
    _enter, fleave, _ret_far_data16, _ret_far,                     // C8
    _int_03, _int_data8, _into, _iret,
    _shift_ea8_1, _shift_ea16_1, _shift_ea8_cl, _shift_ea16_cl,    // D0
    _aam, _aad, _setalc, _xlat,
    _esc, _esc, _esc, _esc,                                        // D8
    _esc, _esc, _esc, _esc,
    _loopnz, _loopz, _loop, _jcxz,                                 // E0
    _in_al_data8, _in_ax_data8, _out_data8_al, _out_data8_ax,
    _call_near, _jmp_near, _jmp_far, _jmp_short,                   // E8
    _in_al_dx, _in_ax_dx, _out_dx_al, _out_dx_ax,
    _lock, _lock, _repne, _repe,                                   // F0
    _hlt, _cmc, _ope0xf6, _ope0xf7,
    _clc, _stc, _cli, _sti,                                        // F8
    _cld, _std, _ope0xfe, _ope0xff,
};

namespace {

// A repeat table is i286op with its own string loops and segment prefixes.
struct RepPatch {
    // Index of the slot to replace in both tables.
    UINT8 opcode;
    I286OP repe;
    I286OP repne;
};

// CMPS and SCAS need different handlers because their loops also end on the zero flag. The other
// string operations use one handler for both prefixes.
constexpr RepPatch reppatch[] = {
    {0x26, _repe_segprefix_es, _repne_segprefix_es},
    {0x2e, _repe_segprefix_cs, _repne_segprefix_cs},
    {0x36, _repe_segprefix_ss, _repne_segprefix_ss},
    {0x3e, _repe_segprefix_ds, _repne_segprefix_ds},
    {0x6c, i286c_rep_insb, i286c_rep_insb},
    {0x6d, i286c_rep_insw, i286c_rep_insw},
    {0x6e, i286c_rep_outsb, i286c_rep_outsb},
    {0x6f, i286c_rep_outsw, i286c_rep_outsw},
    {0xa4, i286c_rep_movsb, i286c_rep_movsb},
    {0xa5, i286c_rep_movsw, i286c_rep_movsw},
    {0xa6, i286c_repe_cmpsb, i286c_repne_cmpsb},
    {0xa7, i286c_repe_cmpsw, i286c_repne_cmpsw},
    {0xaa, i286c_rep_stosb, i286c_rep_stosb},
    {0xab, i286c_rep_stosw, i286c_rep_stosw},
    {0xac, i286c_rep_lodsb, i286c_rep_lodsb},
    {0xad, i286c_rep_lodsw, i286c_rep_lodsw},
    {0xae, i286c_repe_scasb, i286c_repne_scasb},
    {0xaf, i286c_repe_scasw, i286c_repne_scasw},
};

} // namespace

// Not usable before static initialisation has filled them. The order between source files is not
// fixed, so no initialiser elsewhere may execute instructions through these tables.
I286OP i286op_repe[256];
I286OP i286op_repne[256];

namespace {
// Built during static initialisation; i286op itself is constant-initialised.
const bool reptables_built = [] {
    // The full copy has to come before the patches, or it would overwrite them. Opcodes that are
    // not patched behave under a repeat prefix as they do without one.
    std::memcpy(i286op_repe, i286op, sizeof(i286op_repe));
    std::memcpy(i286op_repne, i286op, sizeof(i286op_repne));
    for (const RepPatch &p : reppatch) {
        // Each entry is written to both tables, so an added string instruction needs a handler for
        // both prefixes.
        i286op_repe[p.opcode] = p.repe;
        i286op_repne[p.opcode] = p.repne;
    }
    // The value only gives the constant an initialiser, which is what makes the lambda run once at
    // startup.
    return true;
}();
} // namespace
