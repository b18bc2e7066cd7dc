// SSE4.2: PCMPGTQ, the packed string comparisons, CRC32 and POPCNT.

#include <bit>

#include "cpu386/ia32/instructions/mmx/simd.h"
#include "cpu386/ia32/instructions/mmx/simd_handlers.h"

namespace {

// Element e of an operand in the format of cmpmode bits 0-1.
inline int element(const XMM_REG &r, int e, UINT32 mode) {
    // Bit 0 chooses words over bytes and bit 1 signed over unsigned. Returning int lets all four
    // formats be compared directly: byte FFh is 255 in mode 0 and -1 in mode 2.
    switch (mode & 3) {
    case 0:
        return r.ul8[e];
    case 1:
        return r.ul16[e];
    case 2:
        return (SINT8)r.ul8[e];
    default:
        return (SINT16)r.ul16[e];
    }
}

// The length is the index of the first zero element, or n when there is none, so a zero in element
// 0 means an empty string.
inline int implicit_len(const XMM_REG &r, int n, UINT32 mode) {
    for (int i = 0; i < n; i++)
        if (element(r, i, mode) == 0) return i;
    return n;
}
inline int explicit_len(UINT32 reg, int n) {
    // The magnitude of the register is the length, capped at n: -5 gives 5, and 40 gives 16 for
    // bytes. Widening to 64 bits first keeps the negation of 80000000h from overflowing.
    const SINT64 v = (SINT32)reg;
    const SINT64 a = v < 0 ? -v : v;
    return a > n ? n : (int)a;
}

// IntRes2 of the comparison of a (length la) and b (length lb).
UINT32 compare_strings(const XMM_REG &a, int la, const XMM_REG &b, int lb, UINT32 mode) {
    const int n = (mode & 1) ? 8 : 16;
    // 0 is equal any, 1 ranges, 2 equal each and 3 equal ordered.
    const UINT32 agg = (mode >> 2) & 3;
    // BoolRes with the overrides for invalid elements
    auto boolres = [&](int i, int j) -> bool {
        const bool va = i < la, vb = j < lb;
        if (!va || !vb) {
            // Past the end of both strings, equal each counts as a match. Equal ordered matches
            // once a has run out, but fails if b ends first.
            if (agg == 2) return !va && !vb;
            if (agg == 3) return !va;
            return false;
        }
        const int x = element(a, i, mode), y = element(b, j, mode);
        // Even elements of a are lower bounds and odd ones upper bounds, both inclusive.
        if (agg == 1) return (i & 1) ? y <= x : y >= x;
        return x == y;
    };
    UINT32 res1 = 0;
    for (int j = 0; j < n; j++) {
        bool bit = false;
        switch (agg) {
        case 0:
            for (int i = 0; i < n && !bit; i++) bit = boolres(i, j);
            break;
        case 1:
            // Both bounds of a pair must hold. If a has an odd length, its last lower bound has an
            // invalid partner and matches nothing.
            for (int i = 0; i + 1 < n && !bit; i += 2) bit = boolres(i, j) && boolres(i + 1, j);
            break;
        case 2:
            bit = boolres(j, j);
            break;
        default:
            bit = true;
            // This looks for a starting at element j of b, stopping at the register's end. A match
            // cut off there still counts: with 16 valid bytes in b, "ab" sets bit 15 if the last
            // byte is 'a'. An empty a sets every bit.
            for (int k = 0; k < n - j && bit; k++) bit = boolres(k, j + k);
            break;
        }
        if (bit) res1 |= 1u << j;
    }
    const UINT32 all = (1u << n) - 1;
    // Polarity 1 inverts all n bits, 3 only those below the length of b. With lb = 3, 001b becomes
    // 110b and higher bits stay as they were.
    switch ((mode >> 4) & 3) {
    case 1:
        return res1 ^ all;
    case 3:
        return res1 ^ ((1u << lb) - 1);
    default:
        return res1;
    }
}

void string_flags(UINT32 res2, int la, int lb, int n) {
    UINT8 f = 0;
    if (res2) f |= C_FLAG;
    // Zero and sign report that b and a respectively end before n elements; they say nothing about
    // the match. Auxiliary carry and parity are always cleared.
    if (lb < n) f |= Z_FLAG;
    if (la < n) f |= S_FLAG;
    CPU_FLAGL = (UINT8)((CPU_FLAGL & ~SZAPC_FLAG) | f);
    CPU_OV = res2 & 1;
}

template <bool Explicit, bool Index> void pcmpstr() {
    xmm_op_imm<SET_SSE42, 16, ACC_Q>([](XMM_REG &a, const XMM_REG &b, UINT32 mode) {
        const int n = (mode & 1) ? 8 : 16;
        // The explicit forms take the length of a from EAX and that of b from EDX; the implicit
        // ones scan each operand for a zero element.
        const int la = Explicit ? explicit_len(CPU_EAX, n) : implicit_len(a, n, mode);
        const int lb = Explicit ? explicit_len(CPU_EDX, n) : implicit_len(b, n, mode);
        const UINT32 res2 = compare_strings(a, la, b, lb, mode);
        string_flags(res2, la, lb, n);
        if constexpr (Index) {
            // No match yields n, one past the last index. Otherwise bit 6 of the mode picks the
            // highest set bit over the lowest: a result of 28h gives 5 or 3.
            if (!res2) CPU_ECX = (UINT32)n;
            else CPU_ECX = (mode & 0x40) ? (UINT32)(31 - std::countl_zero(res2)) : (UINT32)std::countr_zero(res2);
        } else {
            XMM_REG m = {};
            if (!(mode & 0x40)) {
                m.ul32[0] = res2;
            } else if (n == 16) {
                for (int i = 0; i < 16; i++) m.ul8[i] = (res2 >> i) & 1 ? 0xff : 0;
            } else {
                for (int i = 0; i < 8; i++) m.ul16[i] = (res2 >> i) & 1 ? 0xffff : 0;
            }
            // XMM0 is written last, after the comparison, because it may itself be an operand.
            xmm_r(0) = m;
        }
    });
}

// Bit-reflected CRC-32C of bits bits of v into c, no inversion.
inline UINT32 crc32c(UINT32 c, UINT32 v, int bits) {
    // In the reflected form data enters at the low end, so a byte or word is XORed into the low
    // bits and then shifted out over its own width.
    c ^= v;
    for (int i = 0; i < bits; i++) c = (c & 1) ? (c >> 1) ^ 0x82f63b78u : c >> 1;
    return c;
}

// The r/m source of CRC32 and POPCNT: 21 clocks from a register, 24 from
// memory.
template <typename T> T int_source(UINT32 op, T *(*regtab)) {
    if (op >= 0xc0) {
        CPU_WORKCLOCK(21);
        return *regtab[op];
    }
    CPU_WORKCLOCK(24);
    T v;
    simd_load<sizeof(T), ACC_D>(v, calc_ea_dst(op));
    return v;
}

// No gate and no CR0 check.
template <typename T> void crc32(T *(*regtab)) {
    const UINT32 op = fetch_b();
    const T v = int_source(op, regtab);
    *reg32_b53[op] = crc32c(*reg32_b53[op], v, sizeof(T) * 8);
}

template <typename T> void popcnt(T *(*regtab), T *(*dsttab)) {
    // The feature test precedes the ModRM fetch, so an unsupported POPCNT faults before any
    // operand is read.
    if (!simd_has<SET_POPCNT>()) EXCEPTION(UD_EXCEPTION, 0);
    const UINT32 op = fetch_b();
    const T v = int_source(op, regtab);
    CPU_WORKCLOCK(2);
    *dsttab[op] = (T)std::popcount(v);
    // Zero is set only for a zero source; the other status flags are cleared, overflow separately
    // in CPU_OV.
    CPU_FLAGL = (UINT8)((CPU_FLAGL & ~SZAPC_FLAG) | (v == 0 ? Z_FLAG : 0));
    CPU_OV = 0;
}

}  // namespace

void SSE4_2_PCMPGTQ() { xmm_op<SET_SSE42, 16, ACC_Q>(lanes<SINT64>(op_cmpgt)); }
// The first argument selects explicit lengths, the second an index in ECX instead of a mask in
// XMM0.
void SSE4_2_PCMPESTRM() { pcmpstr<true, false>(); }
void SSE4_2_PCMPESTRI() { pcmpstr<true, true>(); }
void SSE4_2_PCMPISTRM() { pcmpstr<false, false>(); }
void SSE4_2_PCMPISTRI() { pcmpstr<false, true>(); }

void SSE4_2_CRC32_Gy_Eb() { crc32<UINT8>(reg8_b20); }
// A byte source is the same under either operand size, so both entries share one instantiation.
void SSE4_2_CRC32_Gy_Eb_16() { crc32<UINT8>(reg8_b20); }
void SSE4_2_CRC32_Gy_Ev() { crc32<UINT32>(reg32_b20); }
void SSE4_2_CRC32_Gy_Ev_16() { crc32<UINT16>(reg16_b20); }

void SSE4_2_POPCNT_16() { popcnt<UINT16>(reg16_b20, reg16_b53); }
void SSE4_2_POPCNT_32() { popcnt<UINT32>(reg32_b20, reg32_b53); }
// The F3h table has one slot for both operand sizes.
void SSE4_2_POPCNT() {
    if (CPU_INST_OP32) SSE4_2_POPCNT_32();
    else SSE4_2_POPCNT_16();
}
