// The host's x87 as the reference for the soft-float kit: every call loads
// the given control word (all exceptions masked), runs one instruction on
// clean flags and returns the result with the status word it left.
#pragma once

#include "cpu386/ia32/instructions/fpu/softfloat/softfloat.h"

#if !defined(__x86_64__)
#error "the soft-float tests compare with the host x87 of an x86-64 machine"
#endif

struct HostResult {
    floatx80 value;
    UINT64 bits;  // integer and narrow-float results
    UINT16 status;
};

// Control word for a kit rounding mode and rounding precision (32, 64, 80).
UINT16 host_control_word(UINT8 mode, UINT8 precision);

HostResult host_add(floatx80 a, floatx80 b, UINT16 cw);
HostResult host_sub(floatx80 a, floatx80 b, UINT16 cw);
HostResult host_mul(floatx80 a, floatx80 b, UINT16 cw);
HostResult host_div(floatx80 a, floatx80 b, UINT16 cw);
HostResult host_sqrt(floatx80 a, UINT16 cw);
HostResult host_rem(floatx80 a, floatx80 b, UINT16 cw);  // FPREM1 until complete
// One FPREM or FPREM1 step, with C3 alone set before it.
HostResult host_fprem(floatx80 a, floatx80 b, UINT16 cw);
HostResult host_fprem1(floatx80 a, floatx80 b, UINT16 cw);
HostResult host_round_to_int(floatx80 a, UINT16 cw);
// FCOM (any NaN invalid) and FUCOM (only a signalling one): C3, C2, C0.
HostResult host_fcom(floatx80 a, floatx80 b, UINT16 cw);
HostResult host_fucom(floatx80 a, floatx80 b, UINT16 cw);

HostResult host_to_int32(floatx80 a, UINT16 cw);
HostResult host_to_int32_truncate(floatx80 a, UINT16 cw);
HostResult host_to_int64(floatx80 a, UINT16 cw);
HostResult host_to_int64_truncate(floatx80 a, UINT16 cw);
HostResult host_to_float32(floatx80 a, UINT16 cw);
HostResult host_to_float64(floatx80 a, UINT16 cw);
HostResult host_from_int32(int32 a, UINT16 cw);
HostResult host_from_int64(int64 a, UINT16 cw);
HostResult host_from_float32(float32 a, UINT16 cw);
HostResult host_from_float64(float64 a, UINT16 cw);
