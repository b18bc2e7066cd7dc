// Processor exceptions and interrupt delivery.
#pragma once

#include "common/vq7types.h"

enum {
    DE_EXCEPTION = 0,
    DB_EXCEPTION = 1,
    NMI_EXCEPTION = 2,
    BP_EXCEPTION = 3,
    OF_EXCEPTION = 4,
    BR_EXCEPTION = 5,
    UD_EXCEPTION = 6,
    NM_EXCEPTION = 7,
    DF_EXCEPTION = 8,
    CPU_SEGMENT_OVERRUN_EXCEPTION = 9,
    TS_EXCEPTION = 10,
    NP_EXCEPTION = 11,
    SS_EXCEPTION = 12,
    GP_EXCEPTION = 13,
    PF_EXCEPTION = 14,
    RESERVED_15 = 15,
    MF_EXCEPTION = 16,
    AC_EXCEPTION = 17,
    MC_EXCEPTION = 18,
    XF_EXCEPTION = 19,
    EXCEPTION_NUM = 20,
};

enum {
    INTR_TYPE_SOFTINTR = -1,
    INTR_TYPE_EXTINTR = 0,
    INTR_TYPE_EXCEPTION = 1,
};

extern const char *const exception_str[EXCEPTION_NUM];

// Raises exception num; leaves the current instruction through the run loop.
[[noreturn]] void exception(int num, int error_code);

// One interrupt transfer; returns when it is done.
void interrupt(int num, int intrtype, int errorp, int error_code);

#define EXCEPTION(num, err) exception((num), (err))
