// Segment-register loading.

#include "cpu386/ia32/segments.h"

#include <cstring>

#include "cpu386/ia32/exception.h"
#include "cpu386/ia32/interface.h"

void segdesc_set_realmode(descriptor_t *sdp, int idx, UINT16 selector) {
    memset(sdp, 0, sizeof(*sdp));
    sdp->u.seg.segbase = (UINT32)selector << 4;
    sdp->u.seg.limit = 0xffff;
    sdp->u.seg.c = (idx == CPU_CS_INDEX) ? 1 : 0;
    sdp->u.seg.wr = 1;
    sdp->valid = 1;
    sdp->p = 1;
    sdp->dpl = sdp->rpl = CPU_STAT_VM86 ? 3 : 0;
    sdp->s = 1;
    sdp->flag = CPU_DESC_FLAG_READABLE | CPU_DESC_FLAG_WRITABLE;
}

void segdesc_init(int idx, UINT16 sreg, descriptor_t *sdp) {
    CPU_REGS_SREG(idx) = sreg;
    segdesc_set_realmode(sdp, idx, sreg);
}

// Protected-mode loads check the descriptor tables; they come with the
// protected-mode unit.
static void load_segreg_pm(int idx, UINT16, UINT16 *, descriptor_t *, int) {
    if (idx == CPU_CS_INDEX) ia32_panic("load_segreg: CS");
    if (idx < 0 || idx >= CPU_SEGREG_NUM) ia32_panic("load_segreg(): segment register index is invalid");
    ia32_panic("load_segreg: protected-mode descriptors are not available");
}

void load_segreg(int idx, UINT16 selector, UINT16 *sregp, descriptor_t *sdp, int exc) {
    if (!CPU_STAT_PM || CPU_STAT_VM86) {
        *sregp = selector;
        segdesc_set_realmode(sdp, idx, selector);
        return;
    }
    load_segreg_pm(idx, selector, sregp, sdp, exc);
}

void load_ss(UINT16 selector, const descriptor_t *sdp, int cpl) {
    CPU_STAT_SS32 = sdp->d;
    CPU_SS = (UINT16)((selector & ~3) | (cpl & 3));
    CPU_SS_DESC = *sdp;
}

void load_cs(UINT16 selector, const descriptor_t *sdp, int new_cpl) {
    CPU_INST_OP32 = CPU_INST_AS32 = CPU_INST_OP32_DEFAULT = CPU_INST_AS32_DEFAULT = sdp->d;
    CPU_CS = (UINT16)((selector & ~3) | (new_cpl & 3));
    CPU_CS_DESC = *sdp;
    set_cpl(new_cpl);
}
