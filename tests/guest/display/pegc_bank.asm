; 256-colour mode: each line y of the picture in colour y AND FFh, written
; through the bank window at A8000h, bank by bank.
%include "display.inc"
GUEST_START
    SLAVE 0x4b, 0x00
    SLAVE 0x47, 0x28                ; pitch 40: doubled at 2.5 MHz
    SLAVE 0x70, 0x00, 0x00, 0x00, 0x19, 0x00, 0x00, 0x00, 0x00
    SLAVE 0x0d
    OUTB 0x68, 0x08
    OUTB 0x6a, 0x07
    OUTB 0x6a, 0x21                 ; 256 colours
    xor bx, bx                      ; bank
    xor bp, bp                      ; column
    xor dx, dx                      ; colour of the line
.bank:
    mov ax, 0xe000
    mov es, ax
    mov [es:0x0004], bl
    mov ax, 0xa800
    mov es, ax
    xor di, di
.fill:
    mov [es:di], dl
    inc bp
    cmp bp, 640
    jne .next
    xor bp, bp
    inc dx
.next:
    inc di
    cmp di, 0x8000
    jne .fill
    inc bx
    cmp bx, 8
    jne .bank
    HANG
