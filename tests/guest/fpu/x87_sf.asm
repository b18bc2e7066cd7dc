; The 80-bit set in 32-bit protected mode: true extended values, exception
; flags, condition codes, C1 on push, the operand-size environment forms.
%include "../cpu386_pm/pm.inc"

SCR equ SCRATCH
%include "x87.inc"

; C3 C2 C1 C0
%macro CHECK_C3210 1
    fnstsw ax
    and eax, 0x4700
    CHECK eax, %1
%endmacro

; ST(0) stored as an extended value (popped): low and high dword, exponent word
%macro CHECK_ST_X 3
    fstp tword [SCR + 0x20]
    CHECK dword [SCR + 0x20], %1
    CHECK dword [SCR + 0x24], %2
    CHECKW [SCR + 0x28], %3
%endmacro

suite_main:

    CASE "constants carry the bits of their doubles"
    fninit
    fldl2t
    CHECK_ST_X 0xcd1b8800, 0xd49a784b, 0x4000
    fldpi
    fstp qword [SCR]
    CHECK dword [SCR], 0x54442d18
    CHECK dword [SCR + 4], 0x400921fb
    ENDCASE

    CASE "precision control is ignored"
    fninit
    fldcw [cw_single]
    fld1
    fld dword [f32_3]
    fdivp st1, st0
    CHECK_FLAGS 0x20
    CHECK_ST_X 0xaaaaaaab, 0xaaaaaaaa, 0x3ffd
    ENDCASE

    CASE "FSUB with an inexact result sets PE"
    fninit
    fld qword [f64_tiny]
    fld1
    fsub st0, st1
    CHECK_FLAGS 0x20
    ENDCASE

    CASE "FSQRT"
    fninit
    fld dword [f32_2]
    fsqrt
    CHECK_FLAGS 0x20
    CHECK_ST_X 0xf9de6484, 0xb504f333, 0x3fff
    ENDCASE

    CASE "masked zero divide gives an infinity"
    fninit
    fld1
    fchs
    fdiv dword [zero]
    CHECK_FLAGS 0x04
    CHECK_ST_X 0, 0x80000000, 0xffff
    ENDCASE

    CASE "FCOM against an empty register"
    fninit
    fld1
    fcom st1
    CHECK_CC C_C3 | C_C2 | C_C0
    CHECK_FLAGS 0
    ENDCASE

    CASE "compares with a NaN are unordered"
    fninit
    fld tword [x80_qnan]
    fld1
    fcom st1
    CHECK_CC C_C3 | C_C2 | C_C0
    fucomi st0, st1
    CHECK_ZPC 0x45
    CHECK_FLAGS 0
    ENDCASE

    CASE "FXAM classes"
    fninit
    fxam
    CHECK_C3210 C_C3 | C_C0         ; empty
    fld1
    fchs
    fstp st0
    fdecstp
    fxam
    CHECK_C3210 C_C3 | C_C1 | C_C0  ; empty, with the stale sign
    fninit
    fld tword [x80_inf]
    fxam
    CHECK_C3210 C_C2 | C_C0
    fld tword [x80_qnan]
    fxam
    CHECK_C3210 C_C0
    fld tword [x80_denormal]
    fxam
    CHECK_C3210 C_C2
    fldz
    fxam
    CHECK_C3210 C_C3
    fld1
    fchs
    fxam
    CHECK_C3210 C_C2 | C_C1
    ENDCASE

    CASE "integer stores"
    fninit
    fld dword [f32_40000]
    fist word [SCR]
    CHECKW [SCR], 0x9c40
    CHECK_FLAGS 0
    fld dword [f32_m3e10]
    fist dword [SCR]
    CHECK dword [SCR], 0x80000000
    CHECK_FLAGS 0x01
    fninit
    fldcw [cw_down]
    fld dword [f32_m1_5]
    fisttp dword [SCR]
    CHECK dword [SCR], -1
    fld dword [f32_m1_5]
    fistp dword [SCR]
    CHECK dword [SCR], -2
    ENDCASE

    CASE "FRNDINT by the rounding control"
    fninit
    fld dword [f32_2_5]
    frndint
    CHECK_ST_INT 2
    fldcw [cw_up]
    fld dword [f32_2_5]
    frndint
    fldcw [cw_nearest]
    CHECK_ST_INT 3
    ENDCASE

    CASE "FPREM and FPREM1"
    fninit
    fild word [i16_2]
    fild word [i16_7]
    fprem
    CHECK_C3210 C_C3 | C_C1         ; quotient 3
    CHECK_ST_INT 1
    fninit
    fild word [i16_2]
    fild word [i16_5]
    fprem1                          ; 2.5 rounds to the even 2
    CHECK_C3210 C_C3
    CHECK_ST_INT 1
    fninit
    fild word [i16_2]
    fild word [i16_7]
    fprem1                          ; 3.5 rounds to the even 4
    CHECK_C3210 C_C0
    CHECK_ST_INT -1
    ENDCASE

    CASE "an fmod loop repeats FPREM while C2 is set: 1e30 mod 3"
    fninit
    fild word [i16_3]
    fld qword [f64_1e30]
    xor ecx, ecx
%$again:
    fprem
    inc ecx
    fnstsw ax
    test ah, 4
    jnz %$again
    CHECK ecx, 2                    ; exponent difference 98, then 61: complete
    CHECK_C3210 C_C1 | C_C0         ; the quotient's low bits: 5
    CHECK_ST_INT 1
    ENDCASE

    CASE "FSCALE truncates the factor"
    fninit
    fld dword [f32_1_5]
    fld dword [f32_3]
    fscale
    CHECK_ST_INT 6
    fstp st0
    fld dword [f32_m1_9]
    fld dword [f32_3]
    fscale
    fstp qword [SCR]
    CHECK dword [SCR + 4], 0x3ff80000
    ENDCASE

    CASE "FXTRACT"
    fninit
    fld dword [f32_12]
    fxtract
    fstp qword [SCR]
    CHECK dword [SCR + 4], 0x3ff80000
    CHECK_ST_INT 3
    ENDCASE

    CASE "FBLD of eighteen nines"
    fninit
    fbld [bcd_nines]
    fistp qword [SCR]
    CHECK dword [SCR], 0x589c0001
    CHECK dword [SCR + 4], 0xf21f494c
    ENDCASE

    CASE "C1 on push, FPTAN with TOP 0"
    fninit
    fld1
    CHECK_C1 C_C1                   ; TOP wrapped from 0
    fld1
    CHECK_C1 0
    fninit
    fnstenv [SCR]
    or dword [SCR + 4], C_C2
    fldenv [SCR]
    fptan
    fnstsw ax
    and eax, C_C1 | C_C2
    CHECK eax, C_C1
    ENDCASE

    CASE "the environment form follows the operand size"
    fninit
    fld1
    mov edi, SCR
    mov ecx, 8
    mov eax, 0x5a5a5a5a
    rep stosd
    o16 fnstenv [SCR]
    CHECKW [SCR], 0x037f
    CHECKW [SCR + 2], 0x3a00        ; TOP 7, C1
    CHECKW [SCR + 4], 0x3fff
    CHECK dword [SCR + 6], 0x5a5a5a5a
    CHECKW [SCR + 12], 0x5a5a
    CHECK dword [SCR + 20], 0x5a5a5a5a
    fnstenv [SCR]
    CHECK dword [SCR], 0x037f
    CHECK dword [SCR + 8], 0x3fff
    CHECK dword [SCR + 12], 0x5a5a5a5a
    ENDCASE

    CASE "FNSAVE and FRSTOR with the 16-bit form keep special tags"
    fninit
    fld dword [f32_12]
    fnstenv [SCR]
    mov dword [SCR + 8], 0xbfff     ; ST0 special
    fldenv [SCR]
    o16 fnsave [SCR + 0x100]
    CHECKW [SCR + 0x104], 0xbfff
    CHECKW [SCR + 0x100 + 14 + 8], 0x4002
    o16 frstor [SCR + 0x100]
    CHECK_TAGS 0xbfff
    CHECK_ST_INT 12
    ENDCASE

    CASE "FXSAVE register slots hold the ten bytes"
    fninit
    fld1
    mov edi, SCR + 0x200
    mov ecx, 128
    mov eax, 0x5a5a5a5a
    rep stosd
    fxsave [SCR + 0x200]
    CHECK dword [SCR + 0x200 + 32], 0
    CHECK dword [SCR + 0x200 + 36], 0x80000000
    CHECKW [SCR + 0x200 + 40], 0x3fff
    CHECKW [SCR + 0x200 + 42], 0x5a5a
    ENDCASE
    ret

zero:       dd 0.0
f32_1_5:    dd 1.5
f32_m1_5:   dd -1.5
f32_2:      dd 2.0
f32_2_5:    dd 2.5
f32_3:      dd 3.0
f32_12:     dd 12.0
f32_m1_9:   dd -1.9
f32_40000:  dd 40000.0
f32_m3e10:  dd -3.0e10
f64_tiny:   dq 1.0e-30
f64_1e30:   dq 1.0e30
i16_2:      dw 2
i16_3:      dw 3
i16_5:      dw 5
i16_7:      dw 7
x80_inf:    dq 0x8000000000000000
            dw 0x7fff
x80_qnan:   dq 0xc000000000000000
            dw 0x7fff
x80_denormal: dq 1
            dw 0
bcd_nines:  times 9 db 0x99
            db 0x80
cw_single:  dw 0x007f
cw_down:    dw 0x077f
cw_up:      dw 0x0b7f
cw_nearest: dw 0x037f

    ROM_END
