@ The least of a run loop: loads the working state from the record, enters
@ one handler and stores the state back when the handler returns.
#include "thirdcfg/i286a_const.h"

    .syntax unified
    .arm
    .text
    .global sft_run
    .type sft_run, %function
@ void sft_run(void (*entry)(void), UINT8 *memory, const UINT8 *iflags)
sft_run:
    push {r4-r12, lr}
    mov r12, r0
    mov r9, r1
    mov r10, r2
    ldrh r1, [r9, #CPU_IP]
    ldrh r2, [r9, #CPU_FLAG]
    orr r4, r2, r1, lsl #16
    ldr r5, [r9, #CPU_REMAINCLOCK]
    ldr r8, [r9, #CPU_CS_BASE]
    @ scratch registers of the handlers get a pattern the caller can check
    ldr r6, =0x5a5a5a5a
    mov r7, r6
    adr r11, 1f
    bx r12
1:  str r5, [r9, #CPU_REMAINCLOCK]
    strh r4, [r9, #CPU_FLAG]
    lsr r1, r4, #16
    strh r1, [r9, #CPU_IP]
    pop {r4-r12, pc}
    .size sft_run, . - sft_run

    .section .note.GNU-stack, "", %progbits
