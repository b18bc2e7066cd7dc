; Boot program of the disk-BIOS speed benchmark: reads 64 MB from an IDE
; hard disk (512-byte sectors, sector s holding s in its first word) through
; INT 1Bh in 64 KB requests (BX = 0). Port E9h: 01h at the start, 02h when
; every request worked and returned the sectors asked for, E2h otherwise.

%include "boot.inc"
cpu 286

REQUESTS equ 1024               ; 1024 x 64 KB = 64 MB

        BOOT_ENTRY
        mov al, 0x01
        out REPORT, al
        xor si, si              ; SI:DI = first sector of the request, past the boot program
        mov di, 2
        mov bx, REQUESTS
.next:  push bx
        mov ax, BUFSEG
        mov es, ax
        mov ax, 0x0600          ; read, DA 00h: sector number
        xor bx, bx              ; 65536 bytes
        mov cx, di
        mov dx, si              ; DL = bits 16-23
        xor bp, bp
        int 0x1b
        pop bx
        jc .bad
        cmp [es:0], di
        jne .bad
        add di, 128
        adc si, 0
        dec bx
        jnz .next
        mov al, 0x02
        jmp .done
.bad:   mov al, 0xe2
.done:  out REPORT, al
.halt:  hlt
        jmp .halt

        times 1024 - ($ - $$) db 0
