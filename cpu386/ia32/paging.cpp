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
