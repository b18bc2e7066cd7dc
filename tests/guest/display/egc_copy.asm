; A GRCG-filled block at bits 3-42 of lines 10-19, copied by the EGC with
; raster operation F0h to bit 21 of lines 50-59, or, descending (setting 1),
; to bit 13. Byte reads and writes pair in one byte lane (address parity).
%include "display.inc"
GUEST_START
    SLAVE 0x4b, 0x00
    SLAVE 0x70, 0x00, 0x00, 0x00, 0x19
    SLAVE 0x0d
    OUTB 0x68, 0x08
    CLEARPLANES                     ; 16 colours, all planes cleared
    ; source: colour 9 with a pattern, RMW writes of the byte masks
    OUTB 0x7c, 0xc0
    OUTB 0x7e, 0xff
    OUTB 0x7e, 0x00
    OUTB 0x7e, 0x00
    OUTB 0x7e, 0xff
    mov ax, 0xa800
    mov es, ax
    mov di, 10 * 80
    mov dx, 10
.src:
    mov si, srcmask
    mov bx, di
    mov cx, 6
.srcb:
    lodsb
    mov [es:bx], al
    inc bx
    loop .srcb
    add di, 80
    dec dx
    jnz .src
    OUTB 0x7c, 0x00
    ; EGC on
    OUTB 0x6a, 0x07
    OUTB 0x6a, 0x05
    OUTB 0x7c, 0x80
    mov dx, 0x4a0
    mov ax, 0xfff0
    out dx, ax                      ; all planes
    mov dx, 0x4a2
    mov ax, 0x0000
    out dx, ax
    mov dx, 0x4a4
    mov ax, 0x08f0                  ; raster operation F0h on VRAM data
    out dx, ax
    mov dx, 0x4a8
    mov ax, 0xffff
    out dx, ax
    mov dx, 0x4ae
    mov ax, 40 - 1
    out dx, ax
    cmp byte [setting], 0
    jne .desc
    ; ascending: source offset 3, destination offset 5 (bit 21 = byte 2 + 5)
    mov dx, 0x4ac
    mov ax, 0x0053
    out dx, ax
    mov dx, 10
    mov si, 10 * 80
    mov di, 50 * 80 + 2
.arow:
    push si
    push di
    mov cx, 6
.abyte:
    mov al, [es:si]
    mov [es:di], al
    inc si
    inc di
    loop .abyte
    pop di
    pop si
    ; the shifter restarts after 40 bits on its own
    add si, 80
    add di, 80
    dec dx
    jnz .arow
    jmp .done
.desc:
    ; descending: last source bit 42 (byte 5, offset 5 from the right),
    ; last destination bit 52 (byte 6, offset 3 from the right)
    mov dx, 0x4ac
    mov ax, 0x1035
    out dx, ax
    mov dx, 10
    mov si, 10 * 80 + 5
    mov di, 50 * 80 + 6
.drow:
    push si
    push di
    ; source offset larger: one extra read first
    mov al, [es:si]
    dec si
    mov cx, 6
.dbyte:
    mov al, [es:si]
    mov [es:di], al
    dec si
    dec di
    loop .dbyte
    pop di
    pop si
    add si, 80
    add di, 80
    dec dx
    jnz .drow
.done:
    OUTB 0x7c, 0x00
    HANG
srcmask:
    db 0x1f, 0xa5, 0xff, 0x3c, 0xc3, 0xe0
