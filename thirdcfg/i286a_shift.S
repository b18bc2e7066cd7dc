@ Shift and rotate group of the native 80286 core: D0h-D3h, C0h, C1h.
@
@ Working state kept by the run loop while a handler runs:
@   r4  IP in bits 16-31, the flags word in bits 0-15
@   r5  clocks left in the slice
@   r8  CS base of the current instruction
@   r9  memory array (the register block lies below it)
@   r10 iflags
@   r11 the run loop's dispatch point, where every handler returns
@ r6, r7 and the caller-saved registers are free in a handler. Calls out
@ keep the record's IP, flags and clock count in step with the working state.

#include "thirdcfg/i286a_const.h"

    .syntax unified
    .arm
    .text

.macro SYNC_OUT
    str r5, [r9, #CPU_REMAINCLOCK]
    strh r4, [r9, #CPU_FLAG]
    lsr r12, r4, #16
    strh r12, [r9, #CPU_IP]
.endm

.macro SYNC_IN
    ldr r5, [r9, #CPU_REMAINCLOCK]
    ldrh r12, [r9, #CPU_IP]
    ldrh r3, [r9, #CPU_FLAG]
    orr r4, r3, r12, lsl #16
.endm

.macro CALL fn
    SYNC_OUT
    bl \fn
    SYNC_IN
.endm

@ ModR/M byte at CS:IP into r6; IP += 1.
.macro FETCH_MODRM
    add r0, r8, r4, lsr #16
    add r4, r4, #0x10000
    cmp r0, #I286_MEMWRITEMAX
    ldrblo r6, [r9, r0]
    blo 1f
    CALL i286a_memoryread
    mov r6, r0
1:
.endm

@ Immediate byte at CS:IP into r0 through the memory routine; IP += 1.
.macro FETCH_IMM
    add r0, r8, r4, lsr #16
    add r4, r4, #0x10000
    CALL i286a_memoryread
.endm

@ r7 = the byte register of r/m: AL CL DL BL AH CH DH BH.
.macro REG8
    and r1, r6, #3
    add r7, r9, r1, lsl #1
    tst r6, #4
    addne r7, r7, #1
    sub r7, r7, #-CPU_AL
.endm

@ r7 = the word register of r/m: AX CX DX BX SP BP SI DI.
.macro REG16
    and r1, r6, #7
    add r7, r9, r1, lsl #1
    sub r7, r7, #-CPU_AX
.endm

@ Jump to entry reg of a table of offsets.
.macro DISPATCH table
    and r1, r6, #0x38
    adrl r2, \table
    ldr r3, [r2, r1, lsr #1]
    add pc, r2, r3
.endm

@ The same with the masked count (r0, not 0) handed over in r6.
.macro DISPATCH_CL table
    and r1, r6, #0x38
    mov r6, r0
    adrl r2, \table
    ldr r3, [r2, r1, lsr #1]
    add pc, r2, r3
.endm

.macro TABLE name, form
\name:
    .word rol_\form - \name, ror_\form - \name, rcl_\form - \name, rcr_\form - \name
    .word shl_\form - \name, shr_\form - \name, shl_\form - \name, sar_\form - \name
.endm

@ ---- flags ----------------------------------------------------------------------

@ CF from r1 (0 or 1); OF set when \test of r3 is non-zero.
.macro ROTFLAGS mask
    bic r4, r4, #O_FLAG
    bic r4, r4, #C_FLAG
    orr r4, r4, r1
    tst r3, #\mask
    orrne r4, r4, #O_FLAG
.endm

@ r12 = SF, ZF, PF of the word in \rv.
.macro SZP16 rv
    and r12, \rv, #0xff
    ldrb r12, [r10, r12]
    and r12, r12, #P_FLAG
    tst \rv, #0x8000
    orrne r12, r12, #S_FLAG
    cmp \rv, #0
    orreq r12, r12, #Z_FLAG
.endm

@ The low byte of the flags becomes r12; OF is cleared.
.macro SETLOW
    bic r4, r4, #0xff
    bic r4, r4, #O_FLAG
    orr r4, r4, r12
.endm

@ ---- operations by one: old value in r0, result to r0 ---------------------------

.macro OP_ROL1 top, msb, ext
    lsr r1, r0, #\top
    orr r2, r1, r0, lsl #1
    \ext r2, r2
    eor r3, r2, r0
    ROTFLAGS \msb
    mov r0, r2
.endm

.macro OP_ROR1 top, msb, ext
    and r1, r0, #1
    lsr r2, r0, #1
    orr r2, r2, r1, lsl #\top
    eor r3, r2, r0
    ROTFLAGS \msb
    mov r0, r2
.endm

.macro OP_RCL1 top, msb, ext
    and r12, r4, #C_FLAG
    lsr r1, r0, #\top
    orr r2, r12, r0, lsl #1
    \ext r2, r2
    eor r3, r2, r0
    ROTFLAGS \msb
    mov r0, r2
.endm

.macro OP_RCR1 top, msb, ext
    and r12, r4, #C_FLAG
    and r1, r0, #1
    lsr r2, r0, #1
    orr r2, r2, r12, lsl #\top
    eor r3, r2, r0
    ROTFLAGS \msb
    mov r0, r2
.endm

.macro OP_SHL1 top, msb, ext
    lsl r2, r0, #1
    .if \top == 7
    ldrb r12, [r10, r2]
    .else
    lsr r1, r0, #15
    uxth r2, r2
    SZP16 r2
    orr r12, r12, r1
    .endif
    orr r12, r12, #A_FLAG
    \ext r2, r2
    eor r3, r2, r0
    SETLOW
    tst r3, #\msb
    orrne r4, r4, #O_FLAG
    mov r0, r2
.endm

.macro OP_SHR1 top, msb, ext
    lsr r2, r0, #1
    .if \top == 7
    ldrb r12, [r10, r2]
    .else
    SZP16 r2
    .endif
    and r1, r0, #1
    orr r12, r12, r1
    orr r12, r12, #A_FLAG
    SETLOW
    tst r0, #\msb
    orrne r4, r4, #O_FLAG
    mov r0, r2
.endm

.macro OP_SAR1 top, msb, ext
    lsr r2, r0, #1
    and r1, r0, #\msb
    orr r2, r2, r1
    .if \top == 7
    ldrb r12, [r10, r2]
    .else
    SZP16 r2
    .endif
    and r1, r0, #1
    orr r12, r12, r1
    orr r12, r12, #A_FLAG
    SETLOW
    mov r0, r2
.endm

@ ---- byte operations by a count: old value in r0, count 1-31 in r6 ---------------

.macro OP_ROL8CL
    and r1, r6, #7
    orr r2, r0, r0, lsl #8
    orr r2, r2, r2, lsl #16
    rsb r1, r1, #8
    lsr r2, r2, r1
    uxtb r0, r2
    and r1, r0, #1
    eor r3, r1, r0, lsr #7
    ROTFLAGS 1
.endm

.macro OP_ROR8CL
    and r1, r6, #7
    orr r2, r0, r0, lsl #8
    lsr r2, r2, r1
    uxtb r0, r2
    lsr r1, r0, #7
    eor r3, r1, r0, lsr #6
    ROTFLAGS 1
.endm

@ r1 = r6 mod \n for r6 below 4 x \n.
.macro MODCOUNT n
    mov r1, r6
    cmp r1, #\n
    subhs r1, r1, #\n
    cmp r1, #\n
    subhs r1, r1, #\n
    cmp r1, #\n
    subhs r1, r1, #\n
.endm

.macro OP_RCL8CL
    MODCOUNT 9
    and r12, r4, #C_FLAG
    orr r2, r0, r12, lsl #8
    lsl r3, r2, r1
    rsb r1, r1, #9
    orr r2, r3, r2, lsr r1
    ubfx r1, r2, #8, #1
    uxtb r0, r2
    eor r3, r1, r0, lsr #7
    ROTFLAGS 1
.endm

.macro OP_RCR8CL
    MODCOUNT 9
    and r12, r4, #C_FLAG
    orr r2, r0, r12, lsl #8
    lsr r3, r2, r1
    rsb r1, r1, #9
    orr r2, r3, r2, lsl r1
    ubfx r1, r2, #8, #1
    uxtb r0, r2
    eor r3, r0, r0, lsr #1
    ROTFLAGS 0x40
.endm

.macro OP_SHL8CL
    lsl r2, r0, r6
    ubfx r1, r2, #0, #9
    ldrb r12, [r10, r1]
    orr r12, r12, #A_FLAG
    uxtb r0, r2
    and r1, r12, #C_FLAG
    eor r3, r1, r0, lsr #7
    SETLOW
    cmp r3, #0
    orrne r4, r4, #O_FLAG
.endm

.macro OP_SHR8CL
    sub r1, r6, #1
    lsr r1, r0, r1
    and r1, r1, #1
    lsr r0, r0, r6
    ldrb r12, [r10, r0]
    orr r12, r12, r1
    orr r12, r12, #A_FLAG
    SETLOW
    tst r0, #0x40
    orrne r4, r4, #O_FLAG
.endm

.macro OP_SAR8CL
    sxtb r2, r0
    sub r1, r6, #1
    asr r1, r2, r1
    and r1, r1, #1
    asr r0, r2, r6
    uxtb r0, r0
    ldrb r12, [r10, r0]
    orr r12, r12, r1
    orr r12, r12, #A_FLAG
    SETLOW
.endm

@ ---- word operations by a count: old value in r0, count 1-31 in r6 ---------------

@ With a count of 1, OF = bit 15 of r3.
.macro OF_COUNT1
    cmp r6, #1
    bne 1f
    bic r4, r4, #O_FLAG
    tst r3, #0x8000
    orrne r4, r4, #O_FLAG
1:
.endm

.macro SETCF
    bic r4, r4, #C_FLAG
    orr r4, r4, r1
.endm

.macro OP_ROL16CL
    and r1, r6, #15
    orr r2, r0, r0, lsl #16
    rsb r1, r1, #16
    lsr r2, r2, r1
    uxth r2, r2
    and r1, r2, #1
    SETCF
    eor r3, r0, r0, lsl #1
    OF_COUNT1
    mov r0, r2
.endm

.macro OP_ROR16CL
    and r1, r6, #15
    orr r2, r0, r0, lsl #16
    lsr r2, r2, r1
    uxth r2, r2
    lsr r1, r2, #15
    SETCF
    eor r3, r0, r0, lsl #15
    OF_COUNT1
    mov r0, r2
.endm

.macro OP_RCL16CL
    MODCOUNT 17
    and r12, r4, #C_FLAG
    orr r2, r0, r12, lsl #16
    lsl r3, r2, r1
    rsb r1, r1, #17
    orr r2, r3, r2, lsr r1
    ubfx r1, r2, #16, #1
    SETCF
    eor r3, r0, r0, lsl #1
    OF_COUNT1
    uxth r0, r2
.endm

.macro OP_RCR16CL
    MODCOUNT 17
    and r12, r4, #C_FLAG
    orr r2, r0, r12, lsl #16
    lsr r3, r2, r1
    rsb r1, r1, #17
    orr r2, r3, r2, lsl r1
    ubfx r1, r2, #16, #1
    SETCF
    eor r3, r0, r12, lsl #15
    OF_COUNT1
    uxth r0, r2
.endm

.macro OP_SHL16CL
    lsl r2, r0, r6
    ubfx r1, r2, #16, #1
    uxth r2, r2
    SZP16 r2
    orr r12, r12, r1
    SETLOW
    eor r3, r0, r0, lsl #1
    OF_COUNT1
    mov r0, r2
.endm

.macro OP_SHR16CL
    sub r1, r6, #1
    lsr r1, r0, r1
    and r1, r1, #1
    lsr r2, r0, r6
    SZP16 r2
    orr r12, r12, r1
    SETLOW
    mov r3, r0
    OF_COUNT1
    mov r0, r2
.endm

.macro OP_SAR16CL
    sxth r3, r0
    sub r1, r6, #1
    asr r1, r3, r1
    and r1, r1, #1
    asr r2, r3, r6
    uxth r2, r2
    SZP16 r2
    orr r12, r12, r1
    SETLOW
    mov r0, r2
.endm

@ ---- operand forms ------------------------------------------------------------------

@ In place: r7 points at the operand (a register or the memory array).
.macro FORM_R name, ld, st, op, args:vararg
\name:
    \ld r0, [r7]
    \op \args
    \st r0, [r7]
    bx r11
.endm

@ Routed: r7 is the operand's address; the flags are set before the write.
.macro FORM_E name, rd, wt, op, args:vararg
\name:
    mov r0, r7
    CALL \rd
    \op \args
    mov r1, r0
    mov r0, r7
    CALL \wt
    bx r11
.endm

.macro ALL_FORMS op
    FORM_R \op\()_r8_1, ldrb, strb, OP_\op\()1, 7, 0x80, uxtb
    FORM_E \op\()_e8_1, i286a_memoryread, i286a_memorywrite, OP_\op\()1, 7, 0x80, uxtb
    FORM_R \op\()_r16_1, ldrh, strh, OP_\op\()1, 15, 0x8000, uxth
    FORM_E \op\()_e16_1, i286a_memoryread_w, i286a_memorywrite_w, OP_\op\()1, 15, 0x8000, uxth
    FORM_R \op\()_r8_cl, ldrb, strb, OP_\op\()8CL
    FORM_E \op\()_e8_cl, i286a_memoryread, i286a_memorywrite, OP_\op\()8CL
    FORM_R \op\()_r16_cl, ldrh, strh, OP_\op\()16CL
    FORM_E \op\()_e16_cl, i286a_memoryread_w, i286a_memorywrite_w, OP_\op\()16CL
.endm

    .align 2
    ALL_FORMS rol
    ALL_FORMS ror
    ALL_FORMS rcl
    ALL_FORMS rcr
    ALL_FORMS shl
    ALL_FORMS shr
    ALL_FORMS sar

    TABLE sft_reg8, r8_1
    TABLE sft_reg16, r16_1
    TABLE sft_ext8, e8_1
    TABLE sft_ext16, e16_1
    TABLE sft_reg8cl, r8_cl
    TABLE sft_reg16cl, r16_cl
    TABLE sft_ext8cl, e8_cl
    TABLE sft_ext16cl, e16_cl

@ ---- entries ----------------------------------------------------------------------------

.macro ENTRY name
    .global \name
    .type \name, %function
\name:
.endm

@ Memory operand: r0 = its address; in place (r7 = host pointer) below A0000h
@ (words only at even addresses), otherwise r7 = the address, routed.
.macro MEMOPERAND word, routed
    mov r0, r6
    CALL i286a_ea
    mov r7, r0
    .if \word
    tst r0, #1
    bne \routed
    .endif
    cmp r0, #I286_MEMWRITEMAX
    bhs \routed
    add r7, r9, r0
.endm

done:
    bx r11

ENTRY i286asft8_1
    FETCH_MODRM
    cmp r6, #0xc0
    blo 2f
    sub r5, r5, #2
    REG8
    DISPATCH sft_reg8
2:  sub r5, r5, #7
    MEMOPERAND 0, 3f
    DISPATCH sft_reg8
3:  DISPATCH sft_ext8
    .size i286asft8_1, . - i286asft8_1

ENTRY i286asft16_1
    FETCH_MODRM
    cmp r6, #0xc0
    blo 2f
    sub r5, r5, #2
    REG16
    DISPATCH sft_reg16
2:  sub r5, r5, #7
    MEMOPERAND 1, 3f
    DISPATCH sft_reg16
3:  DISPATCH sft_ext16
    .size i286asft16_1, . - i286asft16_1

@ Count forms: \fetch leaves the count in r0. Byte forms cost the same for
@ any count; word forms charge the masked count on top.
.macro COUNT_ENTRY name, word, fetch
ENTRY \name
    FETCH_MODRM
    cmp r6, #0xc0
    blo 2f
    .if \word
    sub r5, r5, #5
    REG16
    .else
    sub r5, r5, #2
    REG8
    .endif
    \fetch
    ands r0, r0, #0x1f
    beq done
    .if \word
    sub r5, r5, r0
    DISPATCH_CL sft_reg16cl
    .else
    DISPATCH_CL sft_reg8cl
    .endif
2:
    .if \word
    sub r5, r5, #8
    .else
    sub r5, r5, #7
    .endif
    MEMOPERAND \word, 3f
    \fetch
    ands r0, r0, #0x1f
    beq done
    .if \word
    sub r5, r5, r0
    DISPATCH_CL sft_reg16cl
    .else
    DISPATCH_CL sft_reg8cl
    .endif
3:  \fetch
    ands r0, r0, #0x1f
    beq done
    .if \word
    sub r5, r5, r0
    DISPATCH_CL sft_ext16cl
    .else
    DISPATCH_CL sft_ext8cl
    .endif
    .size \name, . - \name
.endm

.macro FETCH_CL
    ldrb r0, [r9, #CPU_CL]
.endm

    COUNT_ENTRY i286asft8_cl, 0, FETCH_CL
    COUNT_ENTRY i286asft16_cl, 1, FETCH_CL
    COUNT_ENTRY i286asft8_d8, 0, FETCH_IMM
    COUNT_ENTRY i286asft16_d8, 1, FETCH_IMM

    .section .note.GNU-stack, "", %progbits
