// The host x87 reference, in inline assembly so that the compiler's own
// floating-point code never comes between the instruction and its flags.

#include "host_x87.h"

// Runs x87 instructions under a chosen control word and reports each result with its status word.
// The wrappers stamped out by the macros follow one path: save the caller's control word, load cw,
// clear the flags, push the operands, execute, read the status, empty the register stack and
// restore the control word. Extended results land in value; narrower stores go zero-extended into
// bits. Wrappers share no state, and callers build cw with host_control_word.
UINT16 host_control_word(UINT8 mode, UINT8 precision) {
    // The precision field encodes 24 bits as 0, 53 as 2 and 64 as 3; 1 is reserved. A precision
    // other than 32 or 64 gets the full 64 bits.
    const UINT16 pc = precision == 32 ? 0 : precision == 64 ? 2 : 3;
    // The low six bits of 0x007F mask all exceptions, so a faulting operation delivers its default
    // response instead of trapping. Mode 3 at precision 64 gives 0x007F | 0x0200 | 0x0C00 =
    // 0x0E7F.
    return UINT16(0x007F | (pc << 8) | ((mode & 3) << 10));
}

// Two extended operands: ST(0) = a, ST(1) = b, the instruction leaves the
// result in ST(0).
#define HOST_BINARY(name, insn)                                                              \
    HostResult name(floatx80 a, floatx80 b, UINT16 cw) {                                     \
        HostResult h{};                                                                      \
        UINT16 saved;                                                                        \
        asm volatile("fnstcw %[saved]\n\tfldcw %[cw]\n\tfnclex\n\t"                          \
                     "fldt %[b]\n\tfldt %[a]\n\t" insn "\n\t"                                \
                     "fnstsw %[sw]\n\tfstpt %[r]\n\tfstp %%st(0)\n\tfldcw %[saved]"          \
                     : [r] "=m"(h.value), [sw] "=m"(h.status), [saved] "=m"(saved)           \
                     : [a] "m"(a), [b] "m"(b), [cw] "m"(cw)                                  \
                     : "memory");                                                            \
        return h;                                                                            \
    }

// Pushing b before a leaves a on top, so fsub computes a - b and fdiv a / b. Extended loads raise
// no denormal or signalling-NaN flag, so the flags belong to the instruction under test. The
// status must be read before fstpt, because that store rewrites C1. The second pop discards b: the
// calling convention expects an empty x87 stack on return. Registers are written with a doubled
// percent sign because the text is part of an asm template with operands.
HOST_BINARY(host_add, "fadd %%st(1), %%st")
HOST_BINARY(host_sub, "fsub %%st(1), %%st")
HOST_BINARY(host_mul, "fmul %%st(1), %%st")
HOST_BINARY(host_div, "fdiv %%st(1), %%st")
// C3 alone set before the step (a compare of equal values), so that a step
// that leaves the condition codes shows it.
HOST_BINARY(host_fprem, "fld1\n\tfld1\n\tfcompp\n\tfprem")
HOST_BINARY(host_fprem1, "fld1\n\tfld1\n\tfcompp\n\tfprem1")

// FPREM1 until the reduction is complete. A later step's operand is the
// previous partial remainder, which may be a denormal: its denormal flag
// belongs to that step, not to the remainder of the original operands.
HostResult host_rem(floatx80 a, floatx80 b, UINT16 cw) {
    HostResult h{};
    // Keeps the status of the first step, the only one that sees the original a.
    UINT16 saved, first;
    // Bit 0x400 is C2, which FPREM1 leaves set while the reduction is incomplete, as one step
    // lowers the exponent difference by at most 63. If the first step finishes, control jumps to
    // label 2 with its flags intact. Otherwise fnclex clears them and the loop at label 1 repeats
    // until C2 is clear, collecting only the flags of later steps. b stays in ST(1) throughout and
    // is popped at the end.
    asm volatile("fnstcw %[saved]\n\tfldcw %[cw]\n\tfnclex\n\t"
                 "fldt %[b]\n\tfldt %[a]\n\t"
                 "fprem1\n\tfnstsw %[first]\n\tfnstsw %%ax\n\ttestw $0x400, %%ax\n\tjz 2f\n\t"
                 "fnclex\n"
                 "1:\tfprem1\n\tfnstsw %%ax\n\ttestw $0x400, %%ax\n\tjnz 1b\n"
                 "2:\tfnstsw %[sw]\n\tfstpt %[r]\n\tfstp %%st(0)\n\tfldcw %[saved]"
                 : [r] "=m"(h.value), [sw] "=m"(h.status), [saved] "=m"(saved), [first] "=m"(first)
                 : [a] "m"(a), [b] "m"(b), [cw] "m"(cw)
                 : "ax", "cc", "memory");
    // Condition codes come from the last step, the flags from both parts: later steps give all but
    // the denormal flag, the first step gives its full set. With first = 0x0400 and a last status
    // of 0x0002 the result is 0; if one step was enough, removing the denormal flag and merging
    // first back in changes nothing.
    h.status = UINT16((h.status & ~float_flag_denormal) | (first & 0x3F));
    return h;
}

// With a single operand the result replaces it in ST(0), so the one popping store empties the
// stack. The status is again read ahead of that store to keep C1.
#define HOST_UNARY(name, insn)                                                               \
    HostResult name(floatx80 a, UINT16 cw) {                                                 \
        HostResult h{};                                                                      \
        UINT16 saved;                                                                        \
        asm volatile("fnstcw %[saved]\n\tfldcw %[cw]\n\tfnclex\n\t"                          \
                     "fldt %[a]\n\t" insn "\n\t"                                             \
                     "fnstsw %[sw]\n\tfstpt %[r]\n\tfldcw %[saved]"                          \
                     : [r] "=m"(h.value), [sw] "=m"(h.status), [saved] "=m"(saved)           \
                     : [a] "m"(a), [cw] "m"(cw)                                              \
                     : "memory");                                                            \
        return h;                                                                            \
    }

// fsqrt rounds to the precision set in cw, while frndint obeys only the rounding mode and ignores
// the precision field.
HOST_UNARY(host_sqrt, "fsqrt")
HOST_UNARY(host_round_to_int, "frndint")

#define HOST_COMPARE(name, insn)                                                             \
    HostResult name(floatx80 a, floatx80 b, UINT16 cw) {                                     \
        HostResult h{};                                                                      \
        UINT16 saved;                                                                        \
        asm volatile("fnstcw %[saved]\n\tfldcw %[cw]\n\tfnclex\n\t"                          \
                     "fldt %[b]\n\tfldt %[a]\n\t" insn " %%st(1)\n\t"                        \
                     "fnstsw %[sw]\n\tfstp %%st(0)\n\tfstp %%st(0)\n\tfldcw %[saved]"        \
                     : [sw] "=m"(h.status), [saved] "=m"(saved)                              \
                     : [a] "m"(a), [b] "m"(b), [cw] "m"(cw)                                  \
                     : "memory");                                                            \
        return h;                                                                            \
    }

HOST_COMPARE(host_fcom, "fcom")
HOST_COMPARE(host_fucom, "fucom")

// A store of ST(0) = a to a narrower memory format.
#define HOST_STORE(name, insn, type)                                                         \
    HostResult name(floatx80 a, UINT16 cw) {                                                 \
        HostResult h{};                                                                      \
        UINT16 saved;                                                                        \
        type out = 0;                                                                        \
        asm volatile("fnstcw %[saved]\n\tfldcw %[cw]\n\tfnclex\n\t"                          \
                     "fldt %[a]\n\t" insn " %[r]\n\t"                                        \
                     "fnstsw %[sw]\n\tfldcw %[saved]"                                        \
                     : [r] "=m"(out), [sw] "=m"(h.status), [saved] "=m"(saved)               \
                     : [a] "m"(a), [cw] "m"(cw)                                              \
                     : "memory");                                                            \
        h.bits = UINT64(out);                                                                \
        return h;                                                                            \
    }

HOST_STORE(host_to_int32, "fistpl", UINT32)
HOST_STORE(host_to_int32_truncate, "fisttpl", UINT32)
HOST_STORE(host_to_int64, "fistpll", UINT64)
HOST_STORE(host_to_int64_truncate, "fisttpll", UINT64)
HOST_STORE(host_to_float32, "fstps", UINT32)
HOST_STORE(host_to_float64, "fstpl", UINT64)

// A load of a narrower memory format into an extended register.
#define HOST_LOAD(name, insn, type)                                                          \
    HostResult name(type a, UINT16 cw) {                                                     \
        HostResult h{};                                                                      \
        UINT16 saved;                                                                        \
        asm volatile("fnstcw %[saved]\n\tfldcw %[cw]\n\tfnclex\n\t" insn " %[a]\n\t"         \
                     "fnstsw %[sw]\n\tfstpt %[r]\n\tfldcw %[saved]"                          \
                     : [r] "=m"(h.value), [sw] "=m"(h.status), [saved] "=m"(saved)           \
                     : [a] "m"(a), [cw] "m"(cw)                                              \
                     : "memory");                                                            \
        return h;                                                                            \
    }

HOST_LOAD(host_from_int32, "fildl", int32)
HOST_LOAD(host_from_int64, "fildll", int64)
HOST_LOAD(host_from_float32, "flds", float32)
HOST_LOAD(host_from_float64, "fldl", float64)
