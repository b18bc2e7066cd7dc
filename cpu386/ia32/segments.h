// Descriptor caches, guest descriptor tables and segment-register loading.
#pragma once

#include "cpu386/ia32/ia32.h"

struct selector_t {
    UINT16 selector;
    UINT16 idx;
    UINT16 rpl;
    UINT8 ldt;
    UINT8 pad;
    UINT32 addr;
    descriptor_t desc;
};

// The cache of a segment register loaded in real or virtual-8086 mode.
void segdesc_set_realmode(descriptor_t *sdp, int idx, UINT16 selector);

void segdesc_init(int idx, UINT16 sreg, descriptor_t *sdp);
void load_segreg(int idx, UINT16 selector, UINT16 *sregp, descriptor_t *sdp, int exc);
void load_ss(UINT16 selector, const descriptor_t *sdp, int cpl);
void load_cs(UINT16 selector, const descriptor_t *sdp, int new_cpl);

// Results of parse_selector.
enum {
    SELECTOR_OK = 0,
    SELECTOR_NO_LDT = -1,     // table bit set without a valid LDTR
    SELECTOR_NULL = -2,       // index 0 of the GDT
    SELECTOR_BEYOND = -3,     // descriptor ends past the table limit
    SELECTOR_INVALID = -4,    // descriptor of a reserved or malformed type
};

// System descriptor types.
enum {
    TSS16_AVAIL = 1,
    LDT_DESC = 2,
    TSS16_BUSY = 3,
    CALL_GATE16 = 4,
    TASK_GATE = 5,
    INTR_GATE16 = 6,
    TRAP_GATE16 = 7,
    TSS32_AVAIL = 9,
    TSS32_BUSY = 11,
    CALL_GATE32 = 12,
    INTR_GATE32 = 14,
    TRAP_GATE32 = 15,
};

void load_descriptor(descriptor_t *sdp, UINT32 addr);
int parse_selector(selector_t *ssp, UINT16 selector);
int selector_is_not_present(const selector_t *ssp);
void load_ldtr(UINT16 selector, int exc);

// The protected-mode half of load_segreg.
void load_segreg_pm(int idx, UINT16 selector, UINT16 *sregp, descriptor_t *sdp, int exc);

// Supervisor accesses to system structures (descriptor tables, TSS) at a
// linear address: through the paging unit when it is on.
UINT16 sys_read_w(UINT32 laddr);
UINT32 sys_read_d(UINT32 laddr);
void sys_write_w(UINT32 laddr, UINT16 value);
void sys_write_d(UINT32 laddr, UINT32 value);

static inline bool desc_is_code(const descriptor_t &d) { return d.s && d.u.seg.c; }
static inline bool desc_is_data(const descriptor_t &d) { return d.s && !d.u.seg.c; }
static inline bool desc_is_conforming_code(const descriptor_t &d) { return desc_is_code(d) && d.u.seg.ec; }

// Loads segment register idx from its own selector slot and cache.
static inline void load_segreg_idx(int idx, UINT16 selector, int exc) {
    load_segreg(idx, selector, &CPU_REGS_SREG(idx), &CPU_STAT_SREG(idx), exc);
}
