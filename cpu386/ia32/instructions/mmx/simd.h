// What every SIMD handler shares: the register file and its MMX overlay of
// the x87 registers, the CPUID gates with the CR0 checks, operand decoding,
// and the lane-wise element operations the MMX and SSE forms have in common.
#pragma once

#include <cmath>
#include <cstring>
#include <limits>

#include "cpu386/ia32/cpu.h"

#define SIMD_STAT (i386core.s.fpu_stat)
#define SIMD_STATUSWORD (i386core.s.fpu_regs.status)

// ---- feature gates --------------------------------------------------------------

enum SimdSet { SET_MMX, SET_3DNOW, SET_SSE, SET_SSE2, SET_SSE3, SET_SSSE3, SET_SSE41, SET_SSE42, SET_POPCNT, SET_SSE4A };

template <int Set> static inline bool simd_has() {
    const I386CPUID &id = i386cpuid;
    if constexpr (Set == SET_MMX) return id.cpu_feature & (1u << 23);
    else if constexpr (Set == SET_3DNOW) return (id.cpu_feature & (1u << 23)) && (id.cpu_feature_ex & (1u << 31));
    else if constexpr (Set == SET_SSE) return (id.cpu_feature & (1u << 25)) || (id.cpu_feature_ex & (1u << 30));
    else if constexpr (Set == SET_SSE2) return id.cpu_feature & (1u << 26);
    else if constexpr (Set == SET_SSE3) return id.cpu_feature_ecx & (1u << 0);
    else if constexpr (Set == SET_SSSE3) return id.cpu_feature_ecx & (1u << 9);
    else if constexpr (Set == SET_SSE41) return id.cpu_feature_ecx & (1u << 19);
    else if constexpr (Set == SET_SSE42) return id.cpu_feature_ecx & (1u << 20);
    else if constexpr (Set == SET_POPCNT) return id.cpu_feature_ecx & (1u << 23);
    else return id.cpu_feature_ex_ecx & (1u << 6);
}

// Feature bit, then CR0.EM (#UD), then CR0.TS (#NM); nothing else faults.
template <int Set> static inline void simd_check() {
    if (!simd_has<Set>()) EXCEPTION(UD_EXCEPTION, 0);
    const UINT32 cr0 = CPU_CR0;
    if (cr0 & (CPU_CR0_EM | CPU_CR0_TS)) EXCEPTION((cr0 & CPU_CR0_EM) ? UD_EXCEPTION : NM_EXCEPTION, 0);
}

// ---- MMX state --------------------------------------------------------------------

// The x87 registers become MMX registers: all tagged valid, exponent words
// FFFFh on first entry; TOP 0 every time.
static inline void mmx_enter() {
    if (!SIMD_STAT.mmxenable) {
        SIMD_STAT.mmxenable = 1;
        for (int n = 0; n < 8; n++) {
            SIMD_STAT.tag[n] = TAG_Valid;
            SIMD_STAT.int_regvalid[n] = 0;
            SIMD_STAT.reg[n].d.high = 0xffff;
        }
    }
    SIMD_STAT.top = 0;
    SIMD_STATUSWORD &= ~0x3800;
}

// EMMS and FEMMS: registers and exponent words stay.
static inline void mmx_leave() {
    SIMD_STATUSWORD &= ~0x3800;
    for (int n = 0; n < 8; n++) SIMD_STAT.tag[n] = TAG_Empty;
    SIMD_STAT.top = 0;
    SIMD_STAT.mmxenable = 0;
}

// ---- registers and operands ---------------------------------------------------------

union MMXREG {
    UINT8 b[8];
    UINT16 w[4];
    UINT32 d[2];
    UINT64 q;
};
static_assert(sizeof(MMXREG) == 8);

static inline XMM_REG &xmm_r(UINT32 n) { return SIMD_STAT.xmm_reg[n & 7]; }
static inline XMM_REG &xmm_reg_of(UINT32 op) { return xmm_r(op >> 3); }
static inline MMXREG mmx_get(UINT32 n) {
    MMXREG r;
    r.q = SIMD_STAT.reg[n & 7].d.low;
    return r;
}
static inline void mmx_set(UINT32 n, const MMXREG &r) { SIMD_STAT.reg[n & 7].d.low = r.q; }

// How a 64-bit or 128-bit memory operand is split into accesses.
enum SimdAcc { ACC_D, ACC_Q };

template <int Bytes, int Acc, typename R> static inline void simd_load(R &r, UINT32 madr) {
    static_assert(Bytes <= (int)sizeof(R));
    const int seg = CPU_INST_SEGREG;
    UINT8 *p = reinterpret_cast<UINT8 *>(&r);
    if constexpr (Bytes == 1) {
        p[0] = cpu_vmemoryread_b(seg, madr);
    } else if constexpr (Bytes == 2) {
        const UINT16 v = cpu_vmemoryread_w(seg, madr);
        memcpy(p, &v, 2);
    } else if constexpr (Acc == ACC_Q && Bytes >= 8) {
        for (int i = 0; i < Bytes; i += 8) {
            const UINT64 v = cpu_vmemoryread_q(seg, madr + i);
            memcpy(p + i, &v, 8);
        }
    } else {
        for (int i = 0; i < Bytes; i += 4) {
            const UINT32 v = cpu_vmemoryread_d(seg, madr + i);
            memcpy(p + i, &v, 4);
        }
    }
}

template <int Bytes, int Acc, typename R> static inline void simd_store(UINT32 madr, const R &r) {
    static_assert(Bytes <= (int)sizeof(R));
    const int seg = CPU_INST_SEGREG;
    const UINT8 *p = reinterpret_cast<const UINT8 *>(&r);
    if constexpr (Bytes == 1) {
        cpu_vmemorywrite_b(seg, madr, p[0]);
    } else if constexpr (Bytes == 2) {
        UINT16 v;
        memcpy(&v, p, 2);
        cpu_vmemorywrite_w(seg, madr, v);
    } else if constexpr (Acc == ACC_Q && Bytes >= 8) {
        for (int i = 0; i < Bytes; i += 8) {
            UINT64 v;
            memcpy(&v, p + i, 8);
            cpu_vmemorywrite_q(seg, madr + i, v);
        }
    } else {
        for (int i = 0; i < Bytes; i += 4) {
            UINT32 v;
            memcpy(&v, p + i, 4);
            cpu_vmemorywrite_d(seg, madr + i, v);
        }
    }
}

// Steps 1 to 6 of every handler: gate, CR0, MMX-state entry when asked, 2
// clocks, ModR/M.
template <int Set, bool Enter = false> static inline UINT32 simd_begin() {
    simd_check<Set>();
    if constexpr (Enter) mmx_enter();
    CPU_WORKCLOCK(2);
    return fetch_b();
}

// The second operand into a buffer: the rm register or Bytes of memory (the
// bytes not read are zero).
template <int Bytes, int Acc> static inline void xmm_src(UINT32 op, XMM_REG &s) {
    if (op >= 0xc0) {
        s = xmm_r(op);
    } else {
        s.ul64[0] = s.ul64[1] = 0;
        simd_load<Bytes, Acc>(s, calc_ea_dst(op));
    }
}
template <int Bytes, int Acc> static inline void mmx_src(UINT32 op, MMXREG &s) {
    if (op >= 0xc0) {
        s = mmx_get(op);
    } else {
        s.q = 0;
        simd_load<Bytes, Acc>(s, calc_ea_dst(op));
    }
}

// xmm(reg) = f(xmm(reg), xmm/m): the destination is changed only after
// every input is read.
template <int Set, int Bytes, int Acc, typename F> static inline void xmm_op(F f) {
    const UINT32 op = simd_begin<Set>();
    XMM_REG s;
    xmm_src<Bytes, Acc>(op, s);
    f(xmm_reg_of(op), s);
}
template <int Set, int Bytes, int Acc, typename F> static inline void xmm_op_imm(F f) {
    const UINT32 op = simd_begin<Set>();
    XMM_REG s;
    xmm_src<Bytes, Acc>(op, s);
    const UINT32 imm = fetch_b();
    f(xmm_reg_of(op), s, imm);
}

// mm(reg) = f(mm(reg), mm/m64).
template <int Set, bool Enter, int Acc, typename F> static inline void mmx_op(F f) {
    const UINT32 op = simd_begin<Set, Enter>();
    MMXREG s;
    mmx_src<8, Acc>(op, s);
    MMXREG d = mmx_get(op >> 3);
    f(d, s);
    mmx_set(op >> 3, d);
}
template <int Set, bool Enter, int Acc, typename F> static inline void mmx_op_imm(F f) {
    const UINT32 op = simd_begin<Set, Enter>();
    MMXREG s;
    mmx_src<8, Acc>(op, s);
    const UINT32 imm = fetch_b();
    MMXREG d = mmx_get(op >> 3);
    f(d, s, imm);
    mmx_set(op >> 3, d);
}

// A general register or memory as the rm operand (MOVD, PINSRW, the integer
// conversions). The address is formed first: it chooses the segment.
static inline UINT32 simd_rm32(UINT32 op) {
    if (op >= 0xc0) return *reg32_b20[op];
    const UINT32 madr = calc_ea_dst(op);
    return cpu_vmemoryread_d(CPU_INST_SEGREG, madr);
}
static inline UINT16 simd_rm16(UINT32 op) {
    if (op >= 0xc0) return (UINT16)*reg32_b20[op];
    const UINT32 madr = calc_ea_dst(op);
    return cpu_vmemoryread_w(CPU_INST_SEGREG, madr);
}
static inline void simd_set_rm32(UINT32 op, UINT32 v) {
    if (op >= 0xc0) {
        *reg32_b20[op] = v;
        return;
    }
    const UINT32 madr = calc_ea_dst(op);
    cpu_vmemorywrite_d(CPU_INST_SEGREG, madr, v);
}

// Forms that exist only with a register operand.
static inline void simd_reg_only(UINT32 op) {
    if (op < 0xc0) EXCEPTION(UD_EXCEPTION, 0);
}
// Forms that exist only with a memory operand; the offset.
static inline UINT32 simd_mem_only(UINT32 op) {
    if (op >= 0xc0) EXCEPTION(UD_EXCEPTION, 0);
    return calc_ea_dst(op);
}

// ---- element operations shared by the MMX and XMM forms -------------------------

// Element i of d = g(d[i], s[i]) for elements of type T over the register R.
template <typename T, typename R, typename G> static inline void lanewise(R &d, const R &s, G g) {
    constexpr size_t n = sizeof(R) / sizeof(T);
    T a[n], b[n];
    memcpy(a, &d, sizeof(R));
    memcpy(b, &s, sizeof(R));
    for (size_t i = 0; i < n; i++) a[i] = g(a[i], b[i]);
    memcpy(&d, a, sizeof(R));
}
template <typename T, typename G> static inline auto lanes(G g) {
    return [g](auto &d, const auto &s) { lanewise<T>(d, s, g); };
}
// Element 0 only (the scalar forms).
template <typename T, typename G> static inline auto lane0(G g) {
    return [g](XMM_REG &d, const XMM_REG &s) {
        T a, b;
        memcpy(&a, &d, sizeof(T));
        memcpy(&b, &s, sizeof(T));
        a = g(a, b);
        memcpy(&d, &a, sizeof(T));
    };
}

template <typename T> static inline T sat(SINT64 v) {
    if (v < (SINT64)std::numeric_limits<T>::min()) return std::numeric_limits<T>::min();
    if (v > (SINT64)std::numeric_limits<T>::max()) return std::numeric_limits<T>::max();
    return (T)v;
}
template <typename T> static inline T mask_of(bool c) { return c ? (T)~(T)0 : (T)0; }

// Signedness and width come from the element type: PADDSB and PADDUSB are
// op_adds on SINT8 and UINT8.
inline constexpr auto op_add = [](auto a, auto b) { return (decltype(a))(a + b); };
inline constexpr auto op_sub = [](auto a, auto b) { return (decltype(a))(a - b); };
inline constexpr auto op_mul = [](auto a, auto b) { return (decltype(a))(a * b); };
inline constexpr auto op_div = [](auto a, auto b) { return (decltype(a))(a / b); };
inline constexpr auto op_adds = [](auto a, auto b) { return sat<decltype(a)>((SINT64)a + (SINT64)b); };
inline constexpr auto op_subs = [](auto a, auto b) { return sat<decltype(a)>((SINT64)a - (SINT64)b); };
inline constexpr auto op_mullo = [](auto a, auto b) { return (decltype(a))((UINT32)a * (UINT32)b); };
inline constexpr auto op_mulhi = [](auto a, auto b) { return (decltype(a))(((SINT64)a * (SINT64)b) >> 16); };
inline constexpr auto op_avg = [](auto a, auto b) { return (decltype(a))(((UINT32)a + (UINT32)b + 1) >> 1); };
inline constexpr auto op_max = [](auto a, auto b) { return b < a ? a : b; };
inline constexpr auto op_min = [](auto a, auto b) { return a <= b ? a : b; };
inline constexpr auto op_cmpeq = [](auto a, auto b) { return mask_of<decltype(a)>(a == b); };
inline constexpr auto op_cmpgt = [](auto a, auto b) { return mask_of<decltype(a)>(a > b); };
inline constexpr auto op_and = [](auto a, auto b) { return (decltype(a))(a & b); };
inline constexpr auto op_andn = [](auto a, auto b) { return (decltype(a))(~a & b); };
inline constexpr auto op_or = [](auto a, auto b) { return (decltype(a))(a | b); };
inline constexpr auto op_xor = [](auto a, auto b) { return (decltype(a))(a ^ b); };
// Floating-point minimum and maximum: a NaN on either side gives the source.
inline constexpr auto op_fmin = [](auto a, auto b) { return a < b ? a : b; };
inline constexpr auto op_fmax = [](auto a, auto b) { return a > b ? a : b; };

// Saturating pack: the destination's elements fill the low half of the
// result, the source's the high half.
template <typename S, typename D, typename R> static inline void pack(R &d, const R &s) {
    constexpr size_t n = sizeof(R) / sizeof(S);
    S a[n], b[n];
    D r[2 * n];
    memcpy(a, &d, sizeof(R));
    memcpy(b, &s, sizeof(R));
    for (size_t i = 0; i < n; i++) {
        r[i] = sat<D>(a[i]);
        r[n + i] = sat<D>(b[i]);
    }
    memcpy(&d, r, sizeof(R));
}

// Interleave of the low (Hi false) or high halves: d0, s0, d1, s1, ...
template <typename T, bool Hi, typename R> static inline void unpack(R &d, const R &s) {
    constexpr size_t n = sizeof(R) / sizeof(T);
    T a[n], b[n], r[n];
    memcpy(a, &d, sizeof(R));
    memcpy(b, &s, sizeof(R));
    const size_t base = Hi ? n / 2 : 0;
    for (size_t i = 0; i < n / 2; i++) {
        r[2 * i] = a[base + i];
        r[2 * i + 1] = b[base + i];
    }
    memcpy(&d, r, sizeof(R));
}

// Adjacent pairs of the destination fill the low half of the result, those
// of the source the high half; the first element of a pair comes first.
template <typename T, typename R, typename G> static inline void horizontal(R &d, const R &s, G g) {
    constexpr size_t n = sizeof(R) / sizeof(T);
    T a[n], b[n], r[n];
    memcpy(a, &d, sizeof(R));
    memcpy(b, &s, sizeof(R));
    for (size_t i = 0; i < n / 2; i++) {
        r[i] = g(a[2 * i], a[2 * i + 1]);
        r[n / 2 + i] = g(b[2 * i], b[2 * i + 1]);
    }
    memcpy(&d, r, sizeof(R));
}

template <typename T, typename G> static inline auto pairs(G g) {
    return [g](auto &d, const auto &s) { horizontal<T>(d, s, g); };
}

// PMADDWD: pairs of signed word products summed into dwords, wrapping.
template <typename R> static inline void pmaddwd(R &d, const R &s) {
    constexpr size_t n = sizeof(R) / 2;
    SINT16 a[n], b[n];
    UINT32 r[n / 2];
    memcpy(a, &d, sizeof(R));
    memcpy(b, &s, sizeof(R));
    for (size_t i = 0; i < n / 2; i++)
        r[i] = (UINT32)((SINT32)a[2 * i] * b[2 * i]) + (UINT32)((SINT32)a[2 * i + 1] * b[2 * i + 1]);
    memcpy(&d, r, sizeof(R));
}

// PSADBW: per group of eight bytes the sum of absolute differences in the
// group's low word, the other words zero.
template <typename R> static inline void psadbw(R &d, const R &s) {
    constexpr size_t n = sizeof(R);
    UINT8 a[n], b[n];
    UINT16 r[n / 2] = {};
    memcpy(a, &d, n);
    memcpy(b, &s, n);
    for (size_t g = 0; g < n / 8; g++) {
        UINT32 sum = 0;
        for (size_t i = 0; i < 8; i++) sum += (UINT32)std::abs((int)a[g * 8 + i] - (int)b[g * 8 + i]);
        r[g * 4] = (UINT16)sum;
    }
    memcpy(&d, r, n);
}

// Shift of each element by a count; counts at or above the width clear a
// logical shift and fill an arithmetic one with the sign.
enum ShiftKind { SH_LEFT, SH_RIGHT, SH_ARITH };
template <typename T, int Kind, typename R> static inline void shift_lanes(R &d, UINT64 count) {
    constexpr UINT64 bits = sizeof(T) * 8;
    constexpr size_t n = sizeof(R) / sizeof(T);
    T a[n];
    memcpy(a, &d, sizeof(R));
    for (size_t i = 0; i < n; i++) {
        if constexpr (Kind == SH_ARITH) {
            using S = std::make_signed_t<T>;
            const unsigned c = count >= bits ? (unsigned)bits - 1 : (unsigned)count;
            a[i] = (T)((S)a[i] >> c);
        } else if (count >= bits) {
            a[i] = 0;
        } else if constexpr (Kind == SH_LEFT) {
            a[i] = (T)(a[i] << count);
        } else {
            a[i] = (T)(a[i] >> count);
        }
    }
    memcpy(&d, a, sizeof(R));
}

// The 16 bits of the sign bits of bytes (PMOVMSKB) over a register.
template <typename R> static inline UINT32 byte_signs(const R &r) {
    UINT8 b[sizeof(R)];
    memcpy(b, &r, sizeof(R));
    UINT32 m = 0;
    for (size_t i = 0; i < sizeof(R); i++) m |= (UINT32)(b[i] >> 7) << i;
    return m;
}

// ---- floating point ---------------------------------------------------------------

// MXCSR rounding to an integral value in the precision of T; nearest rounds
// ties to even by the floor of half the value.
template <typename T> static inline T simd_round_rc(T x, UINT32 rc) {
    switch (rc & 3) {
    case 2:
        return std::ceil(x);
    case 3:
        return x < 0 ? std::ceil(x) : std::floor(x);
    case 1:
        return std::floor(x);
    default: {
        const T f = std::floor(x);
        const T d = x - f;
        if (d > (T)0.5) return f + 1;
        if (d < (T)0.5) return f;
        return (f * (T)0.5 == std::floor(f * (T)0.5)) ? f : f + 1;
    }
    }
}
static inline UINT32 mxcsr_rc() { return (CPU_MXCSR >> 13) & 3; }

// Conversion to a signed dword as the host's truncating conversion does it:
// NaN and values out of range give 80000000h.
static inline SINT32 simd_trunc_i32(double x) {
    if (!(x > -2147483649.0 && x < 2147483648.0)) return std::numeric_limits<SINT32>::min();
    return (SINT32)x;
}

// An element rounded by MXCSR (Round) or truncated, as a signed dword.
template <bool Round, typename T> static inline SINT32 simd_to_i32(T x) {
    if constexpr (Round) x = simd_round_rc(x, mxcsr_rc());
    return simd_trunc_i32(x);
}
// The two low elements of type T of xmm/m (Bytes read) into mm(reg).
template <int Set, typename T, int Bytes, int Acc, bool Round> static inline void cvt_to_mm() {
    const UINT32 op = simd_begin<Set, true>();
    XMM_REG s;
    xmm_src<Bytes, Acc>(op, s);
    T v[2];
    memcpy(v, &s, sizeof(v));
    MMXREG d;
    d.d[0] = (UINT32)simd_to_i32<Round>(v[0]);
    d.d[1] = (UINT32)simd_to_i32<Round>(v[1]);
    mmx_set(op >> 3, d);
}
// The low element of type T of xmm/m into r32(reg).
template <int Set, typename T, int Acc, bool Round> static inline void cvt_to_r32() {
    const UINT32 op = simd_begin<Set>();
    XMM_REG s;
    xmm_src<sizeof(T), Acc>(op, s);
    T v;
    memcpy(&v, &s, sizeof(T));
    *reg32_b53[op] = (UINT32)simd_to_i32<Round>(v);
}

// The packed compare predicates 0 to 7; other immediates write nothing.
template <typename T> static inline bool fp_predicate(T a, T b, UINT32 imm) {
    switch (imm) {
    case 0:
        return a == b;
    case 1:
        return a < b;
    case 2:
        return a <= b;
    case 3:
        return std::isnan(a) || std::isnan(b);
    case 4:
        return !(a == b);
    case 5:  // NLT and NLE: true for an unordered pair
        return !(a < b);
    case 6:
        return !(a <= b);
    default:
        return !std::isnan(a) && !std::isnan(b);
    }
}
// T float or double, U the integer of its width.
template <typename T, typename U, size_t N> static inline void fp_compare(XMM_REG &d, const XMM_REG &s, UINT32 imm) {
    if (imm > 7) return;
    T a[N], b[N];
    memcpy(a, &d, sizeof(a));
    memcpy(b, &s, sizeof(b));
    U r[N];
    for (size_t i = 0; i < N; i++) r[i] = mask_of<U>(fp_predicate(a[i], b[i], imm));
    memcpy(&d, r, sizeof(r));
}

// COMISS/COMISD into the low flags byte: unordered ZF PF CF, less CF, equal ZF.
template <typename T> static inline void fp_comi(T a, T b) {
    UINT8 f;
    if (std::isnan(a) || std::isnan(b)) f = Z_FLAG | P_FLAG | C_FLAG;
    else if (a > b) f = 0;
    else if (a < b) f = C_FLAG;
    else f = Z_FLAG;
    CPU_FLAGL = (UINT8)((CPU_FLAGL & ~(Z_FLAG | P_FLAG | C_FLAG)) | f);
}

// MASKMOVQ and MASKMOVDQU: the bytes whose mask byte has bit 7 set go to
// DS:(E)DI + i in ascending order; a segment override does not apply.
static inline void masked_store(const UINT8 *data, const UINT8 *mask, int n) {
    for (int i = 0; i < n; i++) {
        if (!(mask[i] & 0x80)) continue;
        const UINT32 off = CPU_INST_AS32 ? CPU_EDI + (UINT32)i : (UINT32)((CPU_DI + i) & 0xffff);
        cpu_vmemorywrite_b(CPU_DS_INDEX, off, data[i]);
    }
}
