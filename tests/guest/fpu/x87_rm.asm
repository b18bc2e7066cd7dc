; The x87 unit in real mode, with values every computing set gives alike:
; FNINIT, loads and stores of every width, the arithmetic forms, compares,
; FNSTSW, #NM and #MF with their CR0 bits, FWAIT, FNSAVE/FRSTOR in the 16-bit
; form.
%include "rm.inc"

SCR equ 0x100
%include "x87.inc"

suite_main:

    CASE "FNINIT state"
    fninit
    fnstsw ax
    movzx eax, ax
    CHECK eax, 0
    fnstcw [SCR]
    CHECKW [SCR], 0x037f
    CHECK_TAGS 0xffff
    ENDCASE

    CASE "FNSTSW AX keeps the upper half of EAX"
    fninit
    mov eax, 0x12345678
    fnstsw ax
    CHECK eax, 0x12340000
    ENDCASE

    CASE "loads and stores of every width"
    fninit
    fld dword [cs:f32_1_5]
    fst qword [SCR]
    CHECK dword [SCR], 0
    CHECK dword [SCR + 4], 0x3ff80000
    fstp dword [SCR + 8]
    CHECK dword [SCR + 8], 0x3fc00000
    fld qword [cs:f64_m2_25]
    fstp dword [SCR]
    CHECK dword [SCR], 0xc0100000
    fild word [cs:i16_m3]
    fistp dword [SCR]
    CHECK dword [SCR], -3
    fild dword [cs:i32_100000]
    fist word [SCR]                 ; within 32 bits: the low 16 bits
    CHECKW [SCR], 0x86a0
    fistp qword [SCR]
    CHECK dword [SCR], 100000
    CHECK dword [SCR + 4], 0
    fild qword [cs:i64_big]
    fistp qword [SCR]
    CHECK dword [SCR], 3
    CHECK dword [SCR + 4], 0x100
    fld tword [cs:f80_one]
    fstp tword [SCR]
    CHECK dword [SCR], 0
    CHECK dword [SCR + 4], 0x80000000
    CHECKW [SCR + 8], 0x3fff
    fbld [cs:bcd_m12345]
    fist dword [SCR]
    CHECK dword [SCR], -12345
    fbstp [SCR]
    CHECK dword [SCR], 0x00012345
    CHECK dword [SCR + 4], 0
    CHECKW [SCR + 8], 0x8000
    ENDCASE

    CASE "register forms"
    fninit
    fild word [cs:i16_10]           ; 10
    fild word [cs:i16_4]            ; 4 10
    fadd st0, st1                   ; 14 10
    fsub st1, st0                   ; 14 -4
    fsubr st0, st1                  ; -18 -4
    fmul st1, st0                   ; -18 72
    fdivr st0, st1                  ; -4 72
    fdiv st1, st0                   ; -4 -18
    fsubrp st1, st0                 ; ST1 = ST0 - ST1: 14
    CHECK_ST_INT 14
    fild word [cs:i16_10]
    fild word [cs:i16_4]
    fsubp st1, st0                  ; 10 - 4
    CHECK_ST_INT 6
    fild word [cs:i16_10]
    fild word [cs:i16_4]
    fdivrp st1, st0                 ; 4 / 10 * 10 below
    fimul word [cs:i16_10]
    CHECK_ST_INT 4
    fild word [cs:i16_10]
    fild word [cs:i16_4]
    fdivp st1, st0                  ; 10 / 4
    fmul dword [cs:f32_4]
    CHECK_ST_INT 10
    fild word [cs:i16_10]
    fild word [cs:i16_4]
    faddp st1, st0
    fild word [cs:i16_4]
    fmulp st1, st0
    CHECK_ST_INT 56
    fnstsw ax
    and eax, 0x3800
    CHECK eax, 0                    ; every push was popped
    ENDCASE

    CASE "memory forms"
    fninit
    fild word [cs:i16_10]
    fadd dword [cs:f32_1_5]         ; 11.5
    fsub qword [cs:f64_m2_25]       ; 13.75
    fmul dword [cs:f32_4]           ; 55
    fsubr dword [cs:f32_4]          ; -51
    fdiv qword [cs:f64_m2_25]       ; 22.666.. * -2.25 below
    fmul qword [cs:f64_m2_25]
    CHECK_ST_INT -51
    fild word [cs:i16_4]
    fdivr dword [cs:f32_4]          ; 1
    fiadd word [cs:i16_10]          ; 11
    fisub dword [cs:i32_100000]     ; -99989
    fisubr word [cs:i16_m3]         ; 99986
    fidiv word [cs:i16_m3]          ; -33328.67
    fimul dword [cs:i32_m3]         ; 99986
    fidivr word [cs:i16_m3]         ; tiny
    fidivr dword [cs:i32_m3]        ; 99986
    CHECK_ST_INT 99986
    ENDCASE

    CASE "compares and FCOMI"
    fninit
    fild word [cs:i16_4]
    fild word [cs:i16_10]           ; 10 4
    fcom st1
    CHECK_CC 0                      ; greater
    fcom dword [cs:f32_4]
    CHECK_CC 0
    fcomp st0
    CHECK_CC C_C3                   ; equal
    ficom word [cs:i16_10]
    CHECK_CC C_C0                   ; 4 < 10
    fcomi st0, st1                  ; 4 against the empty ST1
    CHECK_ZPC 0x45
    fild word [cs:i16_10]
    fucomi st0, st1
    CHECK_ZPC 0x00
    fxch st1
    fcomip st0, st1
    CHECK_ZPC 0x01
    ftst
    CHECK_CC 0
    fchs
    ftst
    CHECK_CC C_C0
    fld st0
    fucompp
    CHECK_CC C_C3
    fnstsw ax
    and eax, 0x3800
    CHECK eax, 0
    ENDCASE

    CASE "FCMOVcc follows the flags"
    fninit
    fild word [cs:i16_4]
    fild word [cs:i16_10]           ; 10 4
    stc
    fcmovnb st0, st1                ; not taken
    fcmovb st0, st1                 ; taken
    CHECK_ST_INT 4
    ENDCASE

    CASE "#NM with CR0.EM"
    mov eax, cr0
    or eax, 4
    mov cr0, eax
    fninit
    ENDCASE
    mov eax, cr0
    and eax, ~4
    mov cr0, eax
    EXPECT_FAULT 7

    CASE "#NM with CR0.TS"
    ARM
    mov eax, cr0
    or eax, 8
    and eax, ~2
    mov cr0, eax
    fwait                           ; MP clear: WAIT does not fault
    REACHED
    fnstsw ax
    ENDCASE
    EXPECT_FAULT 7
    CHECK_REACHED

    CASE "WAIT with CR0.MP and CR0.TS"
    mov eax, cr0
    or eax, 0x0a
    mov cr0, eax
    fwait
    ENDCASE
    mov eax, cr0
    and eax, ~2
    mov cr0, eax
    EXPECT_FAULT 7

    ; an unmasked zero divide stays pending until the next checking instruction
    CASE "#MF with CR0.NE set"
    mov eax, cr0
    or eax, 0x20
    mov cr0, eax
    fninit
    fldcw [cs:cw_zm_clear]
    fld1
    fldz
    fdivp st1, st0
    fnstsw ax                       ; no check here
    movzx eax, ax
    and eax, 0x3f
    CHECK eax, 4
    fnstcw [SCR]
    fnstenv [SCR + 0x20]
    fldcw [cs:cw_zm_clear]
    fnclex
    ARM
    fld1
    fdiv dword [cs:zero]
    REACHED
    fadd st0, st0
    ENDCASE
    EXPECT_FAULT 16
    CHECK_REACHED

    CASE "#MF with CR0.NE clear"
    mov eax, cr0
    and eax, ~0x20
    mov cr0, eax
    fninit
    fldcw [cs:cw_zm_clear]
    ARM
    fld1
    fdiv dword [cs:zero]
    REACHED
    fwait
    ENDCASE
    EXPECT_FAULT 16
    CHECK_REACHED

    CASE "FLD and DF E1 check a pending exception"
    fninit
    fldcw [cs:cw_zm_clear]
    ARM
    fld1
    fdiv dword [cs:zero]
    REACHED
    fld1
    ENDCASE
    EXPECT_FAULT 16
    CHECK_REACHED
    CASE "DF E1 checks too"
    db 0xdf, 0xe1
    ENDCASE
    EXPECT_FAULT 16
    CASE "FNINIT clears the pending exception"
    fninit
    fld1
    ENDCASE
    EXPECT_FAULT NOFAULT

    CASE "masked zero divide"
    fninit
    fld1
    fdiv dword [cs:zero]
    fwait
    CHECK_FLAGS 0x0004
    ENDCASE
    EXPECT_FAULT NOFAULT

    CASE "FNSAVE and FRSTOR, 16-bit form"
    fninit
    fldcw [cs:cw_down]
    fild word [cs:i16_10]
    fild word [cs:i16_m3]
    fldz
    fnsave [SCR]
    ; the unit is reset, the image holds the state
    fnstcw [SCR + 0x80]
    CHECKW [SCR + 0x80], 0x037f
    CHECK_TAGS 0xffff
    CHECKW [SCR], 0x0f7f
    mov ax, [SCR + 2]
    and ax, 0x3800
    CHECKW ax, 0x2800
    CHECKW [SCR + 4], 0x07ff        ; zero, valid, valid in 5, 6, 7
    CHECKW [SCR + 14 + 8], 0        ; ST0 = +0
    CHECKW [SCR + 24 + 8], 0xc000   ; ST1 = -3
    CHECK dword [SCR + 24 + 4], 0xc0000000
    CHECKW [SCR + 34 + 8], 0x4002   ; ST2 = 10
    frstor [SCR]
    fnstcw [SCR + 0x80]
    CHECKW [SCR + 0x80], 0x0f7f
    CHECK_TAGS 0x07ff
    fstp st0
    CHECK_ST_INT -3
    CHECK_ST_INT 10
    ENDCASE

    CASE "FLDENV and FNSTENV, 16-bit form"
    fninit
    mov word [SCR + 6], 0x1111
    mov word [SCR + 8], 0x2222
    mov word [SCR + 12], 0x3333
    fld1
    fnstenv [SCR]
    CHECKW [SCR + 6], 0x1111        ; the pointer fields are not written
    CHECKW [SCR + 8], 0x2222
    CHECKW [SCR + 12], 0x3333
    mov word [SCR], 0xffff          ; bit 15 is dropped on load
    mov word [SCR + 2], 0x1800      ; TOP 3
    mov word [SCR + 4], 0x9fff      ; special tag in 7, valid in 6
    fldenv [SCR]
    fnstcw [SCR + 0x20]
    CHECKW [SCR + 0x20], 0x7fff
    fnstsw ax
    CHECKW ax, 0x1800
    CHECK_TAGS 0x9fff
    ENDCASE
    ret

f32_1_5:    dd 1.5
f32_4:      dd 4.0
zero:       dd 0.0
f64_m2_25:  dq -2.25
f80_one:    dt 1.0
i16_m3:     dw -3
i16_4:      dw 4
i16_10:     dw 10
i32_m3:     dd -3
i32_100000: dd 100000
i64_big:    dq 0x10000000003
bcd_m12345: db 0x45, 0x23, 0x01, 0, 0, 0, 0, 0, 0, 0x80
cw_zm_clear: dw 0x037b
cw_down:    dw 0x0f7f

    SUITE_END
