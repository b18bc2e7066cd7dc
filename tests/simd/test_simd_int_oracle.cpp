// Integer SIMD results against the host's own instructions: one table per
// family, random operands with the saturation and sign patterns, register
// and memory forms, shift counts around every element width and shuffles
// with all 256 immediates.

#include <array>
#include <utility>

#include "simd_fixture.h"

using namespace simd_test;

namespace {

typedef __m128i (*HostFn)(__m128i, __m128i);

// One instruction and the host function that computes the same result. The host function receives
// the old destination as a and the source, register or memory, as b.
struct IntRow {
    const char *name;
    Bytes op;  // prefix and opcode bytes, ModR/M follows
    HostFn host;
};

// The expression must use the names a and b. Wrapping the intrinsic in a lambda without captures
// gives it an ordinary function address that a table can store.
#define H(expr) [](__m128i a, __m128i b) -> __m128i { return expr; }
// P66 builds three bytes and P38 four. mem_width uses that length to tell the two opcode maps
// apart, so a row has to use the macro that matches its map.
#define P66(x) Bytes{0x66, 0x0f, x}
#define P38(x) Bytes{0x66, 0x0f, 0x38, x}

// Rows for one-operand instructions, such as PABSB, PMOVSXBW and PHMINPOSUW, use b alone, because
// the old destination plays no part in their result. PANDN is the one logical row where order
// matters: _mm_andnot_si128(a, b) inverts a, the destination. PBLENDVB passes a a second time as
// the selector, and the test loads XMM0 to match.
const IntRow kXmmRows[] = {
    {"PADDB", P66(0xfc), H(_mm_add_epi8(a, b))},      {"PADDW", P66(0xfd), H(_mm_add_epi16(a, b))},
    {"PADDD", P66(0xfe), H(_mm_add_epi32(a, b))},     {"PADDQ", P66(0xd4), H(_mm_add_epi64(a, b))},
    {"PADDSB", P66(0xec), H(_mm_adds_epi8(a, b))},    {"PADDSW", P66(0xed), H(_mm_adds_epi16(a, b))},
    {"PADDUSB", P66(0xdc), H(_mm_adds_epu8(a, b))},   {"PADDUSW", P66(0xdd), H(_mm_adds_epu16(a, b))},
    {"PSUBB", P66(0xf8), H(_mm_sub_epi8(a, b))},      {"PSUBW", P66(0xf9), H(_mm_sub_epi16(a, b))},
    {"PSUBD", P66(0xfa), H(_mm_sub_epi32(a, b))},     {"PSUBQ", P66(0xfb), H(_mm_sub_epi64(a, b))},
    {"PSUBSB", P66(0xe8), H(_mm_subs_epi8(a, b))},    {"PSUBSW", P66(0xe9), H(_mm_subs_epi16(a, b))},
    {"PSUBUSB", P66(0xd8), H(_mm_subs_epu8(a, b))},   {"PSUBUSW", P66(0xd9), H(_mm_subs_epu16(a, b))},
    {"PMULLW", P66(0xd5), H(_mm_mullo_epi16(a, b))},  {"PMULHW", P66(0xe5), H(_mm_mulhi_epi16(a, b))},
    {"PMULHUW", P66(0xe4), H(_mm_mulhi_epu16(a, b))}, {"PMADDWD", P66(0xf5), H(_mm_madd_epi16(a, b))},
    {"PMULUDQ", P66(0xf4), H(_mm_mul_epu32(a, b))},   {"PAVGB", P66(0xe0), H(_mm_avg_epu8(a, b))},
    {"PAVGW", P66(0xe3), H(_mm_avg_epu16(a, b))},     {"PSADBW", P66(0xf6), H(_mm_sad_epu8(a, b))},
    {"PMAXSW", P66(0xee), H(_mm_max_epi16(a, b))},    {"PMAXUB", P66(0xde), H(_mm_max_epu8(a, b))},
    {"PMINSW", P66(0xea), H(_mm_min_epi16(a, b))},    {"PMINUB", P66(0xda), H(_mm_min_epu8(a, b))},
    {"PCMPEQB", P66(0x74), H(_mm_cmpeq_epi8(a, b))},  {"PCMPEQW", P66(0x75), H(_mm_cmpeq_epi16(a, b))},
    {"PCMPEQD", P66(0x76), H(_mm_cmpeq_epi32(a, b))}, {"PCMPGTB", P66(0x64), H(_mm_cmpgt_epi8(a, b))},
    {"PCMPGTW", P66(0x65), H(_mm_cmpgt_epi16(a, b))}, {"PCMPGTD", P66(0x66), H(_mm_cmpgt_epi32(a, b))},
    {"PAND", P66(0xdb), H(_mm_and_si128(a, b))},      {"PANDN", P66(0xdf), H(_mm_andnot_si128(a, b))},
    {"POR", P66(0xeb), H(_mm_or_si128(a, b))},        {"PXOR", P66(0xef), H(_mm_xor_si128(a, b))},
    {"PACKSSWB", P66(0x63), H(_mm_packs_epi16(a, b))}, {"PACKSSDW", P66(0x6b), H(_mm_packs_epi32(a, b))},
    {"PACKUSWB", P66(0x67), H(_mm_packus_epi16(a, b))}, {"PUNPCKLBW", P66(0x60), H(_mm_unpacklo_epi8(a, b))},
    {"PUNPCKLWD", P66(0x61), H(_mm_unpacklo_epi16(a, b))}, {"PUNPCKLDQ", P66(0x62), H(_mm_unpacklo_epi32(a, b))},
    {"PUNPCKLQDQ", P66(0x6c), H(_mm_unpacklo_epi64(a, b))}, {"PUNPCKHBW", P66(0x68), H(_mm_unpackhi_epi8(a, b))},
    {"PUNPCKHWD", P66(0x69), H(_mm_unpackhi_epi16(a, b))}, {"PUNPCKHDQ", P66(0x6a), H(_mm_unpackhi_epi32(a, b))},
    {"PUNPCKHQDQ", P66(0x6d), H(_mm_unpackhi_epi64(a, b))},
    // SSSE3
    {"PSHUFB", P38(0x00), H(_mm_shuffle_epi8(a, b))}, {"PHADDW", P38(0x01), H(_mm_hadd_epi16(a, b))},
    {"PHADDD", P38(0x02), H(_mm_hadd_epi32(a, b))},   {"PHADDSW", P38(0x03), H(_mm_hadds_epi16(a, b))},
    {"PMADDUBSW", P38(0x04), H(_mm_maddubs_epi16(a, b))}, {"PHSUBW", P38(0x05), H(_mm_hsub_epi16(a, b))},
    {"PHSUBD", P38(0x06), H(_mm_hsub_epi32(a, b))},   {"PHSUBSW", P38(0x07), H(_mm_hsubs_epi16(a, b))},
    {"PSIGNB", P38(0x08), H(_mm_sign_epi8(a, b))},    {"PSIGNW", P38(0x09), H(_mm_sign_epi16(a, b))},
    {"PSIGND", P38(0x0a), H(_mm_sign_epi32(a, b))},   {"PMULHRSW", P38(0x0b), H(_mm_mulhrs_epi16(a, b))},
    {"PABSB", P38(0x1c), H(_mm_abs_epi8(b))},         {"PABSW", P38(0x1d), H(_mm_abs_epi16(b))},
    {"PABSD", P38(0x1e), H(_mm_abs_epi32(b))},
    // SSE4.1 and PCMPGTQ
    {"PMOVSXBW", P38(0x20), H(_mm_cvtepi8_epi16(b))}, {"PMOVSXBD", P38(0x21), H(_mm_cvtepi8_epi32(b))},
    {"PMOVSXBQ", P38(0x22), H(_mm_cvtepi8_epi64(b))}, {"PMOVSXWD", P38(0x23), H(_mm_cvtepi16_epi32(b))},
    {"PMOVSXWQ", P38(0x24), H(_mm_cvtepi16_epi64(b))}, {"PMOVSXDQ", P38(0x25), H(_mm_cvtepi32_epi64(b))},
    {"PMOVZXBW", P38(0x30), H(_mm_cvtepu8_epi16(b))}, {"PMOVZXBD", P38(0x31), H(_mm_cvtepu8_epi32(b))},
    {"PMOVZXBQ", P38(0x32), H(_mm_cvtepu8_epi64(b))}, {"PMOVZXWD", P38(0x33), H(_mm_cvtepu16_epi32(b))},
    {"PMOVZXWQ", P38(0x34), H(_mm_cvtepu16_epi64(b))}, {"PMOVZXDQ", P38(0x35), H(_mm_cvtepu32_epi64(b))},
    {"PMULDQ", P38(0x28), H(_mm_mul_epi32(a, b))},    {"PCMPEQQ", P38(0x29), H(_mm_cmpeq_epi64(a, b))},
    {"PACKUSDW", P38(0x2b), H(_mm_packus_epi32(a, b))}, {"PCMPGTQ", P38(0x37), H(_mm_cmpgt_epi64(a, b))},
    {"PMINSB", P38(0x38), H(_mm_min_epi8(a, b))},     {"PMINSD", P38(0x39), H(_mm_min_epi32(a, b))},
    {"PMINUW", P38(0x3a), H(_mm_min_epu16(a, b))},    {"PMINUD", P38(0x3b), H(_mm_min_epu32(a, b))},
    {"PMAXSB", P38(0x3c), H(_mm_max_epi8(a, b))},     {"PMAXSD", P38(0x3d), H(_mm_max_epi32(a, b))},
    {"PMAXUW", P38(0x3e), H(_mm_max_epu16(a, b))},    {"PMAXUD", P38(0x3f), H(_mm_max_epu32(a, b))},
    {"PMULLD", P38(0x40), H(_mm_mullo_epi32(a, b))},  {"PHMINPOSUW", P38(0x41), H(_mm_minpos_epu16(b))},
    {"PBLENDVB", P38(0x10), H(_mm_blendv_epi8(a, b, a))},
};

// The memory operand of a PMOVSX/ZX form is only as wide as it uses; every
// other row reads 16 bytes.
size_t mem_width(const IntRow &r) {
    // The mask 0xe8 ignores bit 4, so opcodes 0x20 to 0x27 and 0x30 to 0x37 both pass, and the
    // last condition drops the two at the end of each range. PMOVZXBD, 0x31, gives 0x20 under the
    // mask and index 1, hence 4 bytes. PCMPGTQ, 0x37, has index 7 and reads 16. The length test
    // comes first because a three-byte op has no op[3].
    if (r.op.size() == 4 && (r.op[3] & 0xe8) == 0x20 && (r.op[3] & 7) < 6) {
        // The widths follow from the elements produced: BW takes eight bytes, BD four, BQ two, WD
        // four words, WQ two words and DQ two dwords. The signed and unsigned forms share the low
        // three opcode bits, so one table serves both.
        static const size_t w[6] = {8, 4, 2, 8, 4, 8};
        return w[r.op[3] & 7];
    }
    return 16;
}

}  // namespace

// PBLENDVB selects by XMM0: the rows run with XMM1 as destination and XMM0
// equal to it, so the host blend takes a as the selector.
TEST_F(SimdTest, XmmIntegerFamiliesMatchTheHost) {
    // For each row the same operand list is walked, and each pair runs twice, first with the
    // source in xmm2 and then with it in memory.
    const std::vector<XMM_REG> ops = int_operands(1, 24);
    for (const IntRow &r : kXmmRows) {
        for (size_t i = 0; i < ops.size(); i++) {
            const XMM_REG &a = ops[i];
            // The source is taken from elsewhere in the same list by a wrapped index, so operand 0
            // is paired with operand 3 and operand 1 with operand 10, as far as the list is long
            // enough not to wrap.
            const XMM_REG &b = ops[(i * 7 + 3) % ops.size()];
            // The expected value comes from the operands in the list, not from the guest
            // registers, so the instruction overwriting xmm1 cannot affect it.
            const XMM_REG want = from_m(r.host(to_m(a), to_m(b)));
            // register form: op xmm1, xmm2
            xmm(1) = a;
            xmm(0) = a;
            xmm(2) = b;
            // A guest exception ends the test here, while a wrong value is only recorded, so the
            // remaining operands and rows still run.
            ASSERT_EQ(exec(with_rr(r.op, 1, 2)), -1) << r.name;
            EXPECT_TRUE(same(xmm(1), want)) << r.name << " reg " << hex(a) << ", " << hex(b) << ": " << hex(xmm(1))
                                            << " want " << hex(want);
            // memory form with the same bytes, wider memory left unread
            xmm(1) = a;
            xmm(0) = a;
            const size_t w = mem_width(r);
            XMM_REG m = b;
            // Bytes past the operand's width become 0xcc. For PMOVSXBQ w is 2, so 14 bytes are
            // filled, and a guest that widened bytes from beyond the first two would give a
            // different result. For a full-width row the length is 0 and nothing changes.
            memset(reinterpret_cast<UINT8 *>(&m) + w, 0xcc, 16 - w);
            put_mem(&m, 16);
            const Bytes code = with_mem(r.op, 1);
            ASSERT_EQ(exec(code), -1) << r.name;
            EXPECT_TRUE(consumed(code));
            XMM_REG bw = b;
            // The host gets the same 16 bytes as guest memory, filler included. Its own
            // instruction ignores the bytes above w, so the filler cannot alter the expected
            // value.
            if (w < 16) memset(reinterpret_cast<UINT8 *>(&bw) + w, 0xcc, 16 - w);
            EXPECT_TRUE(same(xmm(1), from_m(r.host(to_m(a), to_m(bw))))) << r.name << " mem";
        }
    }
}

namespace {

typedef __m64 (*HostMmx)(__m64, __m64);
// The 64-bit counterpart of IntRow, with the same order of operands: a is the old destination and
// b the source.
struct MmxRow {
    const char *name;
    Bytes op;
    HostMmx host;
};
#define HM(expr) [](__m64 a, __m64 b) -> __m64 { return expr; }
// These are the opcode bytes of the XMM rows without the 0x66 prefix. It is the missing prefix
// that selects the MMX registers.
#define P0F(x) Bytes{0x0f, x}
#define PM38(x) Bytes{0x0f, 0x38, x}

// Some intrinsic names mislead. _mm_packs_pu16 is PACKUSWB: it reads signed words and saturates to
// unsigned bytes, so -1 becomes 0 and 256 becomes 255. _mm_mul_su32 is PMULUDQ, which multiplies
// the unsigned low dwords into one 64-bit product.
const MmxRow kMmxRows[] = {
    {"PADDB", P0F(0xfc), HM(_mm_add_pi8(a, b))},     {"PADDW", P0F(0xfd), HM(_mm_add_pi16(a, b))},
    {"PADDD", P0F(0xfe), HM(_mm_add_pi32(a, b))},    {"PADDQ", P0F(0xd4), HM(_mm_add_si64(a, b))},
    {"PADDSB", P0F(0xec), HM(_mm_adds_pi8(a, b))},   {"PADDSW", P0F(0xed), HM(_mm_adds_pi16(a, b))},
    {"PADDUSB", P0F(0xdc), HM(_mm_adds_pu8(a, b))},  {"PADDUSW", P0F(0xdd), HM(_mm_adds_pu16(a, b))},
    {"PSUBB", P0F(0xf8), HM(_mm_sub_pi8(a, b))},     {"PSUBW", P0F(0xf9), HM(_mm_sub_pi16(a, b))},
    {"PSUBD", P0F(0xfa), HM(_mm_sub_pi32(a, b))},    {"PSUBQ", P0F(0xfb), HM(_mm_sub_si64(a, b))},
    {"PSUBSB", P0F(0xe8), HM(_mm_subs_pi8(a, b))},   {"PSUBSW", P0F(0xe9), HM(_mm_subs_pi16(a, b))},
    {"PSUBUSB", P0F(0xd8), HM(_mm_subs_pu8(a, b))},  {"PSUBUSW", P0F(0xd9), HM(_mm_subs_pu16(a, b))},
    {"PMULLW", P0F(0xd5), HM(_mm_mullo_pi16(a, b))}, {"PMULHW", P0F(0xe5), HM(_mm_mulhi_pi16(a, b))},
    {"PMADDWD", P0F(0xf5), HM(_mm_madd_pi16(a, b))}, {"PMULUDQ", P0F(0xf4), HM(_mm_mul_su32(a, b))},
    {"PCMPEQB", P0F(0x74), HM(_mm_cmpeq_pi8(a, b))}, {"PCMPEQW", P0F(0x75), HM(_mm_cmpeq_pi16(a, b))},
    {"PCMPEQD", P0F(0x76), HM(_mm_cmpeq_pi32(a, b))}, {"PCMPGTB", P0F(0x64), HM(_mm_cmpgt_pi8(a, b))},
    {"PCMPGTW", P0F(0x65), HM(_mm_cmpgt_pi16(a, b))}, {"PCMPGTD", P0F(0x66), HM(_mm_cmpgt_pi32(a, b))},
    {"PAND", P0F(0xdb), HM(_mm_and_si64(a, b))},     {"PANDN", P0F(0xdf), HM(_mm_andnot_si64(a, b))},
    {"POR", P0F(0xeb), HM(_mm_or_si64(a, b))},       {"PXOR", P0F(0xef), HM(_mm_xor_si64(a, b))},
    {"PACKSSWB", P0F(0x63), HM(_mm_packs_pi16(a, b))}, {"PACKSSDW", P0F(0x6b), HM(_mm_packs_pi32(a, b))},
    {"PACKUSWB", P0F(0x67), HM(_mm_packs_pu16(a, b))}, {"PUNPCKLBW", P0F(0x60), HM(_mm_unpacklo_pi8(a, b))},
    {"PUNPCKLWD", P0F(0x61), HM(_mm_unpacklo_pi16(a, b))}, {"PUNPCKLDQ", P0F(0x62), HM(_mm_unpacklo_pi32(a, b))},
    {"PUNPCKHBW", P0F(0x68), HM(_mm_unpackhi_pi8(a, b))}, {"PUNPCKHWD", P0F(0x69), HM(_mm_unpackhi_pi16(a, b))},
    {"PUNPCKHDQ", P0F(0x6a), HM(_mm_unpackhi_pi32(a, b))},
    // SSE on MMX registers
    {"PAVGB", P0F(0xe0), HM(_mm_avg_pu8(a, b))},     {"PAVGW", P0F(0xe3), HM(_mm_avg_pu16(a, b))},
    {"PMAXSW", P0F(0xee), HM(_mm_max_pi16(a, b))},   {"PMAXUB", P0F(0xde), HM(_mm_max_pu8(a, b))},
    {"PMINSW", P0F(0xea), HM(_mm_min_pi16(a, b))},   {"PMINUB", P0F(0xda), HM(_mm_min_pu8(a, b))},
    {"PMULHUW", P0F(0xe4), HM(_mm_mulhi_pu16(a, b))}, {"PSADBW", P0F(0xf6), HM(_mm_sad_pu8(a, b))},
    // SSSE3 MMX forms
    {"PSHUFB", PM38(0x00), HM(_mm_shuffle_pi8(a, b))}, {"PHADDW", PM38(0x01), HM(_mm_hadd_pi16(a, b))},
    {"PHADDD", PM38(0x02), HM(_mm_hadd_pi32(a, b))}, {"PHADDSW", PM38(0x03), HM(_mm_hadds_pi16(a, b))},
    {"PMADDUBSW", PM38(0x04), HM(_mm_maddubs_pi16(a, b))}, {"PHSUBW", PM38(0x05), HM(_mm_hsub_pi16(a, b))},
    {"PHSUBD", PM38(0x06), HM(_mm_hsub_pi32(a, b))}, {"PHSUBSW", PM38(0x07), HM(_mm_hsubs_pi16(a, b))},
    {"PSIGNB", PM38(0x08), HM(_mm_sign_pi8(a, b))},  {"PSIGNW", PM38(0x09), HM(_mm_sign_pi16(a, b))},
    {"PSIGND", PM38(0x0a), HM(_mm_sign_pi32(a, b))}, {"PMULHRSW", PM38(0x0b), HM(_mm_mulhrs_pi16(a, b))},
    {"PABSB", PM38(0x1c), HM(_mm_abs_pi8(b))},       {"PABSW", PM38(0x1d), HM(_mm_abs_pi16(b))},
    {"PABSD", PM38(0x1e), HM(_mm_abs_pi32(b))},
};

// Runs one host MMX operation on plain integers, so that no __m64 value leaves this function and
// the callers stay free of MMX state.
UINT64 host_mmx(HostMmx f, UINT64 a, UINT64 b) {
    const __m64 r = f(_mm_cvtsi64_m64((long long)a), _mm_cvtsi64_m64((long long)b));
    const UINT64 v = (UINT64)_mm_cvtm64_si64(r);
    // MMX registers share storage with the x87 stack, and using them marks the stack as occupied.
    // Without this reset, later x87 code in the process could get NaNs from a full stack. The
    // result has to be moved to an integer first, as done above.
    _mm_empty();
    return v;
}

}  // namespace

TEST_F(SimdTest, MmxIntegerFamiliesMatchTheHost) {
    const std::vector<XMM_REG> ops = int_operands(2, 24);
    for (const MmxRow &r : kMmxRows) {
        for (size_t i = 0; i < ops.size(); i++) {
            // The destination is the low quadword of one operand and the source the high quadword
            // of another, so both halves of the 128-bit patterns are put to use.
            const UINT64 a = ops[i].ul64[0], b = ops[(i * 5 + 1) % ops.size()].ul64[1];
            // No MMX row has a narrower memory operand, so this one value is expected from both
            // the register and the memory form.
            const UINT64 want = host_mmx(r.host, a, b);
            mm(1) = a;
            mm(2) = b;
            ASSERT_EQ(exec(with_rr(r.op, 1, 2)), -1) << r.name;
            EXPECT_EQ(mm(1), want) << r.name << std::hex << " reg " << a << ", " << b;
            // The register form left its result in mm1, so the destination is set again. The
            // memory operand is then the 8 bytes of b.
            mm(1) = a;
            put_mem(&b, 8);
            ASSERT_EQ(exec(with_mem(r.op, 1)), -1) << r.name;
            EXPECT_EQ(mm(1), want) << r.name << " mem";
        }
    }
}

namespace {

// A shift has two encodings, one with the count in a register and one with it in an immediate
// byte. For the second, three element widths share opcodes 0x71 to 0x73 and the reg field of
// ModR/M chooses the operation, so imm_reg is part of the opcode and not a register number.
struct ShiftRow {
    const char *name;
    UINT8 reg_op;           // 66 0F xx /r count form
    UINT8 imm_op, imm_reg;  // 66 0F 71-73 /reg ib
    __m128i (*by_reg)(__m128i, __m128i);
    __m128i (*by_imm)(__m128i, int);
};
// The wrappers give the intrinsics ordinary function addresses. SI passes a count known only at
// run time, which lets one function serve all the immediate counts.
#define SR(f) [](__m128i a, __m128i c) -> __m128i { return f(a, c); }
#define SI(f) [](__m128i a, int n) -> __m128i { return f(a, n); }
// There is no arithmetic right shift of quadwords in SSE2, which is why the 64-bit width has two
// rows and the others three.
const ShiftRow kShifts[] = {
    {"PSRLW", 0xd1, 0x71, 2, SR(_mm_srl_epi16), SI(_mm_srli_epi16)},
    {"PSRAW", 0xe1, 0x71, 4, SR(_mm_sra_epi16), SI(_mm_srai_epi16)},
    {"PSLLW", 0xf1, 0x71, 6, SR(_mm_sll_epi16), SI(_mm_slli_epi16)},
    {"PSRLD", 0xd2, 0x72, 2, SR(_mm_srl_epi32), SI(_mm_srli_epi32)},
    {"PSRAD", 0xe2, 0x72, 4, SR(_mm_sra_epi32), SI(_mm_srai_epi32)},
    {"PSLLD", 0xf2, 0x72, 6, SR(_mm_sll_epi32), SI(_mm_slli_epi32)},
    {"PSRLQ", 0xd3, 0x73, 2, SR(_mm_srl_epi64), SI(_mm_srli_epi64)},
    {"PSLLQ", 0xf3, 0x73, 6, SR(_mm_sll_epi64), SI(_mm_slli_epi64)},
};
// The counts sit just below, at and just above the widths 16, 32 and 64. From the width upward a
// logical shift gives zero and an arithmetic one fills the element with its sign. 0x100000000 has
// 32 zero low bits, so a guest that read just the low dword would shift by 0 and be caught, and ~0
// catches a count treated as negative.
const UINT64 kCounts[] = {0, 1, 7, 15, 16, 17, 31, 32, 33, 63, 64, 65, 127, 255, 0x100000000ULL, ~0ULL};

}  // namespace

TEST_F(SimdTest, XmmAndMmxShiftsByEveryCountClass) {
    const std::vector<XMM_REG> ops = int_operands(3, 4);
    for (const ShiftRow &r : kShifts) {
        for (const XMM_REG &a : ops) {
            for (UINT64 c : kCounts) {
                SCOPED_TRACE(testing::Message() << r.name << " count " << c << " of " << hex(a));
                // The upper quadword of the count is zero here, so the count is exactly c.
                XMM_REG cnt = {};
                cnt.ul64[0] = c;
                const XMM_REG want = from_m(r.by_reg(to_m(a), to_m(cnt)));
                xmm(3) = a;
                xmm(4) = cnt;
                ASSERT_EQ(exec({0x66, 0x0f, r.reg_op, modrm_rr(3, 4)}), -1);
                EXPECT_TRUE(same(xmm(3), want)) << hex(xmm(3));
                // the MMX form, count from a register
                mm(3) = a.ul64[0];
                mm(4) = c;
                ASSERT_EQ(exec({0x0f, r.reg_op, modrm_rr(3, 4)}), -1);
                // The elements are at most 64 bits wide and shift independently, so the MMX result
                // equals the low quadword of the XMM result and needs no separate host call.
                EXPECT_EQ(mm(3), want.ul64[0]);
                // An immediate count is one byte, so the last two counts of the table are left to
                // the register form.
                if (c < 256) {
                    const XMM_REG wi = from_m(r.by_imm(to_m(a), (int)c));
                    xmm(5) = a;
                    // modrm_rr puts imm_reg in the reg field and the shifted register in the rm
                    // field, so xmm5 is both source and destination. PSRLW by 7 on xmm5 is encoded
                    // 66 0F 71 /2 with 7 as the last byte.
                    ASSERT_EQ(exec({0x66, 0x0f, r.imm_op, modrm_rr(r.imm_reg, 5), (UINT8)c}), -1);
                    EXPECT_TRUE(same(xmm(5), wi));
                    mm(5) = a.ul64[0];
                    ASSERT_EQ(exec({0x0f, r.imm_op, modrm_rr(r.imm_reg, 5), (UINT8)c}), -1);
                    EXPECT_EQ(mm(5), wi.ul64[0]);
                }
            }
            // a count bit above the low quadword clears like a huge count
            XMM_REG cnt = {};
            cnt.ul64[0] = 1;
            cnt.ul64[1] = 1;
            xmm(3) = a;
            xmm(4) = cnt;
            ASSERT_EQ(exec({0x66, 0x0f, r.reg_op, modrm_rr(3, 4)}), -1);
            XMM_REG big = {};
            big.ul64[0] = ~0ULL;
            EXPECT_TRUE(same(xmm(3), from_m(r.by_reg(to_m(a), to_m(big))))) << r.name << " bit 64 of the count";
        }
    }
    // 66 0F 73 /4 and 0F 73 /4 are undefined; other reg values change nothing
    xmm(1).ul64[0] = 5;
    EXPECT_EQ(exec({0x66, 0x0f, 0x73, modrm_rr(4, 1), 1}), UD_EXCEPTION);
    EXPECT_EQ(exec({0x0f, 0x73, modrm_rr(4, 1), 1}), UD_EXCEPTION);
    const Bytes nop = {0x66, 0x0f, 0x71, modrm_rr(0, 1), 3};
    EXPECT_EQ(exec(nop), -1);
    EXPECT_TRUE(consumed(nop));
    EXPECT_EQ(xmm(1).ul64[0], 5u);
}

namespace {

// wrapped: a template argument of a function type on vector types would
// lose the vector attributes
struct ImmFn {
    // Both operands are passed for all the tables, and a host expression uses the ones its
    // instruction reads.
    __m128i (*call)(__m128i, __m128i);
};
// A host function per immediate value, for the intrinsics whose immediate
// must be a constant.
#define IMM_TABLE(name, expr)                                                                       \
    template <int I> __m128i name##_at(__m128i a, __m128i b) { return expr; }                      \
    template <size_t... I> constexpr std::array<ImmFn, 256> name##_make(std::index_sequence<I...>) { \
        return {ImmFn{&name##_at<(int)I>}...};                                                     \
    }                                                                                               \
    const std::array<ImmFn, 256> name = name##_make(std::make_index_sequence<256>{});

IMM_TABLE(h_pshufd, _mm_shuffle_epi32(b, I))
IMM_TABLE(h_pshuflw, _mm_shufflelo_epi16(b, I))
IMM_TABLE(h_pshufhw, _mm_shufflehi_epi16(b, I))
IMM_TABLE(h_shufps, _mm_castps_si128(_mm_shuffle_ps(_mm_castsi128_ps(a), _mm_castsi128_ps(b), I)))
IMM_TABLE(h_shufpd, _mm_castpd_si128(_mm_shuffle_pd(_mm_castsi128_pd(a), _mm_castsi128_pd(b), I & 3)))
IMM_TABLE(h_palignr, _mm_alignr_epi8(a, b, I))
IMM_TABLE(h_pblendw, _mm_blend_epi16(a, b, I))
IMM_TABLE(h_blendps, _mm_castps_si128(_mm_blend_ps(_mm_castsi128_ps(a), _mm_castsi128_ps(b), I & 15)))
IMM_TABLE(h_blendpd, _mm_castpd_si128(_mm_blend_pd(_mm_castsi128_pd(a), _mm_castsi128_pd(b), I & 3)))
IMM_TABLE(h_mpsadbw, _mm_mpsadbw_epu8(a, b, I & 7))
IMM_TABLE(h_psrldq, _mm_srli_si128(a, I))
IMM_TABLE(h_pslldq, _mm_slli_si128(a, I))

struct ImmRow {
    const char *name;
    Bytes op;  // with the ModR/M added for xmm1, xmm2 (or /reg xmm1 for the byte shifts)
    const std::array<ImmFn, 256> *host;
};

}  // namespace

TEST_F(SimdTest, ShufflesAndBlendsWithEveryImmediate) {
    // The byte shifts have no second register: 0xd9 is reg 3 with xmm1 and 0xf9 is reg 7 with
    // xmm1, so their tables use a, the destination. The other rows end in 0xca, which is xmm1,
    // xmm2.
    const ImmRow rows[] = {
        {"PSHUFD", {0x66, 0x0f, 0x70, 0xca}, &h_pshufd},
        {"PSHUFLW", {0xf2, 0x0f, 0x70, 0xca}, &h_pshuflw},
        {"PSHUFHW", {0xf3, 0x0f, 0x70, 0xca}, &h_pshufhw},
        {"SHUFPS", {0x0f, 0xc6, 0xca}, &h_shufps},
        {"SHUFPD", {0x66, 0x0f, 0xc6, 0xca}, &h_shufpd},
        {"PALIGNR", {0x66, 0x0f, 0x3a, 0x0f, 0xca}, &h_palignr},
        {"PBLENDW", {0x66, 0x0f, 0x3a, 0x0e, 0xca}, &h_pblendw},
        {"BLENDPS", {0x66, 0x0f, 0x3a, 0x0c, 0xca}, &h_blendps},
        {"BLENDPD", {0x66, 0x0f, 0x3a, 0x0d, 0xca}, &h_blendpd},
        {"MPSADBW", {0x66, 0x0f, 0x3a, 0x42, 0xca}, &h_mpsadbw},
        {"PSRLDQ", {0x66, 0x0f, 0x73, 0xd9}, &h_psrldq},  // /3 xmm1
        {"PSLLDQ", {0x66, 0x0f, 0x73, 0xf9}, &h_pslldq},  // /7 xmm1
    };
    const std::vector<XMM_REG> ops = int_operands(4, 2);
    for (const ImmRow &r : rows)
        for (int imm = 0; imm < 256; imm++)
            for (size_t k = 0; k < 3; k++) {
                // Pairs are taken from the end of the list: the last with the one before it, then
                // each moved back by one, three in all. The largest offset is 4 from the end, so
                // the list must hold at least four operands or the unsigned index would wrap.
                const XMM_REG a = ops[ops.size() - 1 - k], b = ops[ops.size() - 2 - k];
                xmm(1) = a;
                xmm(2) = b;
                ASSERT_EQ(exec(with_imm(r.op, (UINT8)imm)), -1) << r.name;
                // a and b are copies, so the expected value can be computed after the instruction
                // has overwritten xmm1. The immediate selects the host function compiled for that
                // same constant.
                const XMM_REG want = from_m((*r.host)[imm].call(to_m(a), to_m(b)));
                EXPECT_TRUE(same(xmm(1), want)) << r.name << " imm " << imm << ": " << hex(xmm(1)) << " want " << hex(want);
            }
    // PSHUFW, the MMX word shuffle
    for (int imm = 0; imm < 256; imm++) {
        // The destination is cleared for each immediate, so the result of the previous one cannot
        // pass for a correct answer.
        mm(1) = 0;
        // Each word carries its own position plus one, so a wrong selection shows directly in the
        // result. Immediate 0x1b picks words 3, 2, 1 and 0 and must give 0x1111222233334444.
        mm(2) = 0x4444333322221111ULL;
        ASSERT_EQ(exec({0x0f, 0x70, 0xca, (UINT8)imm}), -1);
        // PSHUFLW applies the same selection to the low four words of an XMM register, so its
        // table serves as the oracle here. The upper quadword is simply copied from the source and
        // is left out of the comparison.
        const XMM_REG want = from_m(h_pshuflw[imm].call(_mm_setzero_si128(), _mm_set_epi64x(0, (long long)mm(2))));
        EXPECT_EQ(mm(1), want.ul64[0]) << "PSHUFW imm " << imm;
    }
}
