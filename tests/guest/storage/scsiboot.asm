; Boot program of a SCSI hard disk (ID 0, 512-byte sectors), loaded at
; 1FC0:0000 from sectors 0 and 1. Sector s holds s in its first word
; (sectors 0 and 1 aside). The program initialises the SCSI BIOS, reads the
; geometry, reads by sector number and by cylinder/head/sector, reads 64 KB
; with BX = 0, and writes sectors 100-101 (byte i = (i + 11h) AND FFh).
; Each step reports to port E9h: 10h + n when it worked, E0h + n when it
; did not; 55h at the end when all did.

%include "hdcommon.inc"

        BOOT_START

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
        STEP_REPORT 1

; 2: sense (AH 84h) from the drive entry: 512-byte sectors
        mov ax, 0x84a0
        int 0x1b
        jc .f2
        cmp bx, 512
        jne .f2
        mov [spt], dl
        STEP_REPORT 2

; 3: read of sector 2 by number
        STEP_READ_NUMBERED 0x20, 3

; 4: read of C0 H1 S0: sector number = sectors per track
        STEP_READ_CHS 0x20, 4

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
        STEP_REPORT 5

; 6: write of sectors 100-101, read back and compared
        STEP_WRITE_READBACK 0x20, 6

        BOOT_END
        HD_HELPERS

failed: db 0
spt:    db 0

        times 1024 - ($ - $$) db 0
