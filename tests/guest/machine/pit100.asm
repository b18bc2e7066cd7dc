; Programs the interval timer for 100 Hz, unmasks IRQ 0 and counts the
; timer interrupts in the word at 0000:0500. Loaded as the 64 KB at F0000h.
bits 16
org 0

start:
    cli
    xor ax, ax
    mov ss, ax
    mov sp, 0x7000
    mov ds, ax
    mov word [0x0500], 0
    mov word [0x08 * 4], timer
    mov word [0x08 * 4 + 2], 0xf000
    mov al, 0x36                ; channel 0, both bytes, mode 3
    out 0x77, al
    mov ax, 24576               ; 2457600 Hz / 100
    out 0x71, al
    mov al, ah
    out 0x71, al
    mov al, 0xfe                ; only IRQ 0 open
    out 0x02, al
    sti
idle:
    hlt
    jmp idle

timer:
    push ds
    push ax
    xor ax, ax
    mov ds, ax
    inc word [0x0500]
    mov al, 0x20                ; non-specific end of interrupt
    out 0x00, al
    pop ax
    pop ds
    iret

    times 0xfff0 - ($ - $$) db 0
    jmp 0xf000:start
    times 0x10000 - ($ - $$) db 0
