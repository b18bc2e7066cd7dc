; GRCG tile-direct fill of lines 100-199 with colour 5 (setting 1: the
; 200-line mode).
%include "display.inc"
GUEST_START
    SLAVE 0x4b, 0x00                ; one line per address row
    SLAVE 0x70, 0x00, 0x00, 0x00, 0x19   ; area 0: address 0, 400 lines
    SLAVE 0x0d                      ; graphics on
    OUTB 0x68, 0x08                 ; 400-line mode
    cmp byte [setting], 0
    je .lines
    OUTB 0x68, 0x09                 ; 200-line mode
.lines:
    OUTB 0x7c, 0x80                 ; GRCG: tile-direct write
    OUTB 0x7e, 0xff
    OUTB 0x7e, 0x00
    OUTB 0x7e, 0xff
    OUTB 0x7e, 0x00
    mov ax, 0xa800
    mov es, ax
    mov di, 100 * 80
    mov cx, 100 * 40
    cld
    rep stosw
    OUTB 0x7c, 0x00
    HANG
