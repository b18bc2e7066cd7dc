; A mixed SSE2 kernel in the machine: an integer dot product reduced with
; shuffles, a float multiply-add converted back to integers, a byte search
; by mask, a byte reversal and an unaligned copy.
%include "fpu/rm.inc"
%include "simd.inc"

suite_main:

    CASE "word dot product"
    movdqu xmm0, [cs:words_a]
    movdqu xmm1, [cs:words_a + 16]
    movdqu xmm2, [cs:twos]
    pmaddwd xmm0, xmm2
    pmaddwd xmm1, xmm2
    paddd xmm0, xmm1
    pshufd xmm1, xmm0, 0x4e
    paddd xmm0, xmm1
    pshufd xmm1, xmm0, 0xb1
    paddd xmm0, xmm1
    movd eax, xmm0
    CHECK eax, 272                  ; 2 * (1 + ... + 16)
    ENDCASE

    CASE "float multiply-add to integers"
    movups xmm0, [cs:fx]
    movups xmm1, [cs:fy]
    mulps xmm0, [cs:ftwo]
    addps xmm0, xmm1
    cvttps2dq xmm0, xmm0
    packssdw xmm0, xmm0
    movq [SCR], xmm0
    CHECK dword [SCR], 0x0018000c   ; 12, 24
    CHECK dword [SCR + 4], 0x00300024 ; 36, 48
    sqrtpd xmm3, [cs:d16]
    cvtpd2dq xmm3, xmm3
    movq [SCR], xmm3
    CHECK dword [SCR], 4
    CHECK dword [SCR + 4], 2         ; 2.5 to even
    ENDCASE

    CASE "byte search by mask"
    movdqu xmm0, [cs:text]
    movdqa xmm1, [cs:xs]
    pcmpeqb xmm0, xmm1
    pmovmskb eax, xmm0
    CHECK eax, 0x88
    bsf ecx, eax
    CHECK ecx, 3
    ENDCASE

    CASE "byte reversal and shifts"
    movdqu xmm0, [cs:text]
    pshufb xmm0, [cs:reverse]
    movdqu [SCR], xmm0
    CHECK dword [SCR], 0x6d6e6f70   ; "ponm"
    movdqu xmm0, [cs:text]
    psrldq xmm0, 12
    movd eax, xmm0
    CHECK eax, 0x706f6e6d           ; "mnop"
    ENDCASE

    CASE "unaligned copy"
    mov si, 0
.copy:
    movdqu xmm4, [cs:text + si]
    movdqu [SCR + 1 + si], xmm4
    add si, 16
    cmp si, 32
    jb .copy
    CHECK dword [SCR + 1], 0x58636261       ; "abcX"
    CHECK dword [SCR + 17 + 12], 0x34333231 ; "1234"
    ENDCASE

    ret

align 16
words_a: dw 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16
twos:    times 8 dw 2
fx:      dd 1.0, 2.0, 3.0, 4.0
fy:      dd 10.0, 20.0, 30.0, 40.0
ftwo:    times 4 dd 2.0
d16:     dq 16.0, 6.25
xs:      times 16 db 'X'
text:    db "abcXefgXijklmnop", "qrstuvwxyz!!1234"
reverse: db 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0

    SUITE_END
