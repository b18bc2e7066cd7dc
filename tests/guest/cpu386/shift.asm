; Runs the shifts and rotates (by CL and by 1) on tables of values, counts and
; two flag states, storing the result and the pushed FLAGS of each case.
; Loaded as the 64 KB at F0000h; results from 1000:0000, "done" word 55AAh at
; 0000:0F00.
%include "rom.inc"

GUEST_START

; ---- by CL: for each width, op, value, count, flag state ---------------------
    mov word [widx], 0
.c_w:
    mov word [opidx], 0
.c_op:
    mov word [aidx], 0
.c_a:
    mov word [cidx], 0
.c_c:
    mov word [fidx], 0
.c_f:
    mov bx, [aidx]
    mov eax, [cs:vals + bx]
    mov bx, [cidx]
    mov cl, [cs:counts + bx]
    mov bx, [fidx]
    push word [cs:flagsin + bx]
    mov bx, [widx]
    mov bx, [cs:cltables + bx]
    add bx, [opidx]
    popf
    call [cs:bx]
    pushf
    stosd
    pop ax
    stosw
    add word [fidx], 2
    cmp word [fidx], 4
    jb .c_f
    inc word [cidx]
    cmp word [cidx], NCOUNTS
    jb .c_c
    add word [aidx], 4
    cmp word [aidx], NVALS * 4
    jb .c_a
    add word [opidx], 2
    cmp word [opidx], 14
    jb .c_op
    add word [widx], 2
    cmp word [widx], 6
    jb .c_w

; ---- by 1 -------------------------------------------------------------------
    mov word [widx], 0
.o_w:
    mov word [opidx], 0
.o_op:
    mov word [aidx], 0
.o_a:
    mov word [fidx], 0
.o_f:
    mov bx, [aidx]
    mov eax, [cs:vals + bx]
    mov bx, [fidx]
    push word [cs:flagsin + bx]
    mov bx, [widx]
    mov bx, [cs:onetables + bx]
    add bx, [opidx]
    popf
    call [cs:bx]
    pushf
    stosd
    pop ax
    stosw
    add word [fidx], 2
    cmp word [fidx], 4
    jb .o_f
    add word [aidx], 4
    cmp word [aidx], NVALS * 4
    jb .o_a
    add word [opidx], 2
    cmp word [opidx], 14
    jb .o_op
    add word [widx], 2
    cmp word [widx], 6
    jb .o_w

GUEST_DONE

%macro SHIFTS 3  ; register, count operand, label prefix
%3_rol: rol %1, %2
        ret
%3_ror: ror %1, %2
        ret
%3_rcl: rcl %1, %2
        ret
%3_rcr: rcr %1, %2
        ret
%3_shl: shl %1, %2
        ret
%3_shr: shr %1, %2
        ret
%3_sar: sar %1, %2
        ret
%3_tab: dw %3_rol, %3_ror, %3_rcl, %3_rcr, %3_shl, %3_shr, %3_sar
%endmacro

SHIFTS al, cl, b_cl
SHIFTS ax, cl, w_cl
SHIFTS eax, cl, d_cl
SHIFTS al, 1, b_one
SHIFTS ax, 1, w_one
SHIFTS eax, 1, d_one

cltables:  dw b_cl_tab, w_cl_tab, d_cl_tab
onetables: dw b_one_tab, w_one_tab, d_one_tab

flagsin: dw 0x0002, 0x08d7
NVALS equ 6
vals:   dd 0x00000000, 0x00000001, 0x80000081, 0x7fff7fff, 0xc0c0c0c0, 0x12345678
NCOUNTS equ 12
counts: db 0, 1, 2, 7, 8, 9, 15, 16, 17, 31, 32, 33

widx  equ 0x0f10
opidx equ 0x0f12
aidx  equ 0x0f14
cidx  equ 0x0f16
fidx  equ 0x0f18

GUEST_END
