// SSE2 conversions, moves and double-precision shuffles.

#include "cpu386/ia32/instructions/mmx/simd.h"
#include "cpu386/ia32/instructions/mmx/simd_handlers.h"

namespace {

// Round is true for CVTPD2DQ and false for the truncating CVTTPD2DQ; with true, 2.7 becomes 3
// under round-to-nearest, with false it becomes 2.
template <bool Round> inline void cvtpd2dq(XMM_REG &d, const XMM_REG &s) {
    d.ul32[0] = (UINT32)simd_to_i32<Round>(s.d[0]);
    d.ul32[1] = (UINT32)simd_to_i32<Round>(s.d[1]);
    // Two dwords fill only the low quadword, so the high one is cleared rather than left with old
    // data.
    d.ul64[1] = 0;
}
template <bool Round> inline void cvtps2dq(XMM_REG &d, const XMM_REG &s) {
    for (int i = 0; i < 4; i++) d.ul32[i] = (UINT32)simd_to_i32<Round>(s.f[i]);
}

inline void cvtdq2pd(XMM_REG &d, const XMM_REG &s) {
    // Both dwords are read before anything is written: d.d[0] covers the bytes of both, so writing
    // it first would spoil b if s and d were the same register.
    const SINT32 a = (SINT32)s.ul32[0], b = (SINT32)s.ul32[1];
    d.d[0] = a;
    d.d[1] = b;
}

// A 64-bit load: memory clears the high quadword, a register keeps it.
template <int Set, int Acc> inline void load_q_low() {
    const UINT32 op = simd_begin<Set>();
    XMM_REG s;
    // The source goes into a local first, so a fault during a memory read leaves the destination
    // register as it was.
    xmm_src<8, Acc>(op, s);
    XMM_REG &d = xmm_reg_of(op);
    d.ul64[0] = s.ul64[0];
    if (op < 0xc0) d.ul64[1] = 0;
}
// A 64-bit store of the low quadword: to memory, or to the rm register's
// low quadword.
inline void store_q_low() {
    const UINT32 op = simd_begin<SET_SSE2>();
    const UINT64 v = xmm_reg_of(op).ul64[0];
    if (op >= 0xc0) xmm_r(op).ul64[0] = v;
    else simd_store<8, ACC_Q>(calc_ea_dst(op), v);
}

}  // namespace

void SSE2_CVTPI2PD() {
    const UINT32 op = simd_begin<SET_SSE2, true>();
    MMXREG s;
    mmx_src<8, ACC_D>(op, s);
    XMM_REG &d = xmm_reg_of(op);
    // In MMXREG the d array holds dwords, while in XMM_REG it holds doubles. The signed cast makes
    // ffffffffh convert to -1.0 and not 4294967295.0.
    d.d[0] = (SINT32)s.d[0];
    d.d[1] = (SINT32)s.d[1];
}
// The source is a full 16 bytes, two doubles, which become the two dwords of an MMX register. The
// last argument selects rounding here and truncation in the handler below.
void SSE2_CVTPD2PI() { cvt_to_mm<SET_SSE2, double, 16, ACC_Q, true>(); }
void SSE2_CVTTPD2PI() { cvt_to_mm<SET_SSE2, double, 16, ACC_Q, false>(); }

void SSE2_CVTSI2SD() {
    const UINT32 op = simd_begin<SET_SSE2>();
    const UINT32 v = simd_rm32(op);
    // Every 32-bit integer fits a double exactly, so no rounding arises. The high quadword keeps
    // its value.
    xmm_reg_of(op).d[0] = (SINT32)v;
}
void SSE2_CVTSD2SI() { cvt_to_r32<SET_SSE2, double, ACC_Q, true>(); }
void SSE2_CVTTSD2SI() { cvt_to_r32<SET_SSE2, double, ACC_Q, false>(); }

void SSE2_CVTPD2PS() {
    xmm_op<SET_SSE2, 16, ACC_Q>([](XMM_REG &d, const XMM_REG &s) {
        const float a = (float)s.d[0], b = (float)s.d[1];
        d.f[0] = a;
        d.f[1] = b;
        d.ul64[1] = 0;
    });
}
void SSE2_CVTPS2PD() {
    xmm_op<SET_SSE2, 8, ACC_D>([](XMM_REG &d, const XMM_REG &s) {
        // Both floats are read first because d.d[0] overlays the two of them.
        const double a = s.f[0], b = s.f[1];
        d.d[0] = a;
        d.d[1] = b;
    });
}
// Only the low float is written; the upper 96 bits of the destination survive.
void SSE2_CVTSD2SS() { xmm_op<SET_SSE2, 8, ACC_Q>([](XMM_REG &d, const XMM_REG &s) { d.f[0] = (float)s.d[0]; }); }
void SSE2_CVTSS2SD() { xmm_op<SET_SSE2, 4, ACC_D>([](XMM_REG &d, const XMM_REG &s) { d.d[0] = s.f[0]; }); }
void SSE2_CVTPD2DQ() { xmm_op<SET_SSE2, 16, ACC_Q>(cvtpd2dq<true>); }
void SSE2_CVTTPD2DQ() { xmm_op<SET_SSE2, 16, ACC_Q>(cvtpd2dq<false>); }
void SSE2_CVTDQ2PD() { xmm_op<SET_SSE2, 8, ACC_D>(cvtdq2pd); }
void SSE2_CVTPS2DQ() { xmm_op<SET_SSE2, 16, ACC_Q>(cvtps2dq<true>); }
void SSE2_CVTTPS2DQ() { xmm_op<SET_SSE2, 16, ACC_Q>(cvtps2dq<false>); }
void SSE2_CVTDQ2PS() {
    xmm_op<SET_SSE2, 16, ACC_Q>([](XMM_REG &d, const XMM_REG &s) {
        // The value is taken as signed before conversion. A float holds 24 significant bits, so
        // larger magnitudes may round: 16777217 has no exact float.
        for (int i = 0; i < 4; i++) d.f[i] = (float)(SINT32)s.ul32[i];
    });
}

// The whole-register, low- and high-quadword moves are the SSE handlers.
void SSE2_MOVAPDmem2xmm() { SSE_MOVAPSmem2xmm(); }
// All four loads end in the one SSE handler, as does SSE3_LDDQU by way of SSE2_MOVDQAmem2xmm, so a
// change there reaches every one of them.
void SSE2_MOVUPDmem2xmm() { SSE_MOVAPSmem2xmm(); }
void SSE2_MOVDQAmem2xmm() { SSE_MOVAPSmem2xmm(); }
void SSE2_MOVDQUmem2xmm() { SSE_MOVAPSmem2xmm(); }
void SSE2_MOVAPDxmm2mem() { SSE_MOVAPSxmm2mem(); }
void SSE2_MOVUPDxmm2mem() { SSE_MOVAPSxmm2mem(); }
void SSE2_MOVDQAxmm2mem() { SSE_MOVAPSxmm2mem(); }
void SSE2_MOVDQUxmm2mem() { SSE_MOVAPSxmm2mem(); }
void SSE2_MOVLPDmem2xmm() { SSE_MOVLPSmem2xmm(); }
void SSE2_MOVLPDxmm2mem() { SSE_MOVLPSxmm2mem(); }
void SSE2_MOVHPDmem2xmm() { SSE_MOVHPSmem2xmm(); }
void SSE2_MOVHPDxmm2mem() { SSE_MOVHPSxmm2mem(); }
void SSE2_MOVNTPD() { SSE_MOVNTPS(); }
void SSE2_MOVNTDQ() { SSE_MOVNTPS(); }

void SSE2_MOVSDmem2xmm() { load_q_low<SET_SSE2, ACC_Q>(); }
void SSE2_MOVSDxmm2mem() { store_q_low(); }
void SSE2_MOVQmem2xmm() { load_q_low<SET_SSE2, ACC_Q>(); }
void SSE2_MOVQxmm2mem() { store_q_low(); }

void SSE2_MOVDrm2xmm() {
    const UINT32 op = simd_begin<SET_SSE2>();
    const UINT32 v = simd_rm32(op);
    XMM_REG &d = xmm_reg_of(op);
    // The unsigned dword widens with zeros: ffffffffh gives 00000000ffffffffh, with no sign
    // extension.
    d.ul64[0] = v;
    d.ul64[1] = 0;
}
void SSE2_MOVDxmm2rm() {
    const UINT32 op = simd_begin<SET_SSE2>();
    simd_set_rm32(op, xmm_reg_of(op).ul32[0]);
}

void SSE2_MOVQ2DQ() {
    const UINT32 op = simd_begin<SET_SSE2, true>();
    simd_reg_only(op);
    // Here the reg field names the XMM destination and rm the MMX source; MOVDQ2Q has the two the
    // other way round.
    XMM_REG &d = xmm_reg_of(op);
    d.ul64[0] = mmx_get(op).q;
    d.ul64[1] = 0;
}
void SSE2_MOVDQ2Q() {
    const UINT32 op = simd_begin<SET_SSE2, true>();
    simd_reg_only(op);
    MMXREG d;
    d.q = xmm_r(op).ul64[0];
    // The shift brings the reg field to the low three bits but leaves the mod bits above it: D1h
    // becomes 1Ah, whose low three bits name register 2.
    mmx_set(op >> 3, d);
}
void SSE2_MOVMSKPD() {
    const UINT32 op = simd_begin<SET_SSE2>();
    simd_reg_only(op);
    // The sign of double 0 lands in bit 0 and that of double 1 in bit 1, the rest being zero. A
    // low -1.0 with a high 2.0 gives 1; -0.0 counts as negative.
    const XMM_REG &s = xmm_r(op);
    *reg32_b53[op] = (UINT32)((s.ul64[0] >> 63) | ((s.ul64[1] >> 63) << 1));
}
void SSE2_MOVNTI() {
    const UINT32 op = simd_begin<SET_SSE2>();
    const UINT32 madr = simd_mem_only(op);
    cpu_vmemorywrite_d(CPU_INST_SEGREG, madr, *reg32_b53[op]);
}

void SSE2_SHUFPD() {
    xmm_op_imm<SET_SSE2, 16, ACC_Q>([](XMM_REG &d, const XMM_REG &s, UINT32 n) {
        // Bit 0 of the immediate picks the quadword taken from d, bit 1 the one taken from s. With
        // n = 1 the result is the high half of d below the low half of s. Both are read before d
        // is written, since lo may replace a quadword still needed.
        const UINT64 lo = d.ul64[n & 1], hi = s.ul64[(n >> 1) & 1];
        d.ul64[0] = lo;
        d.ul64[1] = hi;
    });
}
void SSE2_UNPCKLPD() { xmm_op<SET_SSE2, 16, ACC_Q>(unpack<UINT64, false, XMM_REG>); }
void SSE2_UNPCKHPD() { xmm_op<SET_SSE2, 16, ACC_Q>(unpack<UINT64, true, XMM_REG>); }
