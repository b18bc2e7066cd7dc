; Ring 3 against the system: port access through an I/O map base that the
; guest moves after LTR, INT n and far CALL from 16-bit ring-3 code through
; 16-bit gates into 16-bit ring-0 code (inner stack from a 32-bit and from a
; 16-bit TSS) and back, the same gates taken at ring 0, and what a refused
; IOPL-sensitive instruction leaves on the stack in virtual-8086 mode. A 286
; gate's offset is 16 bits: several gates hold FFFFh in the reserved upper
; word, which must not reach EIP.
%include "pm.inc"

TSS_16      equ 0x18000
SEL_CODE3_16 equ T(1)   ; 16-bit code at F0000h, DPL 3
SEL_STK3_16 equ T(2)    ; 16-bit data at 0, DPL 3: the ring-3 stack
SEL_TSS16   equ T(3)
SEL_GATE16  equ T(4)

RING3_SP    equ 0xf000  ; ring-3 stack pointer in the first 64 KB
TSS16_SP0   equ 0xe000  ; ring-0 stack of the 16-bit TSS (SEL_DATA16)

; what the 16-bit ring-0 code records: ESP and SS at its entry, then the
; frame words from the stack upwards
seen_esp    equ SCRATCH + 0x000
seen_ss     equ SCRATCH + 0x004
seen_frame  equ SCRATCH + 0x008    ; 8 words

%define SEEN(n) word [seen_frame + 2 * (n)]

; Runs the 16-bit code after the macro at ring 3: CS SEL_CODE3_16 (base
; F0000h), SS:SP SEL_STK3_16:RING3_SP, IF set.
%macro RING3_16 0
    push dword SEL_STK3_16 | 3
    push dword RING3_SP
    push dword 0x0202
    push dword SEL_CODE3_16 | 3
    push dword %%code - 0xf0000
    iretd
bits 16
%%code:
    mov ax, SEL_DATA3
    mov ds, ax
%endmacro

; Runs the 16-bit code after the macro at ring 0: CS SEL_CODE16 (base F0000h),
; the case's flat 32-bit stack, FLAGS as given.
%macro RING0_16 1
    jmp dword SEL_CODE16:%%code - rom_start
bits 16
%%code:
    push word %1
    popf
%endmacro

; the offset of a 16-bit gate to label, FFFFh in the reserved upper word
%define RESERVED_FFFF(label) ((label) - rom_start + 0xffff0000)

; CHECKW got(word r/m), want: zero-extends the word first
%macro CHECKW 2
    movzx eax, %1
    CHECK eax, %2
%endmacro

; What int_handler16 saw of an INT from RING3_16 code with IF set, and BX
; (SP after the IRET): return label, FLAGS in the handler, inner stack top
; and SS.
%macro CHECK_INT16_FROM_RING3 4
    CHECK dword [seen_esp], %3 - 10
    CHECK dword [seen_ss], %4
    CHECKW SEEN(0), %1 - rom_start              ; IP
    CHECKW SEEN(1), SEL_CODE3_16 | 3            ; CS
    CHECKW SEEN(2), 0x0202                      ; FLAGS
    CHECKW SEEN(3), RING3_SP                    ; SP
    CHECKW SEEN(4), SEL_STK3_16 | 3             ; SS
    CHECKW SEEN(5), %2
    CHECKW word [fault_regs + 16], RING3_SP
%endmacro

; The same of an INT from RING0_16 code with FLAGS 0202h, EBX being ESP after
; the IRET: return label, FLAGS in the handler.
%macro CHECK_INT16_AT_RING0 2
    mov eax, [case_esp]
    sub eax, 6                                  ; FLAGS, CS, IP on the same stack
    CHECK dword [seen_esp], eax
    CHECK dword [seen_ss], SEL_DATA0
    CHECKW SEEN(0), %1 - rom_start
    CHECKW SEEN(1), SEL_CODE16
    CHECKW SEEN(2), 0x0202
    CHECKW SEEN(5), %2
    CHECK dword [fault_regs + 16], [case_esp]   ; IRET took the frame back
%endmacro

; Loads TR with the 16-bit TSS (the main TSS stays busy until the case ends).
use_tss16:
    push eax
    mov ax, SEL_TSS16
    ltr ax
    pop eax
    ret

suite_main:
    SEGDESC GDT(SEL_CODE3_16), 0xf0000, 0xffff, 0xfa, 0x0
    SEGDESC GDT(SEL_STK3_16), 0, 0xffff, 0xf2, 0x0
    SEGDESC GDT(SEL_TSS16), TSS_16, 0x2b, 0x81, 0x0
    mov edi, TSS_16
    mov ecx, 0x2c / 4
    xor eax, eax
    rep stosd
    mov word [TSS_16 + 2], TSS16_SP0
    mov word [TSS_16 + 4], SEL_DATA16

; ---- the I/O map base is read at each check -------------------------------------------

    CASE "IOPL 0 at ring 3: a port the bitmap allows"
    RING3
    in al, 0x00
    DONE
    ENDCASE
    EXPECT_DONE

    CASE "map base moved after LTR to a bitmap that refuses the port"
    mov byte [TSS_MAIN + 0x1000], 0x01          ; port 0 refused at the new base
    mov word [TSS_MAIN + 0x66], 0x1000
    RING3
    mov ebx, 1
in_refused:
    in al, 0x00
    DONE
    ENDCASE
    EXPECT_FAULT 13, 0
    CHECK dword [fault_frame], in_refused
    CHECK dword [fault_frame + 4], SEL_CODE3

    CASE "map base moved past the TSS limit: no bitmap"
    mov word [TSS_MAIN + 0x66], 0x2100
    RING3
    in al, 0x00
    DONE
    ENDCASE
    EXPECT_FAULT 13, 0

    CASE "map base moved back after an LTR without a bitmap"
    mov word [TSS_MAIN + 0x66], 0x2100
    and byte [GDT(SEL_TSS) + 5], 0xfd
    mov ax, SEL_TSS
    ltr ax
    mov word [TSS_MAIN + 0x66], 0x68
    RING3
    in al, 0x00
    DONE
    ENDCASE
    EXPECT_DONE

    CASE "the limit rule uses the current TR limit"
    mov word [TSS_MAIN + 0x66], 0x2060          ; 8 bytes to the limit 2068h
    RING3
    in al, 0x38                                 ; (38h + 1) / 8 = 7: inside
    mov ebx, 1
    in al, 0x40                                 ; (40h + 1) / 8 = 8: beyond
    DONE
    ENDCASE
    EXPECT_FAULT 13, 0
    CHECK dword [fault_regs + 16], 1

; ---- 16-bit gates with a privilege change -------------------------------------------

    CASE "INT from ring 3 through a 16-bit interrupt gate, 32-bit TSS, reserved word FFFFh"
    GATEDESC IDT(0x50), SEL_CODE16, RESERVED_FFFF(int_handler16), 0xe6, 0
    RING3_16
    mov ax, 0x1234
    int 0x50
int16_tss32:
    mov bx, sp
    pushf
    pop cx
    mov dx, ss
    int3
    END16
    ENDCASE
    EXPECT_DONE
    CHECK_INT16_FROM_RING3 int16_tss32, 0x0002, STACK0_TSS, SEL_DATA0   ; IF clear in the handler
    mov eax, [fault_regs + 24]
    and eax, 0x3200
    CHECK eax, 0x0200                           ; IF back, IOPL 0
    CHECKW word [fault_regs + 20], SEL_STK3_16 | 3
    CHECK dword [fault_frame + 4], SEL_CODE3_16 | 3
    CHECKW word [fault_regs + 28], 0x1234

    CASE "INT from ring 3 through a 16-bit interrupt gate, 16-bit TSS"
    GATEDESC IDT(0x50), SEL_CODE16, int_handler16 - 0xf0000, 0xe6, 0
    call use_tss16
    RING3_16
    int 0x50
int16_tss16:
    mov bx, sp
    int3
    END16
    ENDCASE
    EXPECT_DONE
    CHECK_INT16_FROM_RING3 int16_tss16, 0x0002, TSS16_SP0, SEL_DATA16

    CASE "16-bit call gate with 2 parameters from ring 3, 32-bit TSS, reserved word FFFFh"
    GATEDESC GDT(SEL_GATE16), SEL_CODE16, RESERVED_FFFF(call_target16), 0xe4, 2
    RING3_16
    push word 0xbbbb
    push word 0xaaaa
    call SEL_GATE16 | 3:0
call16_tss32:
    mov bx, sp
    mov dx, cs
    int3
    END16
    ENDCASE
    EXPECT_DONE
    CHECK dword [seen_esp], STACK0_TSS - 12
    CHECK dword [seen_ss], SEL_DATA0
    CHECKW SEEN(0), call16_tss32 - 0xf0000            ; IP
    CHECKW SEEN(1), SEL_CODE3_16 | 3            ; CS
    CHECKW SEEN(2), 0xaaaa                      ; the parameters in their order
    CHECKW SEEN(3), 0xbbbb
    CHECKW SEEN(4), RING3_SP - 4                ; SP
    CHECKW SEEN(5), SEL_STK3_16 | 3             ; SS
    CHECKW word [fault_regs + 16], RING3_SP          ; RETF 4 released both parameters
    CHECKW word [fault_regs + 20], SEL_CODE3_16 | 3

    CASE "16-bit call gate with 2 parameters from ring 3, 16-bit TSS"
    GATEDESC GDT(SEL_GATE16), SEL_CODE16, call_target16 - 0xf0000, 0xe4, 2
    call use_tss16
    RING3_16
    push word 0x2222
    push word 0x1111
    call SEL_GATE16 | 3:0
call16_tss16:
    mov bx, sp
    int3
    END16
    ENDCASE
    EXPECT_DONE
    CHECK dword [seen_esp], TSS16_SP0 - 12
    CHECK dword [seen_ss], SEL_DATA16
    CHECKW SEEN(0), call16_tss16 - 0xf0000
    CHECKW SEEN(2), 0x1111
    CHECKW SEEN(3), 0x2222
    CHECKW SEEN(4), RING3_SP - 4
    CHECKW SEEN(5), SEL_STK3_16 | 3
    CHECKW word [fault_regs + 16], RING3_SP

    CASE "INT from ring 3 through a 16-bit trap gate, reserved word FFFFh"
    GATEDESC IDT(0x51), SEL_CODE16, RESERVED_FFFF(int_handler16), 0xe7, 0
    RING3_16
    int 0x51
trap16_ring3:
    mov bx, sp
    int3
    END16
    ENDCASE
    EXPECT_DONE
    CHECK_INT16_FROM_RING3 trap16_ring3, 0x0202, STACK0_TSS, SEL_DATA0  ; a trap gate keeps IF

; ---- 16-bit gates at the same privilege ----------------------------------------------

    CASE "INT at ring 0 through a 16-bit interrupt gate, reserved word FFFFh"
    GATEDESC IDT(0x50), SEL_CODE16, RESERVED_FFFF(int_handler16), 0xe6, 0
    RING0_16 0x0202
    int 0x50
int16_ring0:
    mov ebx, esp
    int3
    END16
    ENDCASE
    EXPECT_DONE
    CHECK_INT16_AT_RING0 int16_ring0, 0x0002    ; IF clear in the handler
    CHECK dword [fault_frame + 4], SEL_CODE16

    CASE "INT at ring 0 through a 16-bit trap gate, reserved word FFFFh"
    GATEDESC IDT(0x51), SEL_CODE16, RESERVED_FFFF(int_handler16), 0xe7, 0
    RING0_16 0x0202
    int 0x51
trap16_ring0:
    mov ebx, esp
    int3
    END16
    ENDCASE
    EXPECT_DONE
    CHECK_INT16_AT_RING0 trap16_ring0, 0x0202

    CASE "16-bit call gate with 2 parameters at ring 0, reserved word FFFFh"
    GATEDESC GDT(SEL_GATE16), SEL_CODE16, RESERVED_FFFF(call_target16), 0x84, 2
    RING0_16 0x0002
    push word 0x4444
    push word 0x3333
    call SEL_GATE16:0
call16_ring0:
    mov ebx, esp
    int3
    END16
    ENDCASE
    EXPECT_DONE
    mov eax, [case_esp]
    sub eax, 8                                  ; the parameters stay where they were
    CHECK dword [seen_esp], eax
    CHECK dword [seen_ss], SEL_DATA0
    CHECKW SEEN(0), call16_ring0 - rom_start
    CHECKW SEEN(1), SEL_CODE16
    CHECKW SEEN(2), 0x3333
    CHECKW SEEN(3), 0x4444
    CHECK dword [fault_regs + 16], [case_esp]   ; RETF 4 released them

; ---- IOPL-sensitive instructions in virtual-8086 mode --------------------------------

; V86_REFUSED name ... V86_REFUSED_END label, sp: the instruction at label
; (after any set-up between the two) faults with #GP(0) at its own address,
; with SP as given: nothing was popped or pushed.
%macro V86_REFUSED 1
    CASE %1
    VM86
%endmacro
%macro V86_REFUSED_END 2
    END16
    ENDCASE
    EXPECT_FAULT 13, 0
    CHECK dword [fault_frame], %1 - 0xf0000
    CHECK dword [fault_frame + 4], 0xf000
    CHECK dword [fault_frame + 12], %2
%endmacro

    V86_REFUSED "v86 IOPL 0: IRET faults at the IRET, nothing popped"
    push word 0x0202
    push word 0xf000
    push word 0x1234
v86_iret:
    iret
    V86_REFUSED_END v86_iret, 0xf000 - 6

    V86_REFUSED "v86 IOPL 0: a 32-bit IRET faults at its prefix"
v86_iretd:
    o32 iret
    V86_REFUSED_END v86_iretd, 0xf000

    V86_REFUSED "v86 IOPL 0: PUSHF"
v86_pushf:
    pushf
    V86_REFUSED_END v86_pushf, 0xf000

    V86_REFUSED "v86 IOPL 0: POPF"
    push word 0x0202
v86_popf:
    popf
    V86_REFUSED_END v86_popf, 0xf000 - 2

    V86_REFUSED "v86 IOPL 0: INT n"
v86_int:
    int 0x21
    V86_REFUSED_END v86_int, 0xf000

    V86_REFUSED "v86 IOPL 0: CLI"
v86_cli:
    cli
    V86_REFUSED_END v86_cli, 0xf000

    V86_REFUSED "v86 IOPL 0: STI"
v86_sti:
    sti
    V86_REFUSED_END v86_sti, 0xf000
    ret

; ---- 16-bit ring-0 code (CS SEL_CODE16, base F0000h) ----------------------------------

bits 16
; Records the caller's stack pointer (SP alone on the 16-bit stack, whose
; upper ESP half means nothing) and SS, then ECX words from that stack.
record16:
    push ax
    mov esi, esp
    add esi, 4                      ; past the return address and AX
    mov ax, ss
    cmp ax, SEL_DATA16
    jne .full
    movzx esi, si
.full:
    mov [dword seen_esp], esi
    mov [dword seen_ss], ax
    mov word [dword seen_ss + 2], 0
    xor ebx, ebx
.copy:
    mov ax, [ss:esi + ebx * 2]
    mov [dword seen_frame + ebx * 2], ax
    inc ebx
    cmp ebx, ecx
    jb .copy
    pop ax
    ret

; the frame (IP, CS, FLAGS, SP, SS) and the flags it runs with, then IRET
int_handler16:
    pushf
    pop word [dword seen_frame + 10]
    mov ecx, 5
    call record16
    iret

; the call frame (IP, CS, two parameters, SP, SS), then RETF 4
call_target16:
    mov ecx, 6
    call record16
    retf 4
bits 32

    ROM_END
