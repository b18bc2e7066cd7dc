// SSE single precision: moves, arithmetic, logic, compares, conversions and
// shuffles, in the host's IEEE single arithmetic rounding to nearest.

#include "cpu386/ia32/instructions/mmx/simd.h"
#include "cpu386/ia32/instructions/mmx/simd_handlers.h"

namespace {

// Packed forms read 16 bytes as four dwords, scalar forms one dword.
template <typename F> inline void ps(F f) { xmm_op<SET_SSE, 16, ACC_D>(f); }
// A scalar memory operand is 4 bytes long, so one at the very end of a page does not touch the
// next page.
template <typename F> inline void ss(F f) { xmm_op<SET_SSE, 4, ACC_D>(f); }

// These unary operations take the same (destination, source) pair as the binary ones so that lanes
// and lane0 can call them; the destination value is ignored.
inline constexpr auto op_sqrt = [](float, float b) { return std::sqrt(b); };
inline constexpr auto op_rcp = [](float, float b) { return 1.0f / b; };
inline constexpr auto op_rsqrt = [](float, float b) { return (float)(1.0 / std::sqrt((double)b)); };

}  // namespace

void SSE_MOVAPSmem2xmm() { ps([](XMM_REG &d, const XMM_REG &s) { d = s; }); }
void SSE_MOVUPSmem2xmm() { SSE_MOVAPSmem2xmm(); }

void SSE_MOVAPSxmm2mem() {
    const UINT32 op = simd_begin<SET_SSE>();
    // For a store the ModR/M roles swap: the reg field names the source and r/m the destination.
    const XMM_REG &v = xmm_reg_of(op);
    if (op >= 0xc0) xmm_r(op) = v;
    else simd_store<16, ACC_D>(calc_ea_dst(op), v);
}
void SSE_MOVUPSxmm2mem() { SSE_MOVAPSxmm2mem(); }

void SSE_MOVSSmem2xmm() {
    ss([](XMM_REG &d, const XMM_REG &s) {
        d.ul32[0] = s.ul32[0];
        d.ul32[1] = d.ul32[2] = d.ul32[3] = 0;
    });
}

void SSE_MOVSSxmm2mem() {
    const UINT32 op = simd_begin<SET_SSE>();
    const UINT32 v = xmm_reg_of(op).ul32[0];
    // The register form replaces only the low lane; the other three keep their values.
    if (op >= 0xc0) xmm_r(op).ul32[0] = v;
    else {
        const UINT32 madr = calc_ea_dst(op);
        cpu_vmemorywrite_d(CPU_INST_SEGREG, madr, v);
    }
}

// Memory: the low quadword from 64 bits; register (MOVHLPS): the source's
// high quadword.
void SSE_MOVLPSmem2xmm() {
    const UINT32 op = simd_begin<SET_SSE>();
    XMM_REG s;
    xmm_src<8, ACC_D>(op, s);
    // The memory form loads 8 bytes, so s.ul64[1] may be used only when the source is a register.
    // The destination's high quadword stays.
    xmm_reg_of(op).ul64[0] = op >= 0xc0 ? s.ul64[1] : s.ul64[0];
}

void SSE_MOVLPSxmm2mem() {
    const UINT32 op = simd_begin<SET_SSE>();
    const UINT32 madr = simd_mem_only(op);
    simd_store<8, ACC_D>(madr, xmm_reg_of(op));
}

// Memory: the high quadword from 64 bits; register (MOVLHPS): the source's
// low quadword.
void SSE_MOVHPSmem2xmm() {
    const UINT32 op = simd_begin<SET_SSE>();
    XMM_REG s;
    xmm_src<8, ACC_D>(op, s);
    xmm_reg_of(op).ul64[1] = s.ul64[0];
}

void SSE_MOVHPSxmm2mem() {
    const UINT32 op = simd_begin<SET_SSE>();
    const UINT32 madr = simd_mem_only(op);
    // Passing the high quadword by itself makes the 8-byte store write that half.
    simd_store<8, ACC_D>(madr, xmm_reg_of(op).ul64[1]);
}

void SSE_MOVMSKPS() {
    const UINT32 op = simd_begin<SET_SSE>();
    simd_reg_only(op);
    const XMM_REG &s = xmm_r(op);
    UINT32 m = 0;
    // Lane i supplies bit i: negative values in lanes 0 and 3 give 1 | 8 = 9. A negative zero
    // counts too, since only the sign bit is read.
    for (int i = 0; i < 4; i++) m |= (s.ul32[i] >> 31) << i;
    *reg32_b53[op] = m;
}

void SSE_UNPCKLPS() { ps(unpack<UINT32, false, XMM_REG>); }
void SSE_UNPCKHPS() { ps(unpack<UINT32, true, XMM_REG>); }

void SSE_SHUFPS() {
    xmm_op_imm<SET_SSE, 16, ACC_D>([](XMM_REG &d, const XMM_REG &s, UINT32 n) {
        // Built in a temporary because d is still being read while lanes are chosen. With n = 0x1b
        // the fields are 3, 2, 1, 0, so the result is d3, d2, s1, s0.
        XMM_REG r;
        r.ul32[0] = d.ul32[n & 3];
        r.ul32[1] = d.ul32[(n >> 2) & 3];
        r.ul32[2] = s.ul32[(n >> 4) & 3];
        r.ul32[3] = s.ul32[(n >> 6) & 3];
        d = r;
    });
}

// The PS forms work on all four lanes; the SS forms change lane 0 and leave the upper three alone.
void SSE_ADDPS() { ps(lanes<float>(op_add)); }
void SSE_ADDSS() { ss(lane0<float>(op_add)); }
void SSE_SUBPS() { ps(lanes<float>(op_sub)); }
void SSE_SUBSS() { ss(lane0<float>(op_sub)); }
void SSE_MULPS() { ps(lanes<float>(op_mul)); }
void SSE_MULSS() { ss(lane0<float>(op_mul)); }
void SSE_DIVPS() { ps(lanes<float>(op_div)); }
void SSE_DIVSS() { ss(lane0<float>(op_div)); }
void SSE_SQRTPS() { ps(lanes<float>(op_sqrt)); }
void SSE_SQRTSS() { ss(lane0<float>(op_sqrt)); }
void SSE_RCPPS() { ps(lanes<float>(op_rcp)); }
void SSE_RCPSS() { ss(lane0<float>(op_rcp)); }
void SSE_RSQRTPS() { ps(lanes<float>(op_rsqrt)); }
void SSE_RSQRTSS() { ss(lane0<float>(op_rsqrt)); }
void SSE_MAXPS() { ps(lanes<float>(op_fmax)); }
void SSE_MAXSS() { ss(lane0<float>(op_fmax)); }
void SSE_MINPS() { ps(lanes<float>(op_fmin)); }
void SSE_MINSS() { ss(lane0<float>(op_fmin)); }

// Bitwise results do not depend on lane size, so two 64-bit lanes do the work of four floats.
void SSE_ANDPS() { ps(lanes<UINT64>(op_and)); }
void SSE_ANDNPS() { ps(lanes<UINT64>(op_andn)); }
void SSE_ORPS() { ps(lanes<UINT64>(op_or)); }
void SSE_XORPS() { ps(lanes<UINT64>(op_xor)); }

// The immediate picks the predicate, and each compared lane becomes a mask of all ones or all
// zeros. The last template argument is the number of lanes.
void SSE_CMPPS() { xmm_op_imm<SET_SSE, 16, ACC_D>(fp_compare<float, UINT32, 4>); }
void SSE_CMPSS() { xmm_op_imm<SET_SSE, 4, ACC_D>(fp_compare<float, UINT32, 1>); }

// The outcome goes to the flags through fp_comi; the lambda assigns nothing to d.
void SSE_COMISS() { ss([](XMM_REG &d, const XMM_REG &s) { fp_comi(d.f[0], s.f[0]); }); }
void SSE_UCOMISS() { SSE_COMISS(); }

void SSE_CVTPI2PS() {
    const UINT32 op = simd_begin<SET_SSE, true>();
    MMXREG s;
    mmx_src<8, ACC_D>(op, s);
    XMM_REG &d = xmm_reg_of(op);
    // Integers beyond 24 significant bits are rounded: 16777217 becomes 16777216.0f. The upper two
    // lanes are not written.
    d.f[0] = (float)(SINT32)s.d[0];
    d.f[1] = (float)(SINT32)s.d[1];
}
// The last template argument selects rounding (true) or truncation (false): 2.75 converts to 3
// here and to 2 in the CVTT form.
void SSE_CVTPS2PI() { cvt_to_mm<SET_SSE, float, 8, ACC_D, true>(); }
void SSE_CVTTPS2PI() { cvt_to_mm<SET_SSE, float, 8, ACC_D, false>(); }

void SSE_CVTSI2SS() {
    const UINT32 op = simd_begin<SET_SSE>();
    const UINT32 v = simd_rm32(op);
    // The cast to SINT32 is needed for negative input: 0xffffffff must become -1.0f, not
    // 4294967296.0f.
    xmm_reg_of(op).f[0] = (float)(SINT32)v;
}
void SSE_CVTSS2SI() { cvt_to_r32<SET_SSE, float, ACC_D, true>(); }
void SSE_CVTTSS2SI() { cvt_to_r32<SET_SSE, float, ACC_D, false>(); }
