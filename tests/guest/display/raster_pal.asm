; 16-colour analog palette: the whole screen in colour 1, which is made red
; during vertical sync and green in the middle of the display period.
%include "display.inc"
GUEST_START
    SLAVE 0x4b, 0x00
    SLAVE 0x70, 0x00, 0x00, 0x00, 0x19
    SLAVE 0x0d
    OUTB 0x68, 0x08
    OUTB 0x6a, 0x01                 ; analog palette
    CLEARPLANES
    OUTB 0x7c, 0x80                 ; plane B all set: colour 1
    OUTB 0x7e, 0xff
    OUTB 0x7e, 0x00
    OUTB 0x7e, 0x00
    OUTB 0x7e, 0x00
    mov ax, 0xa800
    mov es, ax
    xor di, di
    mov cx, 16000
    cld
    rep stosw
    OUTB 0x7c, 0x00
.frame:
    ; wait for vertical sync, then for its end
.insync:
    in al, 0xa0
    test al, 0x20
    jz .insync
    OUTB 0xa8, 1                    ; colour 1 red, for the next frame
    OUTB 0xaa, 0
    OUTB 0xac, 15
    OUTB 0xae, 0
.outsync:
    in al, 0xa0
    test al, 0x20
    jnz .outsync
    ; a delay into the display period
    mov cx, 2000
.delay:
    loop .delay
    OUTB 0xa8, 1                    ; colour 1 green
    OUTB 0xaa, 15
    OUTB 0xac, 0
    jmp .frame
