// Descriptor caches and segment-register loading.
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

// Loads segment register idx from its own selector slot and cache.
static inline void load_segreg_idx(int idx, UINT16 selector, int exc) {
    load_segreg(idx, selector, &CPU_REGS_SREG(idx), &CPU_STAT_SREG(idx), exc);
}
