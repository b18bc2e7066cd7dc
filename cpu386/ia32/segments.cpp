// Descriptor decoding, selector parsing and segment-register loading in real,
// virtual-8086 and protected mode.

#include "cpu386/ia32/segments.h"

#include <cstring>

#include "cpu386/ia32/exception.h"
#include "cpu386/ia32/interface.h"
#include "cpu386/ia32/paging.h"
#include "cpu386/ia32/linear_mem.h"

// Fills the cached descriptors that stand behind the segment registers. In real and virtual-8086
// mode the cache is derived from the selector alone, so 0x1234 gives base 0x12340 with limit
// 0xffff. In protected mode parse_selector finds the table entry, load_descriptor decodes it, and
// the loaders check type, privilege and presence before they change the register and its cache. A
// failed check raises an exception and leaves both as they were. Descriptor tables are reached
// through the sys_ accessors.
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
    // Stores the selector with no checks and builds a real-mode style cache whatever the current
    // mode is.
    CPU_REGS_SREG(idx) = sreg;
    segdesc_set_realmode(sdp, idx, sreg);
}

void load_segreg(int idx, UINT16 selector, UINT16 *sregp, descriptor_t *sdp, int exc) {
    // Virtual-8086 mode runs with protected mode on but still forms segments the real-mode way;
    // exc matters only on the protected path.
    if (!CPU_STAT_PM || CPU_STAT_VM86) {
        *sregp = selector;
        segdesc_set_realmode(sdp, idx, selector);
        return;
    }
    load_segreg_pm(idx, selector, sregp, sdp, exc);
}

void load_ss(UINT16 selector, const descriptor_t *sdp, int cpl) {
    CPU_STAT_SS32 = sdp->d;
    // The descriptor must have been checked by the caller. The low two bits are replaced by the
    // privilege level: 0x2b at level 0 is stored as 0x28.
    CPU_SS = (UINT16)((selector & ~3) | (cpl & 3));
    CPU_SS_DESC = *sdp;
}

void load_cs(UINT16 selector, const descriptor_t *sdp, int new_cpl) {
    // The sizes of the current instruction are set along with the defaults, so both match the new
    // code segment at once.
    CPU_INST_OP32 = CPU_INST_AS32 = CPU_INST_OP32_DEFAULT = CPU_INST_AS32_DEFAULT = sdp->d;
    CPU_CS = (UINT16)((selector & ~3) | (new_cpl & 3));
    CPU_CS_DESC = *sdp;
    set_cpl(new_cpl);
}

UINT16 sys_read_w(UINT32 laddr) {
    // The access kind lacks the user bit, so the tables stay reachable while the CPU runs at level
    // 3. Without paging the linear address is the physical one.
    return CPU_STAT_PAGING ? cpu_linear_memory_read_w(laddr, CPU_PAGE_READ_DATA) : memp_read16(laddr);
}
UINT32 sys_read_d(UINT32 laddr) {
    return CPU_STAT_PAGING ? cpu_linear_memory_read_d(laddr, CPU_PAGE_READ_DATA) : memp_read32(laddr);
}
void sys_write_w(UINT32 laddr, UINT16 value) {
    if (CPU_STAT_PAGING) cpu_linear_memory_write_w(laddr, value, CPU_PAGE_WRITE_DATA);
    else memp_write16(laddr, value);
}
void sys_write_d(UINT32 laddr, UINT32 value) {
    if (CPU_STAT_PAGING) cpu_linear_memory_write_d(laddr, value, CPU_PAGE_WRITE_DATA);
    else memp_write32(laddr, value);
}

namespace {

// The base is scattered over three fields: l = 0x5678ffff with h = 0x12cf9a34 gives 0x12345678.
inline UINT32 desc_base(UINT32 l, UINT32 h) { return (h & 0xff000000) | ((h & 0xff) << 16) | (l >> 16); }

// Byte-granular limit; expand-down data keeps the low 12 bits clear.
inline UINT32 desc_limit(UINT32 l, UINT32 h, bool g, bool expand_down) {
    // The same pair has raw limit 0xfffff and g set, which scales to 0xffffffff.
    const UINT32 raw = (h & 0x000f0000) | (l & 0xffff);
    if (!g) return raw;
    return expand_down ? raw << 12 : (raw << 12) | 0xfff;
}

void decode_segment(descriptor_t *sdp, UINT32 l, UINT32 h, bool expand_down) {
    sdp->valid = 1;
    // g has to be decoded before the limit, which depends on it.
    sdp->u.seg.g = (h >> 23) & 1;
    sdp->u.seg.segbase = desc_base(l, h);
    sdp->u.seg.limit = desc_limit(l, h, sdp->u.seg.g, expand_down);
}

}  // namespace

void load_descriptor(descriptor_t *sdp, UINT32 addr) {
    // Both halves are read before the cache is cleared, so a page fault here leaves *sdp
    // unchanged.
    const UINT32 l = sys_read_d(addr);
    const UINT32 h = sys_read_d(addr + 4);
    memset(sdp, 0, sizeof(*sdp));
    sdp->p = (h >> 15) & 1;
    sdp->s = (h >> 12) & 1;
    sdp->type = (h >> 8) & 15;
    sdp->dpl = (h >> 13) & 3;

    if (sdp->s) {
        sdp->u.seg.c = (sdp->type >> 3) & 1;
        sdp->u.seg.ec = (sdp->type >> 2) & 1;
        sdp->u.seg.wr = (sdp->type >> 1) & 1;
        sdp->d = (h >> 22) & 1;
        decode_segment(sdp, l, h, !sdp->u.seg.c && sdp->u.seg.ec);
        return;
    }
    switch (sdp->type) {
    case TSS16_AVAIL:
    case TSS16_BUSY:
    case TSS32_AVAIL:
    case TSS32_BUSY:
        // Bit 3 of a system type tells 32-bit forms from 16-bit ones: types 9 and 11 give 1, types
        // 1 and 3 give 0.
        sdp->d = (sdp->type >> 3) & 1;
        decode_segment(sdp, l, h, false);
        break;
    case LDT_DESC:
        decode_segment(sdp, l, h, false);
        break;
    case TASK_GATE:
        sdp->valid = 1;
        sdp->u.gate.selector = (UINT16)(l >> 16);
        break;
    case CALL_GATE16:
    case INTR_GATE16:
    case TRAP_GATE16:
    case CALL_GATE32:
    case INTR_GATE32:
    case TRAP_GATE32:
        if (h & 0xe0) break;  // the count byte's upper bits must be clear
        sdp->valid = 1;
        sdp->d = (sdp->type >> 3) & 1;
        sdp->u.gate.selector = (UINT16)(l >> 16);
        // a 286 gate holds a 16-bit offset; its upper word is reserved
        sdp->u.gate.offset = (sdp->d ? (h & 0xffff0000) : 0) | (l & 0xffff);
        sdp->u.gate.count = (UINT8)(h & 0x1f);
        break;
    // valid stays 0, which parse_selector reports as SELECTOR_INVALID. A descriptor that is merely
    // not present is still valid, and callers test p separately.
    default:
        break;
    }
}

int parse_selector(selector_t *ssp, UINT16 selector) {
    ssp->selector = selector;
    // idx drops the RPL but keeps the table bit, the form used in exception error codes: 0x2b
    // becomes 0x28.
    ssp->idx = selector & ~3;
    ssp->rpl = selector & 3;
    ssp->ldt = (UINT8)(selector & 4);
    ssp->pad = 0;
    UINT32 base, limit;
    if (!ssp->ldt) {
        // Selectors 0 to 3 are all null. On this and the next two failures addr and desc stay
        // unset, so callers must not read them.
        if ((selector & ~7) == 0) return SELECTOR_NULL;
        base = i386core.s.cpu_sysregs.gdtr_base;
        limit = i386core.s.cpu_sysregs.gdtr_limit;
    } else {
        const descriptor_t &ldtr = i386core.s.cpu_stat.ldtr;
        if (!ldtr.valid) return SELECTOR_NO_LDT;
        base = ldtr.u.seg.segbase;
        limit = ldtr.u.seg.limit;
    }
    const UINT32 index = selector & ~7u;
    // All 8 bytes must lie within the limit: with limit 0x2f, index 0x28 passes and 0x30 does not.
    if ((UINT64)index + 7 > limit) return SELECTOR_BEYOND;
    ssp->addr = base + index;
    load_descriptor(&ssp->desc, ssp->addr);
    return ssp->desc.valid ? SELECTOR_OK : SELECTOR_INVALID;
}

int selector_is_not_present(const selector_t *ssp) {
    if (!ssp->desc.p) return 1;
    if (ssp->desc.s) {
        // Besides answering, this sets the accessed bit of a code or data descriptor in memory.
        // Callers therefore run it after their other checks; the copy in ssp is not updated.
        const UINT32 h = sys_read_d(ssp->addr + 4);
        if (!(h & 0x100)) sys_write_d(ssp->addr + 4, h | 0x100);
    }
    return 0;
}

void load_segreg_pm(int idx, UINT16 selector, UINT16 *sregp, descriptor_t *sdp, int exc) {
    // only MOV CS (allowed by the USEMOVCS setting) comes here with CS: in
    // protected mode CS is loaded by far transfers alone, and MOV CS is undefined
    if (idx == CPU_CS_INDEX) EXCEPTION(UD_EXCEPTION, 0);
    if (idx < 0 || idx >= CPU_SEGREG_NUM) ia32_panic("load_segreg(): segment register index is invalid");

    selector_t sel;
    const int r = parse_selector(&sel, selector);
    if (r < 0) {
        // A null selector may be loaded into a data segment register and leaves a cache with valid
        // 0. For SS it is an error.
        if (r == SELECTOR_NULL && idx != CPU_SS_INDEX) {
            *sregp = selector;
            memset(sdp, 0, sizeof(*sdp));
            return;
        }
        EXCEPTION(exc, sel.idx);
    }
    const descriptor_t &d = sel.desc;
    const UINT cpl = CPU_STAT_CPL;
    if (idx == CPU_SS_INDEX) {
        // The stack must be writable data with RPL and DPL both equal to the CPL.
        if (sel.rpl != cpl || d.dpl != cpl || !d.s || d.u.seg.c || !d.u.seg.wr) EXCEPTION(exc, sel.idx);
        if (selector_is_not_present(&sel)) EXCEPTION(SS_EXCEPTION, sel.idx);
        CPU_STAT_SS32 = d.d;
        *sregp = (UINT16)((selector & ~3) | cpl);
        *sdp = d;
        return;
    }
    if (!d.s) EXCEPTION(exc, sel.idx);
    // Code segments can be loaded for data access only if they are readable.
    if (d.u.seg.c && !d.u.seg.wr) EXCEPTION(exc, sel.idx);
    // DPL must be at least the larger of RPL and CPL; at CPL 0, RPL 3 with DPL 0 is refused.
    // Conforming code is exempt.
    if (!desc_is_conforming_code(d) && (sel.rpl > d.dpl || cpl > d.dpl)) EXCEPTION(exc, sel.idx);
    if (selector_is_not_present(&sel)) EXCEPTION(NP_EXCEPTION, sel.idx);
    *sregp = selector;
    *sdp = d;
}

void load_ldtr(UINT16 selector, int exc) {
    selector_t sel;
    const int r = parse_selector(&sel, selector);
    if (r == SELECTOR_NULL) {
        i386core.s.cpu_sysregs.ldtr = 0;
        // With valid at 0, later selectors that have the table bit set give SELECTOR_NO_LDT.
        memset(&i386core.s.cpu_stat.ldtr, 0, sizeof(descriptor_t));
        return;
    }
    // An LDT descriptor must itself come from the GDT.
    if (r < 0 || sel.ldt) EXCEPTION(exc, selector);
    if (sel.desc.s || sel.desc.type != LDT_DESC) EXCEPTION(exc, selector);
    // A task switch passes TS_EXCEPTION and keeps it even for an LDT that is not present.
    if (!sel.desc.p) EXCEPTION(exc == TS_EXCEPTION ? TS_EXCEPTION : NP_EXCEPTION, selector);
    i386core.s.cpu_sysregs.ldtr = selector;
    i386core.s.cpu_stat.ldtr = sel.desc;
}
