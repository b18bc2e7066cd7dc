; Call gates with parameter copy and privilege change, far returns and IRET
; to outer rings, interrupt and trap gates, the IDT checks, the double fault
; and external interrupts.
%include "pm.inc"

SEL_GATE    equ T(1)
SEL_GATE16  equ T(2)
SEL_NPCODE  equ T(3)    ; not-present code, DPL 0
SEL_SMALL   equ T(4)    ; code with a small limit
SEL_CONF3   equ T(5)    ; conforming code, DPL 0
SEL_BADSS   equ T(6)    ; data of DPL 3, used as a ring-0 stack
SEL_CODE16B equ T(7)    ; 16-bit flat code, DPL 0

; fetches the dword at [STACK0_TSS - n]
%define NEWSTACK(n) dword [STACK0_TSS - (n)]

suite_main:
    SEGDESC GDT(SEL_NPCODE), 0, 0xfffff, 0x1a, 0xc
    SEGDESC GDT(SEL_SMALL), 0, 0xff, 0x9a, 0x4
    SEGDESC GDT(SEL_CONF3), 0, 0xfffff, 0x9e, 0xc
    SEGDESC GDT(SEL_BADSS), 0, 0xfffff, 0xf2, 0xc
    SEGDESC GDT(SEL_CODE16B), 0, 0xffff, 0x9a, 0x0

; ---- call gates --------------------------------------------------------------------

    CASE "32-bit call gate, 3 parameters, ring 3 to ring 0"
    GATEDESC GDT(SEL_GATE), SEL_CODE0, gate_target, 0xec, 3
    RING3
    push dword 0x33
    push dword 0x22
    push dword 0x11
    call SEL_GATE | 3:0
after_gate_call:
    ENDCASE
    CHECK dword [fault_vec], 3
    CHECK dword [fault_esp], STACK0_TSS - 28 - 12       ; the target's INT3 frame below the gate frame
    CHECK NEWSTACK(28), after_gate_call
    CHECK NEWSTACK(24), SEL_CODE3
    CHECK NEWSTACK(20), 0x11
    CHECK NEWSTACK(16), 0x22
    CHECK NEWSTACK(12), 0x33
    CHECK NEWSTACK(8), STACK3_TOP - 12
    CHECK NEWSTACK(4), SEL_DATA3

    CASE "16-bit call gate, 2 parameters, ring 3 to ring 0"
    GATEDESC GDT(SEL_GATE16), SEL_CODE0_IMG, gate_target - rom_start, 0xe4, 2
    RING3
    push word 0xbbbb
    push word 0xaaaa
    call SEL_GATE16 | 3:0
after_gate_call16:
    ENDCASE
    CHECK dword [fault_vec], 3
    movzx eax, word [STACK0_TSS - 2]
    CHECK eax, SEL_DATA3
    movzx eax, word [STACK0_TSS - 4]
    CHECK eax, (STACK3_TOP - 4) & 0xffff
    movzx eax, word [STACK0_TSS - 6]
    CHECK eax, 0xbbbb
    movzx eax, word [STACK0_TSS - 8]
    CHECK eax, 0xaaaa
    movzx eax, word [STACK0_TSS - 10]
    CHECK eax, SEL_CODE3
    movzx eax, word [STACK0_TSS - 12]
    CHECK eax, after_gate_call16 - rom_start

    CASE "call gate to the same ring pushes by the gate size"
    GATEDESC GDT(SEL_GATE), SEL_CODE0, same_ring_target, 0x8c, 5
    mov esi, esp
    call SEL_GATE:0
    ENDCASE
    EXPECT_DONE
    CHECK dword [fault_regs + 4], 8             ; ESI - ESP at the target: CS and EIP only

    CASE "JMP through a call gate never changes privilege"
    GATEDESC GDT(SEL_GATE), SEL_CODE0, gate_target, 0xec, 0
    RING3
    jmp SEL_GATE | 3:0
    ENDCASE
    EXPECT_FAULT 13, SEL_CODE0

    CASE "call gate DPL below CPL"
    GATEDESC GDT(SEL_GATE), SEL_CODE0, gate_target, 0x8c, 0
    RING3
    call SEL_GATE | 3:0
    ENDCASE
    EXPECT_FAULT 13, SEL_GATE

    CASE "call gate not present"
    GATEDESC GDT(SEL_GATE), SEL_CODE0, gate_target, 0x6c, 0
    RING3
    call SEL_GATE | 3:0
    ENDCASE
    EXPECT_FAULT 11, SEL_GATE

    CASE "call gate to a not-present segment"
    GATEDESC GDT(SEL_GATE), SEL_NPCODE, gate_target, 0xec, 0
    RING3
    call SEL_GATE | 3:0
    ENDCASE
    EXPECT_FAULT 11, SEL_NPCODE

    CASE "call gate offset past the target limit"
    GATEDESC GDT(SEL_GATE), SEL_SMALL, 0x100, 0xec, 0
    RING3
    call SEL_GATE | 3:0
    ENDCASE
    EXPECT_FAULT 13, 0

    CASE "inner stack of the wrong RPL"
    GATEDESC GDT(SEL_GATE), SEL_CODE2, gate_target, 0xec, 0
    mov word [TSS_MAIN + 0x18], SEL_BADSS
    RING3
    call SEL_GATE | 3:0
    ENDCASE
    EXPECT_FAULT 10, SEL_BADSS

    CASE "CALL to conforming code keeps CPL 3"
    RING3
    call SEL_CONF3 | 3:conf_target
    ENDCASE
    EXPECT_DONE
    CHECK dword [fault_frame + 4], SEL_CONF3 | 3         ; CS pushed by the INT3: RPL 3

; ---- far returns and IRET to an outer ring --------------------------------------------

    CASE "RET 8 to ring 3 releases the parameters of both stacks"
    push dword SEL_DATA3
    push dword STACK3_TOP - 0x20
    push dword 0x5555
    push dword 0x4444
    push dword SEL_CODE3
    push dword %$r3
    mov ax, SEL_DATA3
    mov es, ax
    retf 8
%$r3:
    mov ebx, esp
    mov ecx, ds
    mov edx, es
    DONE
    ENDCASE
    EXPECT_DONE
    CHECK dword [fault_regs + 16], STACK3_TOP - 0x20 + 8     ; EBX
    CHECK dword [fault_regs + 24], 0                          ; DS: ring-0 data nulled
    CHECK dword [fault_regs + 20], SEL_DATA3                  ; ES kept

    CASE "IRET to ring 3 nulls ring-0 data segments"
    mov ax, SEL_DATA3
    mov fs, ax
    push dword SEL_DATA3
    push dword STACK3_TOP
    push dword 0x0002
    push dword SEL_CODE3
    push dword %$r3
    iretd
%$r3:
    mov ebx, ds
    mov ecx, fs
    mov edx, gs
    DONE
    ENDCASE
    EXPECT_DONE
    CHECK dword [fault_regs + 16], 0
    CHECK dword [fault_regs + 24], SEL_DATA3
    CHECK dword [fault_regs + 20], 0

    CASE "RETF to an inner ring"
    RING3
    push dword SEL_CODE0
    push dword pm_start
    retf
    ENDCASE
    EXPECT_FAULT 13, SEL_CODE0

    CASE "IRET at ring 3 cannot change IOPL or IF"
    RING3
    pushfd
    or dword [esp], 0x3200
    push dword SEL_CODE3
    push dword %$r3b
    iretd
%$r3b:
    pushfd
    pop ebx
    DONE
    ENDCASE
    EXPECT_DONE
    mov eax, [fault_regs + 16]
    and eax, 0x3200
    CHECK eax, 0

; ---- interrupt and trap gates ----------------------------------------------------------

    CASE "INT n through a DPL-0 gate from ring 3"
    GATEDESC IDT(0x40), SEL_CODE0, stubs + 0x40 * stub_size, 0x8e, 0
    RING3
    int 0x40
    ENDCASE
    EXPECT_FAULT 13, 0x40 * 8 + 2

    CASE "the interrupt frame from ring 3"
    RING3 0x0002
    mov eax, 0
    DONE
    ENDCASE
    EXPECT_DONE
    CHECK dword [fault_esp], STACK0_TSS - 20
    CHECK dword [fault_frame + 4], SEL_CODE3
    CHECK dword [fault_frame + 8], 0x0002
    CHECK dword [fault_frame + 12], STACK3_TOP
    CHECK dword [fault_frame + 16], SEL_DATA3

    CASE "interrupt gate clears IF, trap gate keeps it"
    GATEDESC IDT(0x41), SEL_CODE0, stubs + 0x41 * stub_size, 0x8e, 0
    GATEDESC IDT(0x42), SEL_CODE0, flags_probe, 0x8f, 0
    pushfd
    or dword [esp], 0x200
    popfd
    int 0x42
    mov edx, eax
    pushfd
    or dword [esp], 0x200
    popfd
    int 0x41
    ENDCASE
    CHECK dword [fault_vec], 0x41
    mov eax, [fault_hflags]
    and eax, 0x200
    CHECK eax, 0
    mov eax, [fault_regs + 20]                   ; EDX: the trap gate's flags
    and eax, 0x200
    CHECK eax, 0x200

    CASE "#NP pushes its error code"
    mov ax, SEL_NPCODE
    mov ds, ax
    ENDCASE
    EXPECT_FAULT 11, SEL_NPCODE
    mov eax, [fault_esp]
    sub eax, [case_esp]
    CHECK eax, -12                               ; EIP, CS, EFLAGS left after the code

    CASE "16-bit interrupt gate pushes words"
    GATEDESC IDT(0x43), SEL_CODE0_IMG, raw_handler - rom_start, 0x86, 0
    mov esi, esp
    int 0x43
after_int43:
    ENDCASE
    CHECK dword [fault_vec], 0x100
    mov eax, [fault_esp]
    sub eax, [case_esp]
    CHECK eax, -6
    movzx eax, word [fault_frame]
    CHECK eax, after_int43 - rom_start
    movzx eax, word [fault_frame + 2]
    CHECK eax, SEL_CODE0

    CASE "vector past the IDT limit"
    sub esp, 8
    mov word [esp], 0x40 * 8 + 6
    mov dword [esp + 2], IDT_BASE
    lidt [esp]
    add esp, 8
    int 0x40
    ENDCASE
    EXPECT_FAULT 13, 0x40 * 8 + 2

    CASE "gate not present"
    GATEDESC IDT(0x44), SEL_CODE0, stubs, 0x6e, 0
    int 0x44
    ENDCASE
    EXPECT_FAULT 11, 0x44 * 8 + 2

    CASE "a call gate in the IDT"
    GATEDESC IDT(0x45), SEL_CODE0, stubs, 0xec, 0
    int 0x45
    ENDCASE
    EXPECT_FAULT 13, 0x45 * 8 + 2

    CASE "gate to a data segment"
    GATEDESC IDT(0x46), SEL_DATA0, stubs, 0xee, 0
    int 0x46
    ENDCASE
    EXPECT_FAULT 13, SEL_DATA0

; ---- double fault -------------------------------------------------------------------------

    CASE "#NP while delivering #GP is a double fault"
    GATEDESC IDT(13), SEL_CODE0, stubs + 13 * stub_size, 0x6e, 0
    mov ax, 3
    mov ds, ax
    mov al, [0]
    ENDCASE
    EXPECT_FAULT 8, 0

    CASE "#GP while delivering #UD is delivered as #GP"
    GATEDESC IDT(6), SEL_DATA0, stubs, 0x8e, 0
    ud2
    ENDCASE
    EXPECT_FAULT 13, SEL_DATA0

; ---- external interrupts -------------------------------------------------------------------

    CASE "timer interrupt wakes HLT; return address after HLT"
    GATEDESC IDT(8), SEL_CODE0, raw_handler, 0x8e, 0
    call start_timer
    sti
    hlt
after_hlt:
    cli
    ENDCASE
    CHECK dword [fault_vec], 0x100
    CHECK dword [fault_frame], after_hlt

    CASE "external interrupt through a DPL-0 gate at ring 3"
    GATEDESC IDT(8), SEL_CODE0, raw_handler, 0x8e, 0
    call start_timer
    RING3 0x0202
%$spin:
    jmp %$spin
    ENDCASE
    CHECK dword [fault_vec], 0x100
    CHECK dword [fault_frame + 4], SEL_CODE3

    CASE "fault delivering an external interrupt carries EXT"
    GATEDESC IDT(8), SEL_NPCODE, raw_handler, 0x8e, 0
    call start_timer
    sti
%$spin:
    jmp %$spin
    ENDCASE
    cli
    mov al, 0xff
    out 0x02, al
    mov al, 0x20
    out 0x00, al
    EXPECT_FAULT 11, SEL_NPCODE + 1
    ret

; Timer channel 0 at a short period, IRQ 0 open.
start_timer:
    mov al, 0x36
    out 0x77, al
    mov al, 0x00
    out 0x71, al
    mov al, 0x01
    out 0x71, al
    mov al, 0xfe
    out 0x02, al
    ret

gate_target:
    DONE

same_ring_target:
    sub esi, esp
    DONE

conf_target:
    DONE

; trap-gate handler: EAX = the flags it runs with
flags_probe:
    pushfd
    pop eax
    iretd


    ROM_END
