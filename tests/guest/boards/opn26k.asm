; PC-9801-26K: SSG channel A at period 100h (487.5 Hz), full volume.
%include "boards.inc"

%macro opn 2
    outp 0x188, %1
    outp 0x18a, %2
%endmacro

main:
    opn 0x00, 0x00
    opn 0x01, 0x01
    opn 0x07, 0x3e              ; tone A only
    opn 0x08, 0x0f
    ret

%include "boards_end.inc"
