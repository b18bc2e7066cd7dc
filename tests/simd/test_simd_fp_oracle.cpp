// SSE and SSE2 floating point against the host's SSE: arithmetic, minimum
// and maximum, compares, COMIS flags and conversions over the edge classes
// (signed zeros, denormals, infinities, quiet and signalling NaNs, ties,
// values beyond the integer range). Arithmetic rounds to nearest whatever
// MXCSR says; the rounding conversions follow MXCSR's rounding control.

#include <cfloat>
#include <cmath>

#include "simd_fixture.h"

using namespace simd_test;

namespace {

// The bytes are copied, not converted, so a NaN keeps its sign, payload and quiet bit. 0x7f800001
// has an all-ones exponent with the quiet bit clear, which makes it a signalling NaN that no
// ordinary arithmetic would hand back.
float bitsf(UINT32 u) {
    float f;
    memcpy(&f, &u, 4);
    return f;
}
// The 64-bit counterpart: 0x7ff0000000000001 is a signalling NaN and 0xfff8000000000123 a quiet
// one with the sign set, and both reach the operand list with exactly those bits.
double bitsd(UINT64 u) {
    double d;
    memcpy(&d, &u, 8);
    return d;
}

// Returns 28 fixed values and 12 random ones. Among the fixed ones, 2147483520 is the largest
// float below 2^31, so it still converts to a 32-bit integer, while 1e10 and -3e9 do not fit.
// 8388609 is 2^23 + 1, where adding 0.5 lands exactly between two floats. The conversion test
// loads four neighbours at a time, so the order of the list decides which values share a register.
std::vector<float> float_values() {
    std::vector<float> v = {0.0f, -0.0f, 1.0f, -1.0f, 2.5f, -2.5f, 3.5f, 0.5f, -0.5f, 1.5f, 1e-40f, -1e-45f,
                            FLT_MIN, FLT_MAX, -FLT_MAX, INFINITY, -INFINITY, bitsf(0x7fc00001), bitsf(0xffc12345),
                            bitsf(0x7f800001), bitsf(0xff812345), 1e10f, -3e9f, 2147483520.0f, -2147483648.0f,
                            8388609.0f, 0.1f, 3.0f};
    // The constant seed gives the same extra operands on each run with a given library, so a
    // failure can be repeated.
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> d(-1000.0f, 1000.0f);
    for (int i = 0; i < 12; i++) v.push_back(d(rng));
    return v;
}

// Widens the 40 floats, keeping their positions, then appends seven values that widening cannot
// supply. A float denormal such as 1e-40 becomes a normal double, so 4e-320 is added as a real
// double denormal, and converting a signalling float NaN makes it quiet, so a signalling double is
// built from its bits. The conversion test indexes this list and the float list with the same i,
// which relies on the widened values coming first.
std::vector<double> double_values() {
    std::vector<double> v;
    for (float f : float_values()) v.push_back(f);
    v.push_back(4e-320);
    v.push_back(DBL_MAX);
    v.push_back(bitsd(0x7ff0000000000001ULL));
    v.push_back(bitsd(0xfff8000000000123ULL));
    v.push_back(2147483647.5);
    v.push_back(-2147483648.5);
    v.push_back(1.0 / 3.0);
    return v;
}

// Equal bits, or any NaN where both inputs of the operation were NaN (which
// of them the host returns then is its own choice).
template <typename T, typename U> bool fp_same(U got, U want, T a, T b) {
    // T is the floating type and U the unsigned integer of the same width holding the result bits.
    // The relaxed check applies only when both inputs are NaN, and it still demands a NaN from
    // both sides.
    if (std::isnan(a) && std::isnan(b)) {
        T g, w;
        memcpy(&g, &got, sizeof(T));
        memcpy(&w, &want, sizeof(T));
        return std::isnan(g) && std::isnan(w);
    }
    // Comparing bits tells -0 from +0, which a floating compare would call equal, and it checks
    // NaN payloads. With one NaN input the result is fixed: 0x7f800001 + 1.0 must give the quieted
    // 0x7fc00001.
    return got == want;
}

// One instruction with its host counterpart. The op bytes stop before the ModR/M byte, which
// with_rr adds, and host takes the old destination as a and the source as b, so the argument order
// has to match the operand order for SUB, DIV, MIN and MAX.
struct PsRow {
    const char *name;
    Bytes op;
    __m128 (*host)(__m128, __m128);
    bool horizontal;  // result elements from pairs of one operand
};
// The expression refers to the lambda's parameters by the names a and b. The lambda captures
// nothing, which is what lets it convert to the plain function pointer in the row.
#define HS(expr) [](__m128 a, __m128 b) -> __m128 { return expr; }
// Square roots read the source, hence b. _mm_sqrt_ss(b) alone would keep the upper three elements
// of b, whereas SQRTSS leaves those of the destination, so _mm_move_ss puts the low result into a.
const PsRow kPs[] = {
    {"ADDPS", {0x0f, 0x58}, HS(_mm_add_ps(a, b)), false}, {"SUBPS", {0x0f, 0x5c}, HS(_mm_sub_ps(a, b)), false},
    {"MULPS", {0x0f, 0x59}, HS(_mm_mul_ps(a, b)), false}, {"DIVPS", {0x0f, 0x5e}, HS(_mm_div_ps(a, b)), false},
    {"SQRTPS", {0x0f, 0x51}, HS(_mm_sqrt_ps(b)), false},  {"MINPS", {0x0f, 0x5d}, HS(_mm_min_ps(a, b)), false},
    {"MAXPS", {0x0f, 0x5f}, HS(_mm_max_ps(a, b)), false},
    {"ADDSS", {0xf3, 0x0f, 0x58}, HS(_mm_add_ss(a, b)), false}, {"SUBSS", {0xf3, 0x0f, 0x5c}, HS(_mm_sub_ss(a, b)), false},
    {"MULSS", {0xf3, 0x0f, 0x59}, HS(_mm_mul_ss(a, b)), false}, {"DIVSS", {0xf3, 0x0f, 0x5e}, HS(_mm_div_ss(a, b)), false},
    {"SQRTSS", {0xf3, 0x0f, 0x51}, HS(_mm_move_ss(a, _mm_sqrt_ss(b))), false}, {"MINSS", {0xf3, 0x0f, 0x5d}, HS(_mm_min_ss(a, b)), false},
    {"MAXSS", {0xf3, 0x0f, 0x5f}, HS(_mm_max_ss(a, b)), false},
    {"ADDSUBPS", {0xf2, 0x0f, 0xd0}, HS(_mm_addsub_ps(a, b)), false},
    {"HADDPS", {0xf2, 0x0f, 0x7c}, HS(_mm_hadd_ps(a, b)), true},
    {"HSUBPS", {0xf2, 0x0f, 0x7d}, HS(_mm_hsub_ps(a, b)), true},
};

// Same layout as PsRow, but horizontal defaults to false, so a row names it only when its elements
// come from neighbouring pairs.
struct PdRow {
    const char *name;
    Bytes op;
    __m128d (*host)(__m128d, __m128d);
    bool horizontal = false;
};
#define HD(expr) [](__m128d a, __m128d b) -> __m128d { return expr; }
// _mm_sqrt_sd already takes the upper element from its first argument, so SQRTSD needs no extra
// move as SQRTSS does.
const PdRow kPd[] = {
    {"ADDPD", {0x66, 0x0f, 0x58}, HD(_mm_add_pd(a, b))}, {"SUBPD", {0x66, 0x0f, 0x5c}, HD(_mm_sub_pd(a, b))},
    {"MULPD", {0x66, 0x0f, 0x59}, HD(_mm_mul_pd(a, b))}, {"DIVPD", {0x66, 0x0f, 0x5e}, HD(_mm_div_pd(a, b))},
    {"SQRTPD", {0x66, 0x0f, 0x51}, HD(_mm_sqrt_pd(b))},  {"MINPD", {0x66, 0x0f, 0x5d}, HD(_mm_min_pd(a, b))},
    {"MAXPD", {0x66, 0x0f, 0x5f}, HD(_mm_max_pd(a, b))}, {"ADDSD", {0xf2, 0x0f, 0x58}, HD(_mm_add_sd(a, b))},
    {"SUBSD", {0xf2, 0x0f, 0x5c}, HD(_mm_sub_sd(a, b))}, {"MULSD", {0xf2, 0x0f, 0x59}, HD(_mm_mul_sd(a, b))},
    {"DIVSD", {0xf2, 0x0f, 0x5e}, HD(_mm_div_sd(a, b))}, {"SQRTSD", {0xf2, 0x0f, 0x51}, HD(_mm_sqrt_sd(a, b))},
    {"MINSD", {0xf2, 0x0f, 0x5d}, HD(_mm_min_sd(a, b))}, {"MAXSD", {0xf2, 0x0f, 0x5f}, HD(_mm_max_sd(a, b))},
    {"ADDSUBPD", {0x66, 0x0f, 0xd0}, HD(_mm_addsub_pd(a, b))}, {"HADDPD", {0x66, 0x0f, 0x7c}, HD(_mm_hadd_pd(a, b)), true},
    {"HSUBPD", {0x66, 0x0f, 0x7d}, HD(_mm_hsub_pd(a, b)), true},
};

// The two inputs of result element e.
template <typename T> std::pair<T, T> inputs(bool horizontal, int e, const T *a, const T *b, int n) {
    if (!horizontal) return {a[e], b[e]};
    // The lower half of a horizontal result comes from a and the upper half from b. With n = 4,
    // element 1 uses a[2] and a[3], and element 2 uses b[0] and b[1]. With n = 2, k is 0 for both
    // elements, so element 1 uses b[0] and b[1].
    const T *src = e < n / 2 ? a : b;
    const int k = (e % (n / 2)) * 2;
    return {src[k], src[k + 1]};
}

}  // namespace

// Every rounding control and DAZ/FTZ in MXCSR: the arithmetic is the host's
// at its default (nearest, no flush).
TEST_F(SimdTest, SingleAndDoubleArithmeticMatchTheHost) {
    const std::vector<float> fv = float_values();
    const std::vector<double> dv = double_values();
    // 0x1f80 is the power-on value with rounding to nearest. 0x3f80 sets rounding control 1
    // (down), 0x7f80 sets control 3 (toward zero), and 0x9fc0 keeps nearest but turns on FTZ and
    // DAZ. The expected results are the same for all four.
    for (UINT32 csr : {0x1f80u, 0x7f80u, 0x9fc0u, 0x3f80u}) {
        // j starts at i % 3 and steps by 3, so a third of the pairs run, and these include each
        // value paired with itself.
        for (size_t i = 0; i < fv.size(); i++)
            for (size_t j = i % 3; j < fv.size(); j += 3) {
                // Elements 0 and 1 hold the same pair in both orders, which matters for MIN and
                // MAX, where equal zeros or a NaN make the result depend on the order. The other
                // two elements pick further values by wrapped index: i = 1, j = 4 gives a[2] =
                // fv[5] and b[2] = fv[10].
                const float a[4] = {fv[i], fv[j], fv[(i + j) % fv.size()], fv[(i * 3 + 1) % fv.size()]};
                const float b[4] = {fv[j], fv[i], fv[(i + 2 * j + 1) % fv.size()], fv[(j * 5 + 2) % fv.size()]};
                for (const PsRow &r : kPs) {
                    // MXCSR and both registers are loaded again for each row, because the
                    // instruction overwrites xmm1 and a change to MXCSR in one row must not reach
                    // the next.
                    CPU_MXCSR = csr;
                    memcpy(&xmm(1), a, 16);
                    memcpy(&xmm(2), b, 16);
                    ASSERT_EQ(exec(with_rr(r.op, 1, 2)), -1);
                    // The expected value is computed from the arrays a and b, not from the guest
                    // registers, since xmm1 already holds the result.
                    const XMM_REG want = from_ps(r.host(_mm_loadu_ps(a), _mm_loadu_ps(b)));
                    for (int e = 0; e < 4; e++)
                        EXPECT_TRUE(fp_same(xmm(1).ul32[e], want.ul32[e], inputs(r.horizontal, e, a, b, 4).first,
                                            inputs(r.horizontal, e, a, b, 4).second))
                            << r.name << " element " << e << " of " << a[e] << ", " << b[e] << ": " << std::hex
                            << xmm(1).ul32[e] << " want " << want.ul32[e];
                    // The register must read back exactly as it was set, exception flag bits
                    // included.
                    EXPECT_EQ(CPU_MXCSR, csr);
                }
            }
        // The double list is thinned to a quarter of the pairs, those where j and i leave the same
        // remainder by 4.
        for (size_t i = 0; i < dv.size(); i++)
            for (size_t j = i % 4; j < dv.size(); j += 4) {
                const double a[2] = {dv[i], dv[j]};
                const double b[2] = {dv[j], dv[(i + j) % dv.size()]};
                for (const PdRow &r : kPd) {
                    CPU_MXCSR = csr;
                    memcpy(&xmm(1), a, 16);
                    memcpy(&xmm(2), b, 16);
                    // The memory operand holds the same 16 bytes as xmm2, so one expected value
                    // serves both forms. A scalar row uses the low 8 of them.
                    put_mem(b, 16);
                    for (int form = 0; form < 2; form++) {
                        // The register form has just replaced xmm1 with its result, so the
                        // destination is loaded again before the memory form runs.
                        memcpy(&xmm(1), a, 16);
                        ASSERT_EQ(exec(form ? with_mem(r.op, 1) : with_rr(r.op, 1, 2)), -1);
                        const XMM_REG want = from_pd(r.host(_mm_loadu_pd(a), _mm_loadu_pd(b)));
                        for (int e = 0; e < 2; e++)
                            EXPECT_TRUE(fp_same(xmm(1).ul64[e], want.ul64[e], inputs(r.horizontal, e, a, b, 2).first,
                                                inputs(r.horizontal, e, a, b, 2).second))
                                << r.name << (form ? " mem" : " reg") << " element " << e << " of " << a[e] << ", "
                                << b[e];
                    }
                }
            }
    }
}

// The compare predicates 0 to 7 of CMPPS, CMPSS, CMPPD and CMPSD as the
// host's (NLT and NLE true for an unordered pair), nothing written for 8 and
// above, and the COMIS flags.
TEST_F(SimdTest, ComparesMatchTheHost) {
    const std::vector<float> fv = float_values();
    for (size_t i = 0; i < fv.size(); i++)
        for (size_t j = 0; j < fv.size(); j += 2) {
            // Elements 0 and 1 compare the pair in both orders. Element 2 compares fv[j] with
            // itself, which is true for EQ unless the value is a NaN, and element 3 compares fv[i]
            // with its neighbour in the list.
            const float a[4] = {fv[i], fv[j], fv[j], fv[i]};
            const float b[4] = {fv[j], fv[i], fv[j], fv[(i + 1) % fv.size()]};
            const __m128 ha = _mm_loadu_ps(a), hb = _mm_loadu_ps(b);
            // The position in the array is the predicate number in the immediate: 0 EQ, 1 LT, 2
            // LE, 3 UNORD, 4 NEQ, 5 NLT, 6 NLE, 7 ORD. The lookup further down uses the immediate
            // as an index, so the four arrays must keep this order.
            const __m128 want[8] = {_mm_cmpeq_ps(ha, hb),  _mm_cmplt_ps(ha, hb),    _mm_cmple_ps(ha, hb),
                                    _mm_cmpunord_ps(ha, hb), _mm_cmpneq_ps(ha, hb), _mm_cmpnlt_ps(ha, hb),
                                    _mm_cmpnle_ps(ha, hb), _mm_cmpord_ps(ha, hb)};
            const __m128 wants[8] = {_mm_cmpeq_ss(ha, hb),  _mm_cmplt_ss(ha, hb),    _mm_cmple_ss(ha, hb),
                                     _mm_cmpunord_ss(ha, hb), _mm_cmpneq_ss(ha, hb), _mm_cmpnlt_ss(ha, hb),
                                     _mm_cmpnle_ss(ha, hb), _mm_cmpord_ss(ha, hb)};
            // Widening a float is exact and keeps a NaN a NaN, so the doubles order just as the
            // floats do. The flags expected for COMISS can therefore be used for COMISD as well.
            const double da[2] = {a[0], a[1]}, db[2] = {b[0], b[1]};
            const __m128d hda = _mm_loadu_pd(da), hdb = _mm_loadu_pd(db);
            const __m128d wantd[8] = {_mm_cmpeq_pd(hda, hdb),  _mm_cmplt_pd(hda, hdb),    _mm_cmple_pd(hda, hdb),
                                      _mm_cmpunord_pd(hda, hdb), _mm_cmpneq_pd(hda, hdb), _mm_cmpnlt_pd(hda, hdb),
                                      _mm_cmpnle_pd(hda, hdb), _mm_cmpord_pd(hda, hdb)};
            const __m128d wantsd[8] = {_mm_cmpeq_sd(hda, hdb),  _mm_cmplt_sd(hda, hdb),    _mm_cmple_sd(hda, hdb),
                                       _mm_cmpunord_sd(hda, hdb), _mm_cmpneq_sd(hda, hdb), _mm_cmpnlt_sd(hda, hdb),
                                       _mm_cmpnle_sd(hda, hdb), _mm_cmpord_sd(hda, hdb)};
            // Untyped pointers let float and double cases share one loop. They point at arrays
            // local to this pair of operands, so a Form must not outlive the iteration.
            struct Form {
                const char *name;
                Bytes op;
                const void *a, *b;
                const void *want;  // eight results, one per predicate
                size_t stride;
            };
            // The op bytes already end in ModR/M 0xca, which is xmm1, xmm2, and with_imm appends
            // the predicate.
            const Form forms[] = {
                {"CMPPS", {0x0f, 0xc2, 0xca}, a, b, want, sizeof(__m128)},
                {"CMPSS", {0xf3, 0x0f, 0xc2, 0xca}, a, b, wants, sizeof(__m128)},
                {"CMPPD", {0x66, 0x0f, 0xc2, 0xca}, da, db, wantd, sizeof(__m128d)},
                {"CMPSD", {0xf2, 0x0f, 0xc2, 0xca}, da, db, wantsd, sizeof(__m128d)},
            };
            for (const Form &f : forms)
                for (int imm = 0; imm < 10; imm++) {
                    SCOPED_TRACE(testing::Message() << f.name << " " << a[0] << " " << b[0] << " predicate " << imm);
                    memcpy(&xmm(1), f.a, 16);
                    memcpy(&xmm(2), f.b, 16);
                    ASSERT_EQ(exec(with_imm(f.op, (UINT8)imm)), -1);
                    XMM_REG w;
                    // The expected value starts as the old destination and is replaced only for
                    // predicates 0 to 7, so 8 and 9 must leave xmm1 as it was. Predicate 5 is read
                    // 5 * 16 = 80 bytes into the results.
                    memcpy(&w, f.a, 16);
                    if (imm < 8) memcpy(&w, static_cast<const UINT8 *>(f.want) + imm * f.stride, 16);
                    EXPECT_TRUE(same(xmm(1), w)) << hex(xmm(1)) << " want " << hex(w);
                }
            // COMISS/UCOMISS/COMISD/UCOMISD: ZF PF CF as the host's, OF SF AF kept
            const bool unord = std::isnan(a[0]) || std::isnan(b[0]);
            // A NaN is dealt with first, so the host intrinsics decide ordered pairs only. 1.0
            // against 2.5 gives CF, 0.0 against -0.0 gives ZF because they compare equal, and 2.5
            // against 1.0 gives none of the three.
            const UINT8 want_f = unord ? (Z_FLAG | P_FLAG | C_FLAG)
                                       : (_mm_comilt_ss(ha, hb) ? C_FLAG : _mm_comieq_ss(ha, hb) ? Z_FLAG : 0);
            for (const Bytes &op : {Bytes{0x0f, 0x2f, 0xca}, Bytes{0x0f, 0x2e, 0xca}, Bytes{0x66, 0x0f, 0x2f, 0xca},
                                    Bytes{0x66, 0x0f, 0x2e, 0xca}}) {
                // The 0x66 prefix selects the double form, which needs the widened operands in the
                // registers.
                const bool dbl = op[0] == 0x66;
                if (dbl) {
                    memcpy(&xmm(1), da, 16);
                    memcpy(&xmm(2), db, 16);
                } else {
                    memcpy(&xmm(1), a, 16);
                    memcpy(&xmm(2), b, 16);
                }
                // ZF, PF and CF start clear, so finding one of them set afterwards means the
                // instruction set it.
                CPU_FLAGL = S_FLAG | A_FLAG;
                CPU_OV = 1;
                ASSERT_EQ(exec(op), -1);
                EXPECT_EQ(CPU_FLAGL, want_f | S_FLAG | A_FLAG) << a[0] << " vs " << b[0];
                EXPECT_NE(CPU_OV, 0u);
            }
        }
}

// Conversions: the rounding forms by each MXCSR rounding control (the host
// oracle rounds with the same mode, then truncates), the truncating and
// widening forms, and integers to floating point.
TEST_F(SimdTest, ConversionsMatchTheHost) {
    const std::vector<float> fv = float_values();
    const std::vector<double> dv = double_values();
    // rc uses MXCSR's own encoding: 0 nearest, 1 down, 2 up, 3 toward zero. The intrinsic needs a
    // constant mode, hence the switch. Once x is a whole number the truncating conversion changes
    // nothing more, so -2.5 becomes -2, -3, -2 and -2 for rc 0 to 3.
    auto round_ps = [](__m128 x, UINT32 rc) {
        switch (rc) {
        case 0:
            return _mm_round_ps(x, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
        case 1:
            return _mm_round_ps(x, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
        case 2:
            return _mm_round_ps(x, _MM_FROUND_TO_POS_INF | _MM_FROUND_NO_EXC);
        default:
            return _mm_round_ps(x, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
        }
    };
    auto round_pd = [](__m128d x, UINT32 rc) {
        switch (rc) {
        case 0:
            return _mm_round_pd(x, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
        case 1:
            return _mm_round_pd(x, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
        case 2:
            return _mm_round_pd(x, _MM_FROUND_TO_POS_INF | _MM_FROUND_NO_EXC);
        default:
            return _mm_round_pd(x, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
        }
    };
    for (UINT32 rc = 0; rc < 4; rc++)
        for (size_t i = 0; i + 3 < fv.size(); i++) {
            SCOPED_TRACE(testing::Message() << "RC " << rc << " from " << fv[i]);
            CPU_MXCSR = 0x1f80 | (rc << 13);
            const __m128 x = _mm_loadu_ps(&fv[i]);
            const __m128d xd = _mm_loadu_pd(&dv[i]);
            // xmm2 stays the source of all the single precision conversions below, until the
            // doubles replace it.
            memcpy(&xmm(2), &fv[i], 16);
            ASSERT_EQ(exec({0x66, 0x0f, 0x5b, 0xca}), -1);  // CVTPS2DQ
            EXPECT_TRUE(same(xmm(1), from_m(_mm_cvttps_epi32(round_ps(x, rc)))));
            ASSERT_EQ(exec({0xf3, 0x0f, 0x5b, 0xca}), -1);  // CVTTPS2DQ
            // The truncating form is checked against the unrounded x, so its result must be the
            // same for all four rounding controls.
            EXPECT_TRUE(same(xmm(1), from_m(_mm_cvttps_epi32(x))));
            ASSERT_EQ(exec({0xf3, 0x0f, 0x2d, 0xc2}), -1);  // CVTSS2SI eax, xmm2
            // The intrinsic returns a signed int, and the cast lets it compare with the register.
            // A NaN or a value out of range, such as 1e10, gives 0x80000000.
            EXPECT_EQ(CPU_EAX, (UINT32)_mm_cvttss_si32(round_ps(x, rc)));
            ASSERT_EQ(exec({0xf3, 0x0f, 0x2c, 0xc2}), -1);  // CVTTSS2SI
            EXPECT_EQ(CPU_EAX, (UINT32)_mm_cvttss_si32(x));
            ASSERT_EQ(exec({0x0f, 0x2d, 0xca}), -1);  // CVTPS2PI mm1, xmm2
            // The MMX result is the low two of the four converted integers, so an SSE2 conversion
            // can provide it without touching the host's MMX state.
            EXPECT_EQ(mm(1), from_m(_mm_cvttps_epi32(round_ps(x, rc))).ul64[0]);
            ASSERT_EQ(exec({0x0f, 0x5a, 0xca}), -1);  // CVTPS2PD
            EXPECT_TRUE(same(xmm(1), from_pd(_mm_cvtps_pd(x))));
            memcpy(&xmm(2), &dv[i], 16);
            ASSERT_EQ(exec({0xf2, 0x0f, 0xe6, 0xca}), -1);  // CVTPD2DQ
            // The two integers land in the low half and the upper half must be zero, which the
            // comparison of all 16 bytes checks.
            EXPECT_TRUE(same(xmm(1), from_m(_mm_cvttpd_epi32(round_pd(xd, rc)))));
            ASSERT_EQ(exec({0x66, 0x0f, 0xe6, 0xca}), -1);  // CVTTPD2DQ
            EXPECT_TRUE(same(xmm(1), from_m(_mm_cvttpd_epi32(xd))));
            ASSERT_EQ(exec({0xf2, 0x0f, 0x2d, 0xc2}), -1);  // CVTSD2SI
            EXPECT_EQ(CPU_EAX, (UINT32)_mm_cvttsd_si32(round_pd(xd, rc)));
            ASSERT_EQ(exec({0xf2, 0x0f, 0x2c, 0xc2}), -1);  // CVTTSD2SI
            EXPECT_EQ(CPU_EAX, (UINT32)_mm_cvttsd_si32(xd));
            ASSERT_EQ(exec({0x66, 0x0f, 0x5a, 0xca}), -1);  // CVTPD2PS: nearest, upper half zero
            EXPECT_TRUE(same(xmm(1), from_ps(_mm_cvtpd_ps(xd))));
        }
    // integers to floating point: nearest, exact for doubles
    std::mt19937 rng(9);
    for (int k = 0; k < 64; k++) {
        // The shift by k & 31 gives integers of many magnitudes with their sign kept, and the
        // first round includes the smallest integer. 16777217 is 2^24 + 1, halfway between two
        // floats, and rounds to the even one, 16777216.
        const SINT32 v[4] = {(SINT32)rng(), (SINT32)rng() >> (k & 31), k == 0 ? INT32_MIN : (SINT32)rng(), 16777217};
        memcpy(&xmm(2), v, 16);
        // The guest's rounding control changes with k while the expected value stays rounded to
        // nearest. With control 2 (up), a conversion that followed MXCSR would turn 16777217 into
        // 16777218 and fail.
        CPU_MXCSR = 0x1f80 | ((UINT32)(k & 3) << 13);
        ASSERT_EQ(exec({0x0f, 0x5b, 0xca}), -1);  // CVTDQ2PS
        EXPECT_TRUE(same(xmm(1), from_ps(_mm_cvtepi32_ps(to_m(xmm(2))))));
        ASSERT_EQ(exec({0xf3, 0x0f, 0xe6, 0xca}), -1);  // CVTDQ2PD
        EXPECT_TRUE(same(xmm(1), from_pd(_mm_cvtepi32_pd(to_m(xmm(2))))));
        CPU_EAX = (UINT32)v[k & 3];
        // The scalar conversions replace just the low element, so xmm1 is first filled with known
        // data that the comparison then expects in the upper part. The copy is repeated before
        // CVTSI2SD, because CVTSI2SS has already changed the low element.
        xmm(1) = xmm(2);
        ASSERT_EQ(exec({0xf3, 0x0f, 0x2a, 0xc8}), -1);  // CVTSI2SS xmm1, eax
        EXPECT_TRUE(same(xmm(1), from_ps(_mm_cvtsi32_ss(_mm_castsi128_ps(to_m(xmm(2))), v[k & 3]))));
        xmm(1) = xmm(2);
        ASSERT_EQ(exec({0xf2, 0x0f, 0x2a, 0xc8}), -1);  // CVTSI2SD
        EXPECT_TRUE(same(xmm(1), from_pd(_mm_cvtsi32_sd(_mm_castsi128_pd(to_m(xmm(2))), v[k & 3]))));
    }
}
