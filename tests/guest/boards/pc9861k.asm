; PC-9861K channel 1: three dummy bytes and an internal reset, mode 4Eh,
; command 37h, then "OK" on the data port.
%include "boards.inc"

main:
    outp 0xb3, 0x00
    outp 0xb3, 0x00
    outp 0xb3, 0x00
    outp 0xb3, 0x40
    outp 0xb3, 0x4e
    outp 0xb3, 0x37
    outp 0xb1, 'O'
    outp 0xb1, 'K'
    ret

%include "boards_end.inc"
