; MMX in the machine: saturation and shifts, the MMX state over the x87
; registers (tags, TOP, exponent words, values shared both ways), EMMS and
; the #NM/#UD of CR0.TS and CR0.EM.
%include "fpu/rm.inc"
%include "simd.inc"

suite_main:

    CASE "saturating adds and subtracts"
    movq mm0, [cs:v_ff01]
    movq mm1, [cs:v_0102]
    paddusb mm0, mm1
    movq [SCR], mm0
    CHECK dword [SCR], 0x03ff03ff
    CHECK dword [SCR + 4], 0x03ff03ff
    movq mm0, [cs:v_ff01]
    psubusb mm0, [cs:v_0102]
    movq [SCR], mm0
    CHECK dword [SCR], 0x00fe00fe
    movq mm2, [cs:v_7fff]
    paddsw mm2, [cs:v_0001]
    movd eax, mm2
    CHECK eax, 0x7fff7fff
    movq mm3, [cs:v_8000]
    pmaddwd mm3, mm3
    movd eax, mm3
    CHECK eax, 0x80000000
    ENDCASE

    CASE "shifts by 0, 15, 16 and a high count"
    movq mm0, [cs:v_8001]
    psrlw mm0, 15
    movd eax, mm0
    CHECK eax, 0x00010001
    movq mm0, [cs:v_8001]
    psraw mm0, 16
    movd eax, mm0
    CHECK eax, 0xffffffff
    movq mm0, [cs:v_8001]
    psrlw mm0, [cs:v_hicount]       ; high dword 1: every word zero
    movd eax, mm0
    CHECK eax, 0
    movq mm0, [cs:v_8001]
    psllq mm0, 32
    movq [SCR], mm0
    CHECK dword [SCR], 0
    CHECK dword [SCR + 4], 0x80018001
    movq mm0, [cs:v_8001]
    psllw mm0, 0
    movd eax, mm0
    CHECK eax, 0x80018001
    ENDCASE

    CASE "packs and unpacks of a register with itself"
    movq mm0, [cs:v_pack]
    packsswb mm0, mm0
    movq [SCR], mm0
    CHECK dword [SCR], 0x807f0201
    CHECK dword [SCR + 4], 0x807f0201
    movq mm1, [cs:v_pack]
    punpckhwd mm1, mm1
    movq [SCR], mm1
    CHECK dword [SCR], 0x01000100
    CHECK dword [SCR + 4], 0x80008000
    ENDCASE

    CASE "MMX state: tags valid, TOP 0, EMMS empties"
    fninit
    fld1
    fld1                            ; TOP 6
    movq mm0, [cs:v_0102]
    CHECK_TOP 0
    CHECK_TAGS 0x0000
    emms
    CHECK_TAGS 0xffff
    CHECK_TOP 0
    ENDCASE

    CASE "x87 values are MMX values and back"
    fninit
    fld1                            ; physical register 7
    movq [SCR], mm7
    CHECK dword [SCR], 0
    CHECK dword [SCR + 4], 0x80000000
    movq mm0, [cs:v_0102]           ; register 0 = ST(0), exponent word FFFFh
    fstp tword [SCR]
    CHECK dword [SCR], 0x02010201
    CHECK dword [SCR + 4], 0x02010201
    CHECKW [SCR + 8], 0xffff
    emms
    ENDCASE

    CASE "CR0.TS gives #NM, CR0.EM #UD"
    CR0_SET 8
    paddb mm0, mm1
    EXPECT_FAULT 7
    ENDCASE

    CASE "CR0.EM"
    CR0_SET 4
    paddb mm0, mm1
    EXPECT_FAULT 6
    ENDCASE

    CASE "EM and TS together: #UD"
    CR0_CLEAN
    CR0_SET 0xc
    pxor mm0, mm0
    EXPECT_FAULT 6
    ENDCASE

    CASE "back to normal"
    CR0_CLEAN
    pxor mm0, mm0
    movd eax, mm0
    CHECK eax, 0
    EXPECT_FAULT NOFAULT
    emms
    ENDCASE

    ret

align 8
v_ff01:    dq 0x01ff01ff01ff01ff
v_0102:    dq 0x0201020102010201
v_7fff:    dq 0x7fff7fff7fff7fff
v_0001:    dq 0x0001000100010001
v_8000:    dq 0x8000800080008000
v_8001:    dq 0x8001800180018001
v_hicount: dq 0x0000000100000000
v_pack:    dq 0x8000010000020001    ; words 1, 2, 0100h, 8000h

    SUITE_END
