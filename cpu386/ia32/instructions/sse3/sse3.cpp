// SSE3: alternating and horizontal add and subtract, the duplicating moves,
// LDDQU, and MONITOR/MWAIT, which this processor does not provide.

#include "cpu386/ia32/instructions/mmx/simd.h"
#include "cpu386/ia32/instructions/mmx/simd_handlers.h"

namespace {

template <typename F> inline void sse3(F f) { xmm_op<SET_SSE3, 16, ACC_Q>(f); }

// Even elements subtract, odd ones add.
template <typename T> inline void addsub(XMM_REG &d, const XMM_REG &s) {
    constexpr int n = 16 / sizeof(T);
    T a[n], b[n];
    memcpy(a, &d, 16);
    memcpy(b, &s, 16);
    for (int i = 0; i < n; i++) a[i] = (i & 1) ? a[i] + b[i] : a[i] - b[i];
    memcpy(&d, a, 16);
}

// MOVSLDUP (Odd 0) and MOVSHDUP (Odd 1).
template <int Odd> inline void dup_singles(XMM_REG &d, const XMM_REG &s) {
    const UINT32 lo = s.ul32[Odd], hi = s.ul32[2 + Odd];
    d.ul32[0] = d.ul32[1] = lo;
    d.ul32[2] = d.ul32[3] = hi;
}

}  // namespace

void SSE3_ADDSUBPD() { sse3(addsub<double>); }
void SSE3_ADDSUBPS() { sse3(addsub<float>); }
void SSE3_HADDPD() { sse3(pairs<double>(op_add)); }
void SSE3_HADDPS() { sse3(pairs<float>(op_add)); }
void SSE3_HSUBPD() { sse3(pairs<double>(op_sub)); }
void SSE3_HSUBPS() { sse3(pairs<float>(op_sub)); }
void SSE3_MOVSLDUP() { sse3(dup_singles<0>); }
void SSE3_MOVSHDUP() { sse3(dup_singles<1>); }
void SSE3_MOVDDUP() {
    xmm_op<SET_SSE3, 8, ACC_Q>([](XMM_REG &d, const XMM_REG &s) { d.ul64[0] = d.ul64[1] = s.ul64[0]; });
}
void SSE3_LDDQU() { SSE2_MOVDQAmem2xmm(); }

void SSE3_MONITOR() { EXCEPTION(UD_EXCEPTION, 0); }
void SSE3_MWAIT() { EXCEPTION(UD_EXCEPTION, 0); }
