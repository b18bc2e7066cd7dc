// Translation look-aside buffer.

#include "cpu386/ia32/paging.h"

#include <cstring>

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
    const int i = (laddr >> 12) & (TLB_ENTRIES - 1);
    for (tlb_t &set : tlb) {
        tlb_entry &e = set.entry[i];
        if ((e.tag & TLB_ENTRY_TAG_VALID) && (e.tag & 0xfffff000) == page) e.tag &= ~TLB_ENTRY_TAG_VALID;
    }
}
