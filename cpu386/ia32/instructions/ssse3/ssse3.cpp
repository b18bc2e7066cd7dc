// SSSE3, each instruction on XMM registers (66h) and on MMX registers.

#include "cpu386/ia32/instructions/mmx/simd.h"
#include "cpu386/ia32/instructions/mmx/simd_handlers.h"

namespace {

template <typename R> inline void pshufb(R &d, const R &s) {
    constexpr size_t n = sizeof(R);
    UINT8 a[n], c[n], r[n];
    memcpy(a, &d, n);
    memcpy(c, &s, n);
    for (size_t i = 0; i < n; i++) r[i] = (c[i] & 0x80) ? 0 : a[c[i] & (n - 1)];
    memcpy(&d, r, n);
}

// Unsigned destination bytes by signed source bytes, pairs summed with
// signed saturation.
template <typename R> inline void pmaddubsw(R &d, const R &s) {
    constexpr size_t n = sizeof(R);
    UINT8 a[n];
    SINT8 b[n];
    SINT16 r[n / 2];
    memcpy(a, &d, n);
    memcpy(b, &s, n);
    for (size_t i = 0; i < n / 2; i++) r[i] = sat<SINT16>((SINT32)a[2 * i] * b[2 * i] + (SINT32)a[2 * i + 1] * b[2 * i + 1]);
    memcpy(&d, r, n);
}

// The concatenation d:s shifted right by n bytes; its low half.
template <typename R> inline void palignr(R &d, const R &s, UINT32 n) {
    constexpr size_t w = sizeof(R);
    UINT8 cat[2 * w], r[w];
    memcpy(cat, &s, w);
    memcpy(cat + w, &d, w);
    for (size_t i = 0; i < w; i++) r[i] = (i + n < 2 * w) ? cat[i + n] : 0;
    memcpy(&d, r, w);
}

// Negation wraps: 80h stays 80h.
template <typename T> inline T neg(T v) { return (T)(0u - (std::make_unsigned_t<T>)v); }
inline constexpr auto op_sign = [](auto a, auto b) { return b < 0 ? neg(a) : b == 0 ? (decltype(a))0 : a; };
inline constexpr auto op_abs = [](auto, auto b) { return b < 0 ? neg(b) : b; };
inline constexpr auto op_mulhrs = [](SINT16 a, SINT16 b) {
    const SINT32 t = (((SINT32)a * b) >> 14) + 1;
    return (SINT16)(t >> 1);
};

inline constexpr auto f_pshufb = [](auto &d, const auto &s) { pshufb(d, s); };
inline constexpr auto f_pmaddubsw = [](auto &d, const auto &s) { pmaddubsw(d, s); };

}  // namespace

// The XMM form reads its operand as two quadwords, the MMX form as two dwords
// and enters MMX state.
#define SSSE3_FORMS(name, f)                                              \
    void SSSE3_##name() { xmm_op<SET_SSSE3, 16, ACC_Q>(f); }             \
    void SSSE3_##name##_MM() { mmx_op<SET_SSSE3, true, ACC_D>(f); }

SSSE3_FORMS(PSHUFB, f_pshufb)
SSSE3_FORMS(PHADDW, pairs<UINT16>(op_add))
SSSE3_FORMS(PHADDD, pairs<UINT32>(op_add))
SSSE3_FORMS(PHADDSW, pairs<SINT16>(op_adds))
SSSE3_FORMS(PMADDUBSW, f_pmaddubsw)
SSSE3_FORMS(PHSUBW, pairs<UINT16>(op_sub))
SSSE3_FORMS(PHSUBD, pairs<UINT32>(op_sub))
SSSE3_FORMS(PHSUBSW, pairs<SINT16>(op_subs))
SSSE3_FORMS(PSIGNB, lanes<SINT8>(op_sign))
SSSE3_FORMS(PSIGNW, lanes<SINT16>(op_sign))
SSSE3_FORMS(PSIGND, lanes<SINT32>(op_sign))
SSSE3_FORMS(PMULHRSW, lanes<SINT16>(op_mulhrs))
SSSE3_FORMS(PABSB, lanes<SINT8>(op_abs))
SSSE3_FORMS(PABSW, lanes<SINT16>(op_abs))
SSSE3_FORMS(PABSD, lanes<SINT32>(op_abs))

void SSSE3_PALIGNR() { xmm_op_imm<SET_SSSE3, 16, ACC_Q>(palignr<XMM_REG>); }
void SSSE3_PALIGNR_MM() { mmx_op_imm<SET_SSSE3, true, ACC_D>(palignr<MMXREG>); }
