// Offsets of the native 80286 register block, counted from the start of the
// memory array that follows it (the modules address the block through the
// memory pointer). Plain defines: the assembler includes this file too.
#pragma once

#define CPU_SIZE 136

#define CPU_STAT (-136)
#define CPU_REG (-136)
#define CPU_AX (-136)
#define CPU_CX (-134)
#define CPU_DX (-132)
#define CPU_BX (-130)
#define CPU_SP (-128)
#define CPU_BP (-126)
#define CPU_SI (-124)
#define CPU_DI (-122)
#define CPU_AL (-136)
#define CPU_AH (-135)
#define CPU_CL (-134)
#define CPU_CH (-133)
#define CPU_DL (-132)
#define CPU_DH (-131)
#define CPU_BL (-130)
#define CPU_BH (-129)
#define CPU_SEG (-120)
#define CPU_ES (-120)
#define CPU_CS (-118)
#define CPU_SS (-116)
#define CPU_DS (-114)
#define CPU_FLAG (-112)
#define CPU_IP (-110)
#define CPU_ES_BASE (-108)
#define CPU_CS_BASE (-104)
#define CPU_SS_BASE (-100)
#define CPU_DS_BASE (-96)
#define CPU_SS_FIX (-92)
#define CPU_DS_FIX (-88)
#define CPU_ADRSMASK (-84)
#define CPU_PREFIX (-80)
#define CPU_GDTR (-78)
#define CPU_MSW (-72)
#define CPU_IDTR (-70)
#define CPU_LDTR (-64)
#define CPU_LDTRC (-62)
#define CPU_TR (-56)
#define CPU_TRC (-54)
#define CPU_ITFBANK (-47)
#define CPU_REMAINCLOCK (-44)
#define CPU_BASECLOCK (-40)
#define CPU_EXT (-32)
#define CPU_EXTMEM (-32)
#define CPU_EXTMEMSIZE (-28)
#define CPU_EMS (-24)
#define CPU_INPUT (-8)
#define MEMWAIT_TRAM (-4)
#define MEMWAIT_VRAM (-3)
#define MEMWAIT_GRCG (-2)

#define C_FLAG 0x0001
#define P_FLAG 0x0004
#define A_FLAG 0x0010
#define Z_FLAG 0x0040
#define S_FLAG 0x0080
#define T_FLAG 0x0100
#define I_FLAG 0x0200
#define D_FLAG 0x0400
#define O_FLAG 0x0800

#define MSW_PE 0x0001
#define MSW_MP 0x0002
#define MSW_EM 0x0004
#define MSW_TS 0x0008

#define MAX_PREFIX 8

// Physical addresses below these are written and read straight in the array.
#define I286_MEMWRITEMAX 0xa0000
#define I286_MEMREADMAX 0xa4000
