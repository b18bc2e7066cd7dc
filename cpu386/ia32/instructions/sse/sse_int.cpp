// SSE additions on MMX registers, the non-temporal and masked stores, and the
// prefetch hints.

#include "cpu386/ia32/instructions/mmx/simd.h"
#include "cpu386/ia32/instructions/mmx/simd_handlers.h"

namespace {

// Enter is true unless a handler passes false to keep the MMX state untouched.
template <bool Enter = true, typename F> inline void sse_mm(F f) { mmx_op<SET_SSE, Enter, ACC_D>(f); }

// Hints: no gate and no CR0 check; a memory form only consumes its address.
inline void prefetch_hint() {
    CPU_WORKCLOCK(2);
    const UINT32 op = fetch_b();
    // The address is computed for its side effect of consuming SIB and displacement bytes; without
    // it the next instruction would be decoded from the middle of this one.
    if (op < 0xc0) calc_ea_dst(op);
}

}  // namespace

void SSE_PAVGB() { sse_mm(lanes<UINT8>(op_avg)); }
void SSE_PAVGW() { sse_mm(lanes<UINT16>(op_avg)); }
void SSE_PMAXSW() { sse_mm(lanes<SINT16>(op_max)); }
void SSE_PMAXUB() { sse_mm(lanes<UINT8>(op_max)); }
void SSE_PMINSW() { sse_mm(lanes<SINT16>(op_min)); }
void SSE_PMINUB() { sse_mm(lanes<UINT8>(op_min)); }
// PMULHUW, PEXTRW, PINSRW and PMOVMSKB leave the MMX state as it is.
void SSE_PMULHUW() { sse_mm<false>(lanes<UINT16>(op_mulhi)); }
void SSE_PSADBW() { sse_mm(psadbw<MMXREG>); }

void SSE_PSHUFW() {
    mmx_op_imm<SET_SSE, true, ACC_D>([](MMXREG &d, const MMXREG &s, UINT32 n) {
        // Two bits of n choose the source word for each lane: n = 0x1b reverses the four words,
        // and n = 0 copies word 0 to all.
        for (int i = 0; i < 4; i++) d.w[i] = s.w[(n >> (2 * i)) & 3];
    });
}

void SSE_PEXTRW() {
    const UINT32 op = simd_begin<SET_SSE>();
    simd_reg_only(op);
    // The index wraps at four words, so 5 picks word 1; the word is zero-extended into the 32-bit
    // register.
    const UINT32 n = fetch_b();
    *reg32_b53[op] = mmx_get(op).w[n & 3];
}

void SSE_PINSRW() {
    const UINT32 op = simd_begin<SET_SSE>();
    // The r/m operand comes before the immediate, since its address bytes precede the index in the
    // instruction stream.
    const UINT16 v = simd_rm16(op);
    const UINT32 n = fetch_b();
    MMXREG d = mmx_get(op >> 3);
    d.w[n & 3] = v;
    mmx_set(op >> 3, d);
}

void SSE_PMOVMSKB() {
    const UINT32 op = simd_begin<SET_SSE>();
    simd_reg_only(op);
    *reg32_b53[op] = byte_signs(mmx_get(op));
}

void SSE_MASKMOVQ() {
    const UINT32 op = simd_begin<SET_SSE, true>();
    MMXREG mask;
    mmx_src<8, ACC_D>(op, mask);
    // ModR/M supplies only mask (r/m) and data (reg). A byte is stored where the top bit of its
    // mask byte is set.
    const MMXREG data = mmx_get(op >> 3);
    masked_store(data.b, mask.b, 8);
}

void SSE_MOVNTQ() {
    const UINT32 op = simd_begin<SET_SSE, true>();
    const UINT32 madr = simd_mem_only(op);
    simd_store<8, ACC_D>(madr, mmx_get(op >> 3));
}

void SSE_MOVNTPS() {
    const UINT32 op = simd_begin<SET_SSE>();
    const UINT32 madr = simd_mem_only(op);
    // Done as an ordinary store; the non-temporal hint has no effect here.
    simd_store<16, ACC_D>(madr, xmm_reg_of(op));
}

void SSE_PREFETCHTx() { prefetch_hint(); }
void SSE_NOPPREFETCH() { prefetch_hint(); }
