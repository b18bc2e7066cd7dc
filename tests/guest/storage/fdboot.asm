; Boot sector of a 2HD floppy (1024-byte sectors), loaded at 1FC0:0000.
; It reads sector C0 H0 R2 through INT 1Bh, sector C0 H1 R1 through the
; controller and DMA channel 2, writes sector C1 H0 R1 through INT 1Bh and
; reads it back. Each step reports to port E9h: 11h-14h when it worked,
; E1h-E4h when it did not; 55h when all four worked.

%include "boot.inc"       ; buffers at 30000h: no DMA bank boundary inside

        BOOT_ENTRY

; 1: INT 1Bh read of C0 H0 R2
        mov ah, 0x56            ; read data, MFM, seek first
        mov al, 0x90            ; 1 MB interface, drive 0
        mov bx, 1024
        mov cx, 0x0300          ; N 3, cylinder 0
        mov dx, 0x0002          ; head 0, sector 2
        xor bp, bp
        int 0x1b
        jc .fail1
        mov si, sig_sec2
        xor di, di
        call same4
        jne .fail1
        mov al, 0x11
        jmp .step2
.fail1: mov al, 0xe1
.step2: out REPORT, al

; 2: C0 H1 R1 through the controller, DMA channel 2 to 31000h
        cli
        mov al, 0x06            ; mask channel 2
        out 0x15, al
        out 0x19, al            ; byte flip-flop cleared
        mov al, 0x46            ; single transfer, device to memory, channel 2
        out 0x17, al
        xor al, al
        out 0x09, al
        mov al, 0x10
        out 0x09, al            ; address 1000h
        mov al, 0x03
        out 0x23, al            ; bank 3
        mov al, 0xff
        out 0x0b, al
        mov al, 0x03
        out 0x0b, al            ; 1024 bytes
        mov al, 0x02
        out 0x15, al            ; unmask channel 2
        mov si, readcmd
        mov cx, readcmd_len
.cmd:   lodsb
        call fdc_out
        jc .fail2
        loop .cmd
        mov cx, 0xffff          ; the data moves by DMA; its end brings IRQ 11
.irq:   mov al, 0x0a            ; read the slave IRR
        out 0x08, al
        in al, 0x08
        test al, 0x08
        jnz .got
        loop .irq
        jmp .fail2
.got:   mov cx, 7
        mov di, result
.res:   call fdc_in
        jc .fail2
        mov [di], al
        inc di
        loop .res
        sti
        test byte [result], 0xc0
        jnz .fail2
        mov si, sig_h1r1
        mov di, 0x1000
        call same4
        jne .fail2
        mov al, 0x12
        jmp .step3
.fail2: sti
        mov al, 0xe2
.step3: out REPORT, al

; 3: INT 1Bh write of C1 H0 R1 from 30000h + 2000h
        mov di, 0x2000
        mov cx, 1024
        xor bx, bx
.fill:  mov al, bl
        xor al, 0xa5
        mov [es:di], al
        inc di
        inc bx
        loop .fill
        mov si, sig_wrote
        mov di, 0x2000
        mov cx, 4
.sig:   lodsb
        mov [es:di], al
        inc di
        loop .sig
        mov ah, 0x55            ; write data, MFM, seek first
        mov al, 0x90
        mov bx, 1024
        mov cx, 0x0301          ; N 3, cylinder 1
        mov dx, 0x0001          ; head 0, sector 1
        mov bp, 0x2000
        int 0x1b
        jc .fail3
        mov al, 0x13
        jmp .step4
.fail3: mov al, 0xe3
.step4: out REPORT, al

; 4: read it back to 30000h + 3000h and compare
        mov ah, 0x56
        mov al, 0x90
        mov bx, 1024
        mov cx, 0x0301
        mov dx, 0x0001
        mov bp, 0x3000
        int 0x1b
        jc .fail4
        push ds
        mov ax, es
        mov ds, ax
        mov si, 0x2000
        mov di, 0x3000
        mov cx, 512
        cld
        repe cmpsw
        pop ds
        jne .fail4
        mov al, 0x14
        out REPORT, al
        mov al, 0x55
        jmp .done
.fail4: mov al, 0xe4
.done:  out REPORT, al
.halt:  hlt
        jmp .halt

; CF set when the controller does not ask for a byte in time.
fdc_out:
        push cx
        mov ah, al
        mov cx, 0xffff
.w:     in al, 0x90
        and al, 0xc0
        cmp al, 0x80
        je .go
        loop .w
        pop cx
        stc
        ret
.go:    mov al, ah
        out 0x92, al
        pop cx
        clc
        ret

fdc_in:
        push cx
        mov cx, 0xffff
.w:     in al, 0x90
        and al, 0xc0
        cmp al, 0xc0
        je .go
        loop .w
        pop cx
        stc
        ret
.go:    in al, 0x92
        pop cx
        clc
        ret

; ZF set when the 4 bytes at DS:SI equal those at ES:DI.
same4:
        push cx
        mov cx, 4
        cld
        repe cmpsb
        pop cx
        ret

readcmd:    db 0x46, 0x04, 0x00, 0x01, 0x01, 0x03, 0x01, 0x1b, 0xff
readcmd_len equ $ - readcmd
sig_sec2:   db 'SEC2'
sig_h1r1:   db 'H1R1'
sig_wrote:  db 'WROT'
result:     times 7 db 0

        times 1024 - ($ - $$) db 0
