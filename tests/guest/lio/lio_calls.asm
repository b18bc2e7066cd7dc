; Installs the LIO vectors from the header at F990:0000 and draws through
; INT A0h-AFh. Loaded at 1000:0000; the work area is this segment's 0620h.
; Results (AH of each call, then AL of GPOINT2) go to 0500h, and 50Fh gets
; A5h when the program is through.
        bits 16
        org 0

results equ 0x0500

        jmp short go
        db 0
go:
        cli
        mov ax, 0x2000
        mov ss, ax
        mov sp, 0xfffe
        mov al, 0xff                    ; no interrupt requests
        out 0x02, al
        out 0x0a, al

        xor ax, ax
        mov es, ax
        mov ax, 0xf990
        mov ds, ax
        xor si, si
        lodsw
        mov cx, ax
.vector:
        lodsw
        mov bx, ax
        shl bx, 2
        lodsw
        mov [es:bx], ax
        mov word [es:bx + 2], 0xf990
        loop .vector

        mov ax, cs
        mov ds, ax
        mov es, ax

        int 0xa0                        ; GINIT
        mov [results + 0], ah
        mov bx, box
        int 0xa7                        ; GLINE, filled box
        mov [results + 1], ah
        mov bx, point
        mov ah, 1
        int 0xa6                        ; GPSET
        mov [results + 2], ah
        mov bx, point
        int 0xaf                        ; GPOINT2
        mov [results + 3], ah
        mov [results + 4], al
        mov ah, 0x77
        int 0xa9                        ; nothing
        mov [results + 5], ah
        mov bx, glyph
        int 0xad                        ; GPUT2 through the far entry
        mov [results + 6], ah
        mov bx, circle
        int 0xa8                        ; GCIRCLE
        mov [results + 7], ah

        mov byte [results + 15], 0xa5
        jmp short $

box:    dw 8, 8, 23, 11
        db 6, 2, 0, 0, 0, 0
        dw 0, 0
point:  dw 100, 100
        db 3
glyph:  dw 200, 20, 0x87
        db 0, 1, 4, 0
circle: dw 300, 100, 20, 20
        db 7
