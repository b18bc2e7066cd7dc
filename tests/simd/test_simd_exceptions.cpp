// The gate of every SIMD set and the order of its checks: feature bit (#UD),
// CR0.EM (#UD), CR0.TS (#NM); CR4.OSFXSR and OSXMMEXCPT change nothing, and
// no arithmetic condition raises #XM or sets an MXCSR flag.

#include "simd_fixture.h"

using namespace simd_test;

namespace {

struct GateRow {
    const char *name;
    Bytes code;  // register form
    void (*clear)();  // removes the set from the identity
    bool cr0_checked;
};

void clear_mmx() { i386cpuid.cpu_feature &= ~(1u << 23); }
void clear_3dnow() { i386cpuid.cpu_feature_ex &= ~(1u << 31); }
void clear_sse() {
    i386cpuid.cpu_feature &= ~(1u << 25);
    i386cpuid.cpu_feature_ex &= ~(1u << 30);
}
void clear_sse2() { i386cpuid.cpu_feature &= ~(1u << 26); }
void clear_sse3() { i386cpuid.cpu_feature_ecx &= ~1u; }
void clear_ssse3() { i386cpuid.cpu_feature_ecx &= ~(1u << 9); }
void clear_sse41() { i386cpuid.cpu_feature_ecx &= ~(1u << 19); }
void clear_sse42() { i386cpuid.cpu_feature_ecx &= ~(1u << 20); }
void clear_popcnt() { i386cpuid.cpu_feature_ecx &= ~(1u << 23); }
void clear_sse4a() { i386cpuid.cpu_feature_ex_ecx &= ~0x40u; }

const GateRow kRows[] = {
    {"PADDB mm", {0x0f, 0xfc, 0xc1}, clear_mmx, true},
    {"EMMS", {0x0f, 0x77}, clear_mmx, true},
    {"FEMMS", {0x0f, 0x0e}, clear_mmx, true},
    {"PFADD", {0x0f, 0x0f, 0xc1, 0x9e}, clear_3dnow, true},
    {"PFADD without MMX", {0x0f, 0x0f, 0xc1, 0x9e}, clear_mmx, true},
    {"ADDPS", {0x0f, 0x58, 0xc1}, clear_sse, true},
    {"PAVGB mm", {0x0f, 0xe0, 0xc1}, clear_sse, true},
    {"ANDPD (SSE gate)", {0x66, 0x0f, 0x54, 0xc1}, clear_sse, true},
    {"ADDPD", {0x66, 0x0f, 0x58, 0xc1}, clear_sse2, true},
    {"PADDQ mm", {0x0f, 0xd4, 0xc1}, clear_sse2, true},
    {"HADDPS", {0xf2, 0x0f, 0x7c, 0xc1}, clear_sse3, true},
    {"LDDQU (SSE gate)", {0xf2, 0x0f, 0xf0, 0x06, 0x00, 0x02}, clear_sse, true},
    {"PSHUFB xmm", {0x66, 0x0f, 0x38, 0x00, 0xc1}, clear_ssse3, true},
    {"PALIGNR mm", {0x0f, 0x3a, 0x0f, 0xc1, 0x03}, clear_ssse3, true},
    {"PMULLD", {0x66, 0x0f, 0x38, 0x40, 0xc1}, clear_sse41, true},
    {"ROUNDPS", {0x66, 0x0f, 0x3a, 0x08, 0xc1, 0x00}, clear_sse41, true},
    {"PCMPGTQ", {0x66, 0x0f, 0x38, 0x37, 0xc1}, clear_sse42, true},
    {"PCMPISTRI", {0x66, 0x0f, 0x3a, 0x63, 0xc1, 0x00}, clear_sse42, true},
    {"POPCNT", {0xf3, 0x0f, 0xb8, 0xc1}, clear_popcnt, false},
    {"EXTRQ", {0x66, 0x0f, 0x79, 0xc1}, clear_sse4a, true},
};

}  // namespace

TEST_F(SimdTest, SimdGateAndCr0Order) {
    for (const GateRow &r : kRows) {
        for (int feature = 0; feature < 2; feature++)
            for (int em = 0; em < 2; em++)
                for (int ts = 0; ts < 2; ts++)
                    for (int cr4 = 0; cr4 < 4; cr4++) {
                        SetUp();
                        SCOPED_TRACE(testing::Message() << r.name << " feature " << feature << " EM " << em << " TS "
                                                        << ts << " OSFXSR/OSXMMEXCPT " << cr4);
                        if (!feature) r.clear();
                        CPU_CR0 = (CPU_CR0 & ~(CPU_CR0_EM | CPU_CR0_TS)) | (em ? CPU_CR0_EM : 0) | (ts ? CPU_CR0_TS : 0);
                        CPU_CR4 = (UINT32)cr4 << 9;
                        int want = -1;
                        if (!feature) want = UD_EXCEPTION;
                        else if (r.cr0_checked && em) want = UD_EXCEPTION;
                        else if (r.cr0_checked && ts) want = NM_EXCEPTION;
                        EXPECT_EQ(exec(r.code), want);
                        if (want == -1) {
                            EXPECT_TRUE(consumed(r.code));
                        }
                    }
    }
}

TEST_F(SimdTest, SseRunsOnTheExtendedThreeDNowBitAlone) {
    i386cpuid.cpu_feature &= ~(1u << 25);
    EXPECT_EQ(exec({0x0f, 0x58, 0xc1}), -1);
}

TEST_F(SimdTest, NoGateForHintsCrc32AndMonitorAlwaysUndefined) {
    CPU_CR0 |= CPU_CR0_EM | CPU_CR0_TS;
    i386cpuid.cpu_feature = CPU_FEATURE_FPU;
    i386cpuid.cpu_feature_ecx = 1u << 9;  // the 0F 38 escape needs SSSE3
    i386cpuid.cpu_feature_ex = 0;
    EXPECT_EQ(exec({0x0f, 0x18, 0x06, 0x00, 0x02}), -1);  // PREFETCHNTA
    EXPECT_EQ(exec({0x0f, 0x1f, 0xc0}), -1);              // hint NOP
    EXPECT_EQ(exec({0xf2, 0x0f, 0x38, 0xf0, 0xc1}), -1);  // CRC32 r32, r/m8
    SetUp();
    CPU_CR0 |= CPU_CR0_TS;
    EXPECT_EQ(exec({0x0f, 0x01, 0xc8}), UD_EXCEPTION);  // MONITOR, not #NM
    EXPECT_EQ(exec({0x0f, 0x01, 0xc9}), UD_EXCEPTION);
}

// Unmasked invalid and divide-by-zero with every rounding mode, DAZ and FTZ:
// no #XM, the flags of MXCSR stay clear, and the result is the host's
// rounded-to-nearest quotient.
TEST_F(SimdTest, SseArithmeticIgnoresMxcsr) {
    const float a[4] = {1.0f, 0.0f, 1.0f, 1e-40f};
    const float b[4] = {3.0f, 0.0f, 0.0f, 3.0f};
    for (UINT32 rc = 0; rc < 4; rc++)
        for (UINT32 dazftz : {0u, 0x8040u}) {
            SetUp();
            const UINT32 csr = (rc << 13) | dazftz;  // all exceptions unmasked
            CPU_MXCSR = csr;
            memcpy(&xmm(1), a, 16);
            memcpy(&xmm(2), b, 16);
            EXPECT_EQ(exec({0x0f, 0x5e, modrm_rr(1, 2)}), -1);  // DIVPS xmm1, xmm2
            EXPECT_EQ(CPU_MXCSR, csr);
            // divided at run time: a compiler that folds 0/0 makes a NaN of
            // its own sign, not the processor's
            __m128 va = _mm_loadu_ps(a);
            asm("" : "+x"(va));
            const XMM_REG want = from_ps(_mm_div_ps(va, _mm_loadu_ps(b)));
            EXPECT_TRUE(same(xmm(1), want)) << hex(xmm(1)) << " vs " << hex(want);
        }
}

TEST_F(SimdTest, MmxStateEntryAndEmms) {
    fst().mmxenable = 0;
    i386core.s.fpu_regs.status = 0x3800 | 0x41;
    fst().top = 5;
    for (int i = 0; i < 8; i++) fst().tag[i] = TAG_Empty;
    fst().reg[3].d.high = 0x1234;
    mm(3) = 0x1122334455667788ULL;
    ASSERT_EQ(exec({0x0f, 0xfc, modrm_rr(3, 3)}), -1);  // PADDB mm3, mm3
    EXPECT_EQ(fst().mmxenable, 1);
    EXPECT_EQ(fst().top, 0);
    EXPECT_EQ(i386core.s.fpu_regs.status, 0x41);
    for (int i = 0; i < 8; i++) {
        EXPECT_EQ(fst().tag[i], TAG_Valid);
        EXPECT_EQ(fst().reg[i].d.high, 0xffff);
    }
    EXPECT_EQ(mm(3), 0x22446688aaccee10ULL);
    // PMULHUW, PEXTRW, PINSRW and PMOVMSKB leave the state alone
    ASSERT_EQ(exec({0x0f, 0x77}), -1);  // EMMS
    for (int i = 0; i < 8; i++) EXPECT_EQ(fst().tag[i], TAG_Empty);
    EXPECT_EQ(fst().mmxenable, 0);
    for (const Bytes &b : {Bytes{0x0f, 0xe4, 0xc1}, Bytes{0x0f, 0xc5, 0xc1, 0x01}, Bytes{0x0f, 0xc4, 0xc1, 0x01},
                           Bytes{0x0f, 0xd7, 0xc1}}) {
        ASSERT_EQ(exec(b), -1);
        EXPECT_EQ(fst().tag[0], TAG_Empty);
        EXPECT_EQ(fst().mmxenable, 0);
    }
    EXPECT_EQ(exec({0x0f, 0x0f, 0xc1, 0x00}), UD_EXCEPTION);  // 3DNow! suffix 00h
}
