// The paging unit: linear-to-physical translation through the two-level page
// tables with accessed and dirty updates, page faults and the TLB.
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
static_assert(sizeof(tlb_t) == 512);  // saved raw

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

// Access kinds: bits of ucrw.
enum {
    CPU_PAGE_WRITE = 1,
    CPU_PAGE_CODE = 2,
    CPU_PAGE_DATA = 4,
    CPU_PAGE_USER = 8,
};
constexpr int CPU_PAGE_READ_DATA = CPU_PAGE_DATA;
constexpr int CPU_PAGE_WRITE_DATA = CPU_PAGE_DATA | CPU_PAGE_WRITE;
#define CPU_PAGE_USER_READ (CPU_STAT_USER_MODE | CPU_PAGE_READ_DATA)
#define CPU_PAGE_USER_WRITE (CPU_STAT_USER_MODE | CPU_PAGE_WRITE_DATA)
#define CPU_PAGE_USER_CODE (CPU_STAT_USER_MODE | CPU_PAGE_CODE)

// Raises #PF.
UINT32 paging(UINT32 laddr, int ucrw);
UINT32 laddr2paddr(UINT32 laddr, int ucrw);
// The entry that translates laddr for ucrw without a walk, or null.
const tlb_entry *tlb_lookup(UINT32 laddr, int ucrw);
