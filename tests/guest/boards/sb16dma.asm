; Sound Blaster 16: a 441 Hz square wave (50 samples at 22050 Hz) played as
; one 8-bit single-cycle DMA block of 4000 bytes from 2000:0000 on channel 3.
%include "boards.inc"

BLOCK equ 4000

main:
    ; the samples
    mov ax, 0x2000
    mov es, ax
    xor di, di
    mov cx, BLOCK / 50
.period:
    push cx
    mov al, 128 + 60
    mov cx, 25
    rep stosb
    mov al, 128 - 60
    mov cx, 25
    rep stosb
    pop cx
    loop .period

    ; DMA channel 3: memory to device, single mode, 20000h, BLOCK bytes
    outp 0x15, 0x07             ; mask channel 3
    outp 0x19, 0x00             ; byte flip-flop
    outp 0x17, 0x4b
    outp 0x0d, 0x00
    outp 0x0d, 0x00
    outp 0x25, 0x02
    outp 0x0f, (BLOCK - 1) & 0xff
    outp 0x0f, (BLOCK - 1) >> 8
    outp 0x15, 0x03             ; unmask

    ; DSP reset, wait for AAh
    outp 0x26d2, 0x01
    outp 0x26d2, 0x00
    mov dx, 0x2ed2
.wait:
    in al, dx
    test al, 0x80
    jz .wait
    mov dx, 0x2ad2
    in al, dx

    outp 0x2cd2, 0xd1           ; speaker on
    outp 0x2cd2, 0x41           ; 22050 Hz
    outp 0x2cd2, 0x56
    outp 0x2cd2, 0x22
    outp 0x2cd2, 0x14           ; 8-bit single cycle
    outp 0x2cd2, (BLOCK - 1) & 0xff
    outp 0x2cd2, (BLOCK - 1) >> 8
    ret

%include "boards_end.inc"
