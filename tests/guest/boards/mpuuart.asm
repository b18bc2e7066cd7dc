; MPU-PC98II: UART mode, then a note on (90h 3Ch 7Fh).
%include "boards.inc"

main:
    outp 0xe0d2, 0x3f
    mov dx, 0xe0d2
.ack:
    in al, dx
    test al, 0x80
    jnz .ack
    mov dx, 0xe0d0
    in al, dx                   ; FEh
    outp 0xe0d0, 0x90
    outp 0xe0d0, 0x3c
    outp 0xe0d0, 0x7f
    ret

%include "boards_end.inc"
