; Runs BT, BTS, BTR, BTC (register and immediate forms, 16 and 32 bits), BSF,
; BSR, the sixteen SETcc and CMOVcc on tables of values, storing the result and
; the pushed FLAGS of each case. Loaded as the 64 KB at F0000h; results from
; 1000:0000, "done" word 55AAh at 0000:0F00.
%include "rom.inc"

GUEST_START

; ---- bit tests: EAX value, ECX bit offset, flag states ----------------------------
    mov word [opidx], 0
.t_op:
    mov word [aidx], 0
.t_a:
    mov word [bidx], 0
.t_b:
    mov word [fidx], 0
.t_f:
    mov bx, [aidx]
    mov eax, [cs:vals + bx]
    mov bx, [bidx]
    movzx ecx, byte [cs:offsets + bx]
    mov bx, [fidx]
    push word [cs:flagsin + bx]
    mov bx, [opidx]
    mov bx, [cs:btops + bx]
    popf
    call bx
    pushf
    stosd
    pop ax
    stosw
    add word [fidx], 2
    cmp word [fidx], 4
    jb .t_f
    inc word [bidx]
    cmp word [bidx], NOFFS
    jb .t_b
    add word [aidx], 4
    cmp word [aidx], NVALS * 4
    jb .t_a
    add word [opidx], 2
    cmp word [opidx], NBTOPS * 2
    jb .t_op

; ---- scans: destination preset to 5A5A5A5Ah ------------------------------------------
    mov word [opidx], 0
.s_op:
    mov word [aidx], 0
.s_a:
    mov word [fidx], 0
.s_f:
    mov bx, [aidx]
    mov ecx, [cs:vals + bx]
    mov eax, 0x5a5a5a5a
    mov bx, [fidx]
    push word [cs:flagsin + bx]
    mov bx, [opidx]
    mov bx, [cs:scanops + bx]
    popf
    call bx
    pushf
    stosd
    pop ax
    stosw
    add word [fidx], 2
    cmp word [fidx], 4
    jb .s_f
    add word [aidx], 4
    cmp word [aidx], NVALS * 4
    jb .s_a
    add word [opidx], 2
    cmp word [opidx], 4 * 2
    jb .s_op

; ---- SETcc and CMOVcc under every flag state of the table -------------------------------
    mov word [opidx], 0
.c_op:
    mov word [fidx], 0
.c_f:
    mov eax, 0x11111111
    mov ecx, 0x22222222
    mov bx, [fidx]
    push word [cs:ccflags + bx]
    mov bx, [opidx]
    mov bx, [cs:ccops + bx]
    popf
    call bx
    stosd
    add word [fidx], 2
    cmp word [fidx], NCCFLAGS * 2
    jb .c_f
    add word [opidx], 2
    cmp word [opidx], 32 * 2
    jb .c_op

GUEST_DONE

bt16:   bt ax, cx
        ret
bts16:  bts ax, cx
        ret
btr16:  btr ax, cx
        ret
btc16:  btc ax, cx
        ret
bt32:   bt eax, ecx
        ret
bts32:  bts eax, ecx
        ret
btr32:  btr eax, ecx
        ret
btc32:  btc eax, ecx
        ret
bti16:  bt ax, 19
        ret
btsi32: bts eax, 37
        ret
NBTOPS equ 10
btops:  dw bt16, bts16, btr16, btc16, bt32, bts32, btr32, btc32, bti16, btsi32

bsf16:  bsf ax, cx
        ret
bsr16:  bsr ax, cx
        ret
bsf32:  bsf eax, ecx
        ret
bsr32:  bsr eax, ecx
        ret
scanops: dw bsf16, bsr16, bsf32, bsr32

%macro CC 1
set_%1:  set%1 al
         ret
cmov_%1: cmov%1 eax, ecx
         ret
%endmacro
CC o
CC no
CC c
CC nc
CC z
CC nz
CC na
CC a
CC s
CC ns
CC p
CC np
CC l
CC nl
CC le
CC nle

ccops:
    dw set_o, set_no, set_c, set_nc, set_z, set_nz, set_na, set_a, set_s, set_ns, set_p, set_np, set_l, set_nl, set_le, set_nle
    dw cmov_o, cmov_no, cmov_c, cmov_nc, cmov_z, cmov_nz, cmov_na, cmov_a, cmov_s, cmov_ns, cmov_p, cmov_np, cmov_l, cmov_nl, cmov_le, cmov_nle

flagsin: dw 0x0002, 0x08d7
NVALS equ 5
vals:    dd 0x00000000, 0x00000001, 0x80000000, 0x00f0f000, 0xffffffff
NOFFS equ 7
offsets: db 0, 1, 15, 16, 31, 33, 255
NCCFLAGS equ 10
ccflags: dw 0x0002, 0x0003, 0x0042, 0x0082, 0x0006, 0x0802, 0x0882, 0x08c2, 0x0043, 0x08d7

opidx equ 0x0f10
aidx  equ 0x0f12
bidx  equ 0x0f14
fidx  equ 0x0f16

GUEST_END
