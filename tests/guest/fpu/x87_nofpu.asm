; A processor without a coprocessor, in 32-bit protected mode: the escape
; opcodes raise #NM except the probe forms, which find all ones.
%include "../cpu386_pm/pm.inc"

SCR equ SCRATCH
%include "x87.inc"

suite_main:

    CASE "the identity reports no FPU"
    mov eax, cr0
    and eax, 0x34
    CHECK eax, 0x24                 ; EM and NE, no ET
    mov eax, 1
    cpuid
    and edx, 1
    CHECK edx, 0
    ENDCASE

    CASE "the usual probe finds none"
    fninit
    xor eax, eax
    fnstsw ax
    CHECK eax, 0xffff
    mov dword [SCR], 0
    fnstcw [SCR]
    CHECK dword [SCR], 0xffff
    fnstsw [SCR + 4]
    CHECKW [SCR + 4], 0xffff
    fldcw [SCR + 8]
    ENDCASE
    EXPECT_FAULT NOFAULT, NOFAULT

    CASE "FADD raises #NM"
    fadd st0, st1
    ENDCASE
    EXPECT_FAULT 7, NOFAULT

    CASE "FLD raises #NM"
    fld dword [SCR]
    ENDCASE
    EXPECT_FAULT 7, NOFAULT

    CASE "FINIT with its WAIT, WAIT with CR0.TS and CR0.MP"
    finit
    mov eax, cr0
    or eax, 0x0a
    mov cr0, eax
    fwait
    mov eax, 0x1234
    ENDCASE
    EXPECT_FAULT NOFAULT, NOFAULT
    CHECK eax, 0x1234

    CASE "the 0F AEh group raises #UD"
    sfence
    ENDCASE
    EXPECT_FAULT 6, NOFAULT
    CASE "FXSAVE raises #UD"
    fxsave [SCR]
    ENDCASE
    EXPECT_FAULT 6, NOFAULT

    CASE "FADD beyond the segment limit raises #NM"
    mov ax, SEL_DATA16
    mov fs, ax
    fadd dword [fs:0xfffe]
    ENDCASE
    EXPECT_FAULT 7, NOFAULT

    CASE "FNSTCW beyond the segment limit raises #GP"
    mov ax, SEL_DATA16
    mov fs, ax
    fnstcw [fs:0xffff]
    ENDCASE
    EXPECT_FAULT 13, 0

    CASE "FLDCW on a page that is not present"
    call setup_paging
    call paging_on
    fldcw [0x400000]
    ENDCASE
    EXPECT_FAULT 14, 0
    ret

    ROM_END
