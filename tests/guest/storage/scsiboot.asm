; Boot program of a SCSI hard disk (ID 0, 512-byte sectors), loaded at
; 1FC0:0000 from sectors 0 and 1. Sector s holds s in its first word
; (sectors 0 and 1 aside). The program initialises the SCSI BIOS, reads the
; geometry, reads by sector number and by cylinder/head/sector, reads 64 KB
; with BX = 0, and writes sectors 100-101 (byte i = (i + 11h) AND FFh).
; Each step reports to port E9h: 10h + n when it worked, E0h + n when it
; did not; 55h at the end when all did.

bits 16
cpu 286
org 0

REPORT  equ 0xe9
BUFSEG  equ 0x3000

start:
        cli
        mov ax, cs
        mov ds, ax
        xor ax, ax
        mov ss, ax
        mov sp, 0x7c00
        sti
        cld
        mov ax, BUFSEG
        mov es, ax
        mov byte [failed], 0

; 1: initialise: ID 0 present in 0000:0482h
        mov ax, 0x03a0
        int 0x1b
        jc .f1
        push es
        xor ax, ax
        mov es, ax
        test byte [es:0x0482], 0x01
        pop es
        jz .f1
        mov al, 0x11
        jmp .r1
.f1:    call fail
        mov al, 0xe1
.r1:    out REPORT, al

; 2: sense (AH 84h) from the drive entry: 512-byte sectors
        mov ax, 0x84a0
        int 0x1b
        jc .f2
        cmp bx, 512
        jne .f2
        mov [spt], dl
        mov al, 0x12
        jmp .r2
.f2:    call fail
        mov al, 0xe2
.r2:    out REPORT, al

; 3: read of sector 2 by number
        mov ax, 0x0620
        mov bx, 512
        mov cx, 2
        xor dx, dx
        xor bp, bp
        int 0x1b
        jc .f3
        cmp word [es:0], 2
        jne .f3
        mov al, 0x13
        jmp .r3
.f3:    call fail
        mov al, 0xe3
.r3:    out REPORT, al

; 4: read of C0 H1 S0: sector number = sectors per track
        mov ax, 0x06a0
        mov bx, 512
        xor cx, cx
        mov dh, 1
        mov dl, 0
        xor bp, bp
        int 0x1b
        jc .f4
        xor ax, ax
        mov al, [spt]
        cmp [es:0], ax
        jne .f4
        mov al, 0x14
        jmp .r4
.f4:    call fail
        mov al, 0xe4
.r4:    out REPORT, al

; 5: BX = 0 reads 65536 bytes: sectors 1000-1127
        mov ax, 0x0620
        xor bx, bx
        mov cx, 1000
        xor dx, dx
        xor bp, bp
        int 0x1b
        jc .f5
        mov ax, 1000
        mov cx, 128
        call checkseq
        jne .f5
        mov al, 0x15
        jmp .r5
.f5:    call fail
        mov al, 0xe5
.r5:    out REPORT, al

; 6: write of sectors 100-101, read back and compared
        xor di, di
        mov cx, 1024
        mov bl, 0x11
        call fillbuf
        mov ax, 0x0520
        mov bx, 1024
        mov cx, 100
        xor dx, dx
        xor bp, bp
        int 0x1b
        jc .f6
        mov ax, 0x0620
        mov bx, 1024
        mov cx, 100
        xor dx, dx
        mov bp, 0x4000
        int 0x1b
        jc .f6
        mov si, 0x4000
        xor di, di
        mov cx, 1024
        call samebuf
        jne .f6
        mov al, 0x16
        jmp .r6
.f6:    call fail
        mov al, 0xe6
.r6:    out REPORT, al

        cmp byte [failed], 0
        jne .halt
        mov al, 0x55
        out REPORT, al
.halt:  hlt
        jmp .halt

%include "hdcommon.inc"

failed: db 0
spt:    db 0

        times 1024 - ($ - $$) db 0
