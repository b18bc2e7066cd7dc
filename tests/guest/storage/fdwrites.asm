; Boot sector of a 2HD floppy (1024-byte sectors), loaded at 1FC0:0000.
; It writes through INT 1Bh: sectors 1-8 of cylinders 0 and 1, both heads,
; one sector a call, then the whole of cylinder 2 head 0 in one call. After
; each write the BIOS reports done it sends the number of writes so far
; (1-33) to port E9h; a failed write sends E0h and stops. Then it halts.
; Byte i of sector C/H/R holds C * 37 + H * 11 + R * 3 + i (mod 256).

%include "boot.inc"

LASTCYL equ 2               ; cylinder written whole

        BOOT_ENTRY

        mov byte [cyl], 0
.cyl:   mov byte [head], 0
.head:  mov byte [sec], 1
.sec:   xor di, di
        call fill
        mov bx, 1024
        call write
        jc .fail
        inc byte [sec]
        cmp byte [sec], 9
        jb .sec
        inc byte [head]
        cmp byte [head], 2
        jb .head
        inc byte [cyl]
        cmp byte [cyl], LASTCYL
        jb .cyl

        mov byte [head], 0
        mov byte [sec], 1
        xor di, di
.track: call fill
        inc byte [sec]
        cmp byte [sec], 9
        jb .track
        mov byte [sec], 1
        mov bx, 8 * 1024
        call write
        jc .fail
        jmp .halt
.fail:  mov al, 0xe0
        out REPORT, al
.halt:  hlt
        jmp .halt

; 1024 bytes of sector [cyl]/[head]/[sec] at ES:DI; DI moves past them.
fill:
        mov al, [cyl]
        mov bl, 37
        mul bl
        mov bh, al
        mov al, [head]
        mov bl, 11
        mul bl
        add bh, al
        mov al, [sec]
        mov bl, 3
        mul bl
        add al, bh
        mov cx, 1024
.byte:  stosb
        inc al
        loop .byte
        ret

; Writes BX bytes from ES:0000 from sector [cyl]/[head]/[sec] on; reports
; the write, CF set when it failed.
write:
        mov ah, 0x55            ; write data, MFM, seek first
        mov al, 0x90            ; 1 MB interface, drive 0
        mov ch, 3               ; N 3
        mov cl, [cyl]
        mov dh, [head]
        mov dl, [sec]
        xor bp, bp
        int 0x1b
        jc .done
        inc byte [count]
        mov al, [count]
        out REPORT, al
        clc
.done:  ret

cyl:    db 0
head:   db 0
sec:    db 0
count:  db 0

        times 1024 - ($ - $$) db 0
