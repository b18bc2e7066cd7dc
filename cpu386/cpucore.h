// The processor as the rest of the machine sees it (IA-32 program).
//
// Shared code (machine core, BIOS, display, storage) reaches the processor only
// through the CPU_* names below, so it builds unchanged against the 80286
// program's cpucore.h, which defines the same names.
#pragma once

#include "common/vq7types.h"
#include "cpu386/cpumem.h"
#include "cpu386/ia32/ia32.h"
#include "cpu386/ia32/interface.h"

// CPU_AX ... CPU_DI, CPU_AL ... CPU_BH, CPU_ES/CS/SS/DS, CPU_EAX ... come from
// ia32/ia32.h (lvalues of 16, 8 and 32 bits); CPU_FLAG is the low 16 bits of
// EFLAGS without OF (OF lives in CPU_OV), CPU_IP the low 16 bits of EIP.

// CPU_REMAINCLOCK (SINT32), CPU_BASECLOCK (SINT32), CPU_CLOCK (UINT32) as well.
#define CPU_ADRSMASK (i386core.s.cpu_stat.adrsmask)
#define CPU_RESETREQ (i386core.s.cpu_stat.resetreq)
#define CPU_ITFBANK (i386core.s.itfbank)
#define CPU_RAM_D0 (i386core.s.ram_d0)
#define CPU_TYPE (i386core.s.cpu_type)
#define CPU_EXTMEM (i386core.e.ext)
#define CPU_EXTMEMSIZE (i386core.e.extsize)
#define CPU_EXTLIMIT16 (i386core.e.extlimit16mb)
#define CPU_EMS (i386core.e.ems)  // UINT8 *[4]
#define CPU_INPADRS (i386core.e.inport)

#define CPU_TSC (i386core.s.cpu_tsc)  // UINT64
#define CPU_ES_BASE CPU_STAT_SREGBASE(CPU_ES_INDEX)
#define CPU_CS_BASE CPU_STAT_SREGBASE(CPU_CS_INDEX)
#define CPU_SS_BASE CPU_STAT_SREGBASE(CPU_SS_INDEX)
#define CPU_DS_BASE CPU_STAT_SREGBASE(CPU_DS_INDEX)
#define CPU_isEI ((CPU_EFLAG & I_FLAG) != 0)
#define CPU_isDI ((CPU_EFLAG & I_FLAG) == 0)

// A20 open and closed address masks.
#define CPU_ADRSMASK_A20ON 0xffffffffu
#define CPU_ADRSMASK_A20OFF 0x000fffffu

// Processor in protected mode (the 80286 program tests its MSW bit 0).
#define CPU_ISPM (i386core.s.cpu_stat.protected_mode != 0)

// Current clock count.
#define CPU_CLOCKCOUNT (i386core.s.clock + (UINT32)i386core.s.baseclock - (UINT32)i386core.s.remainclock)

#define CPU_INITIALIZE() cpu386_initialize()
#define CPU_RESET() ia32reset()
#define CPU_SHUT() ia32shut()
#define CPU_EXEC() ia32()
#define CPU_INTERRUPT(vect) ia32_interrupt((vect), 0)
#define CPU_SETEXTSIZE(size) ia32_setextsize((UINT32)(size))
#define CPU_SWAPEXT(block, size) ia32_swapext((block), (size))
#define CPU_SETEMM(frame, addr) ia32_setemm((frame), (addr))
