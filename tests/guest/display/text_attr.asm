; Text with attributes, a steady cursor and a user-defined character.
%include "display.inc"
GUEST_START
    MASTER 0x70, 0x00, 0x00, 0x00, 0x19  ; area 0: address 0, 400 lines
    MASTER 0x4b, 0x8f, 0x20, 0x7b        ; 16 lines a row, steady cursor, lines 0-15
    MASTER 0x49, 0x05, 0x00              ; cursor at cell 5
    MASTER 0x0d                          ; text on
    OUTB 0x68, 0x07                      ; 16-line ANK patterns
    ; user-defined character 7621h: left half F0h, right half 0Fh on every line
    OUTB 0xa1, 0x21
    OUTB 0xa3, 0x56
    mov bl, 0
.udc:
    mov al, bl
    or al, 0x20                          ; left half
    out 0xa5, al
    OUTB 0xa9, 0xf0
    mov al, bl
    out 0xa5, al                         ; right half
    OUTB 0xa9, 0x0f
    inc bl
    cmp bl, 16
    jne .udc
    ; cells: "AB" white, "C" reversed red, "D" underlined green, "E" secret,
    ; cell 5 the cursor on a blank, cells 6-7 the user character in yellow
    mov ax, 0xa000
    mov es, ax
    mov si, cells
    xor di, di
    mov cx, 8
.cell:
    lodsw
    mov [es:di], ax
    lodsb
    mov [es:di + 0x2000], al
    add di, 2
    loop .cell
    HANG
cells:
    dw 0x0041
    db 0xe1
    dw 0x0042
    db 0xe1
    dw 0x0043
    db 0x45
    dw 0x0044
    db 0x89
    dw 0x0045
    db 0xe0
    dw 0x0020
    db 0xe1
    dw 0x2156
    db 0xc1
    dw 0x2156
    db 0xc1
