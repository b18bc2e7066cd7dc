; The exact-integer set in 32-bit protected mode: what both host-double sets
; share, and the exact 64-bit copies beside the doubles.
%include "../cpu386_pm/pm.inc"

SCR equ SCRATCH
%include "x87.inc"

; ST(0) stored as a 64-bit integer (popped)
%macro CHECK_ST_I64 2
    fistp qword [SCR + 0x10]
    CHECK dword [SCR + 0x10], %1
    CHECK dword [SCR + 0x14], %2
%endmacro

suite_main:
%include "x87_hostdbl.inc"

    CASE "FILD and FISTP keep 64 bits"
    fninit
    fild qword [i64_2p60_1]
    CHECK_ST_I64 1, 0x10000000
    ENDCASE

    CASE "80-bit images of exact integers"
    fninit
    fild qword [i64_2p60_1]
    fstp tword [SCR]
    CHECK dword [SCR], 8
    CHECK dword [SCR + 4], 0x80000000
    CHECKW [SCR + 8], 0x403b
    fld tword [SCR]
    CHECK_ST_I64 1, 0x10000000
    fild qword [i64_min]
    fstp tword [SCR]
    CHECK dword [SCR + 4], 0x80000000
    CHECKW [SCR + 8], 0xc03e
    ENDCASE

    CASE "arithmetic drops the copy"
    fninit
    fild qword [i64_2p60_1]
    fadd st0, st0
    CHECK_ST_I64 0, 0x20000000
    fild qword [i64_min]
    fchs                            ; -2^63 has no exact negation
    fstp tword [SCR]
    CHECKW [SCR + 8], 0x403e
    fild qword [i64_2p60_1]
    fchs
    CHECK_ST_I64 0xffffffff, 0xefffffff
    ENDCASE

    CASE "a stale copy is not used"
    fninit
    fild qword [i64_2p60_1]
    fincstp
    fbld [bcd_zero]
    CHECK_ST_I64 0, 0
    ENDCASE

    CASE "FIST m16 of a copy keeps its low bits"
    fninit
    fild dword [i32_70000]
    fistp word [SCR]
    CHECKW [SCR], 0x1170
    ENDCASE

    CASE "FXSAVE and FXRSTOR carry the copies"
    fninit
    fild dword [i32_m1]
    fxsave [SCR + 0x200]
    CHECK dword [SCR + 0x200 + 40], 0xffffffff
    CHECK dword [SCR + 0x200 + 44], 0xffffffff
    fabs                            ; negates a negative copy
    fxsave [SCR + 0x200]
    CHECK dword [SCR + 0x200 + 40], 1
    CHECK dword [SCR + 0x200 + 44], 0
    fabs                            ; and drops a non-negative one
    fxsave [SCR + 0x200]
    CHECK dword [SCR + 0x200 + 40], 0
    CHECK dword [SCR + 0x200 + 44], 0
    mov dword [SCR + 0x200 + 32], 0
    mov dword [SCR + 0x200 + 36], 0x43b00000    ; 2^60
    mov dword [SCR + 0x200 + 40], 1
    mov dword [SCR + 0x200 + 44], 0x10000000
    fxrstor [SCR + 0x200]
    CHECK_ST_I64 1, 0x10000000
    ENDCASE
    ret

i64_2p60_1: dq 0x1000000000000001
i64_min:    dq 0x8000000000000000
i32_70000:  dd 70000
i32_m1:     dd -1
bcd_zero:   times 10 db 0

    ROM_END
