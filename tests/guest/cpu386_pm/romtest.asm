; A processor test ROM for cpustep's whole-program mode: from the reset vector
; at the top of the 4 GB space it enters protected mode, checks RAM below and
; above 16 MB, runs code from the ROM's alias at the top of the 4 GB space,
; turns paging on, takes a #UD through the IDT, and reports each stage on
; port 80h and the values it read on port E9h. Ends with CLI, HLT.
bits 16
org 0

ROMBASE     equ 0xf0000
HIGHBASE    equ 0xffff0000

%macro POST 1
    mov al, %1
    out 0x80, al
%endmacro

start:
    cli
    cld
    POST 0x01
    mov ax, 0x9000
    mov ds, ax
    mov word [0], 0x55aa
    mov ax, [0]
    out 0xe9, al
    mov al, ah
    out 0xe9, al

    xor ax, ax
    mov ds, ax
    o32 lgdt [cs:gdt_ptr]
    o32 lidt [cs:idt_ptr]
    mov eax, cr0
    or al, 1
    mov cr0, eax
    jmp dword 0x08:ROMBASE + pm32

bits 32
pm32:
    mov ax, 0x10
    mov ds, ax
    mov es, ax
    mov ss, ax
    mov esp, 0x8000
    POST 0x02

    ; RAM at 8 MB and in F00000h-FFFFFFh
    mov dword [0x800000], 0x11223344
    mov dword [0xf80000], 0x55667788
    mov eax, [0x800000]
    add eax, [0xf80000]
    out 0xe9, al                    ; 99h + CCh...: the low byte of the sum
    POST 0x03

    ; the same code at the top of the 4 GB space
    jmp 0x08:HIGHBASE + high_code
back_low:
    POST 0x05

    ; paging: 40000000h -> 800000h, the rest of the first 4 MB identity
    mov edi, 0x100000
    xor eax, eax
    mov ecx, 0x3000 / 4
    rep stosd
    mov dword [0x100000], 0x101000 | 3
    mov dword [0x100000 + (0x40000000 >> 22) * 4], 0x102000 | 3
    mov edi, 0x101000
    mov eax, 3
    mov ecx, 1024
.map:
    stosd
    add eax, 0x1000
    loop .map
    mov dword [0x102000], 0x800000 | 3
    mov eax, 0x100000
    mov cr3, eax
    mov eax, cr0
    or eax, 0x80000000
    mov cr0, eax
    mov eax, [0x40000000]
    out 0xe9, al                    ; 44h through the mapping
    POST 0x06

    ud2
after_ud2:
    POST 0x08
    POST 0xaa
    cli
    hlt

high_code:
    POST 0x04
    jmp 0x08:ROMBASE + back_low

ud_handler:
    POST 0x07
    mov dword [esp], ROMBASE + after_ud2
    iretd

align 8
gdt:
    dq 0
    dq 0x00cf9a000000ffff
    dq 0x00cf92000000ffff
gdt_end:
gdt_ptr:
    dw gdt_end - gdt - 1
    dd ROMBASE + gdt

idt:
    times 6 dq 0
    dw (ROMBASE + ud_handler - $$) & 0xffff, 0x08, 0x8e00, (ROMBASE + ud_handler - $$) >> 16
idt_end:
idt_ptr:
    dw idt_end - idt - 1
    dd ROMBASE + idt

    times 0xfff0 - ($ - $$) db 0
bits 16
    jmp 0xf000:start
    times 0x10000 - ($ - $$) db 0
