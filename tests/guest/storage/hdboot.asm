; Boot program of an IDE hard disk (512-byte sectors), loaded at 1FC0:0000
; from sectors 0 and 1. Sector s of the disk holds s in its first word
; (sectors 0 and 1 aside). The program reads and writes through INT 1Bh and
; through the IDE task file: PIO and multiple-sector transfers, LBA28 and
; LBA48, a sector count of 0 (256 sectors) and IDENTIFY DEVICE.
; Each step reports to port E9h: 10h + n when it worked, E0h + n when it
; did not; 55h at the end when all did. Written sectors hold byte i =
; (i + tag) AND FFh, tag 11h (INT 1Bh, sectors 100-101), 22h (WRITE
; SECTORS, 200-201), 33h (WRITE MULTIPLE, 300-307), 44h (WRITE SECTORS
; EXT, 400-402).

%include "hdcommon.inc"

IDE_DATA    equ 0x640
IDE_COUNT   equ 0x644
IDE_SECTOR  equ 0x646
IDE_CYLLO   equ 0x648
IDE_CYLHI   equ 0x64a
IDE_DRVHEAD equ 0x64c
IDE_CMD     equ 0x64e
IDE_ALTST   equ 0x74c
IDE_BANK    equ 0x432

        BOOT_START

; 1: sense (AH 84h): the geometry, with 512-byte sectors
        mov ax, 0x8480
        int 0x1b
        jc .f1
        cmp bx, 512
        jne .f1
        mov [cyls], cx
        mov [heads], dh
        mov [spt], dl
        STEP_REPORT 1

; 2: INT 1Bh read of sector 2 by number
        STEP_READ_NUMBERED 0x00, 2

; 3: INT 1Bh read of C0 H1 S0 in CHS form: sector number = sectors per track
        STEP_READ_CHS 0x00, 3

; 4: INT 1Bh write of sectors 100-101, read back and compared
        STEP_WRITE_READBACK 0x00, 4

; 5: IDENTIFY DEVICE: word 0 = 0040h, word 1 = the cylinders of the sense
        mov al, 0xa0
        call ide_select
        mov al, 0xec
        call ide_cmd
        xor di, di
        mov cx, 1
        call ide_readsecs
        jc .f5
        cmp word [es:0], 0x0040
        jne .f5
        mov ax, [cyls]
        cmp [es:2], ax
        jne .f5
        STEP_REPORT 5

; 6: READ SECTORS, LBA28, sectors 5-7
        mov ax, 5
        mov cl, 3
        call ide_lba28
        mov al, 0x20
        call ide_cmd
        xor di, di
        mov cx, 3
        call ide_readsecs
        jc .f6
        mov ax, 5
        mov cx, 3
        call checkseq
        jne .f6
        STEP_REPORT 6

; 7: SET MULTIPLE MODE 4, READ MULTIPLE of sectors 10-17
        mov al, 0xe0
        call ide_select
        mov dx, IDE_COUNT
        mov al, 4
        out dx, al
        mov al, 0xc6
        call ide_cmd
        call ide_waitready
        jc .f7
        mov ax, 10
        mov cl, 8
        call ide_lba28
        mov al, 0xc4
        call ide_cmd
        xor di, di
        mov cx, 8
        call ide_readsecs
        jc .f7
        mov ax, 10
        mov cx, 8
        call checkseq
        jne .f7
        STEP_REPORT 7

; 8: READ SECTORS with count 0: 256 sectors from 1000 (128 KB: two passes
; of 128 through the 64 KB buffer)
        mov ax, 1000
        mov cl, 0
        call ide_lba28
        mov al, 0x20
        call ide_cmd
        xor di, di
        mov cx, 128
        call ide_readsecs
        jc .f8
        mov ax, 1000
        mov cx, 128
        call checkseq
        jne .f8
        xor di, di
        mov cx, 128
        call ide_readsecs
        jc .f8
        mov ax, 1128
        mov cx, 128
        call checkseq
        jne .f8
        call ide_waitready
        jc .f8
        mov dx, IDE_ALTST
        in al, dx
        test al, 0x08           ; no further data
        jnz .f8
        STEP_REPORT 8

; 9: WRITE SECTORS, LBA28, sectors 200-201
        xor di, di
        mov cx, 1024
        mov bl, 0x22
        call fillbuf
        mov ax, 200
        mov cl, 2
        call ide_lba28
        mov al, 0x30
        call ide_cmd
        xor si, si
        mov cx, 2
        call ide_writesecs
        jc .f9
        STEP_REPORT 9

; 10: WRITE MULTIPLE (4 a block), sectors 300-307
        xor di, di
        mov cx, 4096
        mov bl, 0x33
        call fillbuf
        mov ax, 300
        mov cl, 8
        call ide_lba28
        mov al, 0xc5
        call ide_cmd
        xor si, si
        mov cx, 8
        call ide_writesecs
        jc .f10
        STEP_REPORT 10

; 11: WRITE SECTORS EXT, LBA48, sectors 400-402, then READ SECTORS EXT
        xor di, di
        mov cx, 1536
        mov bl, 0x44
        call fillbuf
        mov ax, 400
        mov cl, 3
        call ide_lba48
        mov al, 0x34
        call ide_cmd
        xor si, si
        mov cx, 3
        call ide_writesecs
        jc .f11
        mov ax, 400
        mov cl, 3
        call ide_lba48
        mov al, 0x24
        call ide_cmd
        mov di, 0x4000
        mov cx, 3
        call ide_readsecs
        jc .f11
        mov si, 0x4000
        xor di, di
        mov cx, 1536
        call samebuf
        jne .f11
        STEP_REPORT 11

; 12: READ SECTORS EXT at the disk's size: refused, nothing read
        mov ax, [cyls]
        xor bx, bx
        mov bl, [heads]
        mul bx
        mov bl, [spt]
        mul bx                  ; DX:AX = sectors on the disk (below 2^24 here)
        mov [total], ax
        mov [total + 2], dx
        mov cl, 1
        call ide_lba48hi
        mov al, 0x24
        call ide_cmd
        call ide_waitready
        jnc .f12                ; must end in an error
        mov dx, 0x642
        in al, dx
        test al, 0x10           ; IDNF
        jz .f12
        STEP_REPORT 12

        BOOT_END
        HD_HELPERS

; Channel 0 selected, AL to the device/head register.
ide_select:
        push ax
        mov dx, IDE_BANK
        xor al, al
        out dx, al
        pop ax
        mov dx, IDE_DRVHEAD
        out dx, al
        ret

; LBA28 address AX (high bits 0), count CL, master.
ide_lba28:
        push ax
        mov al, 0xe0
        call ide_select
        mov dx, IDE_COUNT
        mov al, cl
        out dx, al
        pop ax
        mov dx, IDE_SECTOR
        out dx, al
        mov dx, IDE_CYLLO
        mov al, ah
        out dx, al
        mov dx, IDE_CYLHI
        xor al, al
        out dx, al
        ret

; LBA48 address AX (high bits 0), count CL.
ide_lba48:
        mov word [lba], ax
        mov word [lba + 2], 0
        jmp ide_lba48set
; LBA48 address [total], count CL.
ide_lba48hi:
        mov ax, [total]
        mov [lba], ax
        mov ax, [total + 2]
        mov [lba + 2], ax
ide_lba48set:
        mov al, 0x40
        call ide_select
        mov dx, IDE_COUNT
        xor al, al
        out dx, al
        mov al, cl
        out dx, al
        mov dx, IDE_SECTOR
        mov al, [lba + 3]
        out dx, al
        mov al, [lba]
        out dx, al
        mov dx, IDE_CYLLO
        xor al, al
        out dx, al
        mov al, [lba + 1]
        out dx, al
        mov dx, IDE_CYLHI
        xor al, al
        out dx, al
        mov al, [lba + 2]
        out dx, al
        ret

ide_cmd:
        mov dx, IDE_CMD
        out dx, al
        ret

; CF set on an error or when BSY does not clear.
ide_waitready:
        push cx
        mov cx, 0xffff
        mov dx, IDE_ALTST
.w:     in al, dx
        test al, 0x80
        jz .done
        loop .w
        pop cx
        stc
        ret
.done:  pop cx
        test al, 0x01
        jnz .err
        clc
        ret
.err:   stc
        ret

; Waits for DRQ; CF set on an error or a timeout.
ide_waitdrq:
        push cx
        mov cx, 0xffff
        mov dx, IDE_ALTST
.w:     in al, dx
        test al, 0x80
        jnz .next
        test al, 0x01
        jnz .err
        test al, 0x08
        jnz .ok
.next:  loop .w
.err:   pop cx
        stc
        ret
.ok:    pop cx
        clc
        ret

; CX sectors from the data port to ES:DI.
ide_readsecs:
.l:     call ide_waitdrq
        jc .out
        push cx
        mov cx, 256
        mov dx, IDE_DATA
        rep insw
        pop cx
        loop .l
        clc
.out:   ret

; CX sectors from ES:SI to the data port, then the end of the command.
ide_writesecs:
        push ds
        push es
        pop ds
.l:     call ide_waitdrq
        jc .out
        push cx
        mov cx, 256
        mov dx, IDE_DATA
        rep outsw
        pop cx
        loop .l
        call ide_waitready
.out:   pop ds
        ret

failed: db 0
spt:    db 0
heads:  db 0
cyls:   dw 0
lba:    dd 0
total:  dd 0

        times 1024 - ($ - $$) db 0
