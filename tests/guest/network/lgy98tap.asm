; LGY-98 at 10D0h, IRQ 5: sends a 64-byte frame, one of 16385 bytes and a
; second 64-byte frame, then takes receive interrupts. 0:0500h = 1 once the
; sends are done; 0:0502h counts receive interrupts.
%include "boards/boards.inc"

LGY     equ 0x10d0
DATA    equ LGY + 0x200
FLAG    equ 0x500
COUNT   equ 0x502

%macro reg 2                    ; register offset, byte
    mov dx, LGY + %1
    mov al, %2
    out dx, al
%endmacro

main:
    xor ax, ax
    mov ds, ax
    mov word [FLAG], 0
    mov word [COUNT], 0
    mov word [0x0d * 4], irq5
    mov word [0x0d * 4 + 2], 0xf000
    ; master 8259: vectors from 08h, only IRQ 5 open; slave closed
    outp 0x00, 0x11
    outp 0x02, 0x08
    outp 0x02, 0x80
    outp 0x02, 0x1d
    outp 0x02, 0xdf
    outp 0x08, 0x11
    outp 0x0a, 0x10
    outp 0x0a, 0x07
    outp 0x0a, 0x09
    outp 0x0a, 0xff

    reg 0x00, 0x21              ; stop, page 0
    reg 0x0e, 0x01              ; word transfers
    reg 0x01, 0x46
    reg 0x02, 0x80
    reg 0x03, 0x46
    reg 0x0c, 0x00              ; station address only
    reg 0x07, 0xff
    reg 0x0f, 0x01              ; receive interrupts
    reg 0x00, 0x61
    reg 0x07, 0x46              ; CURR
    reg 0x00, 0x22

    mov si, frame1
    mov bh, 0x40
    call send64
    ; 16385 bytes from 4000h: the bridge drops it
    reg 0x04, 0x40
    reg 0x05, 0x01
    reg 0x06, 0x40
    reg 0x00, 0x26
    reg 0x07, 0x02
    mov si, frame3
    mov bh, 0x50
    call send64

    mov word [FLAG], 1
    sti
    ret

; copies the 64 bytes at cs:si to page bh through remote DMA and sends them
send64:
    reg 0x08, 0x00
    mov dx, LGY + 0x09
    mov al, bh
    out dx, al
    reg 0x0a, 64
    reg 0x0b, 0
    reg 0x00, 0x12
    mov cx, 32
    mov dx, DATA
.copy:
    cs lodsw
    out dx, ax
    loop .copy
    mov dx, LGY + 0x04
    mov al, bh
    out dx, al
    reg 0x05, 64
    reg 0x06, 0
    reg 0x00, 0x26
    reg 0x07, 0x02
    ret

irq5:
    push ax
    push dx
    push ds
    xor ax, ax
    mov ds, ax
    inc word [COUNT]
    reg 0x07, 0x01
    outp 0x00, 0x20
    pop ds
    pop dx
    pop ax
    iret

frame1:
    db 0x02, 0x00, 0x00, 0x00, 0x00, 0x01          ; destination
    db 0x02, 0x11, 0x22, 0x33, 0x44, 0x55          ; the board's station
    db 0x88, 0xb5
    db "guest frame one"
    times 64 - ($ - frame1) db 0xa5
frame3:
    db 0x02, 0x00, 0x00, 0x00, 0x00, 0x01
    db 0x02, 0x11, 0x22, 0x33, 0x44, 0x55
    db 0x88, 0xb5
    db "guest frame three"
    times 64 - ($ - frame3) db 0x5a

%include "boards/boards_end.inc"
