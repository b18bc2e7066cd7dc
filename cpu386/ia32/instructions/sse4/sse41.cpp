// SSE4.1: blends, PTEST, extensions, the missing minimum/maximum and
// multiplies, element insertion and extraction, dot products, MPSADBW,
// PHMINPOSUW, rounding and the streaming load.

#include "cpu386/ia32/instructions/mmx/simd.h"
#include "cpu386/ia32/instructions/mmx/simd_handlers.h"

namespace {

template <typename F> inline void p41(F f) { xmm_op<SET_SSE41, 16, ACC_Q>(f); }
template <typename F> inline void p41_imm(F f) { xmm_op_imm<SET_SSE41, 16, ACC_Q>(f); }

// Element i = s[i] where the selector picks it, else d[i].
template <typename T, typename Pick> inline void blend(XMM_REG &d, const XMM_REG &s, Pick pick) {
    constexpr int n = 16 / sizeof(T);
    T a[n], b[n];
    memcpy(a, &d, 16);
    memcpy(b, &s, 16);
    for (int i = 0; i < n; i++)
        if (pick(i)) a[i] = b[i];
    memcpy(&d, a, 16);
}
// The variable blends select by the top bit of each element of XMM0, read
// before the destination (which may be XMM0) changes.
template <typename T> inline void blendv(XMM_REG &d, const XMM_REG &s) {
    T sel[16 / sizeof(T)];
    memcpy(sel, &xmm_r(0), 16);
    blend<T>(d, s, [&](int i) { return (sel[i] >> (sizeof(T) * 8 - 1)) & 1; });
}
template <typename T> inline void blendi(XMM_REG &d, const XMM_REG &s, UINT32 imm) {
    blend<T>(d, s, [&](int i) { return (imm >> i) & 1; });
}

// Sign (S signed) or zero extension of the low elements of the source; the
// memory form reads only the bytes it uses.
template <typename S, typename D> inline void pmovx() {
    constexpr int n = 16 / sizeof(D);
    xmm_op<SET_SSE41, n * sizeof(S), ACC_Q>([](XMM_REG &d, const XMM_REG &s) {
        S a[n];
        D r[n];
        memcpy(a, &s, sizeof(a));
        for (int i = 0; i < n; i++) r[i] = (D)a[i];
        memcpy(&d, r, 16);
    });
}

template <typename T> inline void round_lanes(XMM_REG &d, const XMM_REG &s, UINT32 imm, int count) {
    const UINT32 rc = (imm & 4) ? mxcsr_rc() : (imm & 3);
    T v[16 / sizeof(T)];
    memcpy(v, &s, 16);
    T r[16 / sizeof(T)];
    memcpy(r, &d, 16);
    for (int i = 0; i < count; i++) r[i] = simd_round_rc(v[i], rc);
    memcpy(&d, r, 16);
}

// Dot product: the selected products added in element order to +0.0, the
// sum written where the low immediate bits say, +0.0 elsewhere.
template <typename T> inline void dot(XMM_REG &d, const XMM_REG &s, UINT32 imm) {
    constexpr int n = 16 / sizeof(T);
    T a[n], b[n], r[n];
    memcpy(a, &d, 16);
    memcpy(b, &s, 16);
    T acc = (T)0;
    for (int i = 0; i < n; i++)
        if (imm & (0x10u << i)) acc = acc + a[i] * b[i];
    for (int i = 0; i < n; i++) r[i] = (imm & (1u << i)) ? acc : (T)0;
    memcpy(&d, r, 16);
}

// PEXTRB/W/D and EXTRACTPS: the effective address is computed once, before
// the immediate; memory is written last.
template <typename T, UINT32 Mask> inline void extract() {
    const UINT32 op = simd_begin<SET_SSE41>();
    const UINT32 madr = op >= 0xc0 ? 0 : calc_ea_dst(op);
    const UINT32 n = fetch_b();
    T v;
    memcpy(&v, &xmm_reg_of(op).ul8[(n & Mask) * sizeof(T)], sizeof(T));
    if (op >= 0xc0) *reg32_b20[op] = v;
    else simd_store<sizeof(T), ACC_D>(madr, v);
}

// PINSRB and PINSRD: the element from a general register's low bits or from
// memory of its width.
template <typename T, UINT32 Mask> inline void insert() {
    const UINT32 op = simd_begin<SET_SSE41>();
    T v;
    if (op >= 0xc0) v = (T)*reg32_b20[op];
    else simd_load<sizeof(T), ACC_D>(v, calc_ea_dst(op));
    const UINT32 n = fetch_b();
    memcpy(&xmm_reg_of(op).ul8[(n & Mask) * sizeof(T)], &v, sizeof(T));
}

inline constexpr auto op_mulldq = [](auto a, auto b) { return (decltype(a))((UINT64)a * (UINT64)b); };

}  // namespace

void SSE4_1_PBLENDVB() { p41(blendv<UINT8>); }
void SSE4_1_BLENDVPS() { p41(blendv<UINT32>); }
void SSE4_1_BLENDVPD() { p41(blendv<UINT64>); }
void SSE4_1_PBLENDPS() { p41_imm(blendi<UINT32>); }
void SSE4_1_PBLENDPD() { p41_imm(blendi<UINT64>); }
void SSE4_1_PBLENDW() { p41_imm(blendi<UINT16>); }

void SSE4_1_VPTEST() {
    p41([](XMM_REG &d, const XMM_REG &s) {
        const bool z = ((d.ul64[0] & s.ul64[0]) | (d.ul64[1] & s.ul64[1])) == 0;
        const bool c = ((~d.ul64[0] & s.ul64[0]) | (~d.ul64[1] & s.ul64[1])) == 0;
        CPU_FLAGL = (UINT8)((CPU_FLAGL & ~SZAPC_FLAG) | (z ? Z_FLAG : 0) | (c ? C_FLAG : 0));
        CPU_OV = 0;
    });
}

void SSE4_1_PMOVSXBW() { pmovx<SINT8, SINT16>(); }
void SSE4_1_PMOVSXBD() { pmovx<SINT8, SINT32>(); }
void SSE4_1_PMOVSXBQ() { pmovx<SINT8, SINT64>(); }
void SSE4_1_PMOVSXWD() { pmovx<SINT16, SINT32>(); }
void SSE4_1_PMOVSXWQ() { pmovx<SINT16, SINT64>(); }
void SSE4_1_PMOVSXDQ() { pmovx<SINT32, SINT64>(); }
void SSE4_1_PMOVZXBW() { pmovx<UINT8, UINT16>(); }
void SSE4_1_PMOVZXBD() { pmovx<UINT8, UINT32>(); }
void SSE4_1_PMOVZXBQ() { pmovx<UINT8, UINT64>(); }
void SSE4_1_PMOVZXWD() { pmovx<UINT16, UINT32>(); }
void SSE4_1_PMOVZXWQ() { pmovx<UINT16, UINT64>(); }
void SSE4_1_PMOVZXDQ() { pmovx<UINT32, UINT64>(); }

// Signed products of dwords 0 and 2 into quadwords.
void SSE4_1_PMULDQ() {
    p41([](XMM_REG &d, const XMM_REG &s) {
        const SINT64 lo = (SINT64)(SINT32)d.ul32[0] * (SINT32)s.ul32[0];
        const SINT64 hi = (SINT64)(SINT32)d.ul32[2] * (SINT32)s.ul32[2];
        d.ul64[0] = (UINT64)lo;
        d.ul64[1] = (UINT64)hi;
    });
}
void SSE4_1_PCMPEQQ() { p41(lanes<UINT64>(op_cmpeq)); }
void SSE4_1_MOVNTDQA() { p41([](XMM_REG &d, const XMM_REG &s) { d = s; }); }
void SSE4_1_PACKUSDW() { p41(pack<SINT32, UINT16, XMM_REG>); }

void SSE4_1_PMINSB() { p41(lanes<SINT8>(op_min)); }
void SSE4_1_PMINSD() { p41(lanes<SINT32>(op_min)); }
void SSE4_1_PMINUW() { p41(lanes<UINT16>(op_min)); }
void SSE4_1_PMINUD() { p41(lanes<UINT32>(op_min)); }
void SSE4_1_PMAXSB() { p41(lanes<SINT8>(op_max)); }
void SSE4_1_PMAXSD() { p41(lanes<SINT32>(op_max)); }
void SSE4_1_PMAXUW() { p41(lanes<UINT16>(op_max)); }
void SSE4_1_PMAXUD() { p41(lanes<UINT32>(op_max)); }
void SSE4_1_PMULLD() { p41(lanes<UINT32>(op_mulldq)); }

// The smallest word of the source (lowest index on ties) and its index.
void SSE4_1_PHMINPOSUW() {
    p41([](XMM_REG &d, const XMM_REG &s) {
        int idx = 0;
        for (int i = 1; i < 8; i++)
            if (s.ul16[i] < s.ul16[idx]) idx = i;
        const UINT16 v = s.ul16[idx];
        d.ul64[1] = 0;
        d.ul64[0] = (UINT64)v | ((UINT64)idx << 16);
    });
}

void SSE4_1_ROUNDPS() { p41_imm([](XMM_REG &d, const XMM_REG &s, UINT32 imm) { round_lanes<float>(d, s, imm, 4); }); }
void SSE4_1_ROUNDPD() { p41_imm([](XMM_REG &d, const XMM_REG &s, UINT32 imm) { round_lanes<double>(d, s, imm, 2); }); }
void SSE4_1_ROUNDSS() {
    xmm_op_imm<SET_SSE41, 4, ACC_D>([](XMM_REG &d, const XMM_REG &s, UINT32 imm) { round_lanes<float>(d, s, imm, 1); });
}
void SSE4_1_ROUNDSD() {
    xmm_op_imm<SET_SSE41, 8, ACC_Q>([](XMM_REG &d, const XMM_REG &s, UINT32 imm) { round_lanes<double>(d, s, imm, 1); });
}

void SSE4_1_PEXTRB() { extract<UINT8, 15>(); }
void SSE4_1_PEXTRW() { extract<UINT16, 7>(); }
void SSE4_1_PEXTRD() { extract<UINT32, 3>(); }
void SSE4_1_PEXTRACTPS() { extract<UINT32, 3>(); }
void SSE4_1_PINSRB() { insert<UINT8, 15>(); }
void SSE4_1_PINSRD() { insert<UINT32, 3>(); }

void SSE4_1_INSERTPS() {
    const UINT32 op = simd_begin<SET_SSE41>();
    UINT32 v = 0;
    const bool reg = op >= 0xc0;
    if (!reg) {
        const UINT32 madr = calc_ea_dst(op);
        v = cpu_vmemoryread_d(CPU_INST_SEGREG, madr);
    }
    const UINT32 imm = fetch_b();
    if (reg) v = xmm_r(op).ul32[(imm >> 6) & 3];
    XMM_REG &d = xmm_reg_of(op);
    d.ul32[(imm >> 4) & 3] = v;
    for (int i = 0; i < 4; i++)
        if (imm & (1u << i)) d.ul32[i] = 0;
}

void SSE4_1_DPPS() { p41_imm(dot<float>); }
void SSE4_1_DPPD() { p41_imm(dot<double>); }

void SSE4_1_MPSADBW() {
    p41_imm([](XMM_REG &d, const XMM_REG &s, UINT32 imm) {
        const UINT32 b = (imm & 4) ? 4 : 0, a = (imm & 3) * 4;
        UINT16 r[8];
        for (UINT32 k = 0; k < 8; k++) {
            UINT32 sum = 0;
            for (UINT32 j = 0; j < 4; j++) sum += (UINT32)std::abs((int)d.ul8[b + k + j] - (int)s.ul8[a + j]);
            r[k] = (UINT16)sum;
        }
        memcpy(&d, r, 16);
    });
}
