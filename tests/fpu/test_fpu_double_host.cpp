// The host-double sets' 80-bit conversions and FRNDINT, and every computing
// set's F2XM1, FYL2XP1 and FYL2X near 0 and 1, against the host's own x87
// (test code only; x86 hosts). Operands live at [0200h], results at [0210h].

#include <cmath>
#include <cstring>
#include <random>

#include "../cpu386/cpu_fixture.h"
#include "cpu386/ia32/instructions/fpu/fpu.h"
#include "x80_image.h"

#if defined(__x86_64__) || defined(__i386__)

namespace {

UINT64 bits_of(double d) {
    UINT64 b;
    memcpy(&b, &d, 8);
    return b;
}

// The host's conversions, on the x87 itself with every exception masked.
UINT64 host_x80_to_f64(const X80 &x) {
    const long double a = ld_of(x);
    UINT64 r;
    __asm__ volatile("fninit\n\tfldt %[a]\n\tfstpl %[r]\n\tfninit" : [r] "=m"(r) : [a] "m"(a) : "memory");
    return r;
}
X80 host_f64_to_x80(UINT64 d) {
    long double r;
    __asm__ volatile("fninit\n\tfldl %[a]\n\tfstpt %[r]\n\tfninit" : [r] "=m"(r) : [a] "m"(d) : "memory");
    return x80_of(r);
}
UINT64 host_frndint(UINT64 d, UINT16 cw) {
    UINT64 r;
    __asm__ volatile("fninit\n\tfldcw %[cw]\n\tfldl %[a]\n\tfrndint\n\tfstpl %[r]\n\tfninit"
                     : [r] "=m"(r)
                     : [a] "m"(d), [cw] "m"(cw)
                     : "memory");
    return r;
}

// 80-bit images of every class: zeros, denormals and pseudo-denormals,
// normals inside, at the edges of and beyond the double range (denormal
// results, rounding up to infinity), infinities, quiet and signalling NaNs,
// and the encodings the processor refuses.
std::vector<X80> x80_cases() {
    std::vector<X80> v;
    const UINT64 top = 0x8000000000000000ULL;
    for (UINT16 s : {0, 0x8000}) {
        const X80 fixed[] = {
            {0, 0},
            {1, 0},                                     // 80-bit denormal
            {top | 5, 0},                               // pseudo-denormal
            {top, 0x3fff},                              // 1
            {top | 0x400, 0x3fff},                      // 1 + half an ulp: to even
            {top | 0xc00, 0x3fff},                      // 1 + 1.5 ulp: up
            {top | 0x401, 0x3fff},
            {0xfffffffffffff800ULL, 0x43fe},            // the largest double
            {0xfffffffffffffc00ULL, 0x43fe},            // rounds up to infinity
            {top, 0x43ff},                              // 2^1024
            {top, 0x7ffe},
            {top, 0x3c01},                              // the smallest normal double
            {0xfffffffffffff800ULL, 0x3c00},            // the largest denormal double
            {top, 0x3bcd},                              // 2^-1074
            {top, 0x3bcc},                              // 2^-1075: a tie to zero
            {top | 1, 0x3bcc},                          // just above it: 2^-1074
            {0xc000000000000000ULL, 0x3bd0},            // 1.5 * 2^-1071
            {top, 0x0001},
            {top, 0x7fff},                              // infinity
            {0xc000000000000000ULL, 0x7fff},            // quiet NaN
            {0xc0000000000007ffULL, 0x7fff},            // payload below the double's
            {0xd234567812345678ULL, 0x7fff},
            {top | 1, 0x7fff},                          // signalling NaN
            {0x9234567812345678ULL, 0x7fff},
            {0, 0x7fff},                                // pseudo-infinity
            {0x4000000000000000ULL, 0x7fff},            // pseudo-NaN
            {0x0000000000000005ULL, 0x403e},            // unnormal
            {0, 0x3fff},                                // pseudo-zero
        };
        for (X80 x : fixed) {
            x.se |= s;
            v.push_back(x);
        }
    }
    std::mt19937_64 rng(80);
    for (int i = 0; i < 2000; i++) {
        const UINT64 r = rng();
        const int e = (int)(0x3bc0 + (r >> 8) % (0x4410 - 0x3bc0));  // the double range and beyond
        v.push_back({rng() | top, (UINT16)((r & 1 ? 0x8000 : 0) | e)});
    }
    return v;
}

// Doubles of every class.
std::vector<UINT64> f64_cases() {
    std::vector<UINT64> v;
    for (UINT64 s : {0ULL, 0x8000000000000000ULL}) {
        for (UINT64 b : {0x0ULL, 0x1ULL, 0x000fffffffffffffULL, 0x0000000012345678ULL, 0x0010000000000000ULL,
                         0x3ff0000000000000ULL, 0x7fefffffffffffffULL, 0x7ff0000000000000ULL,
                         0x7ff8000000000000ULL, 0x7ff8000000000123ULL, 0x7ff0000000000001ULL,
                         0x7ff4567812345678ULL})
            v.push_back(s | b);
    }
    std::mt19937_64 rng(64);
    for (int i = 0; i < 2000; i++) v.push_back(rng());
    return v;
}

// An exact integer image below 2^63 in magnitude, other than zero: the
// exact-integer set keeps it through the register.
bool exact_integer(const X80 &x) {
    const int k = (x.se & 0x7fff) - 0x3fff;
    if (!(x.sig >> 63) || k < 0 || k > 63) return false;
    if (k < 63 && (x.sig << (k + 1))) return false;
    return k < 63 || ((x.se & 0x8000) && x.sig == 0x8000000000000000ULL);
}

class X87DoubleHostTest : public CpuTest {
protected:
    void use_set(UINT8 type) {
        i386cpuid.cpu_feature = 1;
        i386cpuid.fpu_type = type;
        CPU_CR0 &= ~(CPU_CR0_EM | CPU_CR0_TS);
    }
    // Runs the bytes from a reset x87 and a fresh IP; true when no exception came.
    bool exec(std::initializer_list<UINT8> bytes) {
        fpu_initialize();
        CPU_EIP = 0x100;
        CPU_STAT_HLT = 0;
        code(bytes);
        run_to_hlt();
        return vector_taken() == -1;
    }
    void put(UINT32 off, const void *p, size_t n) { memcpy(&data8(off), p, n); }
    void get(UINT32 off, void *p, size_t n) { memcpy(p, &data8(off), n); }
};

const UINT8 kDoubleSets[] = {FPU_TYPE_HOSTDBL, FPU_TYPE_HOSTDBL2};

}  // namespace

// FLD m80 then FSTP m64, FLD m64 then FSTP m80, and the FLD m80, FSTP m80
// round trip, as the host converts: to the nearest double, infinities and
// NaNs kept (quiet, sign and payload), the range's ends saturating, double
// denormals normalized; only the exact-integer set's integers come back whole.
TEST_F(X87DoubleHostTest, EightyBitImagesConvertAsTheHost) {
    const std::vector<X80> xs = x80_cases();
    const std::vector<UINT64> ds = f64_cases();
    for (UINT8 type : kDoubleSets) {
        SCOPED_TRACE(testing::Message() << "FPU_TYPE " << (int)type);
        use_set(type);
        int failures = 0;
        for (const X80 &x : xs) {
            if (failures >= 8) break;
            put(0x200, &x.sig, 8);
            put(0x208, &x.se, 2);
            // FLD m80 [0200h]; FSTP m64 [0210h]
            ASSERT_TRUE(exec({0xdb, 0x2e, 0x00, 0x02, 0xdd, 0x1e, 0x10, 0x02}));
            UINT64 got;
            get(0x210, &got, 8);
            const UINT64 want = host_x80_to_f64(x);
            // FLD m80 [0200h]; FSTP m80 [0210h]
            ASSERT_TRUE(exec({0xdb, 0x2e, 0x00, 0x02, 0xdb, 0x3e, 0x10, 0x02}));
            X80 back;
            get(0x210, &back.sig, 8);
            get(0x218, &back.se, 2);
            X80 want_back = host_f64_to_x80(want);
            if (type == FPU_TYPE_HOSTDBL2 && exact_integer(x)) want_back = x;
            if (got != want || back.sig != want_back.sig || back.se != want_back.se) {
                failures++;
                ADD_FAILURE() << std::hex << "image " << x.se << ":" << x.sig << " gives " << got << " want " << want
                              << ", back " << back.se << ":" << back.sig << " want " << want_back.se << ":"
                              << want_back.sig;
            }
        }
        for (const UINT64 d : ds) {
            if (failures >= 8) break;
            put(0x200, &d, 8);
            // FLD m64 [0200h]; FSTP m80 [0210h]
            ASSERT_TRUE(exec({0xdd, 0x06, 0x00, 0x02, 0xdb, 0x3e, 0x10, 0x02}));
            X80 got;
            get(0x210, &got.sig, 8);
            get(0x218, &got.se, 2);
            const X80 want = host_f64_to_x80(d);
            if (got.sig != want.sig || got.se != want.se) {
                failures++;
                ADD_FAILURE() << std::hex << "double " << d << " gives " << got.se << ":" << got.sig << " want "
                              << want.se << ":" << want.sig;
            }
        }
    }
}

// FRNDINT under each rounding control: values from 2^52 up are integers
// already and stay as they are, beyond 2^63 too; zeros keep their sign,
// infinities and NaNs stay.
TEST_F(X87DoubleHostTest, FrndintAsTheHost) {
    std::vector<double> vs = {0.0, -0.0, 0.3, -0.3, 0.5, -0.5, 1.5, 2.5, -2.5, 4503599627370495.5,
                              4503599627370496.0, -4503599627370497.0, 9007199254740993.0, 9.2233720368547758e18,
                              -9.2233720368547758e18, 1.8446744073709552e19, -1e300, 1e308, INFINITY, -INFINITY,
                              NAN, -NAN};
    std::mt19937_64 rng(52);
    for (int i = 0; i < 500; i++) {
        const double m = std::ldexp((double)(rng() >> 11), -53);
        vs.push_back(std::ldexp(rng() & 1 ? -m : m, (int)(rng() % 140) - 20));
    }
    for (UINT8 type : kDoubleSets) {
        use_set(type);
        for (int rc = 0; rc < 4; rc++) {
            const UINT16 cw = (UINT16)(0x037f | (rc << 10));
            set16(0x220, cw);
            for (const double v : vs) {
                put(0x200, &v, 8);
                // FLDCW [0220h]; FLD m64 [0200h]; FRNDINT; FSTP m64 [0210h]
                ASSERT_TRUE(exec({0xd9, 0x2e, 0x20, 0x02, 0xdd, 0x06, 0x00, 0x02, 0xd9, 0xfc, 0xdd, 0x1e, 0x10, 0x02}));
                UINT64 got;
                get(0x210, &got, 8);
                EXPECT_EQ(got, host_frndint(bits_of(v), cw))
                    << "FPU_TYPE " << (int)type << " RC " << rc << " of " << v;
            }
        }
    }
}

// F2XM1 and FYL2XP1 at +-2^-k and FYL2X at 1 + 2^-k and 1 - 2^-k, k = 1 to
// 60, within one unit in the last place of the double that the host's
// extended result rounds to, in every computing set; at +-0 (FYL2X at 1)
// exactly the host's signed zero. The host-double sets take the operands as
// doubles, so there FYL2X reaches only k = 52.
TEST_F(X87DoubleHostTest, PowersAndLogarithmsNearZeroAndOne) {
    struct Op {
        const char *name;
        UINT8 opcode;  // D9 xx
        bool log;      // FLD1 below the operand, popped onto it
        bool near_one;
    };
    const Op ops[] = {
        {"F2XM1", 0xf0, false, false},
        {"FYL2XP1", 0xf9, true, false},
        {"FYL2X", 0xf1, true, true},
    };
    for (UINT8 type : {FPU_TYPE_SOFTFLOAT, FPU_TYPE_HOSTDBL, FPU_TYPE_HOSTDBL2}) {
        use_set(type);
        for (const Op &op : ops) {
            for (int k = 0; k <= 60; k++) {
                for (const int sign : {1, -1}) {
                    if (op.near_one && type != FPU_TYPE_SOFTFLOAT && k > 52) continue;
                    const long double e = k ? std::ldexp(1.0L, -k) : 0.0L;
                    const long double x = op.near_one ? 1.0L + sign * e : sign * e;
                    long double host;
                    switch (op.opcode) {
                    case 0xf0:
                        __asm__ volatile("fninit\n\tfldt %[x]\n\tf2xm1\n\tfstpt %[r]\n\tfninit"
                                         : [r] "=m"(host) : [x] "m"(x) : "memory");
                        break;
                    case 0xf9:
                        __asm__ volatile("fninit\n\tfld1\n\tfldt %[x]\n\tfyl2xp1\n\tfstpt %[r]\n\tfninit"
                                         : [r] "=m"(host) : [x] "m"(x) : "memory");
                        break;
                    default:
                        __asm__ volatile("fninit\n\tfld1\n\tfldt %[x]\n\tfyl2x\n\tfstpt %[r]\n\tfninit"
                                         : [r] "=m"(host) : [x] "m"(x) : "memory");
                        break;
                    }
                    const double want = (double)host;
                    const X80 xi = x80_of(x);
                    put(0x200, &xi.sig, 8);
                    put(0x208, &xi.se, 2);
                    const double xd = (double)x;
                    put(0x220, &xd, 8);
                    // [FLD1]; FLD m80 [0200h] or FLD m64 [0220h]; the operation; FSTP m64 [0210h]
                    std::vector<UINT8> bytes;
                    if (op.log) bytes = {0xd9, 0xe8};
                    if (type == FPU_TYPE_SOFTFLOAT) bytes.insert(bytes.end(), {0xdb, 0x2e, 0x00, 0x02});
                    else bytes.insert(bytes.end(), {0xdd, 0x06, 0x20, 0x02});
                    bytes.insert(bytes.end(), {0xd9, op.opcode, 0xdd, 0x1e, 0x10, 0x02});
                    fpu_initialize();
                    CPU_EIP = 0x100;
                    CPU_STAT_HLT = 0;
                    UINT32 a = lin(CPU_CS, CPU_EIP);
                    for (UINT8 b : bytes) mem[a++] = b;
                    mem[a] = 0xf4;
                    run_to_hlt();
                    ASSERT_EQ(vector_taken(), -1);
                    double got;
                    get(0x210, &got, 8);
                    if (k == 0) {
                        EXPECT_EQ(bits_of(got), bits_of(want)) << op.name << " FPU_TYPE " << (int)type << " at "
                                                               << (double)x << ": " << got << " want " << want;
                        continue;
                    }
                    const double ulp = std::nextafter(std::fabs(want), INFINITY) - std::fabs(want);
                    EXPECT_LE(std::fabs(got - want), ulp)
                        << op.name << " FPU_TYPE " << (int)type << " at " << (op.near_one ? "1 + " : "")
                        << sign << " * 2^-" << k << ": " << got << " want " << want;
                }
            }
        }
    }
}

#endif
