// 3DNow! with the extended suffixes: one escape whose last byte selects the
// operation, FEMMS and the prefetch hints.

#include <array>

#include "cpu386/ia32/instructions/mmx/simd.h"
#include "cpu386/ia32/instructions/mmx/simd_handlers.h"

namespace {

// Executes the 3DNow! operations on copies of 64-bit MMX registers. AMD3DNOW_F0 decodes the
// operands, and the suffix byte after them indexes a 256-entry table of functions taking a
// destination and a source. A null entry raises #UD before a memory operand is read. The chosen
// function changes only the local destination, which is written back at the end, so a fault while
// loading leaves the register as it was.
typedef void (*AMD3DNOW_OP)(MMXREG &d, const MMXREG &s);

inline void get_f(const MMXREG &r, float f[2]) { memcpy(f, &r, 8); }
inline void set_f(MMXREG &r, const float f[2]) { memcpy(&r, f, 8); }

// dst.f[i] = g(dst.f[i], src.f[i]) for both floats.
template <typename G> inline void pf(MMXREG &d, const MMXREG &s, G g) {
    float a[2], b[2];
    get_f(d, a);
    get_f(s, b);
    a[0] = g(a[0], b[0]);
    a[1] = g(a[1], b[1]);
    set_f(d, a);
}
// The accumulates: dst pair first, then the source pair.
template <typename G, typename H> inline void pfacc(MMXREG &d, const MMXREG &s, G lo, H hi) {
    // The result needs its own buffer because each output depends on a whole pair. With d = {1, 2}
    // and s = {3, 4}, pfpnacc gives {1 - 2, 3 + 4} = {-1, 7}.
    float a[2], b[2], r[2];
    get_f(d, a);
    get_f(s, b);
    r[0] = lo(a[0], a[1]);
    r[1] = hi(b[0], b[1]);
    set_f(d, r);
}
template <typename G> inline void pfcmp(MMXREG &d, const MMXREG &s, G g) {
    float a[2], b[2];
    get_f(d, a);
    get_f(s, b);
    // Comparisons with a NaN are false, so such an element becomes zero.
    d.d[0] = g(a[0], b[0]) ? 0xffffffffu : 0;
    d.d[1] = g(a[1], b[1]) ? 0xffffffffu : 0;
}

// Truncation with the bounds compared as floats.
inline UINT32 pf2i(float x, float lo, float hi, SINT32 vlo, SINT32 vhi) {
    // The bounds come first because simd_trunc_i32 alone would turn large positive values into
    // 80000000h instead of saturating. A NaN fails both tests and does reach it.
    if (x >= hi) return (UINT32)vhi;
    if (x <= lo) return (UINT32)vlo;
    return (UINT32)simd_trunc_i32(x);
}

void pi2fw(MMXREG &d, const MMXREG &s) {
    // Words 0 and 2 are the low halves of the two dwords; the high halves are ignored.
    const float r[2] = {(float)(SINT16)s.w[0], (float)(SINT16)s.w[2]};
    set_f(d, r);
}
void pi2fd(MMXREG &d, const MMXREG &s) {
    const float r[2] = {(float)(SINT32)s.d[0], (float)(SINT32)s.d[1]};
    set_f(d, r);
}
void pf2iw(MMXREG &d, const MMXREG &s) {
    float b[2];
    get_f(s, b);
    // The word result is sign-extended to fill its dword: 40000.0 gives 00007FFFh and -1.5 gives
    // FFFFFFFFh.
    for (int i = 0; i < 2; i++) d.d[i] = (UINT32)(SINT32)(SINT16)pf2i(b[i], -32768.0f, 32767.0f, -32768, 32767);
}
void pf2id(MMXREG &d, const MMXREG &s) {
    float b[2];
    get_f(s, b);
    // INT32_MAX has no exact float, so the upper bound is 2^31 itself; the next float below it
    // still fits a dword.
    for (int i = 0; i < 2; i++) d.d[i] = pf2i(b[i], -2147483648.0f, 2147483648.0f, INT32_MIN, INT32_MAX);
}
void pfnacc(MMXREG &d, const MMXREG &s) { pfacc(d, s, op_sub, op_sub); }
void pfpnacc(MMXREG &d, const MMXREG &s) { pfacc(d, s, op_sub, op_add); }
void pfacc_add(MMXREG &d, const MMXREG &s) { pfacc(d, s, op_add, op_add); }
void pfcmpge(MMXREG &d, const MMXREG &s) { pfcmp(d, s, [](float a, float b) { return a >= b; }); }
void pfcmpgt(MMXREG &d, const MMXREG &s) { pfcmp(d, s, [](float a, float b) { return a > b; }); }
void pfcmpeq(MMXREG &d, const MMXREG &s) { pfcmp(d, s, [](float a, float b) { return a == b; }); }
void pfmin(MMXREG &d, const MMXREG &s) { pf(d, s, op_fmin); }
void pfmax(MMXREG &d, const MMXREG &s) { pf(d, s, op_fmax); }
void pfrcp(MMXREG &d, const MMXREG &s) { pf(d, s, [](float, float b) { return 1.0f / b; }); }
void pfrsqrt(MMXREG &d, const MMXREG &s) { pf(d, s, [](float, float b) { return (float)(1.0 / std::sqrt((double)b)); }); }
void pfsub(MMXREG &d, const MMXREG &s) { pf(d, s, op_sub); }
void pfsubr(MMXREG &d, const MMXREG &s) { pf(d, s, [](float a, float b) { return b - a; }); }
void pfadd(MMXREG &d, const MMXREG &s) { pf(d, s, op_add); }
void pfmul(MMXREG &d, const MMXREG &s) { pf(d, s, op_mul); }
// The iteration steps only copy: PFRCP and PFRSQRT are already exact.
void pfcopy(MMXREG &d, const MMXREG &s) { d = s; }
void pmulhrw(MMXREG &d, const MMXREG &s) {
    // Adding 8000h rounds the high word: 4000h * 3 = C000h becomes 14000h and yields 1, where
    // plain truncation yields 0.
    for (int i = 0; i < 4; i++) d.w[i] = (UINT16)(((SINT32)(SINT16)d.w[i] * (SINT16)s.w[i] + 0x8000) >> 16);
}
void pswapd(MMXREG &d, const MMXREG &s) {
    const UINT32 lo = s.d[1], hi = s.d[0];
    d.d[0] = lo;
    d.d[1] = hi;
}
void pavgusb(MMXREG &d, const MMXREG &s) { lanewise<UINT8>(d, s, op_avg); }

constexpr std::array<AMD3DNOW_OP, 256> make_suffix_table() {
    // Value initialization leaves unassigned suffixes null, which the dispatcher tests for.
    std::array<AMD3DNOW_OP, 256> t{};
    t[0x0c] = pi2fw;
    t[0x0d] = pi2fd;
    t[0x1c] = pf2iw;
    t[0x1d] = pf2id;
    t[0x8a] = pfnacc;
    t[0x8e] = pfpnacc;
    t[0x90] = pfcmpge;
    t[0x94] = pfmin;
    t[0x96] = pfrcp;
    t[0x97] = pfrsqrt;
    t[0x9a] = pfsub;
    t[0x9e] = pfadd;
    t[0xa0] = pfcmpgt;
    t[0xa4] = pfmax;
    t[0xa6] = pfcopy;
    t[0xa7] = pfcopy;
    t[0xaa] = pfsubr;
    t[0xae] = pfacc_add;
    t[0xb0] = pfcmpeq;
    t[0xb4] = pfmul;
    t[0xb6] = pfcopy;
    t[0xb7] = pmulhrw;
    t[0xbb] = pswapd;
    t[0xbf] = pavgusb;
    return t;
}
constexpr std::array<AMD3DNOW_OP, 256> amd3dnow_suffix = make_suffix_table();

}  // namespace

void AMD3DNOW_F0() {
    const UINT32 op = simd_begin<SET_3DNOW, true>();
    MMXREG s;
    AMD3DNOW_OP f;
    if (op >= 0xc0) {
        f = amd3dnow_suffix[fetch_b()];
        if (!f) EXCEPTION(UD_EXCEPTION, 0);
        s = mmx_get(op);
    } else {
        // The address must be formed before the suffix is fetched, since its displacement bytes
        // come first in the instruction stream.
        const UINT32 madr = calc_ea_dst(op);
        f = amd3dnow_suffix[fetch_b()];
        // Testing here lets an unknown suffix raise #UD ahead of any memory fault. The later call
        // has no null test, so it relies on EXCEPTION not returning.
        if (!f) EXCEPTION(UD_EXCEPTION, 0);
        simd_load<8, ACC_Q>(s, madr);
    }
    MMXREG d = mmx_get(op >> 3);
    f(d, s);
    mmx_set(op >> 3, d);
}

void AMD3DNOW_FEMMS() {
    // There is no ModR/M byte, so simd_begin, which fetches one, cannot be used; the check and the
    // clocks are done separately.
    simd_check<SET_MMX>();
    CPU_WORKCLOCK(2);
    mmx_leave();
}

// No memory access: the address bytes are consumed and nothing else.
void AMD3DNOW_PREFETCH() {
    const UINT32 op = simd_begin<SET_3DNOW, true>();
    // Called for its effects: a register form raises #UD, and the returned offset is dropped.
    simd_mem_only(op);
}
