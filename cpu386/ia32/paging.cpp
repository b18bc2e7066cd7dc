// Translation: the TLB, the two-level page walk with its accessed and dirty
// updates, and page faults.

#include "cpu386/ia32/paging.h"

#include <cstring>

#include "cpu386/ia32/cpu.h"

// Turns linear addresses into physical ones. paging picks one slot by page number and access kind;
// if the entry cannot serve the access, walk reads the tables, then either raises #PF or refills
// that slot. The slot is written only after the checks pass, so a fault leaves the old entry in
// place. Entries are not compared with the tables on a hit, so a table change takes effect for a
// cached page only once its entry is flushed or replaced.
tlb_t tlb[2];

void tlb_init() { memset(tlb, 0, sizeof(tlb)); }

void tlb_flush() {
    for (tlb_t &set : tlb) {
        for (tlb_entry &e : set.entry) e.tag &= ~TLB_ENTRY_TAG_VALID;
    }
}

void tlb_flush_all() { tlb_init(); }

void tlb_flush_page(UINT32 laddr) {
    const UINT32 page = laddr & 0xfffff000;
    // Pages whose numbers are equal modulo 64 share a slot, hence the tag comparison below.
    // Address 0x00412345 is page 0x412 and uses slot 0x12.
    const int i = (laddr >> 12) & (TLB_ENTRIES - 1);
    for (tlb_t &set : tlb) {
        tlb_entry &e = set.entry[i];
        if ((e.tag & TLB_ENTRY_TAG_VALID) && (e.tag & 0xfffff000) == page) e.tag &= ~TLB_ENTRY_TAG_VALID;
    }
}

namespace {

// Bit (write | writable | user page | user access | CR0.WP) set: allowed.
constexpr UINT32 kPermission = 0xd0ddd0ffu;

constexpr UINT32 PTE_PRESENT = 0x001;
constexpr UINT32 PTE_RW_US = 0x006;
constexpr UINT32 PTE_ACCESSED = 0x020;
constexpr UINT32 PTE_DIRTY = 0x040;
constexpr UINT32 PTE_GLOBAL = 0x100;

inline int permission_index(int ucrw, UINT32 page_bits) {
    // The access bits (1 and 8) and the page bits (2 and 4) do not overlap, so they can be ORed. A
    // user write to a read-only user page gives 1 + 8 + 4 = 13, a clear bit; a writable page gives
    // 15, a set bit.
    return (ucrw & (CPU_PAGE_WRITE | CPU_PAGE_USER)) | (int)(page_bits & PTE_RW_US) |
           i386core.s.cpu_stat.page_wp;
}

inline bool allowed(int ucrw, UINT32 page_bits) { return (kPermission >> permission_index(ucrw, page_bits)) & 1; }

inline tlb_entry &tlb_slot(UINT32 laddr, int ucrw) {
    return tlb[(ucrw & CPU_PAGE_CODE) ? 1 : 0].entry[(laddr >> 12) & (TLB_ENTRIES - 1)];
}

[[noreturn]] void page_fault(UINT32 laddr, int ucrw, UINT32 present) {
    CPU_CR2 = laddr;
    // A user write refused on a present page gives 1 + 2 + 4 = 7.
    const int err = (int)present | ((ucrw & CPU_PAGE_WRITE) ? 2 : 0) | ((ucrw & CPU_PAGE_USER) ? 4 : 0);
    EXCEPTION(PF_EXCEPTION, err);
}

UINT32 walk(UINT32 laddr, int ucrw, tlb_entry &e) {
    // The shift and mask give the entry number already multiplied by 4. For 0x00403004 the
    // directory offset is 4 and the table offset below is 0xc.
    const UINT32 pde_addr = CPU_STAT_PDE_BASE + ((laddr >> 20) & 0xffc);
    UINT32 pde = memp_read32_paging(pde_addr);
    if (!(pde & PTE_PRESENT)) page_fault(laddr, ucrw, 0);
    if (!(pde & PTE_ACCESSED)) {
        pde |= PTE_ACCESSED;
        memp_write32_paging(pde_addr, pde);
    }
    const UINT32 pte_addr = (pde & 0xfffff000) + ((laddr >> 10) & 0xffc);
    UINT32 pte = memp_read32_paging(pte_addr);
    if (!(pte & PTE_PRESENT)) page_fault(laddr, ucrw, 0);
    // marked accessed even when the access is then refused
    if (!(pte & PTE_ACCESSED)) {
        pte |= PTE_ACCESSED;
        memp_write32_paging(pte_addr, pte);
    }
    // Both levels must grant a right: a writable page under a read-only directory entry is
    // read-only.
    const UINT32 bits = pde & pte & PTE_RW_US;
    if (!allowed(ucrw, bits)) page_fault(laddr, ucrw, 1);
    // Dirty is set only once the write has been allowed.
    if ((ucrw & CPU_PAGE_WRITE) && !(pte & PTE_DIRTY)) {
        pte |= PTE_DIRTY;
        memp_write32_paging(pte_addr, pte);
    }
    e.tag = (laddr & 0xfffff000) | (pte & (PTE_DIRTY | PTE_GLOBAL)) | bits | TLB_ENTRY_TAG_VALID;
    e.paddr = pte & 0xfffff000;
    return e.paddr + (laddr & 0xfff);
}

inline bool hit(const tlb_entry &e, UINT32 laddr, int ucrw) {
    if ((e.tag & (0xfffff000 | TLB_ENTRY_TAG_VALID)) != ((laddr & 0xfffff000) | TLB_ENTRY_TAG_VALID)) return false;
    if (!allowed(ucrw, e.tag)) return false;
    // A write needs an entry already marked dirty. The first write to a clean page therefore
    // misses and lets walk set the bit in the table.
    return !(ucrw & CPU_PAGE_WRITE) || (e.tag & PTE_DIRTY);
}

}  // namespace

const tlb_entry *tlb_lookup(UINT32 laddr, int ucrw) {
    // Null also covers a cached page whose rights or dirty bit do not suit ucrw; no fault is
    // raised here.
    const tlb_entry &e = tlb_slot(laddr, ucrw);
    return hit(e, laddr, ucrw) ? &e : nullptr;
}

UINT32 paging(UINT32 laddr, int ucrw) {
    tlb_entry &e = tlb_slot(laddr, ucrw);
    if (hit(e, laddr, ucrw)) return e.paddr + (laddr & 0xfff);
    return walk(laddr, ucrw, e);
}

UINT32 laddr2paddr(UINT32 laddr, int ucrw) { return paging(laddr, ucrw); }
