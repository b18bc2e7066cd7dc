; Boot sector of a 2HD floppy (1024-byte sectors), loaded at 1FC0:0000, for
; the built-in GD54xx (model 5Bh). It switches the display relay to the
; accelerator, sets 640 x 480 at 256 colours, fills a rectangle with the
; transfer engine (colour expansion of an 8 x 8 pattern: F0h in every row,
; foreground colour 1, background colour 2) and shows a 32 x 32 cursor in
; hidden-palette colour 15. After 40 frames it sets 1024 x 768 at 256 colours
; and does the same at other places, the cursor cut by the right edge.
; Port E9h: 01h after the first picture, 02h after the second.

bits 16
org 0

REPORT  equ 0xe9
SRIDX   equ 0x0ca4          ; 3C4h
GRIDX   equ 0x0cae          ; 3CEh
CRIDX   equ 0x0ba4          ; 3B4h (monochrome addressing after reset)
DACW    equ 0x0ca8          ; 3C8h
DACD    equ 0x0ca9          ; 3C9h

%macro REG 3                ; index port, index, value
        mov dx, %1
        mov al, %2
        out dx, al
        inc dx
        mov al, %3
        out dx, al
%endmacro

%macro DAC 4                ; entry, R, G, B (6 bits)
        mov dx, DACW
        mov al, %1
        out dx, al
        inc dx
        mov al, %2
        out dx, al
        mov al, %3
        out dx, al
        mov al, %4
        out dx, al
%endmacro

start:
        cli
        mov ax, cs
        mov ds, ax
        xor ax, ax
        mov ss, ax
        mov sp, 0x7c00

        mov dx, 0xfac       ; relay: the accelerator
        mov al, 2
        out dx, al

        DAC 1, 0x3f, 0x00, 0x00
        DAC 2, 0x00, 0x3f, 0x00
        DAC 0, 0x00, 0x00, 0x20
        REG SRIDX, 0x12, 0x02       ; hidden palette
        DAC 15, 0x3f, 0x3f, 0x00
        REG SRIDX, 0x12, 0x01       ; cursor on, 32 x 32

        ; window 2 at B0000h (code 10h through FAAh/FABh index 1)
        mov dx, 0xfaa
        mov al, 1
        out dx, al
        mov dx, 0xfab
        mov al, 0x10
        out dx, al

        ; pattern F0h x 8 at VRAM F8000h, cursor pattern 0 at FC000h
        REG GRIDX, 0x0b, 0x00
        REG GRIDX, 0x09, 0xf8
        mov ax, 0xb000
        mov es, ax
        xor di, di
        mov al, 0xf0
        mov cx, 8
        rep stosb
        REG GRIDX, 0x09, 0xfc
        xor di, di
        mov al, 0xff
        mov cx, 256
        rep stosb

        ; 640 x 480, 8 bits, line offset 640
        REG SRIDX, 0x07, 0x01
        REG CRIDX, 0x01, 0x4f
        REG CRIDX, 0x12, 0xdf
        REG CRIDX, 0x07, 0x02
        REG CRIDX, 0x13, 0x50
        mov word [pitch], 640
        mov dword [dstaddr], 50 * 640 + 100
        mov word [width], 200
        mov word [height], 100
        call fill
        REG SRIDX, 0x10, 320 / 8    ; cursor at (320, 240)
        REG SRIDX, 0x11, 240 / 8
        mov al, 1
        out REPORT, al

        mov cx, 40
.frames:
        call vsync
        loop .frames

        ; 1024 x 768, 8 bits, line offset 1024
        REG CRIDX, 0x01, 0x7f
        REG CRIDX, 0x12, 0xff
        REG CRIDX, 0x07, 0x40
        REG CRIDX, 0x13, 0x80
        mov word [pitch], 1024
        mov dword [dstaddr], 500 * 1024 + 600
        mov word [width], 300
        mov word [height], 200
        call fill
        REG SRIDX, 0x10, 1000 / 8   ; cursor at (1000, 736): 24 columns show
        REG SRIDX, 0x11, 736 / 8
        mov al, 2
        out REPORT, al

.idle:
        hlt
        jmp .idle

; Colour expansion of the pattern at F8000h into the rectangle.
fill:
        REG GRIDX, 0x00, 2          ; background
        REG GRIDX, 0x01, 1          ; foreground
        mov bx, [width]
        dec bx
        REG GRIDX, 0x20, bl
        REG GRIDX, 0x21, bh
        mov bx, [height]
        dec bx
        REG GRIDX, 0x22, bl
        REG GRIDX, 0x23, bh
        mov bx, [pitch]
        REG GRIDX, 0x24, bl
        REG GRIDX, 0x25, bh
        mov bx, [dstaddr]
        REG GRIDX, 0x28, bl
        REG GRIDX, 0x29, bh
        mov bl, [dstaddr + 2]
        REG GRIDX, 0x2a, bl
        REG GRIDX, 0x2c, 0x00
        REG GRIDX, 0x2d, 0x80
        REG GRIDX, 0x2e, 0x0f
        REG GRIDX, 0x2f, 0x00
        REG GRIDX, 0x30, 0xc0       ; colour expansion of a pattern, 8 bits
        REG GRIDX, 0x32, 0x0d       ; source
        REG GRIDX, 0x31, 0x02       ; start
        ret

; Waits for the start of the next vertical retrace of the graphic GDC.
vsync:
.out:
        in al, 0xa0
        test al, 0x20
        jnz .out
.in:
        in al, 0xa0
        test al, 0x20
        jz .in
        ret

pitch   dw 0
width   dw 0
height  dw 0
dstaddr dd 0

        times 1024 - ($ - $$) db 0
