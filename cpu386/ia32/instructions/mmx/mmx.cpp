// MMX: integer arithmetic, logic, compares, shifts, packs and moves on the
// eight 64-bit registers over the x87 register file.

#include "cpu386/ia32/instructions/mmx/simd.h"
#include "cpu386/ia32/instructions/mmx/simd_handlers.h"

namespace {

// Binds the shared lane templates to MMX registers by choosing element type and operation. Most
// handlers pass a function to this wrapper, where mmx_op checks availability, enters MMX state,
// decodes ModR/M, reads the source as a register or two dwords, applies the function to a copy of
// the destination and stores it. A fault on the read therefore leaves the destination unchanged.
// Moves and immediate shifts decode their own operands, and MMX_EMMS ends the MMX state.
template <typename F> inline void mmx(F f) { mmx_op<SET_MMX, true, ACC_D>(f); }

template <typename T, int Kind> inline void mmx_shift() {
    // The count is the full 64-bit source, not its low byte, so 100000000h clears every element in
    // a logical shift.
    mmx([](MMXREG &d, const MMXREG &s) { shift_lanes<T, Kind>(d, s.q); });
}

// 0F 71/72/73: rm names the register, whatever the mod field; the count is
// the immediate byte.
template <typename T> inline void mmx_shift_imm(bool has_dq_ud) {
    const UINT32 op = simd_begin<SET_MMX, true>();
    const UINT32 count = fetch_b();
    MMXREG d = mmx_get(op);
    // The reg field selects the operation: D1h has field 2 and rm 1, a logical right shift of mm1.
    switch ((op >> 3) & 7) {
    case 2:
        shift_lanes<T, SH_RIGHT>(d, count);
        break;
    case 4:
        if (has_dq_ud) EXCEPTION(UD_EXCEPTION, 0);
        shift_lanes<T, SH_ARITH>(d, count);
        break;
    case 6:
        shift_lanes<T, SH_LEFT>(d, count);
        break;
    default:
        return;
    }
    mmx_set(op, d);
}

}  // namespace

void MMX_MOVD_mm_rm32() {
    const UINT32 op = simd_begin<SET_MMX, true>();
    MMXREG d;
    // The 32-bit value is zero-extended, clearing the upper half of the register.
    d.q = simd_rm32(op);
    mmx_set(op >> 3, d);
}

void MMX_MOVD_rm32_mm() {
    const UINT32 op = simd_begin<SET_MMX, true>();
    simd_set_rm32(op, mmx_get(op >> 3).d[0]);
}

void MMX_MOVQ_mm_mmm64() {
    const UINT32 op = simd_begin<SET_MMX, true>();
    MMXREG s;
    mmx_src<8, ACC_Q>(op, s);
    mmx_set(op >> 3, s);
}

void MMX_MOVQ_mmm64_mm() {
    const UINT32 op = simd_begin<SET_MMX, true>();
    const MMXREG v = mmx_get(op >> 3);
    // Roles are reversed from the load form: reg is the source and rm the destination.
    if (op >= 0xc0) mmx_set(op, v);
    else simd_store<8, ACC_Q>(calc_ea_dst(op), v);
}

void MMX_PACKSSWB() { mmx(pack<SINT16, SINT8, MMXREG>); }
void MMX_PACKSSDW() { mmx(pack<SINT32, SINT16, MMXREG>); }
// The source words are still signed here: -5 packs to 0 and 300 to 255.
void MMX_PACKUSWB() { mmx(pack<SINT16, UINT8, MMXREG>); }

// Unsigned elements give wrapping sums that serve signed data too: FFh + 01h = 00h.
void MMX_PADDB() { mmx(lanes<UINT8>(op_add)); }
void MMX_PADDW() { mmx(lanes<UINT16>(op_add)); }
void MMX_PADDD() { mmx(lanes<UINT32>(op_add)); }
void MMX_PADDSB() { mmx(lanes<SINT8>(op_adds)); }
void MMX_PADDSW() { mmx(lanes<SINT16>(op_adds)); }
void MMX_PADDUSB() { mmx(lanes<UINT8>(op_adds)); }
void MMX_PADDUSW() { mmx(lanes<UINT16>(op_adds)); }
void MMX_PSUBB() { mmx(lanes<UINT8>(op_sub)); }
void MMX_PSUBW() { mmx(lanes<UINT16>(op_sub)); }
void MMX_PSUBD() { mmx(lanes<UINT32>(op_sub)); }
void MMX_PSUBSB() { mmx(lanes<SINT8>(op_subs)); }
void MMX_PSUBSW() { mmx(lanes<SINT16>(op_subs)); }
void MMX_PSUBUSB() { mmx(lanes<UINT8>(op_subs)); }
void MMX_PSUBUSW() { mmx(lanes<UINT16>(op_subs)); }

// Bitwise operations have no carries between elements, so one 64-bit lane is enough.
void MMX_PAND() { mmx(lanes<UINT64>(op_and)); }
// The destination is the operand that gets complemented, so the order matters.
void MMX_PANDN() { mmx(lanes<UINT64>(op_andn)); }
void MMX_POR() { mmx(lanes<UINT64>(op_or)); }
void MMX_PXOR() { mmx(lanes<UINT64>(op_xor)); }

void MMX_PCMPEQB() { mmx(lanes<UINT8>(op_cmpeq)); }
void MMX_PCMPEQW() { mmx(lanes<UINT16>(op_cmpeq)); }
void MMX_PCMPEQD() { mmx(lanes<UINT32>(op_cmpeq)); }
// Greater-than needs signed elements, unlike equality: FFh is -1 here and not above 01h.
void MMX_PCMPGTB() { mmx(lanes<SINT8>(op_cmpgt)); }
void MMX_PCMPGTW() { mmx(lanes<SINT16>(op_cmpgt)); }
void MMX_PCMPGTD() { mmx(lanes<SINT32>(op_cmpgt)); }

void MMX_PMADDWD() { mmx(pmaddwd<MMXREG>); }
void MMX_PMULHW() { mmx(lanes<SINT16>(op_mulhi)); }
// The low word of a product is the same for signed and unsigned factors, so UINT16 serves both.
void MMX_PMULLW() { mmx(lanes<UINT16>(op_mullo)); }

void MMX_PSLLW() { mmx_shift<UINT16, SH_LEFT>(); }
void MMX_PSLLD() { mmx_shift<UINT32, SH_LEFT>(); }
void MMX_PSLLQ() { mmx_shift<UINT64, SH_LEFT>(); }
void MMX_PSRLW() { mmx_shift<UINT16, SH_RIGHT>(); }
void MMX_PSRLD() { mmx_shift<UINT32, SH_RIGHT>(); }
void MMX_PSRLQ() { mmx_shift<UINT64, SH_RIGHT>(); }
// The element type stays unsigned because shift_lanes makes it signed itself. A count of 16 or
// more shifts by 15, leaving copies of the sign.
void MMX_PSRAW() { mmx_shift<UINT16, SH_ARITH>(); }
void MMX_PSRAD() { mmx_shift<UINT32, SH_ARITH>(); }
void MMX_PSxxW_imm8() { mmx_shift_imm<UINT16>(false); }
void MMX_PSxxD_imm8() { mmx_shift_imm<UINT32>(false); }
// 0F 73 /4 has no quadword arithmetic shift.
void MMX_PSxxQ_imm8() { mmx_shift_imm<UINT64>(true); }

void MMX_PUNPCKHBW() { mmx(unpack<UINT8, true, MMXREG>); }
void MMX_PUNPCKHWD() { mmx(unpack<UINT16, true, MMXREG>); }
void MMX_PUNPCKHDQ() { mmx(unpack<UINT32, true, MMXREG>); }
void MMX_PUNPCKLBW() { mmx(unpack<UINT8, false, MMXREG>); }
void MMX_PUNPCKLWD() { mmx(unpack<UINT16, false, MMXREG>); }
// With dwords only one pair is interleaved: the result is the low dword of d, then the low dword
// of s.
void MMX_PUNPCKLDQ() { mmx(unpack<UINT32, false, MMXREG>); }

void MMX_EMMS() {
    // EMMS has no operand byte and must not enter MMX state first, so it skips simd_begin.
    simd_check<SET_MMX>();
    CPU_WORKCLOCK(2);
    mmx_leave();
}
