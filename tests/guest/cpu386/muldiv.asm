; Runs MUL, IMUL, DIV and IDIV (8 and 16 bits) on tables of operands, catching
; divide errors through vector 0, and the decimal adjustments on every AL with
; four AF/CF states. Each case stores AX, DX, the pushed FLAGS and a word that
; is 1 when a divide error was taken. Loaded as the 64 KB at F0000h; results
; from 1000:0000, "done" word 55AAh at 0000:0F00.
%include "rom.inc"

GUEST_START
    mov word [0 * 4], divide_error
    mov word [0 * 4 + 2], 0xf000

; ---- 8-bit multiply and divide: AX by CL ----------------------------------------
    mov word [opidx], 0
.b_op:
    mov word [aidx], 0
.b_a:
    mov word [bidx], 0
.b_b:
    mov word [fidx], 0
.b_f:
    mov word [faulted], 0
    mov bx, [bidx]
    mov cl, [cs:src8 + bx]
    mov bx, [aidx]
    mov ax, [cs:ax8 + bx]
    mov dx, 0x5a5a
    mov bx, [fidx]
    push word [cs:flagsin + bx]
    mov bx, [opidx]
    mov bx, [cs:ops8 + bx]
    popf
    call bx
    call store
    add word [fidx], 2
    cmp word [fidx], 4
    jb .b_f
    inc word [bidx]
    cmp word [bidx], NSRC8
    jb .b_b
    add word [aidx], 2
    cmp word [aidx], NAX8 * 2
    jb .b_a
    add word [opidx], 2
    cmp word [opidx], 8
    jb .b_op

; ---- 16-bit: DX:AX by CX ---------------------------------------------------------
    mov word [opidx], 0
.w_op:
    mov word [aidx], 0
.w_a:
    mov word [bidx], 0
.w_b:
    mov word [fidx], 0
.w_f:
    mov word [faulted], 0
    mov bx, [bidx]
    mov cx, [cs:src16 + bx]
    mov bx, [aidx]
    mov ax, [cs:dxax16 + bx + 2]
    mov dx, [cs:dxax16 + bx]
    mov bx, [fidx]
    push word [cs:flagsin + bx]
    mov bx, [opidx]
    mov bx, [cs:ops16 + bx]
    popf
    call bx
    call store
    add word [fidx], 2
    cmp word [fidx], 4
    jb .w_f
    add word [bidx], 2
    cmp word [bidx], NSRC16 * 2
    jb .w_b
    add word [aidx], 4
    cmp word [aidx], NDXAX16 * 4
    jb .w_a
    add word [opidx], 2
    cmp word [opidx], 8
    jb .w_op

; ---- decimal adjustments on every AL -------------------------------------------------
    mov word [opidx], 0
.d_op:
    mov word [aidx], 0
.d_a:
    mov word [fidx], 0
.d_f:
    mov word [faulted], 0
    mov ax, [aidx]
    mov ah, 0x12
    mov dx, 0x5a5a
    mov bx, [fidx]
    push word [cs:bcdflags + bx]
    mov bx, [opidx]
    mov bx, [cs:bcdops + bx]
    popf
    call bx
    call store
    add word [fidx], 2
    cmp word [fidx], 8
    jb .d_f
    inc word [aidx]
    cmp word [aidx], 256
    jb .d_a
    add word [opidx], 2
    cmp word [opidx], NBCD * 2
    jb .d_op

GUEST_DONE

; stores AX, DX, FLAGS and the fault marker; keeps the flags of the case
store:
    pushf
    stosw
    mov ax, dx
    stosw
    pop ax
    stosw
    mov ax, [faulted]
    stosw
    ret

; vector 0: note the fault and return to the RET after the faulting instruction
divide_error:
    mov word [ss:faulted], 1
    push bp
    mov bp, sp
    mov word [bp + 2], stub_ret
    pop bp
    iret

mul8:  mul cl
       ret
imul8: imul cl
       ret
div8:  div cl
       ret
idiv8: idiv cl
       ret
mul16:  mul cx
        ret
imul16: imul cx
        ret
div16:  div cx
        ret
idiv16: idiv cx
        ret
op_daa: daa
        ret
op_das: das
        ret
op_aaa: aaa
        ret
op_aas: aas
        ret
op_aam: aam
        ret
op_aad: aad
        ret
stub_ret:
        ret

ops8:  dw mul8, imul8, div8, idiv8
ops16: dw mul16, imul16, div16, idiv16
NBCD equ 6
bcdops: dw op_daa, op_das, op_aaa, op_aas, op_aam, op_aad

flagsin:  dw 0x0002, 0x08d7
bcdflags: dw 0x0002, 0x0003, 0x0012, 0x0013

NAX8 equ 12
ax8:   dw 0x0000, 0x0001, 0x007f, 0x0080, 0x00ff, 0x0100, 0x7f00, 0x8000, 0xff80, 0xfff9, 0x1234, 0xffff
NSRC8 equ 8
src8:  db 0x00, 0x01, 0x02, 0x07, 0x7f, 0x80, 0xfe, 0xff
NDXAX16 equ 9
dxax16: dw 0x0000, 0x0000, 0x0000, 0x0001, 0x0000, 0xffff, 0x0001, 0x0000, 0x7fff, 0xffff
        dw 0x8000, 0x0000, 0xffff, 0xffff, 0xffff, 0x8000, 0x1234, 0x5678
NSRC16 equ 7
src16: dw 0x0000, 0x0001, 0x0002, 0x7fff, 0x8000, 0xffff, 0x1234

faulted equ 0x0f08
opidx equ 0x0f10
aidx  equ 0x0f12
bidx  equ 0x0f14
fidx  equ 0x0f16

GUEST_END
