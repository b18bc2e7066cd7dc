// Register texts, the console dump and the address translation of the
// debug views.

#include "cpu386/ia32/debug.h"

#include <cstdarg>
#include <cstdio>

#include "cpu386/cpumem.h"
#include "cpu386/ia32/instructions/fpu/fpu.h"

// Renders the processor state as text and reads guest memory for diagnostics. Segment offsets
// become linear addresses by adding the cached base, and linear addresses become physical ones by
// a walk of the page tables. The linear reads and most dump hooks meet in debug_read_linear, which
// translates page by page when paging is on. The register text lives in one static buffer, so a
// later call overwrites an earlier result.
const char *cpu_reg2str() {
    static char buf[512];
    // Taken once, so the hex value and the decoded bits agree: 00003202h shows IOPL=3 and EI.
    const UINT32 f = cpu_flags_image();
    const CPU_SYSREGS &sys = i386core.s.cpu_sysregs;
    const CPU_STAT &st = i386core.s.cpu_stat;
    snprintf(buf, sizeof(buf),
             "eax=%08x ecx=%08x edx=%08x ebx=%08x\n"
             "esp=%08x ebp=%08x esi=%08x edi=%08x\n"
             "eip=%08x prev_eip=%08x\n"
             "cs=%04x ss=%04x ds=%04x es=%04x fs=%04x gs=%04x\n"
             "eflag=%08x [ ID=%d VIP=%d VIF=%d AC=%d VM=%d RF=%d NT=%d IOPL=%d %s %s %s TF=%d %s %s %s %s %s ]\n"
             "gdtr=%08x:%04x idtr=%08x:%04x\n"
             "ldtr=%04x(%08x:%04x) tr=%04x(%08x:%04x)\n"
             "cr0=%08x cr1=%08x cr2=%08x cr3=%08x cr4=%08x mxcsr=%08x",
             CPU_EAX, CPU_ECX, CPU_EDX, CPU_EBX, CPU_ESP, CPU_EBP, CPU_ESI, CPU_EDI, CPU_EIP, CPU_PREV_EIP,
             CPU_CS, CPU_SS, CPU_DS, CPU_ES, CPU_FS, CPU_GS, f, (f >> 21) & 1, (f >> 20) & 1, (f >> 19) & 1,
             (f >> 18) & 1, (f >> 17) & 1, (f >> 16) & 1, (f >> 14) & 1, (f >> 12) & 3,
             (f & O_FLAG) ? "OV" : "NV", (f & D_FLAG) ? "DN" : "UP", (f & I_FLAG) ? "EI" : "DI",
             (f >> 8) & 1, (f & S_FLAG) ? "NG" : "PL", (f & Z_FLAG) ? "ZR" : "NZ", (f & A_FLAG) ? "AC" : "NA",
             (f & P_FLAG) ? "PE" : "PO", (f & C_FLAG) ? "CY" : "NC", sys.gdtr_base, sys.gdtr_limit,
             sys.idtr_base, sys.idtr_limit, sys.ldtr, st.ldtr.u.seg.segbase, st.ldtr.u.seg.limit, sys.tr,
             st.tr.u.seg.segbase, st.tr.u.seg.limit, sys.cr0, sys.cr1, sys.cr2, sys.cr3, sys.cr4, sys.mxcsr);
    return buf;
}

void put_cpuinfo() {
    // A null x87 text prints as an empty line.
    const char *fpu = fpu_reg2str();
    printf("%s\n%s\na20line=%s\n", cpu_reg2str(), fpu ? fpu : "",
           CPU_STAT_ADRSMASK == 0xffffffff ? "enable" : "disable");
}

void dbg_printf(const char *fmt, ...) {
    char buf[1024];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(buf, sizeof(buf) - 1, fmt, ap);
    va_end(ap);
    printf("%s\n", buf);
}

// Two-level walk: 00403025h takes directory entry 1, table entry 3 and byte offset 025h.
UINT32 convert_laddr_to_paddr(UINT32 laddr) {
    const UINT32 pde = memp_read32((CPU_CR3 & 0xfffff000) + (laddr >> 22) * 4);
    if (!(pde & 1)) return DEBUG_NO_PAGE;
    // A 4 MB page needs both the CR4 enable (bit 4) and bit 7 of the entry; otherwise the entry is
    // taken as pointing to a page table.
    if ((CPU_CR4 & 0x10) && (pde & 0x80)) return (pde & 0xffc00000) | (laddr & 0x003fffff);
    const UINT32 pte = memp_read32((pde & 0xfffff000) + ((laddr >> 12) & 0x3ff) * 4);
    if (!(pte & 1)) return DEBUG_NO_PAGE;
    return (pte & 0xfffff000) | (laddr & 0xfff);
}

UINT32 convert_vaddr_to_paddr(int idx, UINT32 offset) {
    if (idx < 0 || idx >= CPU_SEGREG_NUM) return 0;
    const descriptor_t &sd = CPU_STAT_SREG(idx);
    if (!sd.valid) return 0;
    return convert_laddr_to_paddr(sd.u.seg.segbase + offset);
}

UINT8 debug_read_linear8(UINT32 laddr) {
    if (!CPU_STAT_PAGING) return memp_read8(laddr);
    const UINT32 paddr = convert_laddr_to_paddr(laddr);
    return paddr == DEBUG_NO_PAGE ? 0xff : memp_read8(paddr);
}

// Splits the range at page boundaries, since neighbouring linear pages may map to unrelated
// frames. Five bytes at 1FFEh become two from the first page and three from 2000h.
void debug_read_linear(UINT32 laddr, UINT8 *buf, UINT len) {
    while (len) {
        UINT n = 0x1000 - (laddr & 0xfff);
        if (n > len) n = len;
        if (!CPU_STAT_PAGING) {
            memp_reads(laddr, buf, n);
        } else {
            const UINT32 paddr = convert_laddr_to_paddr(laddr);
            if (paddr == DEBUG_NO_PAGE) {
                // Only this page's share is filled, so later pages that are present still deliver
                // their bytes.
                for (UINT i = 0; i < n; i++) buf[i] = 0xff;
            } else {
                memp_reads(paddr, buf, n);
            }
        }
        laddr += n;
        buf += n;
        len -= n;
    }
}

void memory_dump(int idx, UINT32 madr) {
    if (idx < 0 || idx >= CPU_SEGREG_NUM) return;
    UINT8 buf[256];
    debug_read_linear(CPU_STAT_SREGBASE(idx) + madr, buf, sizeof(buf));
}

// The limit is the last valid offset, so an entry is read only when its eighth byte lies within
// it: limit 17h gives three entries, limit 0 none.
static void table_dump(UINT32 base, UINT limit) {
    UINT8 desc[8];
    for (UINT32 off = 0; off + 7 <= limit; off += 8) debug_read_linear(base + off, desc, sizeof(desc));
}

void gdtr_dump(UINT32 base, UINT limit) { table_dump(base, limit); }
void ldtr_dump(UINT32 base, UINT limit) { table_dump(base, limit); }
void idtr_dump(UINT32 base, UINT limit) { table_dump(base, limit); }

void tr_dump(UINT16, UINT32 base, UINT32 limit) {
    UINT8 buf[0x68];
    // An inclusive limit means limit + 1 bytes: 2Bh reads 44, and 67h or more reads the full 104.
    debug_read_linear(base, buf, limit < sizeof(buf) ? limit + 1 : sizeof(buf));
}

void pde_dump(UINT32 base, int num) {
    // The base is a physical address, and 1024 entries fill one directory page.
    for (int i = 0; i < num && i < 1024; i++) memp_read32(base + (UINT32)i * 4);
}

void segdesc_dump(const descriptor_t *sdp) {
    // System descriptors and gates have s clear and are skipped.
    if (sdp->valid && sdp->s) {
        UINT8 b;
        debug_read_linear(sdp->u.seg.segbase, &b, 1);
    }
}
