// The 80-bit set against the host's own x87 (test code only; x86-64 hosts):
// the same instruction bytes on the same operands under every rounding
// control give the same register or memory bits and the same exception flags.

#include <cstring>
#include <random>

#include "../cpu386/cpu_fixture.h"
#include "cpu386/ia32/instructions/fpu/fpu.h"
#include "x80_image.h"

#if defined(__x86_64__) || defined(__i386__)

namespace {

// Operands of every class: normals near each other and at the extremes,
// denormals, zeros, infinities and NaNs of both kinds.
X80 random_operand(std::mt19937_64 &rng) {
    const UINT64 r = rng();
    const UINT16 sign = (r & 1) ? 0x8000 : 0;
    UINT64 sig = rng() | 0x8000000000000000ULL;
    switch ((r >> 1) % 16) {
    case 0: return {0, sign};
    case 1: return {0x8000000000000000ULL, (UINT16)(sign | 0x7fff)};
    case 2: return {sig | 0x4000000000000000ULL, (UINT16)(sign | 0x7fff)};          // quiet NaN
    case 3: return {(sig & ~0x4000000000000000ULL) | 1, (UINT16)(sign | 0x7fff)};  // signalling
    case 4: return {sig >> (1 + (r >> 8) % 63), sign};                            // denormal
    case 5: return {sig, (UINT16)(sign | (1 + (r >> 8) % 64))};                   // tiny
    case 6: return {sig, (UINT16)(sign | (0x7ffe - (r >> 8) % 64))};              // huge
    case 7: return {sig & 0xffffffffff000000ULL, (UINT16)(sign | 0x3fff)};        // short significand
    default: return {sig, (UINT16)(sign | (0x3fff - 70 + (r >> 8) % 140))};
    }
}

struct HostResult {
    UINT8 bytes[16];
    UINT16 sw;
};

// ST0 = a, ST1 = b, then the two instruction bytes, then ST0 stored as 80 bits.
#define HOST_REG_OP(b1, b2)                                                                      \
    __asm__ volatile("fninit\n\tfldcw %[cw]\n\tfldt %[b]\n\tfldt %[a]\n\t.byte " #b1 "," #b2       \
                     "\n\tfstpt %[r]\n\tfnstsw %[sw]\n\tfninit"                                  \
                     : [r] "=m"(res.bytes), [sw] "=m"(res.sw)                                    \
                     : [a] "m"(a), [b] "m"(b), [cw] "m"(cw))
// ST0 = a, then a store to memory by mnemonic.
#define HOST_STORE(insn)                                                                          \
    __asm__ volatile("fninit\n\tfldcw %[cw]\n\tfldt %[a]\n\t" insn " %[r]\n\tfnstsw %[sw]\n\tfninit" \
                     : [r] "=m"(res.bytes), [sw] "=m"(res.sw)                                    \
                     : [a] "m"(a), [cw] "m"(cw))

enum Op { kAdd, kSub, kSubr, kMul, kDiv, kDivr, kSqrt, kRndint, kFist32, kFistp64, kFisttp32, kFst32, kFst64, kCom, kOps };

struct OpRow {
    Op op;
    const char *name;
    UINT8 code[2];   // emulator bytes (memory forms address [0200h])
    bool to_memory;  // the result is the memory operand, not ST0
    UINT size;       // bytes compared
    bool reports;    // the set reports the operation's flags
    bool cc;         // C3, C2 and C0 are compared too
};

const OpRow kOpRows[] = {
    {kAdd, "FADD ST0,ST1", {0xd8, 0xc1}, false, 10, true, false},
    {kSub, "FSUB ST0,ST1", {0xd8, 0xe1}, false, 10, true, false},
    {kSubr, "FSUBR ST0,ST1", {0xd8, 0xe9}, false, 10, true, false},
    {kMul, "FMUL ST0,ST1", {0xd8, 0xc9}, false, 10, true, false},
    {kDiv, "FDIV ST0,ST1", {0xd8, 0xf1}, false, 10, true, false},
    {kDivr, "FDIVR ST0,ST1", {0xd8, 0xf9}, false, 10, true, false},
    {kSqrt, "FSQRT", {0xd9, 0xfa}, false, 10, true, false},
    {kRndint, "FRNDINT", {0xd9, 0xfc}, false, 10, true, false},
    {kFist32, "FIST m32", {0xdb, 0x16}, true, 4, true, false},
    {kFistp64, "FISTP m64", {0xdf, 0x3e}, true, 8, true, false},
    {kFisttp32, "FISTTP m32", {0xdb, 0x0e}, true, 4, true, false},
    // real stores convert like the host but raise nothing
    {kFst32, "FST m32", {0xd9, 0x16}, true, 4, false, false},
    {kFst64, "FST m64", {0xdd, 0x16}, true, 8, false, false},
    // compares raise nothing, signalling NaNs included
    {kCom, "FCOM ST1", {0xd8, 0xd1}, false, 10, false, true},
};

HostResult host_run(Op op, const X80 &xa, const X80 &xb, UINT16 cw) {
    const long double a = ld_of(xa), b = ld_of(xb);
    HostResult res;
    memset(&res, 0, sizeof(res));
    switch (op) {
    case kAdd: HOST_REG_OP(0xd8, 0xc1); break;
    case kSub: HOST_REG_OP(0xd8, 0xe1); break;
    case kSubr: HOST_REG_OP(0xd8, 0xe9); break;
    case kMul: HOST_REG_OP(0xd8, 0xc9); break;
    case kDiv: HOST_REG_OP(0xd8, 0xf1); break;
    case kDivr: HOST_REG_OP(0xd8, 0xf9); break;
    case kSqrt: HOST_REG_OP(0xd9, 0xfa); break;
    case kRndint: HOST_REG_OP(0xd9, 0xfc); break;
    case kFist32: HOST_STORE("fistl"); break;
    case kFistp64: HOST_STORE("fistpll"); break;
    case kFisttp32: HOST_STORE("fisttpl"); break;
    case kFst32: HOST_STORE("fsts"); break;
    case kFst64: HOST_STORE("fstl"); break;
    case kCom: HOST_REG_OP(0xd8, 0xd1); break;
    case kOps: break;
    }
    return res;
}

class X87HostTest : public CpuTest {
protected:
    // A reset 80-bit set at IP 0100h with ST0 = a and ST1 = b (physical 6, 7).
    void start_with(const X80 &a, const X80 &b) {
        fpu_initialize();
        CPU_EIP = 0x100;
        CPU_STAT_HLT = 0;
        FPU_STAT_S &f = i386core.s.fpu_stat;
        f.top = 6;
        f.reg[6].d.low = a.sig;
        f.reg[6].d.high = a.se;
        f.reg[7].d.low = b.sig;
        f.reg[7].d.high = b.se;
        f.tag[6] = f.tag[7] = TAG_Valid;
    }
};

}  // namespace

TEST_F(X87HostTest, ArithmeticAndStoresMatchTheHost) {
    std::mt19937_64 rng(15);
    constexpr int kPairs = 3000;
    i386cpuid.cpu_feature = 1;
    i386cpuid.fpu_type = FPU_TYPE_SOFTFLOAT;
    CPU_CR0 &= ~(CPU_CR0_EM | CPU_CR0_TS);
    for (const OpRow &row : kOpRows) {
        int failures = 0;
        for (int rc = 0; rc < 4 && failures < 5; rc++) {
            const UINT16 cw = (UINT16)(0x037f | (rc << 10));
            for (int n = 0; n < kPairs && failures < 5; n++) {
                const X80 a = random_operand(rng);
                const X80 b = random_operand(rng);
                const HostResult want = host_run(row.op, a, b, cw);

                start_with(a, b);
                set16(0x100, cw);
                // FLDCW [0100h], the instruction (memory forms at [0200h])
                code({0xd9, 0x2e, 0x00, 0x01, row.code[0], row.code[1], 0x00, 0x02});
                if (!row.to_memory) mem[lin(CPU_CS, CPU_EIP) + 6] = 0xf4;
                const FPU_STAT_S &f = i386core.s.fpu_stat;
                run_to_hlt();
                ASSERT_EQ(vector_taken(), -1) << row.name;
                const UINT8 *got = row.to_memory ? &data8(0x200) : f.reg[6].b;
                const UINT16 flags = i386core.s.fpu_regs.status & 0x3f;
                const UINT16 want_flags = row.reports ? (want.sw & 0x3f) : 0;
                const UINT16 cc_mask = row.cc ? 0x4500 : 0;
                const bool cc_differs = ((i386core.s.fpu_regs.status ^ want.sw) & cc_mask) != 0;
                if (memcmp(got, want.bytes, row.size) != 0 || flags != want_flags || cc_differs) {
                    failures++;
                    ADD_FAILURE() << row.name << " rc " << rc << std::hex << ": a " << a.se << ":" << a.sig
                                  << " b " << b.se << ":" << b.sig << " flags " << flags << " want "
                                  << want_flags;
                }
            }
        }
    }
}

// FPREM and FPREM1 repeated while C2 asks for another step, as a library's
// fmod does, over exponent differences from 0 to 16383: the emulated loop
// ends where the host's does, after as many steps, with the same remainder,
// condition codes and flags.
namespace {

struct HostLoop {
    UINT8 bytes[10];
    UINT16 sw;
    UINT32 steps;
};

// ST0 = a, ST1 = b, the instruction repeated while C2 is set, counting steps.
#define HOST_REM_LOOP(insn)                                                                       \
    __asm__ volatile("fninit\n\tfldt %[b]\n\tfldt %[a]\n\txorl %%ecx, %%ecx\n"                \
                     "1:\t" insn "\n\tincl %%ecx\n\tfnstsw %%ax\n\ttestb $4, %%ah\n\tjnz 1b\n\t"    \
                     "fnstsw %[sw]\n\tfstpt %[r]\n\tfninit\n\tmovl %%ecx, %[n]"                       \
                     : [r] "=m"(res.bytes), [sw] "=m"(res.sw), [n] "=m"(res.steps)               \
                     : [a] "m"(a), [b] "m"(b)                                                    \
                     : "eax", "ecx", "cc", "memory")

HostLoop host_rem_loop(bool nearest, const X80 &xa, const X80 &xb) {
    const long double a = ld_of(xa), b = ld_of(xb);
    HostLoop res;
    memset(&res, 0, sizeof(res));
    if (nearest) HOST_REM_LOOP("fprem1");
    else HOST_REM_LOOP("fprem");
    return res;
}

}  // namespace

TEST_F(X87HostTest, RemainderLoopsMatchTheHost) {
    std::vector<int> diffs;
    for (int d = 0; d <= 200; d++) diffs.push_back(d);
    for (int d = 201; d < 16383; d += 97) diffs.push_back(d);
    diffs.push_back(16383);
    std::mt19937_64 rng(35);
    i386cpuid.cpu_feature = 1;
    i386cpuid.fpu_type = FPU_TYPE_SOFTFLOAT;
    CPU_CR0 &= ~(CPU_CR0_EM | CPU_CR0_TS);
    for (const bool nearest : {false, true}) {
        int failures = 0;
        for (const int d : diffs) {
            for (int n = 0; n < 4 && failures < 5; n++) {
                // a denormal divisor first, then normal ones anywhere, the
                // dividend's exponent field d above
                const int eb = n == 0 ? 0 : 1 + (int)(rng() % (0x7ffe - d - 1));
                const UINT64 sb = rng() | 0x8000000000000000ULL;
                const X80 b = {eb ? sb : sb >> (1 + rng() % 63), (UINT16)((rng() & 1 ? 0x8000 : 0) | eb)};
                const int ea = (eb ? eb : 1) + d;
                const X80 a = {rng() | 0x8000000000000000ULL, (UINT16)((rng() & 1 ? 0x8000 : 0) | ea)};
                const HostLoop want = host_rem_loop(nearest, a, b);

                start_with(a, b);
                CPU_CX = 0;
                // again: FPREM or FPREM1; INC CX; FNSTSW AX; TEST AH, 4; JNZ again
                code({0xd9, (UINT8)(nearest ? 0xf5 : 0xf8), 0x41, 0xdf, 0xe0, 0xf6, 0xc4, 0x04, 0x75, 0xf6});
                const FPU_STAT_S &f = i386core.s.fpu_stat;
                run_to_hlt();
                ASSERT_EQ(vector_taken(), -1);
                const UINT16 sw = i386core.s.fpu_regs.status;
                if (memcmp(f.reg[6].b, want.bytes, 10) != 0 || ((sw ^ want.sw) & 0x473f) != 0 ||
                    CPU_CX != want.steps) {
                    failures++;
                    ADD_FAILURE() << (nearest ? "FPREM1" : "FPREM") << " difference " << d << std::hex << ": a "
                                  << a.se << ":" << a.sig << " b " << b.se << ":" << b.sig << " status " << sw
                                  << " want " << want.sw << std::dec << " steps " << CPU_CX << " want "
                                  << want.steps;
                }
            }
        }
    }
}

#endif
