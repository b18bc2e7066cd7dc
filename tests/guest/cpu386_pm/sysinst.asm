; System instructions in protected mode: the descriptor-table registers,
; LLDT and LTR, control and debug registers, INVLPG, CPUID, the model-specific
; registers, RDTSC, RDPMC, SYSENTER and SYSEXIT, and their privilege rules.
; The machine's processor identity has SEP for this suite.
%include "pm.inc"

TSS_B       equ 0x17000
SEL_TB      equ T(1)
SEL_T16     equ T(2)
SYS_CS      equ T(8)                ; SYSENTER_CS: T(8) code, T(9) stack,
                                    ; T(10) user code, T(11) user stack

suite_main:

; ---- descriptor-table registers ----------------------------------------------------

    CASE "SGDT and SIDT"
    sgdt [SCRATCH]
    sidt [SCRATCH + 8]
    movzx eax, word [SCRATCH]
    CHECK eax, GDT_LIMIT
    CHECK dword [SCRATCH + 2], GDT_BASE
    movzx eax, word [SCRATCH + 8]
    CHECK eax, IDT_LIMIT
    CHECK dword [SCRATCH + 10], IDT_BASE
    ENDCASE

    CASE "LIDT and SIDT with a 16-bit operand size keep 24 bits"
    mov word [SCRATCH], IDT_LIMIT
    mov dword [SCRATCH + 2], 0xff000000 | IDT_BASE
    lidt [SCRATCH]
    mov dword [SCRATCH + 0x12], 0x5a5a5a5a
    sidt [SCRATCH + 0x10]
    o16 sidt [SCRATCH + 0x20]
    o16 lidt [SCRATCH]
    sidt [SCRATCH + 0x30]
    lidt [idt_ptr]
    ENDCASE
    CHECK dword [SCRATCH + 0x12], 0xff000000 | IDT_BASE
    CHECK dword [SCRATCH + 0x22], IDT_BASE
    CHECK dword [SCRATCH + 0x32], IDT_BASE

    CASE "LGDT at ring 3"
    RING3
    lgdt [gdt_ptr]
    DONE
    ENDCASE
    EXPECT_FAULT 13, 0

    CASE "SGDT at ring 3"
    RING3
    sgdt [SCRATCH]
    DONE
    ENDCASE
    EXPECT_DONE

    CASE "LLDT at ring 3"
    RING3
    xor ax, ax
    lldt ax
    DONE
    ENDCASE
    EXPECT_FAULT 13, 0

    CASE "LLDT of the null selector clears LDTR"
    mov ax, SEL_LDT
    lldt ax
    mov ax, 3
    lldt ax
    sldt bx
    movzx ebx, bx
    mov ax, 0x0c
    mov es, ax
    ENDCASE
    CHECK ebx, 0
    EXPECT_FAULT 13, 0x0c

; ---- LTR ------------------------------------------------------------------------

    CASE "LTR marks the TSS busy"
    mov edi, TSS_B
    mov ecx, 0x68 / 4
    xor eax, eax
    rep stosd
    SEGDESC GDT(SEL_TB), TSS_B, 0x67, 0x89, 0
    mov ax, SEL_TB
    ltr ax
    str bx
    movzx ebx, bx
    movzx ecx, byte [GDT(SEL_TB) + 5]
    ENDCASE
    CHECK ebx, SEL_TB
    CHECK ecx, 0x8b

    CASE "LTR of a busy TSS"
    mov ax, SEL_TSS
    ltr ax
    ENDCASE
    EXPECT_FAULT 13, SEL_TSS

    CASE "LTR of a short 32-bit TSS"
    SEGDESC GDT(SEL_TB), TSS_B, 0x66, 0x89, 0
    mov ax, SEL_TB
    ltr ax
    ENDCASE
    EXPECT_FAULT 10, SEL_TB

    CASE "LTR of a not-present TSS"
    SEGDESC GDT(SEL_TB), TSS_B, 0x67, 0x09, 0
    mov ax, SEL_TB
    ltr ax
    ENDCASE
    EXPECT_FAULT 11, SEL_TB

    CASE "LTR of the null selector"
    xor ax, ax
    ltr ax
    ENDCASE
    EXPECT_FAULT 13, 0

    CASE "LTR of a data segment"
    mov ax, SEL_DATA0
    ltr ax
    ENDCASE
    EXPECT_FAULT 13, SEL_DATA0

; ---- control registers -----------------------------------------------------------

    CASE "MOV CR0 with PG and no PE"
    mov eax, cr0
    and eax, ~1
    or eax, 0x80000000
    mov cr0, eax
    ENDCASE
    EXPECT_FAULT 13, 0

    CASE "MOV CR0 with NW and no CD"
    mov eax, cr0
    and eax, ~0x40000000
    or eax, 0x20000000
    mov cr0, eax
    ENDCASE
    EXPECT_FAULT 13, 0

    CASE "MOV CR0 keeps ET with an FPU"
    mov eax, cr0
    mov esi, eax
    and eax, ~0x10
    mov cr0, eax
    mov ebx, cr0
    mov cr0, esi
    and ebx, 0x10
    ENDCASE
    CHECK ebx, 0x10

    CASE "MOV CR2 and CR3 round trip"
    mov eax, 0x12345678
    mov cr2, eax
    mov ebx, cr2
    mov esi, cr3
    mov eax, 0xabcde018
    mov cr3, eax
    mov ecx, cr3
    mov cr3, esi
    ENDCASE
    CHECK ebx, 0x12345678
    CHECK ecx, 0xabcde018

    CASE "MOV CR4 with a bit above 10"
    mov eax, 0x800
    mov cr4, eax
    ENDCASE
    EXPECT_FAULT 13, 0

    CASE "MOV CR4 with VME and PCE"
    mov eax, 0x101
    mov cr4, eax
    mov ebx, cr4
    xor eax, eax
    mov cr4, eax
    ENDCASE
    CHECK ebx, 0x101

    CASE "MOV from CR0 at ring 3"
    RING3
    mov eax, cr0
    DONE
    ENDCASE
    EXPECT_FAULT 13, 0

    CASE "CLTS at ring 3"
    RING3
    clts
    DONE
    ENDCASE
    EXPECT_FAULT 13, 0

    CASE "SMSW at ring 3, LMSW at ring 3"
    RING3
    smsw ax
    movzx ebx, ax
    lmsw ax
    DONE
    ENDCASE
    EXPECT_FAULT 13, 0
    mov eax, [fault_regs + 16]
    and eax, 1
    CHECK eax, 1

    CASE "HLT at ring 3"
    RING3
    hlt
    DONE
    ENDCASE
    EXPECT_FAULT 13, 0

; ---- debug registers -----------------------------------------------------------------

    CASE "DR6 reads back with its fixed bits"
    xor eax, eax
    mov dr6, eax
    mov ebx, dr6
    mov eax, 0x12345678
    mov dr0, eax
    mov ecx, dr0
    ENDCASE
    CHECK ebx, 0xffff0ff0
    CHECK ecx, 0x12345678

    CASE "DR7.GD turns the next debug move into #DB"
    xor eax, eax
    mov dr6, eax
    mov eax, 0x2000
    mov dr7, eax
    mov ebx, dr0
    ENDCASE
    CHECK dword [fault_vec], 1
    mov eax, dr7
    and eax, 0x2000
    CHECK eax, 0                                ; GD cleared
    mov eax, dr6
    and eax, 0x2000
    CHECK eax, 0x2000                           ; BD set

    CASE "MOV DR at ring 3"
    RING3
    mov eax, dr7
    DONE
    ENDCASE
    EXPECT_FAULT 13, 0

; ---- INVLPG ---------------------------------------------------------------------------

    CASE "INVLPG through a null segment"
    mov ax, 3
    mov fs, ax
    invlpg [fs:0]
    ENDCASE
    EXPECT_FAULT 13, 0

    CASE "INVLPG past the segment limit"
    SEGDESC GDT(T(3)), SCRATCH, 0xfff, 0x92, 0x4
    mov ax, T(3)
    mov fs, ax
    invlpg [fs:0xfff]
second_invlpg:
    invlpg [fs:0x1000]
    ENDCASE
    EXPECT_FAULT 13, 0
    CHECK dword [fault_frame], second_invlpg

    CASE "INVLPG at ring 3"
    RING3
    invlpg [0]
    DONE
    ENDCASE
    EXPECT_FAULT 13, 0

; ---- CPUID, MSRs, TSC --------------------------------------------------------------------

    CASE "CPUID leaf 1 reports SEP"
    mov eax, 1
    cpuid
    and edx, 0x800
    ENDCASE
    CHECK edx, 0x800

    CASE "SYSENTER MSRs round trip; other MSRs"
    mov ecx, 0x174
    mov eax, 0x1234
    xor edx, edx
    wrmsr
    mov ecx, 0x175
    mov eax, 0x55667788
    mov edx, 0x11
    wrmsr
    mov ecx, 0x1b
    mov eax, 0xffffffff
    wrmsr
    mov ecx, 0x174
    rdmsr
    mov esi, eax
    mov ecx, 0x175
    rdmsr
    mov edi, eax
    mov ebp, edx
    mov ecx, 0x2c
    rdmsr
    mov ebx, eax
    mov ecx, 0x1b
    rdmsr
    ENDCASE
    CHECK dword [fault_vec], NOFAULT
    CHECK esi, 0x1234
    CHECK edi, 0x55667788
    CHECK ebp, 0x11
    CHECK ebx, 0xfee00800
    CHECK eax, 0
    CHECK edx, 0

    CASE "RDMSR at ring 3"
    RING3
    mov ecx, 0x10
    rdmsr
    DONE
    ENDCASE
    EXPECT_FAULT 13, 0

    CASE "RDTSC advances, also at ring 3"
    rdtsc
    mov esi, eax
    mov edi, edx
    mov ecx, 200
%$spin:
    loop %$spin
    rdtsc
    sub eax, esi
    sbb edx, edi
    mov ebx, eax
    mov ebp, edx
    RING3
    rdtsc
    DONE
    ENDCASE
    EXPECT_DONE
    CHECK ebp, 0
    cmp ebx, 200
    setae al
    movzx eax, al
    CHECK eax, 1

    CASE "RDPMC at ring 3 without CR4.PCE"
    RING3
    rdpmc
    DONE
    ENDCASE
    EXPECT_FAULT 13, 0

    CASE "RDPMC at ring 3 with CR4.PCE"
    mov eax, 0x100
    mov cr4, eax
    RING3
    mov eax, 5
    mov edx, 5
    rdpmc
    DONE
    ENDCASE
    EXPECT_DONE
    xor eax, eax
    mov cr4, eax
    CHECK dword [fault_regs + 28], 0
    CHECK dword [fault_regs + 20], 0

; ---- SYSENTER and SYSEXIT -------------------------------------------------------------

    CASE "SYSENTER with SYSENTER_CS 0"
    mov ecx, 0x174
    xor eax, eax
    xor edx, edx
    wrmsr
    RING3
    sysenter
    DONE
    ENDCASE
    EXPECT_FAULT 13, 0

    CASE "SYSENTER from ring 3 and SYSEXIT back"
    SEGDESC GDT(SYS_CS), 0, 0xfffff, 0x9a, 0xc
    SEGDESC GDT(SYS_CS + 8), 0, 0xfffff, 0x92, 0xc
    SEGDESC GDT(SYS_CS + 16), 0, 0xfffff, 0xfa, 0xc
    SEGDESC GDT(SYS_CS + 24), 0, 0xfffff, 0xf2, 0xc
    mov ecx, 0x174
    mov eax, SYS_CS
    xor edx, edx
    wrmsr
    mov ecx, 0x175
    mov eax, STACK0_TSS - 0x100
    wrmsr
    mov ecx, 0x176
    mov eax, sysenter_target
    wrmsr
    RING3
    mov ecx, STACK3_TOP - 0x40
    mov edx, sysexit_target
    sysenter
    ENDCASE
    EXPECT_DONE
    CHECK dword [SCRATCH + 0x100], SYS_CS        ; CS after SYSENTER
    CHECK dword [SCRATCH + 0x104], SYS_CS + 8    ; SS
    CHECK dword [SCRATCH + 0x108], STACK0_TSS - 0x100
    CHECK dword [fault_frame + 4], SYS_CS + 16   ; CS after SYSEXIT, RPL bits as given
    CHECK dword [fault_frame + 12], STACK3_TOP - 0x40
    CHECK dword [fault_frame + 16], SYS_CS + 24

    CASE "SYSEXIT at ring 3"
    mov ecx, 0x174
    mov eax, SYS_CS
    xor edx, edx
    wrmsr
    RING3
    sysexit
    DONE
    ENDCASE
    EXPECT_FAULT 13, 0
    ret

sysenter_target:
    mov eax, cs
    mov [SCRATCH + 0x100], eax
    mov eax, ss
    mov [SCRATCH + 0x104], eax
    mov [SCRATCH + 0x108], esp
    sysexit

sysexit_target:
    DONE

    ROM_END
