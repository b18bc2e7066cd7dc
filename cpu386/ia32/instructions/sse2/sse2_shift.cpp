// SSE2 integer shifts, packs, unpacks, shuffles and element moves.

#include "cpu386/ia32/instructions/mmx/simd.h"
#include "cpu386/ia32/instructions/mmx/simd_handlers.h"

namespace {

template <typename F> inline void pi(F f) { xmm_op<SET_SSE2, 16, ACC_Q>(f); }
// The packs read their operand as four dwords.
template <typename F> inline void pi_d(F f) { xmm_op<SET_SSE2, 16, ACC_D>(f); }

// The count is the whole 128-bit operand: any bit above 31 makes it larger
// than every element width.
template <typename T, int Kind> inline void xmm_shift() {
    pi([](XMM_REG &d, const XMM_REG &s) {
        // The low dword is the count only if the upper 96 bits are clear. A count of 2^32 + 1 is
        // therefore passed on as all ones, not as 1.
        const bool big = (s.ul32[1] | s.ul64[1]) != 0;
        shift_lanes<T, Kind>(d, big ? ~0ULL : s.ul32[0]);
    });
}

// Whole-register byte shifts (PSRLDQ, PSLLDQ).
inline void byte_shift(XMM_REG &d, UINT32 n, bool left) {
    if (n == 0) return;
    // A separate zeroed result is needed because d is also the source, and bytes that nothing
    // moves into must end up zero.
    XMM_REG r = {};
    for (UINT32 i = 0; i < 16; i++) {
        if (left) {
            // For n = 3, byte 3 receives byte 0, and bytes 0 to 2 stay zero.
            if (i >= n) r.ul8[i] = d.ul8[i - n];
        } else if (i + n < 16) {
            // Counts of 16 or more, up to the 255 an immediate can hold, satisfy this for no byte,
            // so the register becomes zero.
            r.ul8[i] = d.ul8[i + n];
        }
    }
    d = r;
}

// 66 0F 71/72/73: rm names the register, whatever the mod field; the count
// is the immediate byte.
template <typename T> inline void xmm_shift_imm() {
    const UINT32 op = simd_begin<SET_SSE2>();
    const UINT32 n = fetch_b();
    XMM_REG &d = xmm_r(op);
    // The reg field selects the operation: a ModRM byte of D1h has reg 2 and rm 1, a logical right
    // shift of XMM1.
    switch ((op >> 3) & 7) {
    case 2:
        shift_lanes<T, SH_RIGHT>(d, n);
        break;
    case 4:
        // SSE2 has no arithmetic right shift of quadwords, so this encoding raises the
        // invalid-opcode exception.
        if constexpr (sizeof(T) == 8) EXCEPTION(UD_EXCEPTION, 0);
        else shift_lanes<T, SH_ARITH>(d, n);
        break;
    case 6:
        shift_lanes<T, SH_LEFT>(d, n);
        break;
    case 3:
        // The byte shifts belong to the quadword opcode alone; there n counts bytes, not bits.
        if constexpr (sizeof(T) == 8) byte_shift(d, n, false);
        break;
    case 7:
        if constexpr (sizeof(T) == 8) byte_shift(d, n, true);
        break;
    default:
        break;
    }
}

// PSHUFLW and PSHUFHW: the words of one half shuffled, the other half copied.
template <int Base> inline void pshufw_half() {
    xmm_op_imm<SET_SSE2, 16, ACC_Q>([](XMM_REG &d, const XMM_REG &s, UINT32 n) {
        d = s;
        // Each two-bit field of n selects a word within the same half; 1Bh reverses the four. The
        // loop reads s while writing d, so s must be separate storage from d.
        for (int i = 0; i < 4; i++) d.ul16[Base + i] = s.ul16[Base + ((n >> (2 * i)) & 3)];
    });
}

}  // namespace

void SSE2_PSLLW() { xmm_shift<UINT16, SH_LEFT>(); }
void SSE2_PSLLD() { xmm_shift<UINT32, SH_LEFT>(); }
void SSE2_PSLLQ() { xmm_shift<UINT64, SH_LEFT>(); }
void SSE2_PSRLW() { xmm_shift<UINT16, SH_RIGHT>(); }
void SSE2_PSRLD() { xmm_shift<UINT32, SH_RIGHT>(); }
void SSE2_PSRLQ() { xmm_shift<UINT64, SH_RIGHT>(); }
void SSE2_PSRAW() { xmm_shift<UINT16, SH_ARITH>(); }
void SSE2_PSRAD() { xmm_shift<UINT32, SH_ARITH>(); }
void SSE2_PSxxWimm() { xmm_shift_imm<UINT16>(); }
void SSE2_PSxxDimm() { xmm_shift_imm<UINT32>(); }
void SSE2_PSxxQimm() { xmm_shift_imm<UINT64>(); }

void SSE2_PACKSSWB() { pi_d(pack<SINT16, SINT8, XMM_REG>); }
void SSE2_PACKSSDW() { pi_d(pack<SINT32, SINT16, XMM_REG>); }
// Source words are signed and destination bytes unsigned, so -5 saturates to 0 and 300 to 255.
void SSE2_PACKUSWB() { pi_d(pack<SINT16, UINT8, XMM_REG>); }

void SSE2_PUNPCKLBW() { pi(unpack<UINT8, false, XMM_REG>); }
void SSE2_PUNPCKLWD() { pi(unpack<UINT16, false, XMM_REG>); }
void SSE2_PUNPCKLDQ() { pi(unpack<UINT32, false, XMM_REG>); }
void SSE2_PUNPCKLQDQ() { pi(unpack<UINT64, false, XMM_REG>); }
void SSE2_PUNPCKHBW() { pi(unpack<UINT8, true, XMM_REG>); }
void SSE2_PUNPCKHWD() { pi(unpack<UINT16, true, XMM_REG>); }
void SSE2_PUNPCKHDQ() { pi(unpack<UINT32, true, XMM_REG>); }
void SSE2_PUNPCKHQDQ() { pi(unpack<UINT64, true, XMM_REG>); }

void SSE2_PSHUFD() {
    xmm_op_imm<SET_SSE2, 16, ACC_Q>([](XMM_REG &d, const XMM_REG &s, UINT32 n) {
        // Field i of the immediate names the source dword for element i, so 00h copies dword 0
        // into all four. As in pshufw_half, s must not share storage with d.
        for (int i = 0; i < 4; i++) d.ul32[i] = s.ul32[(n >> (2 * i)) & 3];
    });
}
void SSE2_PSHUFLW() { pshufw_half<0>(); }
void SSE2_PSHUFHW() { pshufw_half<4>(); }

void SSE2_PMOVMSKB() {
    const UINT32 op = simd_begin<SET_SSE2>();
    simd_reg_only(op);
    *reg32_b53[op] = byte_signs(xmm_r(op));
}

void SSE2_PEXTRW() {
    const UINT32 op = simd_begin<SET_SSE2>();
    simd_reg_only(op);
    // Only the low three bits select a word, so 9 picks word 1. The word is zero-extended into the
    // 32-bit register.
    const UINT32 n = fetch_b();
    *reg32_b53[op] = xmm_r(op).ul16[n & 7];
}

void SSE2_PINSRW() {
    const UINT32 op = simd_begin<SET_SSE2>();
    // The operand comes before the immediate because any address bytes precede it in the
    // instruction stream; swapping the two fetches would misread both.
    const UINT16 v = simd_rm16(op);
    const UINT32 n = fetch_b();
    xmm_reg_of(op).ul16[n & 7] = v;
}

void SSE2_MASKMOVDQU() {
    const UINT32 op = simd_begin<SET_SSE2>();
    XMM_REG mask;
    xmm_src<16, ACC_Q>(op, mask);
    // The reg field supplies the data and rm the mask. No address is passed on, as the
    // instruction's destination is implicit.
    const XMM_REG data = xmm_reg_of(op);
    masked_store(data.ul8, mask.ul8, 16);
}
