; AMD-98: PSG 1 channel A at period 100h (487.5 Hz), full volume; the board
; pans channel A to the right.
%include "boards.inc"

%macro psg1 2
    outp 0xd8, %1
    outp 0xda, %2
%endmacro

main:
    psg1 0x00, 0x00
    psg1 0x01, 0x01
    psg1 0x07, 0x3e
    psg1 0x08, 0x0f
    ret

%include "boards_end.inc"
