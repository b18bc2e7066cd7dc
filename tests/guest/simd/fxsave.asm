; FXSAVE and FXRSTOR of the SSE state: MXCSR and the eight XMM registers
; land at their offsets and come back; LDMXCSR/STMXCSR take every bit.
%include "fpu/rm.inc"
%include "simd.inc"

BUF equ 0x400                       ; 512-byte area in the data segment

suite_main:

    CASE "LDMXCSR and STMXCSR"
    mov dword [SCR], 0x0000ffff
    ldmxcsr [SCR]
    stmxcsr [SCR + 4]
    CHECK dword [SCR + 4], 0x0000ffff
    mov dword [SCR], 0x1f80
    ldmxcsr [SCR]
    ENDCASE

    CASE "FXSAVE writes MXCSR and XMM0-7"
    %assign n 0
    %rep 8
    movdqu xmm %+ n, [cs:pattern + n * 16]
    %assign n n + 1
    %endrep
    mov dword [SCR], 0x3fc0        ; round up, DAZ
    ldmxcsr [SCR]
    fxsave [BUF]
    CHECK dword [BUF + 24], 0x3fc0
    CHECK dword [BUF + 160], 0x03020100
    CHECK dword [BUF + 172], 0x0f0e0d0c
    CHECK dword [BUF + 160 + 5 * 16 + 4], 0x57565554
    CHECK dword [BUF + 160 + 7 * 16 + 12], 0x7f7e7d7c
    ENDCASE

    CASE "FXRSTOR brings them back"
    %assign n 0
    %rep 8
    pxor xmm %+ n, xmm %+ n
    %assign n n + 1
    %endrep
    mov dword [SCR], 0x1f80
    ldmxcsr [SCR]
    fxrstor [BUF]
    stmxcsr [SCR]
    CHECK dword [SCR], 0x3fc0
    movdqu [SCR], xmm5
    CHECK dword [SCR], 0x53525150
    CHECK dword [SCR + 12], 0x5f5e5d5c
    movdqu [SCR], xmm7
    CHECK dword [SCR + 8], 0x7b7a7978
    movdqu [SCR], xmm0
    CHECK dword [SCR + 4], 0x07060504
    ENDCASE

    CASE "FXRSTOR takes reserved MXCSR bits"
    mov dword [BUF + 24], 0xffffffff
    fxrstor [BUF]
    stmxcsr [SCR]
    CHECK dword [SCR], 0xffffffff
    EXPECT_FAULT NOFAULT
    mov dword [SCR], 0x1f80
    ldmxcsr [SCR]
    ENDCASE

    ret

align 16
pattern:
%assign b 0
%rep 128
    db b
%assign b b + 1
%endrep

    SUITE_END
