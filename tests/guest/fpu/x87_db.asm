; The host-double set in 32-bit protected mode: what both host-double sets
; share, and the losses the exact-integer set avoids.
%include "../cpu386_pm/pm.inc"

SCR equ SCRATCH
%include "x87.inc"

suite_main:
%include "x87_hostdbl.inc"

    CASE "64-bit integers are rounded to the double"
    fninit
    fild qword [i64_2p60_1]
    fistp qword [SCR]
    CHECK dword [SCR], 0
    CHECK dword [SCR + 4], 0x10000000
    ENDCASE

    CASE "FXSAVE register slots hold the double"
    fninit
    fld1
    fxsave [SCR + 0x200]
    CHECK dword [SCR + 0x200 + 32], 0
    CHECK dword [SCR + 0x200 + 36], 0x3ff00000
    CHECK dword [SCR + 0x200 + 40], 0x0000ffff
    CHECK dword [SCR + 0x200 + 44], 0
    ENDCASE
    ret

i64_2p60_1: dq 0x1000000000000001

    ROM_END
