; Task switches by JMP, CALL, interrupt and IRET with the busy and NT
; bookkeeping, 16-bit TSSs, TSSs that span pages, and the I/O permission
; bitmap.
%include "pm.inc"

TSS_A       equ 0x17000
TSS_B       equ 0x17200
TSS_16      equ 0x17400
TSS_IO      equ 0x17600
TSS_IO0     equ 0x17800
SEL_TA      equ T(1)
SEL_TB      equ T(2)
SEL_T16     equ T(3)
SEL_TIO     equ T(4)
SEL_TIO0    equ T(5)
SEL_TGATE   equ T(6)
SEL_TX      equ T(7)
STACK_A     equ 0x79000
STACK_B     equ 0x78000

rec         equ SCRATCH + 0x800    ; what the other tasks record

; The TSS at edi for ring-0 flat code at eax with its stack at ebx.
make_tss32:
    pushad
    push edi
    mov ecx, 0x68 / 4
    push eax
    xor eax, eax
    rep stosd
    pop eax
    pop edi
    mov [edi + 0x20], eax
    mov [edi + 0x38], ebx
    mov dword [edi + 0x24], 2
    mov dword [edi + 0x48], SEL_DATA0
    mov dword [edi + 0x4c], SEL_CODE0
    mov dword [edi + 0x50], SEL_DATA0
    mov dword [edi + 0x54], SEL_DATA0
    mov dword [edi + 0x58], SEL_DATA0
    mov dword [edi + 0x5c], SEL_DATA0
    mov word [edi + 0x66], 0x68
    mov dword [edi + 0x04], STACK0_TSS
    mov dword [edi + 0x08], SEL_DATA0
    mov eax, cr3
    mov [edi + 0x1c], eax
    popad
    ret

suite_main:

; ---- CALL and IRET ----------------------------------------------------------------

    CASE "CALL to a task and IRET back"
    mov edi, TSS_A
    mov eax, task_a
    mov ebx, STACK_A
    call make_tss32
    SEGDESC GDT(SEL_TA), TSS_A, 0x67, 0x89, 0
    mov eax, 0x11111111
    call SEL_TA:0
    pushfd
    pop ebx
    str cx
    movzx ecx, cx
    ENDCASE
    CHECK dword [fault_vec], NOFAULT
    CHECK dword [rec], SEL_TA                   ; TR in the called task
    CHECK dword [rec + 4], 0x4000               ; NT set there
    CHECK dword [rec + 8], SEL_TSS              ; its back link
    CHECK dword [rec + 12], 0x8b                ; called TSS busy
    CHECK dword [rec + 16], 0x8b                ; caller's TSS still busy
    CHECK dword [rec + 20], 0                   ; EAX from the TSS, not the caller
    and ebx, 0x4000
    CHECK ebx, 0
    CHECK ecx, SEL_TSS
    movzx eax, byte [GDT(SEL_TA) + 5]
    CHECK eax, 0x89                             ; freed by the IRET
    movzx eax, byte [GDT(SEL_TSS) + 5]
    CHECK eax, 0x8b                             ; not set again, still busy
    mov eax, [TSS_A + 0x24]
    and eax, 0x4000
    CHECK eax, 0                                ; NT cleared in the saved image
    CHECK dword [TSS_MAIN + 0x28], 0x11111111   ; the caller's EAX saved

    CASE "JMP to a task and back"
    mov edi, TSS_B
    mov eax, task_b
    mov ebx, STACK_B
    call make_tss32
    SEGDESC GDT(SEL_TB), TSS_B, 0x67, 0x89, 0
    jmp SEL_TB:0
task_b_back:
    ENDCASE
    CHECK dword [fault_vec], NOFAULT
    CHECK dword [rec], 0x89                     ; the jumping task was freed
    CHECK dword [rec + 4], 0                    ; no NT
    CHECK dword [rec + 8], 0                    ; no back link written

    CASE "IRET with NT to an available TSS"
    mov edi, TSS_A
    mov eax, task_a
    mov ebx, STACK_A
    call make_tss32
    SEGDESC GDT(SEL_TA), TSS_A, 0x67, 0x89, 0
    mov word [TSS_MAIN], SEL_TA
    pushfd
    or dword [esp], 0x4000
    popfd
    iretd
    ENDCASE
    EXPECT_FAULT 13, SEL_TA

    CASE "JMP to a busy TSS"
    jmp SEL_TSS:0
    ENDCASE
    EXPECT_FAULT 13, SEL_TSS

    CASE "task gate to a busy TSS"
    GATEDESC GDT(SEL_TGATE), SEL_TSS, 0, 0x85, 0
    jmp SEL_TGATE:0
    ENDCASE
    EXPECT_FAULT 13, SEL_TSS

    CASE "LDT selector of the new task is checked"
    mov eax, 10                                 ; the new task's segments are not usable yet
    call arm_fault_task
    mov edi, TSS_A
    mov eax, task_a
    mov ebx, STACK_A
    call make_tss32
    mov word [TSS_A + 0x60], SEL_DATA0
    SEGDESC GDT(SEL_TA), TSS_A, 0x67, 0x89, 0
    jmp SEL_TA:0
    ENDCASE
    EXPECT_FAULT 10, SEL_DATA0

    CASE "CS of the new task must match its RPL"
    mov eax, 10                                 ; the new task's segments are not usable yet
    call arm_fault_task
    mov edi, TSS_A
    mov eax, task_a
    mov ebx, STACK_A
    call make_tss32
    mov dword [TSS_A + 0x4c], SEL_CODE0 | 3
    SEGDESC GDT(SEL_TA), TSS_A, 0x67, 0x89, 0
    jmp SEL_TA:0
    ENDCASE
    EXPECT_FAULT 10, SEL_CODE0

    CASE "interrupt through a task gate pushes the error code"
    mov eax, 13
    call arm_fault_task
    mov ax, SEL_LDT
    mov ds, ax
    ENDCASE
    EXPECT_FAULT 13, SEL_LDT
    CHECK dword [fault_esp], STACK_AUX

; ---- 16-bit TSS --------------------------------------------------------------------

    CASE "16-bit TSS with limit 2Ah"
    SEGDESC GDT(SEL_T16), TSS_16, 0x2a, 0x81, 0
    jmp SEL_T16:0
    ENDCASE
    EXPECT_FAULT 10, SEL_T16

    CASE "CALL from a 32-bit to a 16-bit task"
    mov edi, TSS_16
    mov ecx, 0x2c
    xor al, al
    rep stosb
    mov word [TSS_16 + 0x0e], task16 - rom_start
    mov word [TSS_16 + 0x10], 2
    mov word [TSS_16 + 0x12], 0x1111             ; AX
    mov word [TSS_16 + 0x1a], 0x8000             ; SP
    mov word [TSS_16 + 0x22], SEL_DATA0          ; ES
    mov word [TSS_16 + 0x24], SEL_CODE16         ; CS
    mov word [TSS_16 + 0x26], SEL_DATA16         ; SS
    mov word [TSS_16 + 0x28], SEL_DATA0          ; DS
    SEGDESC GDT(SEL_T16), TSS_16, 0x2b, 0x81, 0
    mov eax, 0x12345678
    mov ebx, 0xaabbccdd
    call SEL_T16:0
after_call16:
    mov esi, eax
    ENDCASE
    CHECK dword [fault_vec], NOFAULT
    CHECK dword [rec], 0x00001111               ; EAX in the 16-bit task: upper half clear
    CHECK dword [rec + 4], 0                    ; EBX
    CHECK dword [rec + 8], 0                    ; FS
    CHECK dword [TSS_MAIN + 0x20], after_call16 ; the caller saved in its own 32-bit layout
    CHECK dword [TSS_MAIN + 0x28], 0x12345678
    CHECK dword [TSS_MAIN + 0x34], 0xaabbccdd
    CHECK esi, 0x12345678
    movzx eax, word [TSS_16]
    CHECK eax, SEL_TSS                          ; back link
    movzx eax, word [TSS_16 + 0x12]
    CHECK eax, 0x2222                           ; its AX saved in the 16-bit layout

; ---- a TSS across two pages ------------------------------------------------------------

    CASE "a TSS spanning two pages with separate frames"
    call setup_paging
    mov PTE2(0x400000), (SCRATCH + 0x2000) | 3
    mov PTE2(0x401000), (SCRATCH + 0x5000) | 3
    call paging_on
    mov edi, 0x400fd0
    mov eax, task_x
    mov ebx, STACK_B
    call make_tss32
    mov dword [0x400fd0 + 0x30], 0x0d0d0d0d     ; EDX, on the second page
    mov dword [0x400fd0 + 0x34], 0x0b0b0b0b     ; EBX
    mov dword [0x400fd0 + 0x40], 0x05050505     ; ESI
    SEGDESC GDT(SEL_TX), 0x400fd0, 0x67, 0x89, 0
    jmp SEL_TX:0
task_x_back:
    ENDCASE
    CHECK dword [fault_vec], NOFAULT
    CHECK dword [rec], 0x0d0d0d0d
    CHECK dword [rec + 4], 0x0b0b0b0b
    CHECK dword [rec + 8], 0x05050505
    CHECK dword [rec + 12], SEL_DATA0           ; DS, at +54h
    CHECK dword [SCRATCH + 0x5000], 0x0e0e0e0e  ; EDX saved through the second page
    CHECK dword [SCRATCH + 0x2ff0], task_x_jmp_back + 7

; ---- I/O permission bitmap -----------------------------------------------------------------

    CASE "ring 3 port access and the bitmap"
    mov byte [TSS_MAIN + 0x68 + 0x0a], 0x01     ; port 50h refused
    RING3
    in al, 0x51
    mov ebx, 1
    in al, 0x50
    DONE
    ENDCASE
    EXPECT_FAULT 13, 0
    CHECK dword [fault_regs + 16], 1

    CASE "a word access spanning a refused port"
    mov byte [TSS_MAIN + 0x68 + 0x0a], 0x01
    RING3
    in ax, 0x4f
    DONE
    ENDCASE
    EXPECT_FAULT 13, 0

    CASE "IOPL 3 at ring 3 skips the bitmap"
    mov byte [TSS_MAIN + 0x68 + 0x0a], 0x01
    RING3 0x3002
    in al, 0x50
    DONE
    ENDCASE
    EXPECT_DONE

    CASE "dword at 3FEh with a bitmap of 80h bytes"
    mov edi, TSS_IO
    mov eax, task_a
    mov ebx, STACK_A
    call make_tss32
    mov edi, TSS_IO + 0x68
    mov ecx, 0x81
    xor al, al
    rep stosb
    SEGDESC GDT(SEL_TIO), TSS_IO, 0x68 + 0x80, 0x89, 0
    mov ax, SEL_TIO
    ltr ax
    RING3
    mov dx, 0x3f0
    in al, dx
    mov ebx, 1
    mov dx, 0x3fe
    in eax, dx
    DONE
    ENDCASE
    EXPECT_FAULT 13, 0
    CHECK dword [fault_regs + 16], 1

    CASE "bitmap offset 0: a bitmap after LTR"
    mov edi, TSS_IO0
    mov eax, task_io0
    mov ebx, STACK_A
    call make_tss32
    mov word [TSS_IO0 + 0x66], 0
    mov dword [TSS_IO0 + 0x4c], SEL_CODE3
    mov dword [TSS_IO0 + 0x50], SEL_DATA3
    mov dword [TSS_IO0 + 0x54], SEL_DATA3
    mov dword [TSS_IO0 + 0x48], SEL_DATA3
    mov dword [TSS_IO0 + 0x58], SEL_DATA3
    mov dword [TSS_IO0 + 0x5c], SEL_DATA3
    mov dword [TSS_IO0 + 0x38], STACK3_TOP
    SEGDESC GDT(SEL_TIO0), TSS_IO0, 0x67, 0x89, 0
    mov ax, SEL_TIO0
    ltr ax
    RING3
    in al, 0x00
    DONE
    ENDCASE
    EXPECT_DONE

    CASE "bitmap offset 0: the bitmap at the TSS start after a task switch too"
    mov edi, TSS_IO0
    mov eax, task_io0
    mov ebx, STACK3_TOP
    call make_tss32
    mov word [TSS_IO0 + 0x66], 0
    mov dword [TSS_IO0 + 0x4c], SEL_CODE3
    mov dword [TSS_IO0 + 0x50], SEL_DATA3
    mov dword [TSS_IO0 + 0x54], SEL_DATA3
    mov dword [TSS_IO0 + 0x48], SEL_DATA3
    mov dword [TSS_IO0 + 0x58], SEL_DATA3
    mov dword [TSS_IO0 + 0x5c], SEL_DATA3
    SEGDESC GDT(SEL_TIO0), TSS_IO0, 0x67, 0x89, 0
    jmp SEL_TIO0:0
    ENDCASE
    EXPECT_DONE                                 ; port 0: bit 0 of the back link's low byte, clear
    CHECK dword [fault_frame + 4], SEL_CODE3
    ret

; ---- the other tasks ----------------------------------------------------------------------

task_a:
    str bx
    movzx ebx, bx
    mov [rec], ebx
    pushfd
    pop ebx
    and ebx, 0x4000
    mov [rec + 4], ebx
    movzx ebx, word [TSS_A]
    mov [rec + 8], ebx
    movzx ebx, byte [GDT(SEL_TA) + 5]
    mov [rec + 12], ebx
    movzx ebx, byte [GDT(SEL_TSS) + 5]
    mov [rec + 16], ebx
    mov [rec + 20], eax
    mov eax, 0x22222222
    iretd

task_b:
    movzx ebx, byte [GDT(SEL_TSS) + 5]
    mov [rec], ebx
    pushfd
    pop ebx
    and ebx, 0x4000
    mov [rec + 4], ebx
    movzx ebx, word [TSS_B]
    mov [rec + 8], ebx
    mov dword [TSS_MAIN + 0x20], task_b_back
    jmp SEL_TSS:0

task_x:
    mov [rec], edx
    mov [rec + 4], ebx
    mov [rec + 8], esi
    mov ebx, ds
    mov [rec + 12], ebx
    mov edx, 0x0e0e0e0e
    mov dword [TSS_MAIN + 0x20], task_x_back
task_x_jmp_back:
    jmp SEL_TSS:0

task_io0:
    in al, 0x00
    DONE

bits 16
task16:
    a32 mov [dword rec], eax
    a32 mov [dword rec + 4], ebx
    mov bx, fs
    movzx ebx, bx
    a32 mov [dword rec + 8], ebx
    mov ax, 0x2222
    iret
bits 32

    ROM_END
