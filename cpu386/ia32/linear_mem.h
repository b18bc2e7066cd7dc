// Linear accesses through the paging unit.
#pragma once

#include "cpu386/ia32/cpu_mem.h"
#include "cpu386/ia32/paging.h"

// Declares the accessors for linear addresses; each may raise #PF instead of returning. Apart from
// the region copy they translate without testing CPU_STAT_PAGING, so the caller has to test it
// first, as sys_read_w does.
UINT8 cpu_linear_memory_read_b(UINT32 laddr, int ucrw);
UINT16 cpu_linear_memory_read_w(UINT32 laddr, int ucrw);
UINT32 cpu_linear_memory_read_d(UINT32 laddr, int ucrw);
UINT64 cpu_linear_memory_read_q(UINT32 laddr, int ucrw);
REG80 cpu_linear_memory_read_f(UINT32 laddr, int ucrw);
void cpu_linear_memory_write_b(UINT32 laddr, UINT8 value, int ucrw);
void cpu_linear_memory_write_w(UINT32 laddr, UINT16 value, int ucrw);
void cpu_linear_memory_write_d(UINT32 laddr, UINT32 value, int ucrw);
void cpu_linear_memory_write_q(UINT32 laddr, UINT64 value, int ucrw);
void cpu_linear_memory_write_f(UINT32 laddr, const REG80 *value, int ucrw);

UINT8 cpu_linear_memory_read_b_codefetch(UINT32 laddr, int ucrw);
UINT16 cpu_linear_memory_read_w_codefetch(UINT32 laddr, int ucrw);
UINT32 cpu_linear_memory_read_d_codefetch(UINT32 laddr, int ucrw);

// These take no ucrw because they translate as a write at the current user or supervisor level.
// They return the value from before func.
UINT32 cpu_memory_access_la_RMW_b(UINT32 laddr, RMWFUNC func, void *arg);
UINT32 cpu_memory_access_la_RMW_w(UINT32 laddr, RMWFUNC func, void *arg);
UINT32 cpu_memory_access_la_RMW_d(UINT32 laddr, RMWFUNC func, void *arg);

void cpu_memory_access_la_region(UINT32 laddr, UINT length, int ucrw, UINT8 *data);
