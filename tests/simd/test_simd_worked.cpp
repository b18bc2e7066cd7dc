// Worked values: the string comparisons, CRC32, rounding immediates, dot
// products, PMOVMSKB, SSE4a bit fields, 3DNow!, POPCNT, PTEST, the masked
// store and the moves that clear or keep the upper part of a register.

#include "simd_fixture.h"

using namespace simd_test;

namespace {

XMM_REG text16(const char *s) {
    XMM_REG r = {};
    memcpy(r.ul8, s, strnlen(s, 16));
    return r;
}
XMM_REG floats(float a, float b, float c, float d) {
    XMM_REG r;
    r.f[0] = a;
    r.f[1] = b;
    r.f[2] = c;
    r.f[3] = d;
    return r;
}
UINT64 two_floats(float a, float b) {
    UINT64 v;
    float f[2] = {a, b};
    memcpy(&v, f, 8);
    return v;
}

}  // namespace

TEST_F(SimdTest, StringComparisonsWorkedValues) {
    const UINT8 flagmask = Z_FLAG | S_FLAG | C_FLAG;
    xmm(1) = text16("abc");
    xmm(2) = text16("xxbxxaxxxxxxxxxx");
    CPU_EAX = 3;
    CPU_EDX = 16;
    ASSERT_EQ(exec({0x66, 0x0f, 0x3a, 0x61, 0xca, 0x00}), -1);  // PCMPESTRI xmm1, xmm2, 0
    EXPECT_EQ(CPU_ECX, 2u);
    EXPECT_EQ(CPU_FLAGL & flagmask, C_FLAG | S_FLAG);
    EXPECT_EQ(CPU_OV, 0u);
    ASSERT_EQ(exec({0x66, 0x0f, 0x3a, 0x61, 0xca, 0x40}), -1);
    EXPECT_EQ(CPU_ECX, 5u);

    const XMM_REG t = text16("Hello World 123!");
    xmm(1) = text16("lo");
    xmm(2) = t;
    ASSERT_EQ(exec({0x66, 0x0f, 0x3a, 0x63, 0xca, 0x0c}), -1);  // PCMPISTRI equal ordered
    EXPECT_EQ(CPU_ECX, 3u);

    xmm(1) = text16("az");
    CPU_EAX = 2;
    ASSERT_EQ(exec({0x66, 0x0f, 0x3a, 0x60, 0xca, 0x04}), -1);  // PCMPESTRM ranges
    EXPECT_EQ(xmm(0).ul64[0], 0x079eu);
    EXPECT_EQ(xmm(0).ul64[1], 0u);

    xmm(1) = text16("Hxllo_World 12x!");
    CPU_EAX = 16;
    ASSERT_EQ(exec({0x66, 0x0f, 0x3a, 0x60, 0xca, 0x48}), -1);  // equal each, byte mask
    for (int i = 0; i < 16; i++) EXPECT_EQ(xmm(0).ul8[i], xmm(1).ul8[i] == t.ul8[i] ? 0xff : 0) << i;

    // explicit lengths: |EAX|, at most 16; ZF from EDX
    xmm(1) = text16("abcdefghijklmnop");
    xmm(2) = text16("abcdefghijklmnop");
    for (auto [eax, edx, len, zf] : {std::tuple<UINT32, UINT32, UINT32, bool>{(UINT32)-5, 16, 5, false},
                                     {0x80000000u, 3, 16, true}, {20, 16, 16, false}}) {
        CPU_EAX = eax;
        CPU_EDX = edx;
        ASSERT_EQ(exec({0x66, 0x0f, 0x3a, 0x61, 0xca, 0x18}), -1);  // equal each, negated valid part
        EXPECT_EQ(CPU_FLAGL & S_FLAG, len < 16 ? S_FLAG : 0) << eax;
        EXPECT_EQ((CPU_FLAGL & Z_FLAG) != 0, zf) << eax;
    }
    // no match: ECX = 16 for bytes, 8 for words, CF clear
    xmm(1) = text16("q");
    xmm(2) = t;
    ASSERT_EQ(exec({0x66, 0x0f, 0x3a, 0x63, 0xca, 0x00}), -1);
    EXPECT_EQ(CPU_ECX, 16u);
    EXPECT_EQ(CPU_FLAGL & C_FLAG, 0);
    ASSERT_EQ(exec({0x66, 0x0f, 0x3a, 0x63, 0xca, 0x01}), -1);
    EXPECT_EQ(CPU_ECX, 8u);
}

TEST_F(SimdTest, StringComparisonsMatchTheHost) {
    std::mt19937 rng(11);
    for (int k = 0; k < 400; k++) {
        XMM_REG a, b;
        for (int i = 0; i < 16; i++) {
            a.ul8[i] = (UINT8)("abcab\0xyz"[rng() % 9]);
            b.ul8[i] = (UINT8)("abcab\0xyz"[rng() % 9]);
        }
        const UINT8 mode = (UINT8)(rng() & 0x7f);
        const UINT32 la = rng() % 20, lb = rng() % 20;
        xmm(1) = a;
        xmm(2) = b;
        CPU_EAX = la;
        CPU_EDX = lb;
        ASSERT_EQ(exec({0x66, 0x0f, 0x3a, 0x61, 0xca, mode}), -1);
        const UINT32 got_i = CPU_ECX;
        const UINT8 got_f = CPU_FLAGL & SZAPC_FLAG;
        const bool got_o = CPU_OV != 0;
        ASSERT_EQ(exec({0x66, 0x0f, 0x3a, 0x60, 0xca, mode}), -1);  // PCMPESTRM
        const XMM_REG got_m = xmm(0);
        // the host, with the same constant modes reached through a switch
        const __m128i ha = to_m(a), hb = to_m(b);
        int want_i = 0, want_c = 0, want_z = 0, want_s = 0, want_o = 0;
        __m128i want_m = _mm_setzero_si128();
        switch (mode) {
#define MODE(m)                                            \
    case m:                                                \
        want_i = _mm_cmpestri(ha, la, hb, lb, m);          \
        want_c = _mm_cmpestrc(ha, la, hb, lb, m);          \
        want_z = _mm_cmpestrz(ha, la, hb, lb, m);          \
        want_s = _mm_cmpestrs(ha, la, hb, lb, m);          \
        want_o = _mm_cmpestro(ha, la, hb, lb, m);          \
        want_m = _mm_cmpestrm(ha, la, hb, lb, m);          \
        break;
#define MODE8(m) MODE(m) MODE(m + 1) MODE(m + 2) MODE(m + 3) MODE(m + 4) MODE(m + 5) MODE(m + 6) MODE(m + 7)
            MODE8(0x00) MODE8(0x08) MODE8(0x10) MODE8(0x18) MODE8(0x20) MODE8(0x28) MODE8(0x30) MODE8(0x38)
            MODE8(0x40) MODE8(0x48) MODE8(0x50) MODE8(0x58) MODE8(0x60) MODE8(0x68) MODE8(0x70) MODE8(0x78)
        }
        SCOPED_TRACE(testing::Message() << "mode " << std::hex << (int)mode << " lengths " << la << " " << lb);
        EXPECT_EQ(got_i, (UINT32)want_i);
        EXPECT_EQ((got_f & C_FLAG) != 0, want_c != 0);
        EXPECT_EQ((got_f & Z_FLAG) != 0, want_z != 0);
        EXPECT_EQ((got_f & S_FLAG) != 0, want_s != 0);
        EXPECT_EQ(got_o, want_o != 0);
        EXPECT_TRUE(same(got_m, from_m(want_m))) << hex(got_m);
    }
}

TEST_F(SimdTest, Crc32AndPopcnt) {
    const char *text = "123456789";
    memcpy(mem + lin(kDataSeg, kMem), text, 9);
    CPU_EAX = 0xffffffff;
    for (int i = 0; i < 9; i++) {
        CPU_EBX = kMem + i;
        ASSERT_EQ(exec({0xf2, 0x0f, 0x38, 0xf0, 0x07}), -1);  // CRC32 eax, byte [bx]
    }
    EXPECT_EQ(CPU_EAX, 0x1cf96d7cu);
    std::mt19937 rng(3);
    for (int k = 0; k < 32; k++) {
        const UINT32 c = rng(), v = rng();
        CPU_EAX = c;
        CPU_ECX = v;
        ASSERT_EQ(exec({0x66, 0xf2, 0x0f, 0x38, 0xf1, 0xc1}), -1);  // CRC32 eax, ecx (16-bit code)
        EXPECT_EQ(CPU_EAX, _mm_crc32_u32(c, v));
        CPU_EAX = c;
        ASSERT_EQ(exec({0xf2, 0x0f, 0x38, 0xf1, 0xc1}), -1);  // CRC32 eax, cx
        EXPECT_EQ(CPU_EAX, _mm_crc32_u16(c, (UINT16)v));
        CPU_EBP = c;
        ASSERT_EQ(exec({0xf2, 0x0f, 0x38, 0xf0, 0xe9}), -1);  // CRC32 ebp, cl
        EXPECT_EQ(CPU_EBP, _mm_crc32_u8(c, (UINT8)v));
    }
    CPU_ECX = 0;
    CPU_EAX = 0x12345678;
    ASSERT_EQ(exec({0x66, 0xf3, 0x0f, 0xb8, 0xc1}), -1);  // POPCNT eax, ecx (16-bit code)
    EXPECT_EQ(CPU_EAX, 0u);
    EXPECT_EQ(CPU_FLAGL & SZAPC_FLAG, Z_FLAG);
    CPU_ECX = 0xffff;
    CPU_EAX = 0x12345678;
    ASSERT_EQ(exec({0xf3, 0x0f, 0xb8, 0xc1}), -1);  // POPCNT ax, cx
    EXPECT_EQ(CPU_EAX, 0x12340010u);
    CPU_ECX = 0xf0f0f0f1;
    ASSERT_EQ(exec({0x66, 0xf3, 0x0f, 0xb8, 0xc1}), -1);
    EXPECT_EQ(CPU_EAX, 17u);
    EXPECT_EQ(CPU_FLAGL & SZAPC_FLAG, 0);
}

TEST_F(SimdTest, RoundingDotProductAndTestWorkedValues) {
    struct {
        UINT8 imm;
        UINT32 rc;
        float want[4];
    } rows[] = {{0, 0, {2, -2, 4, 0.0f}}, {1, 0, {2, -3, 3, -1}}, {4, 3, {2, -2, 3, -0.0f}}};
    for (const auto &r : rows) {
        CPU_MXCSR = 0x1f80 | (r.rc << 13);
        xmm(2) = floats(2.5f, -2.5f, 3.5f, -0.5f);
        ASSERT_EQ(exec({0x66, 0x0f, 0x3a, 0x08, 0xca, r.imm}), -1);  // ROUNDPS xmm1, xmm2, imm
        for (int i = 0; i < 4; i++) {
            UINT32 w;
            memcpy(&w, &r.want[i], 4);
            EXPECT_EQ(xmm(1).ul32[i], w) << "imm " << (int)r.imm << " element " << i;
        }
    }
    xmm(1) = floats(9, 9, 9, 9);
    xmm(2) = floats(2.5f, 7, 7, 7);
    ASSERT_EQ(exec({0x66, 0x0f, 0x3a, 0x0a, 0xca, 0x00}), -1);  // ROUNDSS keeps 1-3
    EXPECT_TRUE(same(xmm(1), floats(2, 9, 9, 9)));

    xmm(1) = floats(1e8f, 1, -1e8f, 1);
    xmm(2) = floats(1, 1, 1, 1);
    ASSERT_EQ(exec({0x66, 0x0f, 0x3a, 0x40, 0xca, 0xf1}), -1);  // DPPS in element order
    EXPECT_TRUE(same(xmm(1), floats(1, 0, 0, 0))) << hex(xmm(1));

    // PTEST: ZF from d AND s, CF from NOT d AND s; AF OF PF SF cleared
    struct {
        UINT64 d, s;
        UINT8 flags;
    } pt[] = {{0, 0x55, Z_FLAG}, {0x1234, 0, Z_FLAG | C_FLAG}, {0xf0, 0xf0, C_FLAG}, {0x0f, 0xff, 0}};
    for (const auto &p : pt) {
        xmm(1) = {};
        xmm(2) = {};
        xmm(1).ul64[1] = p.d;
        xmm(2).ul64[1] = p.s;
        CPU_FLAGL = S_FLAG | A_FLAG | P_FLAG;
        CPU_OV = 1;
        ASSERT_EQ(exec({0x66, 0x0f, 0x38, 0x17, 0xca}), -1);
        EXPECT_EQ(CPU_FLAGL & SZAPC_FLAG, p.flags);
        EXPECT_EQ(CPU_OV, 0u);
    }
}

TEST_F(SimdTest, ByteMasksAndMaskedStores) {
    for (int i = 0; i < 16; i++) xmm(3).ul8[i] = (i & 1) ? 0 : 0x80;
    ASSERT_EQ(exec({0x66, 0x0f, 0xd7, 0xc3}), -1);  // PMOVMSKB eax, xmm3
    EXPECT_EQ(CPU_EAX, 0x5555u);
    mm(3) = 0x0080008000800080ULL;
    ASSERT_EQ(exec({0x0f, 0xd7, 0xc3}), -1);
    EXPECT_EQ(CPU_EAX, 0x55u);
    EXPECT_EQ(exec({0x66, 0x0f, 0xd7, 0x06, 0x00, 0x02}), UD_EXCEPTION);

    // MASKMOVDQU: DS:DI, wrapping at 64K, override ignored
    for (int i = 0; i < 16; i++) xmm(1).ul8[i] = (UINT8)(0xa0 + i);
    xmm(2) = {};
    xmm(2).ul8[2] = 0x80;
    xmm(2).ul8[5] = 0xff;
    load_segreg_idx(CPU_ES_INDEX, 0x5000, GP_EXCEPTION);
    CPU_EDI = 0xfffe;
    mem[lin(kDataSeg, 0)] = 0;
    mem[lin(kDataSeg, 3)] = 0;
    ASSERT_EQ(exec({0x26, 0x66, 0x0f, 0xf7, 0xca}), -1);  // ES: MASKMOVDQU xmm1, xmm2
    EXPECT_EQ(mem[lin(kDataSeg, 0)], 0xa2);
    EXPECT_EQ(mem[lin(kDataSeg, 3)], 0xa5);
    EXPECT_EQ(mem[lin(kDataSeg, 0xfffe)], 0);
    EXPECT_EQ(CPU_EDI, 0xfffeu);
    // MASKMOVQ with an all-zero mask writes nothing
    mm(1) = ~0ULL;
    mm(2) = 0;
    CPU_EDI = 0x10;
    ASSERT_EQ(exec({0x0f, 0xf7, 0xca}), -1);
    EXPECT_EQ(mem[lin(kDataSeg, 0x10)], 0);
}

TEST_F(SimdTest, Sse4aBitFields) {
    xmm(5).ul64[0] = 0x0123456789abcdefULL;
    xmm(5).ul64[1] = 0x1111;
    xmm(0).ul64[0] = 0x77;
    ASSERT_EQ(exec({0x66, 0x0f, 0x78, 0xc5, 8, 4}), -1);  // EXTRQ xmm5, 8, 4
    EXPECT_EQ(xmm(5).ul64[0], 0xdeu);
    EXPECT_EQ(xmm(5).ul64[1], 0x1111u);
    EXPECT_EQ(xmm(0).ul64[0], 0x77u);
    xmm(5).ul64[0] = 0x0123456789abcdefULL;
    ASSERT_EQ(exec({0x66, 0x0f, 0x78, 0xc5, 0, 0}), -1);
    EXPECT_EQ(xmm(5).ul64[0], 0x0123456789abcdefULL);
    ASSERT_EQ(exec({0x66, 0x0f, 0x78, 0xc5, 0, 8}), -1);
    EXPECT_EQ(xmm(5).ul64[0], 0x000123456789abcdULL);
    // EXTRQ xmm1, xmm2: L and I from the control register
    xmm(1).ul64[0] = 0xffff0000ffff0000ULL;
    xmm(2).ul64[0] = (16u << 8) | 12;
    ASSERT_EQ(exec({0x66, 0x0f, 0x79, 0xca}), -1);
    EXPECT_EQ(xmm(1).ul64[0], 0xfffu);
    // INSERTQ xmm1, xmm2, 8, 60: only the low four bits of the field fit
    xmm(1).ul64[0] = 0;
    xmm(2).ul64[0] = 0xab;
    ASSERT_EQ(exec({0xf2, 0x0f, 0x78, 0xca, 8, 60}), -1);
    EXPECT_EQ(xmm(1).ul64[0], 0xb000000000000000ULL);
    ASSERT_EQ(exec({0xf2, 0x0f, 0x78, 0xca, 0, 0}), -1);
    EXPECT_EQ(xmm(1).ul64[0], 0xabu);
    // control form: L, I from the high quadword
    xmm(1).ul64[0] = 0xffffffffffffffffULL;
    xmm(2).ul64[0] = 0;
    xmm(2).ul64[1] = (4u << 8) | 8;
    ASSERT_EQ(exec({0xf2, 0x0f, 0x79, 0xca}), -1);
    EXPECT_EQ(xmm(1).ul64[0], 0xfffffffffffff00fULL);
    // MOVNTSS/MOVNTSD store to memory; the register forms are undefined
    xmm(1).ul64[0] = 0x1122334455667788ULL;
    ASSERT_EQ(exec({0xf2, 0x0f, 0x2b, 0x0e, 0x00, 0x02}), -1);
    UINT64 q;
    get_mem(&q, 8);
    EXPECT_EQ(q, 0x1122334455667788ULL);
    EXPECT_EQ(exec({0xf3, 0x0f, 0x2b, 0xca}), UD_EXCEPTION);
}

TEST_F(SimdTest, ThreeDNowWorkedValues) {
    struct Row {
        UINT8 suffix;
        UINT64 d, s, want;
    };
    const float nan = std::nanf("");
    const Row rows[] = {
        {0x90, two_floats(nan, 1), two_floats(1, nan), 0},                          // PFCMPGE
        {0xa4, two_floats(nan, 1), two_floats(2, nan), two_floats(2, nan)},         // PFMAX
        {0x1d, 0, two_floats(3e9f, -3e9f), 0x800000007fffffffULL},                 // PF2ID
        {0x1d, 0, two_floats(-1.5f, 0), 0x00000000ffffffffULL},
        {0x1c, 0, two_floats(40000.0f, -1.5f), 0xffffffff00007fffULL},             // PF2IW
        {0x0c, 0, 0x000000050001ffffULL, two_floats(-1, 5)},                       // PI2FW
        {0x96, 0, two_floats(2, 4), two_floats(0.5f, 0.25f)},                      // PFRCP
        {0xa6, 7, two_floats(3, 4), two_floats(3, 4)},                             // PFRCPIT1
        {0xb6, 7, two_floats(3, 4), two_floats(3, 4)},                             // PFRCPIT2
        {0xb7, 0x80004000, 0x80004000, 0x40001000},                               // PMULHRW
        {0xbf, 0x00ff, 0x01ff, 0x01ff},                                           // PAVGUSB
        {0xae, two_floats(1, 2), two_floats(5, 6), two_floats(3, 11)},             // PFACC
        {0xbb, 0, 0x1111111122222222ULL, 0x2222222211111111ULL},                  // PSWAPD
    };
    for (const Row &r : rows) {
        mm(0) = r.d;
        mm(1) = r.s;
        ASSERT_EQ(exec({0x0f, 0x0f, 0xc1, r.suffix}), -1);
        if (r.suffix == 0xa4) {
            float f[2];
            memcpy(f, &mm(0), 8);
            EXPECT_EQ(f[0], 2.0f);
            EXPECT_TRUE(std::isnan(f[1]));
        } else {
            EXPECT_EQ(mm(0), r.want) << std::hex << "suffix " << (int)r.suffix << ": " << mm(0);
        }
    }
    // memory form, one 64-bit read; PFACC mm0, mm0
    UINT64 v = two_floats(1, 2);
    put_mem(&v, 8);
    mm(0) = two_floats(10, 20);
    ASSERT_EQ(exec({0x0f, 0x0f, 0x06, 0x00, 0x02, 0x9e}), -1);  // PFADD mm0, [0200h]
    EXPECT_EQ(mm(0), two_floats(11, 22));
    mm(0) = two_floats(1, 2);
    ASSERT_EQ(exec({0x0f, 0x0f, 0xc0, 0xae}), -1);
    EXPECT_EQ(mm(0), two_floats(3, 3));
    EXPECT_EQ(exec({0x0f, 0x0d, 0xc0}), UD_EXCEPTION);  // PREFETCH register form
    EXPECT_EQ(exec({0x0f, 0x0d, 0x06, 0x00, 0x02}), -1);
}

// Loads from memory clear what the register form keeps.
TEST_F(SimdTest, MovesClearOrKeepTheUpperPart) {
    const UINT64 m[2] = {0x1111111122222222ULL, 0x3333333344444444ULL};
    struct Row {
        const char *name;
        Bytes op;
        UINT64 want_mem_hi, want_reg_lo, want_reg_hi;
    };
    // xmm1 starts as (AAAA.., BBBB..), xmm2 as (CCCC.., DDDD..)
    const UINT64 A = 0xaaaaaaaaaaaaaaaaULL, B = 0xbbbbbbbbbbbbbbbbULL, C = 0xccccccccccccccccULL,
                 D = 0xddddddddddddddddULL;
    const Row rows[] = {
        {"MOVSD", {0xf2, 0x0f, 0x10}, 0, C, B},
        {"MOVQ", {0xf3, 0x0f, 0x7e}, 0, C, B},
        {"MOVSS", {0xf3, 0x0f, 0x10}, 0, 0xcccccccc, 0},
        {"MOVLPS/MOVHLPS", {0x0f, 0x12}, B, D, B},
        {"MOVHPS/MOVLHPS", {0x0f, 0x16}, m[0], A, C},
        {"MOVDDUP", {0xf2, 0x0f, 0x12}, m[0], C, C},
        {"CVTSI2SD keeps the upper double", {0xf2, 0x0f, 0x2a}, B, 0, B},
    };
    for (const Row &r : rows) {
        put_mem(m, 16);
        xmm(1).ul64[0] = A;
        xmm(1).ul64[1] = B;
        ASSERT_EQ(exec(with_mem(r.op, 1)), -1) << r.name;
        EXPECT_EQ(xmm(1).ul64[1], r.want_mem_hi) << r.name << " memory";
        if (std::string(r.name).rfind("CVTSI2SD", 0) == 0) continue;
        xmm(1).ul64[0] = A;
        xmm(1).ul64[1] = B;
        xmm(2).ul64[0] = C;
        xmm(2).ul64[1] = D;
        ASSERT_EQ(exec(with_rr(r.op, 1, 2)), -1) << r.name;
        EXPECT_EQ(xmm(1).ul64[0], r.want_reg_lo) << r.name << " register";
        EXPECT_EQ(xmm(1).ul64[1], r.want_reg_hi) << r.name << " register";
    }
    // MOVD xmm, r32 clears bits 32-127; MOVQ2DQ with memory is undefined after entering MMX state
    CPU_EAX = 0x12345678;
    xmm(1).ul64[1] = A;
    ASSERT_EQ(exec({0x66, 0x0f, 0x6e, 0xc8}), -1);
    EXPECT_EQ(xmm(1).ul64[0], 0x12345678u);
    EXPECT_EQ(xmm(1).ul64[1], 0u);
    fst().mmxenable = 0;
    EXPECT_EQ(exec({0xf3, 0x0f, 0xd6, 0x06, 0x00, 0x02}), UD_EXCEPTION);
    EXPECT_EQ(fst().mmxenable, 1);
    // MOVNTI: memory only, 32 bits under a 16-bit operand size
    CPU_ECX = 0xdeadbeef;
    ASSERT_EQ(exec({0x0f, 0xc3, 0x0e, 0x00, 0x02}), -1);
    UINT32 d;
    get_mem(&d, 4);
    EXPECT_EQ(d, 0xdeadbeefu);
    EXPECT_EQ(exec({0x0f, 0xc3, 0xc8}), UD_EXCEPTION);
    // an odd address is no fault for the aligned moves
    put_mem(m, 16);
    ASSERT_EQ(exec({0x0f, 0x28, 0x0e, 0x01, 0x02}), -1);  // MOVAPS xmm1, [0201h]
    EXPECT_EQ(xmm(1).ul8[0], 0x22);
}

// SSE4.1 element moves: the index masks, the widths written to memory and
// INSERTPS's select and zero fields.
TEST_F(SimdTest, ElementInsertAndExtract) {
    for (int i = 0; i < 16; i++) xmm(1).ul8[i] = (UINT8)(0xf0 + i);
    CPU_EAX = 0xffffffff;
    ASSERT_EQ(exec({0x66, 0x0f, 0x3a, 0x14, 0xc8, 31}), -1);  // PEXTRB eax, xmm1, 31
    EXPECT_EQ(CPU_EAX, 0xffu);
    ASSERT_EQ(exec({0x66, 0x0f, 0x3a, 0x15, 0xc8, 9}), -1);  // PEXTRW eax, xmm1, 9
    EXPECT_EQ(CPU_EAX, 0xf3f2u);
    const UINT8 fill[8] = {0xee, 0xee, 0xee, 0xee, 0xee, 0xee, 0xee, 0xee};
    put_mem(fill, 8);
    ASSERT_EQ(exec({0x66, 0x0f, 0x3a, 0x16, 0x0e, 0x00, 0x02, 2}), -1);  // PEXTRD [0200h], xmm1, 2
    UINT8 got[8];
    get_mem(got, 8);
    EXPECT_EQ(got[0], 0xf8);
    EXPECT_EQ(got[3], 0xfb);
    EXPECT_EQ(got[4], 0xee);
    CPU_EBX = kMem;
    ASSERT_EQ(exec({0x66, 0x0f, 0x3a, 0x14, 0x4f, 0x08, 3}), -1);  // PEXTRB [bx+8], xmm1, 3
    EXPECT_EQ(mem[lin(kDataSeg, kMem + 8)], 0xf3);
    EXPECT_EQ(mem[lin(kDataSeg, kMem + 9)], 0);
    CPU_ECX = 0x1234;
    ASSERT_EQ(exec({0x66, 0x0f, 0x3a, 0x20, 0xc9, 16}), -1);  // PINSRB xmm1, ecx, 16
    EXPECT_EQ(xmm(1).ul8[0], 0x34);
    EXPECT_EQ(xmm(1).ul8[1], 0xf1);
    // INSERTPS xmm1, xmm2, C8h: element 3 of xmm2 into element 0, element 3 cleared
    xmm(1) = floats(1, 2, 3, 4);
    xmm(2) = floats(5, 6, 7, 8);
    ASSERT_EQ(exec({0x66, 0x0f, 0x3a, 0x21, 0xca, 0xc8}), -1);
    EXPECT_TRUE(same(xmm(1), floats(8, 2, 3, 0))) << hex(xmm(1));
    // PBLENDVB xmm0, xmm1: the old XMM0 is both selector and destination
    for (int i = 0; i < 16; i++) {
        xmm(0).ul8[i] = (i & 1) ? 0x80 : 0x01;
        xmm(1).ul8[i] = 0x55;
    }
    ASSERT_EQ(exec({0x66, 0x0f, 0x38, 0x10, 0xc1}), -1);
    for (int i = 0; i < 16; i++) EXPECT_EQ(xmm(0).ul8[i], (i & 1) ? 0x55 : 0x01);
    // PALIGNR on MMX registers: 8 leaves the destination, 16 clears it
    mm(1) = 0x1122334455667788ULL;
    mm(2) = 0x99aabbccddeeff00ULL;
    ASSERT_EQ(exec({0x0f, 0x3a, 0x0f, 0xca, 8}), -1);
    EXPECT_EQ(mm(1), 0x1122334455667788ULL);
    ASSERT_EQ(exec({0x0f, 0x3a, 0x0f, 0xca, 3}), -1);
    EXPECT_EQ(mm(1), 0x66778899aabbccddULL);
    ASSERT_EQ(exec({0x0f, 0x3a, 0x0f, 0xca, 16}), -1);
    EXPECT_EQ(mm(1), 0u);
}
