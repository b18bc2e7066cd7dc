; The x87 unit in 32-bit protected mode, with values every computing set
; gives alike: FNSAVE/FRSTOR in the 32-bit form, FXSAVE/FXRSTOR, the 0F AEh
; group, #MF with either CR0.NE, faults inside the state images and the
; integer stores, and a full stack.
%include "../cpu386_pm/pm.inc"

SCR equ SCRATCH
FXA equ SCRATCH + 0x200
FXB equ SCRATCH + 0x400
%include "x87.inc"

suite_main:

    CASE "the identity reports its FPU"
    mov eax, cr0
    and eax, 0x34
    CHECK eax, 0x10                 ; ET, neither EM nor NE
    mov eax, 1
    cpuid
    and edx, 1
    CHECK edx, 1
    ENDCASE

    CASE "FNSAVE and FRSTOR, 32-bit form"
    fninit
    fldcw [cw_up]
    fild word [i16_10]
    fild word [i16_m3]
    fldz
    fnsave [SCR]
    fnstcw [SCR + 0x100]
    CHECKW [SCR + 0x100], 0x037f
    CHECK_TAGS 0xffff
    CHECK dword [SCR], 0x0b7f
    mov eax, [SCR + 4]
    and eax, 0xffff3800
    CHECK eax, 0x2800
    CHECK dword [SCR + 8], 0x07ff
    movzx eax, word [SCR + 28 + 8]
    CHECK eax, 0
    movzx eax, word [SCR + 38 + 8]
    CHECK eax, 0xc000
    movzx eax, word [SCR + 48 + 8]
    CHECK eax, 0x4002
    frstor [SCR]
    fnstcw [SCR + 0x100]
    CHECKW [SCR + 0x100], 0x0b7f
    CHECK_TAGS 0x07ff
    fstp st0
    CHECK_ST_INT -3
    CHECK_ST_INT 10
    ENDCASE

    CASE "FXSAVE and FXRSTOR"
    fninit
    mov dword [SCR], 0x1fa0
    ldmxcsr [SCR]
    fild word [i16_10]
    fldz
    mov edi, FXA
    mov ecx, 512 / 4
    mov eax, 0x5a5a5a5a
    rep stosd
    fxsave [FXA]
    movzx eax, word [FXA]
    CHECK eax, 0x037f
    movzx eax, word [FXA + 2]
    and eax, 0xbfff & ~0x0200
    CHECK eax, 0x3000
    movzx eax, byte [FXA + 4]
    CHECK eax, 0xc0
    movzx eax, byte [FXA + 5]       ; not written
    CHECK eax, 0x5a
    CHECK dword [FXA + 8], 0x5a5a5a5a
    CHECK dword [FXA + 20], 0x5a5a5a5a
    CHECK dword [FXA + 24], 0x1fa0
    CHECK dword [FXA + 288], 0x5a5a5a5a
    CHECK dword [FXA + 508], 0x5a5a5a5a
    ; XMM registers come and go through the image
    mov dword [FXA + 160], 0x11111111
    mov dword [FXA + 172], 0x22222222
    mov dword [FXA + 272], 0x33333333
    mov dword [FXA + 284], 0x44444444
    mov dword [FXA + 24], 0xffffffff
    fninit
    fxrstor [FXA]
    CHECK_TAGS 0x0fff               ; the zero comes back tagged valid
    fxsave [FXB]
    CHECK dword [FXB + 24], 0xffffffff
    CHECK dword [FXB + 160], 0x11111111
    CHECK dword [FXB + 172], 0x22222222
    CHECK dword [FXB + 272], 0x33333333
    CHECK dword [FXB + 284], 0x44444444
    stmxcsr [SCR]
    CHECK dword [SCR], 0xffffffff
    mov dword [SCR], 0x0000ffff
    ldmxcsr [SCR]
    stmxcsr [SCR + 4]
    CHECK dword [SCR + 4], 0x0000ffff
    fstp st0
    CHECK_ST_INT 10
    ENDCASE

    CASE "FXSAVE with a register operand"
    db 0x0f, 0xae, 0xc0
    ENDCASE
    EXPECT_FAULT 6, NOFAULT
    CASE "FXRSTOR with a register operand"
    db 0x0f, 0xae, 0xc9
    ENDCASE
    EXPECT_FAULT 6, NOFAULT
    CASE "LDMXCSR with a register operand"
    db 0x0f, 0xae, 0xd0
    ENDCASE
    EXPECT_FAULT 6, NOFAULT
    CASE "STMXCSR with a register operand"
    db 0x0f, 0xae, 0xdf
    ENDCASE
    EXPECT_FAULT 6, NOFAULT

    CASE "fences and CLFLUSH"
    lfence
    mfence
    sfence
    clflush [SCR]
    db 0x0f, 0xae, 0x3d             ; CLFLUSH [disp32]: the address bytes are consumed
    dd SCR
    mov eax, 0x1234
    ENDCASE
    EXPECT_FAULT NOFAULT, NOFAULT
    CHECK eax, 0x1234

    CASE "#NM from CR0.TS for the 0F AEh group"
    mov eax, cr0
    or eax, 8
    mov cr0, eax
    stmxcsr [SCR]
    ENDCASE
    EXPECT_FAULT 7, NOFAULT

    CASE "#MF in protected mode, CR0.NE set"
    ARM
    mov eax, cr0
    or eax, 0x20
    mov cr0, eax
    fninit
    fldcw [cw_zm_clear]
    fld1
    fdiv dword [zero]
    REACHED
    fstp st0
    ENDCASE
    EXPECT_FAULT 16, NOFAULT
    CHECK_REACHED

    CASE "#MF in protected mode, CR0.NE clear"
    ARM
    mov eax, cr0
    and eax, ~0x20
    mov cr0, eax
    fninit
    fldcw [cw_zm_clear]
    fld1
    fdiv dword [zero]
    REACHED
    fwait
    ENDCASE
    EXPECT_FAULT 16, NOFAULT
    CHECK_REACHED
    fninit

    ; the environment is loaded before the register images fault
    CASE "FRSTOR faulting in the register images"
    fninit
    mov edi, 0xffde
    mov ecx, 34 / 2
    xor eax, eax
    rep stosw
    mov dword [0xffde], 0x0e7f
    mov dword [0xffde + 8], 0xffff
    mov ax, SEL_DATA16
    mov fs, ax
    frstor [fs:0xffde]
    ENDCASE
    EXPECT_FAULT 13, 0
    fnstcw [SCR]
    CHECKW [SCR], 0x0e7f
    fninit

    CASE "FXRSTOR faulting in the register slots"
    fninit
    fxsave [FXA]
    mov word [FXA], 0x0a7f
    mov esi, FXA
    mov edi, 0xffd0
    mov ecx, 48 / 4
    rep movsd
    mov ax, SEL_DATA16
    mov fs, ax
    fxrstor [fs:0xffd0]
    ENDCASE
    EXPECT_FAULT 13, 0
    fnstcw [SCR]
    CHECKW [SCR], 0x0a7f
    fninit

    ; the store runs past the 64 KB limit of the segment in FS
%macro FAULTING_STORE 2
    CASE %1
    fninit
    fld dword [f32_1_5]
    mov ax, SEL_DATA16
    mov fs, ax
    %2
    ENDCASE
    EXPECT_FAULT 13, 0
    CHECK_ST_INT 2                  ; nearest, not toward zero
%endmacro
    FAULTING_STORE "a faulting FISTTP leaves the rounding control", {fisttp dword [fs:0xfffe]}
    FAULTING_STORE "a faulting FISTTP m64 leaves the rounding control", {fisttp qword [fs:0xfffa]}
    FAULTING_STORE "a faulting FBSTP leaves the rounding control", {fbstp [fs:0xfff8]}

    CASE "FISTTP truncates, FIST rounds"
    fninit
    fld dword [f32_m1_5]
    fisttp dword [SCR]
    CHECK dword [SCR], -1
    fld dword [f32_m1_5]
    fistp dword [SCR]
    CHECK dword [SCR], -2
    fld dword [f32_m1_5]
    fisttp word [SCR]
    CHECKW [SCR], 0xffff
    ENDCASE

    CASE "a full stack and an empty one"
    fninit
%rep 8
    fld1
%endrep
    CHECK_TAGS 0x0000
    fldz                            ; overwrites the oldest
    CHECK_TAGS 0x4000
    fninit
    fadd st0, st1                   ; empty registers read as what they hold
    CHECK_FLAGS 0
    ENDCASE
    EXPECT_FAULT NOFAULT, NOFAULT

    CASE "FXCH, FFREE, FDECSTP, FINCSTP"
    fninit
    fild word [i16_10]
    fild word [i16_m3]              ; -3 10
    fxch st1
    CHECK_ST_INT 10
    fld st0                         ; -3 -3
    fxch                            ; DD C8 and DF C8 exchange as well
    db 0xdd, 0xc9
    db 0xdf, 0xc9
    fchs
    CHECK_ST_INT 3
    ffree st0
    CHECK_TAGS 0xffff
    fdecstp
    fnstsw ax
    and eax, 0x3800
    CHECK eax, 0x3000
    fincstp
    fincstp
    fnstsw ax
    and eax, 0x3800
    CHECK eax, 0
    ENDCASE

    CASE "FSTP ST(i) forms copy value and tag"
    fninit
    fild word [i16_10]
    fldz                            ; 0 10
    fstp st1                        ; D9 D8+i
    CHECK_TAGS 0x7fff
    fild word [i16_m3]              ; -3 0
    db 0xdf, 0xd1                   ; DF D0+i
    CHECK_ST_INT -3
    ENDCASE
    ret

f32_1_5:    dd 1.5
f32_m1_5:   dd -1.5
zero:       dd 0.0
i16_m3:     dw -3
i16_10:     dw 10
cw_zm_clear: dw 0x037b
cw_up:      dw 0x0b7f

    ROM_END
