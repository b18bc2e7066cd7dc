// A real-mode processor whose identity reports every SIMD set, with helpers
// that encode one instruction, run it and tell which exception (if any) it
// raised. Operands in memory live at DS:0200h.
#pragma once

#include <immintrin.h>

#include <cstdint>
#include <random>
#include <vector>

#include "../cpu386/cpu_fixture.h"

namespace simd_test {

constexpr UINT32 kFeature = 0x07800001;     // FPU, MMX, FXSR, SSE, SSE2
constexpr UINT32 kFeatureEcx = 0x00980201;  // SSE3, SSSE3, SSE4.1, SSE4.2, POPCNT
constexpr UINT32 kFeatureEx = 0xc0000000;   // 3DNow!, extended 3DNow!
constexpr UINT32 kFeatureExEcx = 0x40;      // SSE4a
constexpr UINT32 kMem = 0x200;

typedef std::vector<UINT8> Bytes;

// ModR/M of a register pair, and of DS:[0200h] (16-bit disp16 form).
inline UINT8 modrm_rr(int reg, int rm) { return (UINT8)(0xc0 | (reg << 3) | rm); }
inline Bytes with_mem(Bytes b, int reg) {
    b.push_back((UINT8)((reg << 3) | 6));
    b.push_back(kMem & 0xff);
    b.push_back(kMem >> 8);
    return b;
}
inline Bytes with_rr(Bytes b, int reg, int rm) {
    b.push_back(modrm_rr(reg, rm));
    return b;
}
inline Bytes with_imm(Bytes b, UINT8 imm) {
    b.push_back(imm);
    return b;
}

inline __m128i to_m(const XMM_REG &r) { return _mm_loadu_si128(reinterpret_cast<const __m128i *>(&r)); }
inline XMM_REG from_m(__m128i v) {
    XMM_REG r;
    _mm_storeu_si128(reinterpret_cast<__m128i *>(&r), v);
    return r;
}
inline XMM_REG from_ps(__m128 v) { return from_m(_mm_castps_si128(v)); }
inline XMM_REG from_pd(__m128d v) { return from_m(_mm_castpd_si128(v)); }

inline std::string hex(const XMM_REG &r) {
    char b[40];
    std::snprintf(b, sizeof(b), "%016llx%016llx", (unsigned long long)r.ul64[1], (unsigned long long)r.ul64[0]);
    return b;
}
inline bool same(const XMM_REG &a, const XMM_REG &b) { return a.ul64[0] == b.ul64[0] && a.ul64[1] == b.ul64[1]; }

// Random 128-bit values mixed with the patterns where saturation, signs and
// carries show.
inline std::vector<XMM_REG> int_operands(unsigned seed, int random_count) {
    std::vector<XMM_REG> v;
    const UINT64 pats[] = {0, ~0ULL, 0x8000800080008000ULL, 0x7fff7fff7fff7fffULL, 0x8080808080808080ULL,
                           0x7f7f7f7f7f7f7f7fULL, 0x0101010101010101ULL, 0x8000000000000000ULL,
                           0x7fffffffffffffffULL, 0x00ff00ff80017ffeULL, 0xffff0000ffff0001ULL};
    for (UINT64 a : pats)
        for (UINT64 b : {pats[0], pats[4], pats[9]}) {
            XMM_REG r;
            r.ul64[0] = a;
            r.ul64[1] = b ^ a;
            v.push_back(r);
        }
    std::mt19937_64 rng(seed);
    for (int i = 0; i < random_count; i++) {
        XMM_REG r;
        r.ul64[0] = rng();
        r.ul64[1] = rng();
        v.push_back(r);
    }
    return v;
}

}  // namespace simd_test

class SimdTest : public CpuTest {
protected:
    void SetUp() override {
        CpuTest::SetUp();
        i386cpuid.cpu_feature = simd_test::kFeature;
        i386cpuid.cpu_feature_ecx = simd_test::kFeatureEcx;
        i386cpuid.cpu_feature_ex = simd_test::kFeatureEx;
        i386cpuid.cpu_feature_ex_ecx = simd_test::kFeatureExEcx;
    }

    static XMM_REG &xmm(int n) { return i386core.s.fpu_stat.xmm_reg[n]; }
    static UINT64 &mm(int n) { return i386core.s.fpu_stat.reg[n].d.low; }
    static FPU_STAT_S &fst() { return i386core.s.fpu_stat; }

    void put_mem(const void *p, size_t n) { memcpy(mem + lin(kDataSeg, simd_test::kMem), p, n); }
    void get_mem(void *p, size_t n) { memcpy(p, mem + lin(kDataSeg, simd_test::kMem), n); }

    // Runs the instruction at 1000:0100; the vector it raised, or -1.
    int exec(const simd_test::Bytes &b) {
        load_segreg_idx(CPU_CS_INDEX, kCodeSeg, GP_EXCEPTION);
        CPU_EIP = 0x100;
        CPU_ESP = 0xfffe;
        CPU_STAT_HLT = 0;
        UINT32 a = lin(kCodeSeg, 0x100);
        for (UINT8 x : b) mem[a++] = x;
        mem[a] = 0xf4;
        step();
        return vector_taken();
    }
    // The instruction length was consumed exactly.
    bool consumed(const simd_test::Bytes &b) const { return CPU_CS == kCodeSeg && CPU_EIP == 0x100 + b.size(); }
};
