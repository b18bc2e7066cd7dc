// ModR/M group dispatch (the opcode groups 1 to 9).

#include "cpu386/ia32/cpu.h"
#include "cpu386/ia32/instructions/handlers.h"
#include "cpu386/ia32/instructions/mmx/simd_handlers.h"

// Decodes the opcodes whose operation is picked by bits 3 to 5 of the ModR/M byte. A dispatcher
// fetches that byte, turns it into a slot from 0 to 7 and calls through a table. Groups 1 and 2
// sort out the operand here: from C0h up it is a register, reached through the reg*_b20 pointers,
// and below that calc_ea_dst gives a memory address for a second table. Groups 3 to 9 hand the
// ModR/M byte itself to the handler, which finds its own operand. Bytes are taken from the
// instruction stream in encoding order, so the order of the fetches matters throughout.
typedef void (*G1B_REG)(UINT8 *, UINT32);
typedef void (*G1W_REG)(UINT16 *, UINT32);
typedef void (*G1D_REG)(UINT32 *, UINT32);
// Memory forms take the operand's address and a source value, both 32 bits wide, so one type
// serves byte, word and dword tables; the width is fixed by the handler that sits in the slot.
typedef void (*G_EXT)(UINT32, UINT32);
// The shift-by-one forms have no count argument, unlike the G1 types that the CL tables below
// reuse for operand plus count.
typedef void (*G2B_REG)(UINT8 *);
typedef void (*G2W_REG)(UINT16 *);
typedef void (*G2D_REG)(UINT32 *);
typedef void (*G2_EXT)(UINT32);
// The argument is the raw ModR/M byte, not an operand or an address, so a handler of this type
// must still tell register from memory itself.
typedef void (*GOP)(UINT32);

// The order is the x86 encoding of the reg field and must not be changed: slot 0 is ADD, slot 5
// SUB, slot 7 CMP. One macro for all six tables keeps the register and memory forms of every width
// in the same order.
#define G1_ROW(sfx) {ADD_##sfx, OR_##sfx, ADC_##sfx, SBB_##sfx, AND_##sfx, SUB_##sfx, XOR_##sfx, CMP_##sfx}
static const G1B_REG insttable_G1EbIb[8] = G1_ROW(EbIb);
static const G1W_REG insttable_G1EwIx[8] = G1_ROW(EwIx);
static const G1D_REG insttable_G1EdIx[8] = G1_ROW(EdIx);
static const G_EXT insttable_G1EbIb_ext[8] = G1_ROW(EbIb_ext);
static const G_EXT insttable_G1EwIx_ext[8] = G1_ROW(EwIx_ext);
static const G_EXT insttable_G1EdIx_ext[8] = G1_ROW(EdIx_ext);

// Slots 4 and 6 both hold SHL, since encoding 6 is an alias of the left shift. SAR therefore stays
// at slot 7 and SHR at slot 5.
#define G2_ROW(sfx) {ROL_##sfx, ROR_##sfx, RCL_##sfx, RCR_##sfx, SHL_##sfx, SHR_##sfx, SHL_##sfx, SAR_##sfx}
static const G2B_REG insttable_G2Eb[8] = G2_ROW(Eb);
static const G2W_REG insttable_G2Ew[8] = G2_ROW(Ew);
static const G2D_REG insttable_G2Ed[8] = G2_ROW(Ed);
static const G2_EXT insttable_G2Eb_ext[8] = G2_ROW(Eb_ext);
static const G2_EXT insttable_G2Ew_ext[8] = G2_ROW(Ew_ext);
static const G2_EXT insttable_G2Ed_ext[8] = G2_ROW(Ed_ext);
// Count-taking shifts have the same shape as group 1, operand pointer plus a 32-bit value, so they
// borrow its types. The immediate-count dispatchers use these tables too, not just the CL ones.
static const G1B_REG insttable_G2EbCL[8] = G2_ROW(EbCL);
static const G1W_REG insttable_G2EwCL[8] = G2_ROW(EwCL);
static const G1D_REG insttable_G2EdCL[8] = G2_ROW(EdCL);
static const G_EXT insttable_G2EbCL_ext[8] = G2_ROW(EbCL_ext);
static const G_EXT insttable_G2EwCL_ext[8] = G2_ROW(EwCL_ext);
static const G_EXT insttable_G2EdCL_ext[8] = G2_ROW(EdCL_ext);

// Slots 0 and 1 both decode to TEST, the one operation of this group with an immediate after its
// operand. The dispatcher fetches no immediate, so that byte is still in the stream when the
// handler starts.
static const GOP insttable_G3Eb[8] = {TEST_EbIb, TEST_EbIb, NOT_Eb,   NEG_Eb,
                                      MUL_ALEb,  IMUL_ALEb, DIV_ALEb, IDIV_ALEb};
static const GOP insttable_G3Ew[8] = {TEST_EwIw, TEST_EwIw, NOT_Ew,   NEG_Ew,
                                      MUL_AXEw,  IMUL_AXEw, DIV_AXEw, IDIV_AXEw};
static const GOP insttable_G3Ed[8] = {TEST_EdId,  TEST_EdId,  NOT_Ed,    NEG_Ed,
                                      MUL_EAXEd, IMUL_EAXEd, DIV_EAXEd, IDIV_EAXEd};
// Group 4 has byte INC and DEC alone; the other six encodings go to the undefined-opcode handler,
// which has the same signature so that the dispatcher needs no check.
static const GOP insttable_G4[8] = {INC_Eb, DEC_Eb, undef_op2, undef_op2, undef_op2, undef_op2, undef_op2, undef_op2};
// Near and far transfers alternate here: slots 2 and 4 are the near CALL and JMP, slots 3 and 5
// the far ones that read a pointer operand. The far entries are what differ in kind between the
// word and dword tables, CALL16 against CALL32.
static const GOP insttable_G5Ew[8] = {INC_Ew, DEC_Ew, CALL_Ew, CALL16_Ep, JMP_Ew, JMP16_Ep, PUSH_Ew, undef_op2};
static const GOP insttable_G5Ed[8] = {INC_Ed, DEC_Ed, CALL_Ed, CALL32_Ep, JMP_Ed, JMP32_Ep, PUSH_Ed, undef_op2};
static const GOP insttable_G6[8] = {SLDT_Ew, STR_Ew, LLDT_Ew, LTR_Ew, VERR_Ew, VERW_Ew, undef_op2, undef_op2};
// MONITOR and MWAIT (C8h, C9h) are register forms of slot 1 until the SIMD
// sets bring them, so they answer #UD like SIDT with a register operand.
static const GOP insttable_G7[8] = {SGDT_Ms, SIDT_Ms, LGDT_Ms, LIDT_Ms, SMSW_Ew, undef_op2, LMSW_Ew, INVLPG};
// The bit operations start at slot 4, so the byte E0h (slot 4, register 0) means BT on AX, while
// C0h (slot 0) is undefined.
static const GOP insttable_G8EwIb[8] = {undef_op2, undef_op2, undef_op2, undef_op2,
                                        BT_EwIb,   BTS_EwIb,  BTR_EwIb,  BTC_EwIb};
static const GOP insttable_G8EdIb[8] = {undef_op2, undef_op2, undef_op2, undef_op2,
                                        BT_EdIb,   BTS_EdIb,  BTR_EdIb,  BTC_EdIb};
// Slot 1 is the single defined encoding here, so a byte such as 0Eh, whose bits 3 to 5 are 001,
// reaches CMPXCHG8B.
static const GOP insttable_G9[8] = {undef_op2, CMPXCHG8B, undef_op2, undef_op2,
                                    undef_op2, undef_op2, undef_op2, undef_op2};

// Shifts out the three r/m bits and masks off the two mode bits, so the result is 0 to 7 for any
// input and the eight-entry tables need no range check. EBh gives 1Dh after the shift and 5 after
// the mask, which is SUB in group 1; its low bits, 3, choose BL.
static inline int slot(UINT32 op) { return (op >> 3) & 7; }

// ---- group 1 ----------------------------------------------------------------------------

void Grp1_EbIb() {
    // The whole ModR/M byte is kept, because the reg*_b20 tables are indexed by all 256 values and
    // not by the bare register number.
    const UINT32 op = fetch_b();
    // Mode bits 11, that is C0h and above, mean a register operand. This form is charged 2 clocks,
    // the memory form 7.
    if (op >= 0xc0) {
        CPU_WORKCLOCK(2);
        insttable_G1EbIb[slot(op)](reg8_b20[op], fetch_b());
    } else {
        CPU_WORKCLOCK(7);
        // The address has to be worked out before the immediate is fetched: displacement bytes
        // come first in the encoding. Fetching the immediate inside the call, ahead of this step,
        // would take a displacement byte as the operand.
        const UINT32 madr = calc_ea_dst(op);
        insttable_G1EbIb_ext[slot(op)](madr, fetch_b());
    }
}

// Same path as the byte form, with a 16-bit immediate. It serves the 16-bit row of the one-byte
// table, and Grp1_EdId serves the same opcode, 81h, in the 32-bit row.
void Grp1_EwIw() {
    const UINT32 op = fetch_b();
    if (op >= 0xc0) {
        CPU_WORKCLOCK(2);
        insttable_G1EwIx[slot(op)](reg16_b20[op], fetch_w());
    } else {
        CPU_WORKCLOCK(7);
        const UINT32 madr = calc_ea_dst(op);
        insttable_G1EwIx_ext[slot(op)](madr, fetch_w());
    }
}

void Grp1_EdId() {
    const UINT32 op = fetch_b();
    if (op >= 0xc0) {
        CPU_WORKCLOCK(2);
        insttable_G1EdIx[slot(op)](reg32_b20[op], fetch_d());
    } else {
        CPU_WORKCLOCK(7);
        // As in the other memory forms, this consumes any displacement, so that the four bytes
        // read next are the immediate.
        const UINT32 madr = calc_ea_dst(op);
        insttable_G1EdIx_ext[slot(op)](madr, fetch_d());
    }
}

void Grp1_EwIb() {
    const UINT32 op = fetch_b();
    if (op >= 0xc0) {
        CPU_WORKCLOCK(2);
        // The byte is sign-extended and then cut to 16 bits, so FFh is passed as FFFFh and 7Fh as
        // 007Fh. Without the mask a negative immediate would carry set bits above bit 15 into a
        // 16-bit operation.
        insttable_G1EwIx[slot(op)](reg16_b20[op], fetch_sb() & 0xffff);
    } else {
        CPU_WORKCLOCK(7);
        const UINT32 madr = calc_ea_dst(op);
        insttable_G1EwIx_ext[slot(op)](madr, fetch_sb() & 0xffff);
    }
}

// No mask is needed here, since the sign-extended byte fills the full 32-bit operand: FFh acts as
// FFFFFFFFh.
void Grp1_EdIb() {
    const UINT32 op = fetch_b();
    if (op >= 0xc0) {
        CPU_WORKCLOCK(2);
        insttable_G1EdIx[slot(op)](reg32_b20[op], fetch_sb());
    } else {
        CPU_WORKCLOCK(7);
        const UINT32 madr = calc_ea_dst(op);
        insttable_G1EdIx_ext[slot(op)](madr, fetch_sb());
    }
}

// ---- group 2 ----------------------------------------------------------------------------

#define GRP2_FORMS(W, b20)                                                          \
    void Grp2_E##W##Ib() {                                                          \
        const UINT32 op = fetch_b();                                                \
        if (op >= 0xc0) {                                                           \
            CPU_WORKCLOCK(5);                                                       \
            const UINT32 cl = fetch_b();                                            \
            CPU_WORKCLOCK(cl & 0x1f);                                               \
            insttable_G2E##W##CL[slot(op)](b20[op], cl);                            \
        } else {                                                                    \
            CPU_WORKCLOCK(8);                                                       \
            const UINT32 madr = calc_ea_dst(op);                                    \
            const UINT32 cl = fetch_b();                                            \
            CPU_WORKCLOCK(cl & 0x1f);                                               \
            insttable_G2E##W##CL_ext[slot(op)](madr, cl);                           \
        }                                                                           \
    }                                                                               \
    void Grp2_E##W() {                                                              \
        const UINT32 op = fetch_b();                                                \
        if (op >= 0xc0) {                                                           \
            CPU_WORKCLOCK(2);                                                       \
            insttable_G2E##W[slot(op)](b20[op]);                                    \
        } else {                                                                    \
            CPU_WORKCLOCK(7);                                                       \
            insttable_G2E##W##_ext[slot(op)](calc_ea_dst(op));                      \
        }                                                                           \
    }                                                                               \
    void Grp2_E##W##CL() {                                                          \
        const UINT32 op = fetch_b();                                                \
        const UINT32 cl = CPU_CL & 0x1f;                                            \
        if (op >= 0xc0) {                                                           \
            CPU_WORKCLOCK(5 + cl);                                                  \
            insttable_G2E##W##CL[slot(op)](b20[op], cl);                            \
        } else {                                                                    \
            CPU_WORKCLOCK(8 + cl);                                                  \
            insttable_G2E##W##CL_ext[slot(op)](calc_ea_dst(op), cl);                \
        }                                                                           \
    }

// Every expansion defines three dispatchers: count from an immediate byte, count of one, and count
// from CL. The bytes D0 E0 reach Grp2_Eb with E0h, slot 4, and so shift AL left by one. The CL
// form reduces the count to 0 to 31 before the call; the immediate form passes the byte as fetched
// and uses the low five bits for the clock charge alone. In its memory case the count is read
// after calc_ea_dst, because it follows the displacement.
GRP2_FORMS(b, reg8_b20)
GRP2_FORMS(w, reg16_b20)
GRP2_FORMS(d, reg32_b20)

// ---- groups 3 to 9 --------------------------------------------------------------

#define GRP_OP(name, table)                 \
    void name() {                           \
        const UINT32 op = fetch_b();        \
        table[slot(op)](op);                \
    }

GRP_OP(Grp3_Eb, insttable_G3Eb)
GRP_OP(Grp3_Ew, insttable_G3Ew)
GRP_OP(Grp3_Ed, insttable_G3Ed)
GRP_OP(Grp4, insttable_G4)
GRP_OP(Grp5_Ew, insttable_G5Ew)
GRP_OP(Grp5_Ed, insttable_G5Ed)
GRP_OP(Grp6, insttable_G6)
// 0F 01 C8h and C9h are MONITOR and MWAIT.
void Grp7() {
    const UINT32 op = fetch_b();
    if (op == 0xc8) SSE3_MONITOR();
    if (op == 0xc9) SSE3_MWAIT();
    insttable_G7[slot(op)](op);
}
// These dispatchers take one byte from the stream and charge no clocks themselves. For group 8 the
// bit number that follows the operand is thus left for the BT, BTS, BTR and BTC handlers to fetch.
GRP_OP(Grp8_EwIb, insttable_G8EwIb)
GRP_OP(Grp8_EdIb, insttable_G8EdIb)
GRP_OP(Grp9, insttable_G9)
