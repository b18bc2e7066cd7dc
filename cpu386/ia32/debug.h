// Processor texts and address translation for diagnostics.
#pragma once

#include "cpu386/ia32/ia32.h"

// Registers, flags, descriptor tables and control registers (a static buffer).
const char *cpu_reg2str();
// The register text, the x87 text and the A20 state on standard output.
void put_cpuinfo();
// Formats into 1024 bytes and prints the text with a line feed.
void dbg_printf(const char *fmt, ...) __attribute__((format(printf, 1, 2)));

// Linear to physical through the page tables of CR3, with no rights test and
// no side effects; a page that is not present gives DEBUG_NO_PAGE.
constexpr UINT32 DEBUG_NO_PAGE = 0xffffffffu;
UINT32 convert_laddr_to_paddr(UINT32 laddr);
// The same for an offset in segment idx; 0 when its cache is not valid.
UINT32 convert_vaddr_to_paddr(int idx, UINT32 offset);

// Reads at a linear address the way the debug views see memory: through the
// page tables when paging is on; a page that is not present reads FFh.
UINT8 debug_read_linear8(UINT32 laddr);
void debug_read_linear(UINT32 laddr, UINT8 *buf, UINT len);

// Tracing hooks: they read what they name and print nothing.
void memory_dump(int idx, UINT32 madr);
void gdtr_dump(UINT32 base, UINT limit);
void ldtr_dump(UINT32 base, UINT limit);
void idtr_dump(UINT32 base, UINT limit);
void tr_dump(UINT16 selector, UINT32 base, UINT32 limit);
void pde_dump(UINT32 base, int num);
void segdesc_dump(const descriptor_t *sdp);
