; Virtual-8086 mode: entry by IRET, the IOPL-sensitive instructions, port
; access through the bitmap, interrupt frames of 32- and 16-bit gates,
; IRET inside v86 mode, task switches into v86 tasks, and a 16-bit IRET at
; ring 0 that must not enter v86 mode.
%include "pm.inc"

TSS_V       equ 0x17000
SEL_TV      equ T(1)
SEL_TGATE   equ T(2)

suite_main:

; ---- entry ----------------------------------------------------------------------

    CASE "IRET to v86 mode loads the data segments, clears EIP bits 16-31"
    push dword 0x0000            ; GS
    push dword 0x1234            ; FS
    push dword 0x5000            ; DS
    push dword 0x4321            ; ES
    push dword 0x6000            ; SS
    push dword 0xf000            ; ESP
    push dword 0x20002
    push dword 0xf000
    push dword (v86_entry - rom_start) | 0x10000
    iretd
    ENDCASE
    EXPECT_DONE
    CHECK dword [VMREC], 0x5000
    CHECK dword [VMREC + 4], 0x4321
    CHECK dword [VMREC + 8], 0x1234
    CHECK dword [VMREC + 12], 0xf000 - 2        ; SP after the PUSH

; ---- the 32-bit interrupt frame ------------------------------------------------------

    CASE "interrupt from v86 mode: 9 dwords, null data segments"
    VM86
    mov ax, 0x1111
    mov fs, ax
    mov ax, 0x2222
    mov gs, ax
    DONE
    END16
    ENDCASE
    EXPECT_DONE
    CHECK dword [fault_esp], STACK0_TSS - 36
    CHECK dword [fault_frame + 4], 0xf000       ; CS
    mov eax, [fault_frame + 8]
    and eax, 0x20000
    CHECK eax, 0x20000                          ; VM in the pushed EFLAGS
    CHECK dword [fault_frame + 12], 0xf000      ; SP
    CHECK dword [fault_frame + 16], 0x6000      ; SS
    CHECK dword [fault_frame + 20], 0x5000      ; ES
    CHECK dword [fault_frame + 24], 0x5000      ; DS
    CHECK dword [fault_frame + 28], 0x1111      ; FS
    CHECK dword [fault_ds], 0
    CHECK dword [fault_gs], 0

    CASE "the data segment caches are not usable after the exit"
    GATEDESC IDT(0x31), SEL_CODE0, fs_probe, 0xee, 0
    VM86 0x3002
    int 0x31
    END16
    ENDCASE
    EXPECT_FAULT 13, 0

    CASE "#GP from v86 mode pushes 10 dwords"
    VM86
    cli
    END16
    ENDCASE
    EXPECT_FAULT 13, 0
    CHECK dword [fault_esp], STACK0_TSS - 36

; ---- IOPL-sensitive instructions -------------------------------------------------------

    CASE "IOPL 0: CLI"
    VM86
    cli
    END16
    ENDCASE
    EXPECT_FAULT 13, 0

    CASE "IOPL 0: PUSHF"
    VM86
    pushf
    END16
    ENDCASE
    EXPECT_FAULT 13, 0

    CASE "IOPL 0: POPF"
    VM86
    push word 0
    popf
    END16
    ENDCASE
    EXPECT_FAULT 13, 0

    CASE "IOPL 0: INT n"
    VM86
    int 0x21
    END16
    ENDCASE
    EXPECT_FAULT 13, 0

    CASE "IOPL 0: IRET"
    VM86
    iret
    END16
    ENDCASE
    EXPECT_FAULT 13, 0

    CASE "IOPL 3: CLI, STI, PUSHF, POPF"
    VM86 0x3002
    sti
    cli
    pushf
    pop ax
    mov [0], ax
    push word 0x0002                 ; IOPL 0 in the image
    popf
    pushf
    pop ax
    mov [2], ax
    DONE
    END16
    ENDCASE
    EXPECT_DONE
    movzx eax, word [VMREC]
    and eax, 0x3200
    CHECK eax, 0x3000
    movzx eax, word [VMREC + 2]
    and eax, 0x3000
    CHECK eax, 0x3000                           ; POPF cannot lower IOPL

    CASE "IOPL 3: IRET stays in v86 mode with its IOPL"
    VM86 0x3002
    push word 0x0002                 ; FLAGS: IOPL 0
    push cs
    push word .back - 0xf0000
    iret
.back:
    pushf
    pop ax
    mov [0], ax
    DONE
    END16
    ENDCASE
    EXPECT_DONE
    movzx eax, word [VMREC]
    and eax, 0x3000
    CHECK eax, 0x3000
    mov eax, [fault_frame + 8]
    and eax, 0x20000
    CHECK eax, 0x20000

    CASE "HLT in v86 mode"
    VM86 0x3002
    hlt
    END16
    ENDCASE
    EXPECT_FAULT 13, 0

    CASE "LAR in v86 mode"
    VM86 0x3002
    lar ax, bx
    END16
    ENDCASE
    EXPECT_FAULT 6, NOFAULT

    CASE "ARPL in v86 mode"
    VM86 0x3002
    arpl ax, bx
    END16
    ENDCASE
    EXPECT_FAULT 6, NOFAULT

; ---- ports ------------------------------------------------------------------------------

    CASE "IOPL 3 still reads the bitmap"
    mov byte [TSS_MAIN + 0x68 + 4], 0x01        ; port 20h refused
    VM86 0x3002
    in al, 0x51
    mov bx, 1
    in al, 0x20
    DONE
    END16
    ENDCASE
    EXPECT_FAULT 13, 0
    movzx eax, word [fault_regs + 16]
    CHECK eax, 1

    CASE "no bitmap: every port refused"
    mov edi, TSS_V
    mov ecx, 0x68 / 4
    xor eax, eax
    rep stosd
    mov dword [TSS_V + 4], STACK0_TSS
    mov dword [TSS_V + 8], SEL_DATA0
    mov word [TSS_V + 0x66], 0x68
    SEGDESC GDT(SEL_TV), TSS_V, 0x67, 0x89, 0
    mov ax, SEL_TV
    ltr ax
    VM86 0x3002
    in al, 0x51
    END16
    ENDCASE
    EXPECT_FAULT 13, 0

; ---- 16-bit gates and IRET ------------------------------------------------------------------

    CASE "16-bit interrupt gate from v86 mode"
    GATEDESC IDT(0x32), SEL_CODE0_IMG, raw_handler - rom_start, 0xe6, 0
    VM86 0x3002
    mov ax, 0x1111
    mov fs, ax
    int 0x32
after_int32:
    END16
    ENDCASE
    CHECK dword [fault_vec], 0x100
    CHECK dword [fault_esp], STACK0_TSS - 18
    movzx eax, word [fault_frame]
    CHECK eax, after_int32 - rom_start
    movzx eax, word [fault_frame + 2]
    CHECK eax, 0xf000
    movzx eax, word [fault_frame + 6]
    CHECK eax, 0xf000                           ; SP
    movzx eax, word [fault_frame + 8]
    CHECK eax, 0x6000                           ; SS
    movzx eax, word [fault_frame + 10]
    CHECK eax, 0x5000                           ; ES
    movzx eax, word [fault_frame + 14]
    CHECK eax, 0x1111                           ; FS
    CHECK dword [fault_ds], 0
    mov eax, [fault_hflags]
    and eax, 0x20000
    CHECK eax, 0                                ; out of v86 mode

    CASE "16-bit IRET at ring 0 returns in protected mode"
    push word 0x0002                 ; what a VM bit would be in a dword image
    push word 0x0002
    push word SEL_CODE16
    push word pm16_probe - rom_start
    o16 iret
    ENDCASE
    EXPECT_DONE
    CHECK dword [fault_frame + 4], SEL_CODE16
    mov eax, [fault_frame + 8]
    and eax, 0x20000
    CHECK eax, 0

; ---- v86 tasks ------------------------------------------------------------------------

    CASE "task switch from a v86 task into a v86 task"
    mov edi, TSS_V
    mov ecx, 0x68 / 4
    xor eax, eax
    rep stosd
    mov dword [TSS_V + 4], STACK0_TSS
    mov dword [TSS_V + 8], SEL_DATA0
    mov dword [TSS_V + 0x20], v86_task - 0xf0000
    mov dword [TSS_V + 0x24], 0x23002
    mov dword [TSS_V + 0x38], 0xe000
    mov dword [TSS_V + 0x48], 0x5000             ; ES
    mov dword [TSS_V + 0x4c], 0xf000             ; CS
    mov dword [TSS_V + 0x50], 0x6000             ; SS
    mov dword [TSS_V + 0x54], 0x5100             ; DS
    mov word [TSS_V + 0x66], 0x68
    mov dword [VMREC + 0x1000], 0x600df00d       ; [5100:0000]
    SEGDESC GDT(SEL_TV), TSS_V, 0x67, 0x89, 0
    GATEDESC IDT(0x33), SEL_TV, 0, 0xe5, 0
    VM86 0x3002
    int 0x33
    END16
    ENDCASE
    EXPECT_DONE
    CHECK dword [VMREC + 0x20], 0x600df00d
    CHECK dword [fault_frame + 4], 0xf000
    mov eax, [fault_frame + 8]
    and eax, 0x24000
    CHECK eax, 0x24000                          ; v86 mode, nested task
    ret

; ---- code run by the cases -------------------------------------------------------------

bits 16
v86_entry:
    push ax
    mov ax, ds
    mov [0], ax
    mov ax, es
    mov [4], ax
    mov ax, fs
    mov [8], ax
    mov [12], sp
    DONE

v86_task:
    mov eax, [0]
    mov bx, 0x5000
    mov ds, bx
    mov [0x20], eax
    DONE

pm16_probe:
    mov eax, cr0                     ; privileged: #GP in v86 mode
    DONE
bits 32

; reads through FS, which the exit from v86 mode left null
fs_probe:
    mov eax, [fs:0]
    DONE

    ROM_END
