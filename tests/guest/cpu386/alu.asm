; Runs every two-operand ALU instruction and the unary ones on tables of
; operand values with two flag states, storing the result and the pushed
; FLAGS of each case for the test to check. Loaded as the 64 KB at F0000h;
; results from 1000:0000, "done" word 55AAh at 0000:0F00.
%include "rom.inc"

GUEST_START

; ---- byte, word and doubleword binary operations -------------------------
; for each op, each a, each b, each input flag state: result, flags
    mov word [opidx], 0
.b_op:
    mov word [aidx], 0
.b_a:
    mov word [bidx], 0
.b_b:
    mov word [fidx], 0
.b_f:
    mov bx, [aidx]
    mov ax, [cs:vals8 + bx]
    mov bx, [bidx]
    mov cx, [cs:vals8 + bx]
    mov bx, [fidx]
    push word [cs:flagsin + bx]
    popf
    mov bx, [opidx]
    call [cs:ops8 + bx]
    pushf
    stosw                       ; AX (AL result in the low byte)
    pop ax
    stosw
    add word [fidx], 2
    cmp word [fidx], 4
    jb .b_f
    add word [bidx], 2
    cmp word [bidx], NV8 * 2
    jb .b_b
    add word [aidx], 2
    cmp word [aidx], NV8 * 2
    jb .b_a
    add word [opidx], 2
    cmp word [opidx], NOPS * 2
    jb .b_op

    mov word [opidx], 0
.w_op:
    mov word [aidx], 0
.w_a:
    mov word [bidx], 0
.w_b:
    mov word [fidx], 0
.w_f:
    mov bx, [aidx]
    mov ax, [cs:vals16 + bx]
    mov bx, [bidx]
    mov cx, [cs:vals16 + bx]
    mov bx, [fidx]
    push word [cs:flagsin + bx]
    popf
    mov bx, [opidx]
    call [cs:ops16 + bx]
    pushf
    stosw
    pop ax
    stosw
    add word [fidx], 2
    cmp word [fidx], 4
    jb .w_f
    add word [bidx], 2
    cmp word [bidx], NV16 * 2
    jb .w_b
    add word [aidx], 2
    cmp word [aidx], NV16 * 2
    jb .w_a
    add word [opidx], 2
    cmp word [opidx], NOPS * 2
    jb .w_op

    mov word [opidx], 0
.d_op:
    mov word [aidx], 0
.d_a:
    mov word [bidx], 0
.d_b:
    mov word [fidx], 0
.d_f:
    mov bx, [aidx]
    mov eax, [cs:vals32 + bx]
    mov bx, [bidx]
    mov ecx, [cs:vals32 + bx]
    mov bx, [fidx]
    push word [cs:flagsin + bx]
    popf
    mov bx, [opidx]
    call [cs:ops32 + bx]
    pushf
    stosd
    pop ax
    stosw
    add word [fidx], 2
    cmp word [fidx], 4
    jb .d_f
    add word [bidx], 4
    cmp word [bidx], NV32 * 4
    jb .d_b
    add word [aidx], 4
    cmp word [aidx], NV32 * 4
    jb .d_a
    add word [opidx], 2
    cmp word [opidx], NOPS * 2
    jb .d_op

; ---- unary operations on words: inc, dec, neg, not --------------------------
    mov word [opidx], 0
.u_op:
    mov word [aidx], 0
.u_a:
    mov word [fidx], 0
.u_f:
    mov bx, [aidx]
    mov ax, [cs:vals16 + bx]
    mov bx, [fidx]
    push word [cs:flagsin + bx]
    popf
    mov bx, [opidx]
    call [cs:unops + bx]
    pushf
    stosw
    pop ax
    stosw
    add word [fidx], 2
    cmp word [fidx], 4
    jb .u_f
    add word [aidx], 2
    cmp word [aidx], NV16 * 2
    jb .u_a
    add word [opidx], 2
    cmp word [opidx], NUNOPS * 2
    jb .u_op

GUEST_DONE

; ---- the operations under test --------------------------------------------------
op8_add:  add al, cl
          ret
op8_adc:  adc al, cl
          ret
op8_sub:  sub al, cl
          ret
op8_sbb:  sbb al, cl
          ret
op8_and:  and al, cl
          ret
op8_or:   or al, cl
          ret
op8_xor:  xor al, cl
          ret
op8_cmp:  cmp al, cl
          ret
op16_add: add ax, cx
          ret
op16_adc: adc ax, cx
          ret
op16_sub: sub ax, cx
          ret
op16_sbb: sbb ax, cx
          ret
op16_and: and ax, cx
          ret
op16_or:  or ax, cx
          ret
op16_xor: xor ax, cx
          ret
op16_cmp: cmp ax, cx
          ret
op32_add: add eax, ecx
          ret
op32_adc: adc eax, ecx
          ret
op32_sub: sub eax, ecx
          ret
op32_sbb: sbb eax, ecx
          ret
op32_and: and eax, ecx
          ret
op32_or:  or eax, ecx
          ret
op32_xor: xor eax, ecx
          ret
op32_cmp: cmp eax, ecx
          ret
un_inc:   inc ax
          ret
un_dec:   dec ax
          ret
un_neg:   neg ax
          ret
un_not:   not ax
          ret

NOPS equ 8
NUNOPS equ 4
ops8:   dw op8_add, op8_adc, op8_sub, op8_sbb, op8_and, op8_or, op8_xor, op8_cmp
ops16:  dw op16_add, op16_adc, op16_sub, op16_sbb, op16_and, op16_or, op16_xor, op16_cmp
ops32:  dw op32_add, op32_adc, op32_sub, op32_sbb, op32_and, op32_or, op32_xor, op32_cmp
unops:  dw un_inc, un_dec, un_neg, un_not

; CF clear with the other flags clear; every arithmetic flag and OF set
flagsin: dw 0x0002, 0x08d7

NV8 equ 10
vals8:  dw 0x00, 0x01, 0x0f, 0x10, 0x7f, 0x80, 0x81, 0xfe, 0xff, 0x5a
NV16 equ 12
vals16: dw 0x0000, 0x0001, 0x000f, 0x00ff, 0x0100, 0x7fff, 0x8000, 0x8001, 0xfffe, 0xffff, 0x1234, 0xa5f0
NV32 equ 8
vals32: dd 0x00000000, 0x00000001, 0x0000ffff, 0x7fffffff, 0x80000000, 0xfffffffe, 0xffffffff, 0x12345678

; loop variables live in RAM (0000:0F10)
opidx equ 0x0f10
aidx  equ 0x0f12
bidx  equ 0x0f14
fidx  equ 0x0f16

GUEST_END
