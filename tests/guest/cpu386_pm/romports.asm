; A test ROM for cpustep's whole-program mode: word and dword port reads of
; the machine's device ports (interrupt controller, 26h, 5Ch, keyboard, EGC,
; PCI configuration) must all give FFh bytes; the AND of every byte read goes
; to port E9h, then a word written to E9h logs its low byte there. Ends with
; CLI, HLT.
bits 16
org 0

start:
    cli
    mov bl, 0xff
    mov si, ports
.next:
    mov dx, [cs:si]
    test dx, dx
    jz .dword
    in ax, dx
    and bl, al
    and bl, ah
    add si, 2
    jmp .next
.dword:
    mov dx, 0x0cf8
    in eax, dx
    mov cx, 4
.bytes:
    and bl, al
    shr eax, 8
    loop .bytes
    mov al, bl
    out 0xe9, al
    mov ax, 0x3412
    out 0xe9, ax
    cli
    hlt

ports:
    dw 0x0026, 0x005c, 0x005e, 0x0060, 0x04a0, 0x0cfc, 0x0cfe, 0x0002, 0x0000

    times 0xfff0 - ($ - $$) db 0
    jmp 0xf000:start
    times 0x10000 - ($ - $$) db 0
