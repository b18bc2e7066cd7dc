// SSE4a: bit-field extraction and insertion in the low quadword, and the
// scalar streaming stores.

#include "cpu386/ia32/instructions/mmx/simd.h"
#include "cpu386/ia32/instructions/mmx/simd_handlers.h"

namespace {

// L = 0 stands for a 64-bit field.
inline UINT64 field_mask(UINT32 len) { return (len & 63) ? (1ULL << (len & 63)) - 1 : ~0ULL; }

inline UINT64 extrq(UINT64 d, UINT32 len, UINT32 idx) { return (d >> (idx & 63)) & field_mask(len); }
inline UINT64 insertq(UINT64 d, UINT64 s, UINT32 len, UINT32 idx) {
    const UINT64 m = field_mask(len);
    const UINT32 i = idx & 63;
    return (d & ~(m << i)) | ((s & m) << i);
}

template <int Bytes> inline void movnt() {
    const UINT32 op = simd_begin<SET_SSE4A>();
    const UINT32 madr = simd_mem_only(op);
    simd_store<Bytes, ACC_D>(madr, xmm_reg_of(op));
}

}  // namespace

// 66 0F 78 /0 ib ib: the register of the rm field; a memory operand is read
// (it can fault) and its register is then the reg field's.
void SSE4a_EXTRQimm() {
    const UINT32 op = simd_begin<SET_SSE4A>();
    XMM_REG s;
    xmm_src<16, ACC_Q>(op, s);
    const UINT32 len = fetch_b();
    const UINT32 idx = fetch_b();
    XMM_REG &d = op >= 0xc0 ? xmm_r(op) : xmm_reg_of(op);
    d.ul64[0] = extrq(d.ul64[0], len, idx);
}

void SSE4a_EXTRQxmm() {
    xmm_op<SET_SSE4A, 16, ACC_Q>([](XMM_REG &d, const XMM_REG &s) {
        d.ul64[0] = extrq(d.ul64[0], s.ul32[0], s.ul32[0] >> 8);
    });
}

void SSE4a_INSERTQimm() {
    const UINT32 op = simd_begin<SET_SSE4A>();
    XMM_REG s;
    xmm_src<16, ACC_Q>(op, s);
    const UINT32 len = fetch_b();
    const UINT32 idx = fetch_b();
    XMM_REG &d = xmm_reg_of(op);
    d.ul64[0] = insertq(d.ul64[0], s.ul64[0], len, idx);
}

void SSE4a_INSERTQxmm() {
    xmm_op<SET_SSE4A, 16, ACC_Q>([](XMM_REG &d, const XMM_REG &s) {
        const UINT32 ctl = (UINT32)s.ul64[1];
        d.ul64[0] = insertq(d.ul64[0], s.ul64[0], ctl, ctl >> 8);
    });
}

void SSE4a_MOVNTSD() { movnt<8>(); }
void SSE4a_MOVNTSS() { movnt<4>(); }
