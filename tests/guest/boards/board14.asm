; PC-9801-14: key code 01h (octave 0, note C) on channel 0, channel 0 enabled.
%include "boards.inc"

main:
    outp 0x08c, 0x00
    outp 0x08c, 0x80            ; a sequence starts at channel 0
    outp 0x08c, 0x81            ; channel 0's key code
    outp 0x188, 0x01            ; channel 0 on
    ret

%include "boards_end.inc"
