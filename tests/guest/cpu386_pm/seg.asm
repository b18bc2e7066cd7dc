; Descriptor loads, segment limit, type and privilege checks, expand-down
; segments, far-pointer loads and the selector tests.
%include "pm.inc"

SEL_RW      equ T(1)    ; data, base SCRATCH, limit FFFh
SEL_RO      equ T(2)    ; read-only data
SEL_NP      equ T(3)    ; not present
SEL_XO      equ T(4)    ; execute-only code
SEL_DOWN    equ T(5)    ; expand-down data
SEL_CONF    equ T(6)    ; readable conforming code, DPL 0
SEL_GATE    equ T(7)    ; call gate
SEL_DATA0B  equ T(8)    ; data DPL 0
SEL_LDTSEG  equ 0x0c    ; LDT entry 1 (table bit, RPL 0)

suite_main:
    SEGDESC GDT(SEL_RW), SCRATCH, 0xfff, 0x92, 0x4
    SEGDESC GDT(SEL_RO), SCRATCH, 0xfff, 0x90, 0x4
    SEGDESC GDT(SEL_NP), SCRATCH, 0xfff, 0x12, 0x4
    SEGDESC GDT(SEL_XO), 0, 0xfffff, 0x98, 0xc
    SEGDESC GDT(SEL_CONF), 0, 0xfffff, 0x9e, 0xc
    SEGDESC GDT(SEL_DATA0B), SCRATCH, 0xfff, 0x92, 0x4

; ---- null selectors ---------------------------------------------------------------

    CASE "MOV DS,3 keeps the selector, then an access faults"
    mov ax, 3
    mov ds, ax
    mov ebx, ds
    mov ax, SEL_DATA0
    mov ds, ax
    CHECK ebx, 3
    mov ax, 3
    mov ds, ax
    mov al, [0]
    ENDCASE
    EXPECT_FAULT 13, 0

    CASE "MOV SS,0"
    xor ax, ax
    mov ss, ax
    ENDCASE
    EXPECT_FAULT 13, 0

; ---- the descriptor table limit -------------------------------------------------

    CASE "descriptor one byte past the GDT limit"
    SEGDESC GDT(T(20)), SCRATCH, 0xfff, 0x92, 0x4
    sub esp, 8
    mov word [esp], T(20) + 6
    mov dword [esp + 2], GDT_BASE
    lgdt [esp]
    add esp, 8
    mov ax, T(20)
    mov es, ax
    ENDCASE
    EXPECT_FAULT 13, T(20)

    CASE "descriptor ending at the GDT limit"
    SEGDESC GDT(T(20)), SCRATCH, 0xfff, 0x92, 0x4
    sub esp, 8
    mov word [esp], T(20) + 7
    mov dword [esp + 2], GDT_BASE
    lgdt [esp]
    add esp, 8
    mov ax, T(20)
    mov es, ax
    lgdt [gdt_ptr]
    ENDCASE
    CHECK dword [fault_vec], NOFAULT

; ---- accessed bit and presence -----------------------------------------------------

    CASE "a load sets the accessed bit"
    SEGDESC GDT(T(21)), SCRATCH, 0xfff, 0x92, 0x4
    mov ax, T(21)
    mov es, ax
    movzx eax, byte [GDT(T(21)) + 5]
    CHECK eax, 0x93
    ENDCASE

    CASE "not present: #NP and no accessed bit"
    SEGDESC GDT(SEL_NP), SCRATCH, 0xfff, 0x12, 0x4
    mov ax, SEL_NP
    mov es, ax
    ENDCASE
    EXPECT_FAULT 11, SEL_NP
    movzx eax, byte [GDT(SEL_NP) + 5]
    CHECK eax, 0x12

; ---- stack segment loads -----------------------------------------------------------

    CASE "MOV SS with RPL not CPL"
    mov ax, SEL_DATA0 | 1
    mov ss, ax
    ENDCASE
    EXPECT_FAULT 13, SEL_DATA0

    CASE "MOV SS with DPL not CPL"
    mov ax, SEL_DATA3 & ~3
    mov ss, ax
    ENDCASE
    EXPECT_FAULT 13, SEL_DATA3 & ~3

    CASE "MOV SS with a code segment"
    mov ax, SEL_CODE0
    mov ss, ax
    ENDCASE
    EXPECT_FAULT 13, SEL_CODE0

    CASE "MOV SS with read-only data"
    mov ax, SEL_RO
    mov ss, ax
    ENDCASE
    EXPECT_FAULT 13, SEL_RO

    CASE "MOV SS not present"
    SEGDESC GDT(T(22)), SCRATCH, 0xfff, 0x12, 0x4
    mov ax, T(22)
    mov ss, ax
    ENDCASE
    EXPECT_FAULT 12, T(22)

; ---- data segment loads ---------------------------------------------------------------

    CASE "MOV DS with a system descriptor"
    mov ax, SEL_LDT
    mov ds, ax
    ENDCASE
    EXPECT_FAULT 13, SEL_LDT

    CASE "MOV DS with execute-only code"
    mov ax, SEL_XO
    mov ds, ax
    ENDCASE
    EXPECT_FAULT 13, SEL_XO

    CASE "MOV DS with RPL above DPL"
    mov ax, SEL_DATA0B | 3
    mov ds, ax
    ENDCASE
    EXPECT_FAULT 13, SEL_DATA0B

    CASE "ring 3 loads DPL-0 data"
    RING3
    mov ax, SEL_DATA0B | 3
    mov fs, ax
    DONE
    ENDCASE
    EXPECT_FAULT 13, SEL_DATA0B

    CASE "ring 3 loads conforming DPL-0 code into DS"
    RING3
    mov ax, SEL_CONF | 3
    mov fs, ax
    mov ebx, [fs:pm_start]
    DONE
    ENDCASE
    EXPECT_DONE

    CASE "LDT selector without an LDT"
    mov ax, SEL_LDTSEG
    mov es, ax
    ENDCASE
    EXPECT_FAULT 13, SEL_LDTSEG

    CASE "LDT selector through LLDT"
    SEGDESC LDT(SEL_LDTSEG), SCRATCH + 0x100, 0xff, 0x92, 0x4
    mov dword [SCRATCH + 0x100], 0x12345678
    mov ax, SEL_LDT
    lldt ax
    mov ax, SEL_LDTSEG
    mov es, ax
    mov eax, [es:0]
    CHECK eax, 0x12345678
    sldt ax
    movzx eax, ax
    CHECK eax, SEL_LDT
    ENDCASE

    CASE "LLDT with an LDT selector keeps its RPL in the error"
    mov ax, SEL_LDTSEG | 3
    lldt ax
    ENDCASE
    EXPECT_FAULT 13, SEL_LDTSEG | 3

    CASE "LLDT with a data segment"
    mov ax, SEL_RW
    lldt ax
    ENDCASE
    EXPECT_FAULT 13, SEL_RW

; ---- limits -------------------------------------------------------------------------------

    CASE "byte at the limit passes"
    mov ax, SEL_RW
    mov es, ax
    mov al, [es:0xfff]
    ENDCASE
    CHECK dword [fault_vec], NOFAULT

    CASE "byte past the limit"
    mov ax, SEL_RW
    mov es, ax
    mov al, [es:0x1000]
    ENDCASE
    EXPECT_FAULT 13, 0

    CASE "word at the limit"
    mov ax, SEL_RW
    mov es, ax
    mov ax, [es:0xfff]
    ENDCASE
    EXPECT_FAULT 13, 0

    CASE "stack read past the limit is #SS(0)"
    mov ax, SEL_RW
    mov ss, ax
    mov esp, 0x800                              ; room for the fault frame
    mov al, [ss:0x1000]
    ENDCASE
    EXPECT_FAULT 12, 0

    CASE "write through read-only data"
    mov ax, SEL_RO
    mov es, ax
    mov al, [es:0]
    mov byte [es:0], 1
    ENDCASE
    EXPECT_FAULT 13, 0

    CASE "read through an execute-only code segment"
    jmp SEL_XO:.xo
.xo:
    mov al, [cs:pm_start]
    ENDCASE
    EXPECT_FAULT 13, 0

    CASE "dword fetch at limit - 2"
    SEGDESC GDT(T(23)), fetch_probe, fetch_probe_imm - fetch_probe + 2, 0x9a, 0x4
    jmp T(23):0
    ENDCASE
    EXPECT_FAULT 13, 0

; ---- expand-down -----------------------------------------------------------------------------

    CASE "expand-down: offset at the limit passes"
    SEGDESC GDT(SEL_DOWN), SCRATCH, 0x0fff, 0x96, 0x0
    mov ax, SEL_DOWN
    mov es, ax
    mov al, [es:0x0fff]
    mov ax, [es:0xfffe]
    ENDCASE
    CHECK dword [fault_vec], NOFAULT

    CASE "expand-down: below the limit"
    SEGDESC GDT(SEL_DOWN), SCRATCH, 0x0fff, 0x96, 0x0
    mov ax, SEL_DOWN
    mov es, ax
    mov al, [es:0x0ffe]
    ENDCASE
    EXPECT_FAULT 13, 0

    CASE "expand-down 16-bit: word past FFFFh"
    SEGDESC GDT(SEL_DOWN), SCRATCH, 0x0fff, 0x96, 0x0
    mov ax, SEL_DOWN
    mov es, ax
    mov ax, [es:0xffff]
    ENDCASE
    EXPECT_FAULT 13, 0

    CASE "expand-down G=1 caches raw limit x 4096"
    SEGDESC GDT(SEL_DOWN), SCRATCH, 0x00010, 0x96, 0xc
    mov eax, 0x5a5a5a5a
    lsl eax, [sel_down_word]
    CHECK eax, 0x00010000
    ENDCASE

    CASE "expand-down 16-bit stack, limit 0, push at SP=0"
    SEGDESC GDT(T(24)), SCRATCH, 0, 0x96, 0x0
    mov byte [SCRATCH + 0xfffe], 0
    mov ax, T(24)
    mov ss, ax
    mov esp, 0
    mov ax, 0x1234
    push ax
    mov ebx, esp
    mov ax, SEL_DATA0
    mov ss, ax
    mov esp, [case_esp]
    CHECK ebx, 0xfffe
    movzx eax, word [SCRATCH + 0xfffe]
    CHECK eax, 0x1234
    ENDCASE

; ---- far-pointer loads -----------------------------------------------------------------------

    CASE "LDS with a null selector"
    mov dword [SCRATCH], 0x11112222
    mov word [SCRATCH + 4], 0
    push ds
    lds ebx, [SCRATCH]
    mov ecx, ds
    pop ds
    CHECK ebx, 0x11112222
    CHECK ecx, 0
    ENDCASE

    CASE "LSS with a null selector"
    mov dword [SCRATCH], 0x11112222
    mov word [SCRATCH + 4], 0
    mov ebx, 0x77
    lss ebx, [SCRATCH]
    ENDCASE
    EXPECT_FAULT 13, 0
    CHECK dword [fault_regs + 16], 0x77         ; EBX of the pushad image

    CASE "LES with a register operand"
    db 0xc4, 0xc0
    ENDCASE
    EXPECT_FAULT 6, NOFAULT

    CASE "far pointer whose selector lies past the limit"
    mov ax, SEL_RW
    mov es, ax
    mov ebx, 0x77
    les ebx, [es:0xffc]
    ENDCASE
    EXPECT_FAULT 13, 0
    CHECK dword [fault_regs + 16], 0x77

; ---- selector tests ----------------------------------------------------------------------------

    CASE "ARPL leaves a higher RPL"
    mov ax, 0x0003
    mov bx, 0x0001
    arpl ax, bx
    setz cl
    movzx eax, ax
    movzx ecx, cl
    CHECK eax, 3
    CHECK ecx, 0
    ENDCASE

    CASE "ARPL raises a lower RPL in memory"
    mov word [SCRATCH], 0x1230
    mov bx, 0x0002
    arpl [SCRATCH], bx
    setz cl
    movzx ecx, cl
    movzx eax, word [SCRATCH]
    CHECK eax, 0x1232
    CHECK ecx, 1
    ENDCASE

    CASE "LAR of a DPL-0 call gate at ring 3"
    GATEDESC GDT(SEL_GATE), SEL_CODE0, pm_start, 0x8c, 0
    RING3
    xor eax, eax
    mov bx, SEL_GATE | 3
    lar ax, bx
    setz cl
    mov ebp, 0x11223344
    lar ebp, ebx
    DONE
    ENDCASE
    EXPECT_DONE
    CHECK dword [fault_regs + 28], 0x8c00       ; EAX
    CHECK dword [fault_regs + 8], 0x000f8c00    ; EBP: bits 16-23 of the offset too
    movzx eax, byte [fault_regs + 24]           ; CL
    CHECK eax, 1

    CASE "LAR and LSL of the null selector"
    mov eax, 0x55
    xor ebx, ebx
    lar eax, ebx
    setz cl
    lsl eax, ebx
    setz ch
    movzx edx, cx
    CHECK eax, 0x55
    CHECK edx, 0
    ENDCASE

    CASE "call gate with count bits 5-7 is invalid"
    GATEDESC GDT(SEL_GATE), SEL_CODE0, pm_start, 0x8c, 0x20
    mov bx, SEL_GATE
    lar eax, ebx
    setz cl
    movzx ecx, cl
    CHECK ecx, 0
    call SEL_GATE:0
    ENDCASE
    EXPECT_FAULT 13, SEL_GATE

    CASE "LSL of a TSS and not of a gate"
    mov bx, SEL_TSS
    lsl eax, ebx
    CHECK eax, TSS_MAIN_LIMIT
    GATEDESC GDT(SEL_GATE), SEL_CODE0, pm_start, 0x8c, 0
    mov eax, 0x55
    mov bx, SEL_GATE
    lsl eax, ebx
    setz cl
    movzx ecx, cl
    CHECK ecx, 0
    CHECK eax, 0x55
    ENDCASE

    CASE "VERR and VERW"
    mov bx, SEL_XO
    verr bx
    setz cl
    mov bx, SEL_RO
    verr bx
    setz ch
    verw bx
    setz dl
    mov bx, SEL_RW
    verw bx
    setz dh
    movzx eax, cx
    movzx edx, dx
    CHECK eax, 0x0100                           ; execute-only: no; read-only data: yes
    CHECK edx, 0x0100                           ; read-only: not writable; RW: writable
    ENDCASE

    CASE "VERR and VERW at ring 3"
    RING3
    mov bx, SEL_CONF | 3
    verr bx
    setz cl
    mov bx, SEL_DATA0B | 3
    verw bx
    setz ch
    mov bx, SEL_DATA3
    verw bx
    setz dl
    DONE
    ENDCASE
    EXPECT_DONE
    movzx eax, word [fault_regs + 24]           ; CX
    CHECK eax, 0x0001                           ; conforming code readable; DPL-0 data not
    movzx eax, byte [fault_regs + 20]           ; DL
    CHECK eax, 1
    ret

sel_down_word: dw SEL_DOWN

fetch_probe:
    db 0xb8                                     ; mov eax, imm32 with the imm32 at limit - 2
fetch_probe_imm:
    dd 0x12345678
    jmp $

    ROM_END
