// SSE2 integer arithmetic and compares on XMM registers, and the three SSE2
// quadword forms on MMX registers.

#include "cpu386/ia32/instructions/mmx/simd.h"
#include "cpu386/ia32/instructions/mmx/simd_handlers.h"

namespace {

// Every operand is a full 16 bytes, read as two quadwords; the element size matters only to the
// lane function passed in.
template <typename F> inline void pi(F f) { xmm_op<SET_SSE2, 16, ACC_Q>(f); }
// The word multiplies read their operand as four dwords.
template <typename F> inline void pi_d(F f) { xmm_op<SET_SSE2, 16, ACC_D>(f); }
template <typename F> inline void pq_mm(F f) { mmx_op<SET_SSE2, true, ACC_Q>(f); }

// Unsigned products of dwords 0 (and 2) into quadwords.
template <typename R> inline void pmuludq(R &d, const R &s) {
    // One quadword for an MMX register, two for an XMM register.
    constexpr size_t n = sizeof(R) / 8;
    UINT32 a[2 * n], b[2 * n];
    UINT64 r[n];
    memcpy(a, &d, sizeof(R));
    memcpy(b, &s, sizeof(R));
    // Widening before the multiply keeps the upper half: 0xffffffff squared gives
    // 0xfffffffe00000001. Odd dwords are ignored, and collecting the products in r leaves the
    // inputs intact until the copy back.
    for (size_t i = 0; i < n; i++) r[i] = (UINT64)a[2 * i] * b[2 * i];
    memcpy(&d, r, sizeof(R));
}

}  // namespace

// Wrapping addition gives the same bits for signed and unsigned lanes, so unsigned types serve
// both.
void SSE2_PADDB() { pi(lanes<UINT8>(op_add)); }
void SSE2_PADDW() { pi(lanes<UINT16>(op_add)); }
void SSE2_PADDD() { pi(lanes<UINT32>(op_add)); }
void SSE2_PADDQxmm() { pi(lanes<UINT64>(op_add)); }
void SSE2_PADDQmm() { pq_mm(lanes<UINT64>(op_add)); }
// Here signedness matters, as it sets the clamping limits: 0x7f + 1 stays 0x7f in signed bytes,
// and 0xff + 1 stays 0xff in unsigned ones.
void SSE2_PADDSB() { pi(lanes<SINT8>(op_adds)); }
void SSE2_PADDSW() { pi(lanes<SINT16>(op_adds)); }
void SSE2_PADDUSB() { pi(lanes<UINT8>(op_adds)); }
void SSE2_PADDUSW() { pi(lanes<UINT16>(op_adds)); }
void SSE2_PSUBB() { pi(lanes<UINT8>(op_sub)); }
void SSE2_PSUBW() { pi(lanes<UINT16>(op_sub)); }
void SSE2_PSUBD() { pi(lanes<UINT32>(op_sub)); }
void SSE2_PSUBQxmm() { pi(lanes<UINT64>(op_sub)); }
void SSE2_PSUBQmm() { pq_mm(lanes<UINT64>(op_sub)); }
void SSE2_PSUBSB() { pi(lanes<SINT8>(op_subs)); }
void SSE2_PSUBSW() { pi(lanes<SINT16>(op_subs)); }
void SSE2_PSUBUSB() { pi(lanes<UINT8>(op_subs)); }
void SSE2_PSUBUSW() { pi(lanes<UINT16>(op_subs)); }

// The low half of a product is the same for signed and unsigned words, but the high half is not:
// 0xffff times 0xffff has high word 0 when signed and 0xfffe when unsigned.
void SSE2_PMULLW() { pi_d(lanes<UINT16>(op_mullo)); }
void SSE2_PMULHW() { pi_d(lanes<SINT16>(op_mulhi)); }
void SSE2_PMULHUW() { pi_d(lanes<UINT16>(op_mulhi)); }
void SSE2_PMADD() { pi(pmaddwd<XMM_REG>); }
void SSE2_PMULUDQxmm() { pi(pmuludq<XMM_REG>); }
void SSE2_PMULUDQmm() { pq_mm(pmuludq<MMXREG>); }

// The average rounds up: 1 and 2 give 2.
void SSE2_PAVGB() { pi(lanes<UINT8>(op_avg)); }
void SSE2_PAVGW() { pi(lanes<UINT16>(op_avg)); }
// Each quadword receives the sum of eight absolute byte differences, at most 8 * 255 = 2040.
void SSE2_PSADBW() { pi(psadbw<XMM_REG>); }
void SSE2_PMAXSW() { pi(lanes<SINT16>(op_max)); }
void SSE2_PMAXUB() { pi(lanes<UINT8>(op_max)); }
void SSE2_PMINSW() { pi(lanes<SINT16>(op_min)); }
void SSE2_PMINUB() { pi(lanes<UINT8>(op_min)); }

void SSE2_PCMPEQB() { pi(lanes<UINT8>(op_cmpeq)); }
void SSE2_PCMPEQW() { pi(lanes<UINT16>(op_cmpeq)); }
void SSE2_PCMPEQD() { pi(lanes<UINT32>(op_cmpeq)); }
// Greater-than needs signed lanes, unlike equality: byte 0x80 is -128 and so not greater than 1. A
// true lane becomes all ones.
void SSE2_PCMPGTB() { pi(lanes<SINT8>(op_cmpgt)); }
void SSE2_PCMPGTW() { pi(lanes<SINT16>(op_cmpgt)); }
void SSE2_PCMPGTD() { pi(lanes<SINT32>(op_cmpgt)); }

// The bitwise forms are the single-precision handlers, with the SSE gate.
void SSE2_PAND() { SSE_ANDPS(); }
void SSE2_PANDN() { SSE_ANDNPS(); }
void SSE2_POR() { SSE_ORPS(); }
void SSE2_PXOR() { SSE_XORPS(); }
