// Translation look-aside buffer of the paging unit.
#pragma once

#include "common/vq7types.h"

struct tlb_entry {
    UINT32 tag;    // page number, valid (bit 0), writable/user (bits 1-2), dirty (6), global (8)
    UINT32 paddr;  // physical page frame
};

constexpr int TLB_ENTRIES = 64;
struct tlb_t {
    tlb_entry entry[TLB_ENTRIES];
};

enum : UINT32 {
    TLB_ENTRY_TAG_VALID = 1u << 0,
    TLB_ENTRY_TAG_GLOBAL = 1u << 8,
};

// Set 0 data, set 1 code fetches.
extern tlb_t tlb[2];

void tlb_init();
void tlb_flush();
void tlb_flush_all();
void tlb_flush_page(UINT32 laddr);
