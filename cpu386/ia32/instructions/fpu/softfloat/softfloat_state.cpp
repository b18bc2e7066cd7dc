// Soft-float kit: the process-wide rounding mode, flags and precision.

#include "cpu386/ia32/instructions/fpu/softfloat/softfloat.h"

UINT8 float_rounding_mode = float_round_nearest_even;
UINT8 float_exception_flags = 0;
UINT8 floatx80_rounding_precision = 80;
flag float_rounded_up = false;
