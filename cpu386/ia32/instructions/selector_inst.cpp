// Instructions with a selector operand: LLDT and LTR, and the selector tests
// ARPL, LAR, LSL, VERR and VERW, which report through ZF.

#include "cpu386/ia32/cpu.h"
#include "cpu386/ia32/segments.h"
#include "cpu386/ia32/instructions/handlers.h"
#include "cpu386/ia32/task.h"

namespace {

// The handlers call this first, so outside protected mode, or in virtual-8086 mode, #UD wins over
// the privilege check and over any fault on the operand.
inline void no_real_mode() {
    if (!CPU_STAT_PM || CPU_STAT_VM86) EXCEPTION(UD_EXCEPTION, 0);
}

inline void set_zf(bool on) {
    if (on) CPU_FLAGL |= Z_FLAG;
    else CPU_FLAGL &= (UINT8)~Z_FLAG;
}

// The 16-bit selector operand of r/m, charging the register or memory cost.
UINT16 selector_operand(UINT32 op, int reg_clocks, int mem_clocks) {
    if (op >= 0xc0) {
        CPU_WORKCLOCK(reg_clocks);
        return *reg16_b20[op];
    }
    CPU_WORKCLOCK(mem_clocks);
    const UINT32 madr = calc_ea_dst(op);
    return cpu_vmemoryread_w(CPU_INST_SEGREG, madr);
}

// A larger number means less privilege, so DPL must be at least as large as both CPL and RPL. DPL
// 2 with CPL 0 and RPL 3 fails: 2 >= 0 holds, 2 >= 3 does not.
inline bool privilege_passes(const selector_t &sel) {
    return sel.desc.dpl >= CPU_STAT_CPL && sel.desc.dpl >= sel.rpl;
}

// Code/data descriptors: conforming code always, the rest by privilege.
inline bool segment_visible(const selector_t &sel) {
    return desc_is_conforming_code(sel.desc) || privilege_passes(sel);
}

bool lar_accepts(const selector_t &sel) {
    if (sel.desc.s) return segment_visible(sel);
    switch (sel.desc.type) {
    case TSS16_AVAIL: case LDT_DESC: case TSS16_BUSY: case CALL_GATE16: case TASK_GATE:
    case TSS32_AVAIL: case TSS32_BUSY: case CALL_GATE32:
        return true;
    default:
        return false;
    }
}

// Narrower than lar_accepts: call gates and task gates describe no segment, so they have no limit
// to return.
bool lsl_accepts(const selector_t &sel) {
    if (sel.desc.s) return segment_visible(sel);
    switch (sel.desc.type) {
    case TSS16_AVAIL: case LDT_DESC: case TSS16_BUSY: case TSS32_AVAIL: case TSS32_BUSY:
        return true;
    default:
        return false;
    }
}

// LAR and LSL: the ModR/M byte, the selector, and whether it is accepted.
bool access_test(UINT32 *op, selector_t *sel, bool (*accepts)(const selector_t &)) {
    no_real_mode();
    *op = fetch_b();
    const UINT16 selector = selector_operand(*op, 5, 11);
    // The short circuit matters, since accepts reads the descriptor that parse_selector fills in.
    // On rejection only ZF changes, and the callers leave their destination register alone.
    if (parse_selector(sel, selector) < 0 || !accepts(*sel)) {
        set_zf(false);
        return false;
    }
    set_zf(true);
    return true;
}

}  // namespace

void LLDT_Ew(UINT32 op) {
    no_real_mode();
    // CPL is tested before the operand is fetched, so a denied LLDT reads no memory.
    if (CPU_STAT_CPL != 0) EXCEPTION(GP_EXCEPTION, 0);
    load_ldtr(selector_operand(op, 5, 11), GP_EXCEPTION);
}

void LTR_Ew(UINT32 op) {
    no_real_mode();
    if (CPU_STAT_CPL != 0) EXCEPTION(GP_EXCEPTION, 0);
    load_tr(selector_operand(op, 5, 11));
}

void ARPL_EwGw() {
    no_real_mode();
    const UINT32 op = fetch_b();
    const UINT16 rpl = *reg16_b53[op] & 3;
    if (op >= 0xc0) {
        CPU_WORKCLOCK(2);
        UINT16 *dst = reg16_b20[op];
        // RPL is raised to that of the source, never lowered: 0x0008 with a source RPL of 3
        // becomes 0x000b and sets ZF, while 0x000b with a source RPL of 1 stays and clears ZF.
        const bool raise = (*dst & 3) < rpl;
        if (raise) *dst = (UINT16)((*dst & ~3) | rpl);
        set_zf(raise);
        return;
    }
    CPU_WORKCLOCK(3);
    const UINT32 madr = calc_ea_dst(op);
    // Taken after the address is decoded, because the addressing form can select the segment, and
    // kept so that the read and the write use the same one.
    const int seg = CPU_INST_SEGREG;
    const UINT16 v = cpu_vmemoryread_w(seg, madr);
    const bool raise = (v & 3) < rpl;
    if (raise) cpu_vmemorywrite_w(seg, madr, (UINT16)((v & ~3) | rpl));
    // ZF comes last, so a faulting store leaves the flags as they were.
    set_zf(raise);
}

void LAR_GwEw() {
    UINT32 op;
    selector_t sel;
    // The access byte sits in bits 8 to 15 of the second descriptor dword. The word form keeps
    // only that; the dword form also keeps bits 16 to 23.
    if (access_test(&op, &sel, lar_accepts)) *reg16_b53[op] = (UINT16)(sys_read_d(sel.addr + 4) & 0xff00);
}

void LAR_GdEw() {
    UINT32 op;
    selector_t sel;
    if (access_test(&op, &sel, lar_accepts)) *reg32_b53[op] = sys_read_d(sel.addr + 4) & 0x00ffff00;
}

void LSL_GwEw() {
    UINT32 op;
    selector_t sel;
    if (access_test(&op, &sel, lsl_accepts)) *reg16_b53[op] = (UINT16)sel.desc.u.seg.limit;
}

void LSL_GdEw() {
    UINT32 op;
    selector_t sel;
    if (access_test(&op, &sel, lsl_accepts)) *reg32_b53[op] = sel.desc.u.seg.limit;
}

void VERR_Ew(UINT32 op) {
    no_real_mode();
    selector_t sel;
    const UINT16 selector = selector_operand(op, 5, 11);
    bool ok = parse_selector(&sel, selector) == SELECTOR_OK && sel.desc.s;
    if (ok && !desc_is_conforming_code(sel.desc)) ok = privilege_passes(sel);
    // For code, wr means readable, so execute-only code fails here. Data needs no such test, being
    // readable in all cases.
    if (ok && sel.desc.u.seg.c) ok = sel.desc.u.seg.wr;
    set_zf(ok);
}

void VERW_Ew(UINT32 op) {
    no_real_mode();
    selector_t sel;
    const UINT16 selector = selector_operand(op, 5, 11);
    set_zf(parse_selector(&sel, selector) == SELECTOR_OK && desc_is_data(sel.desc) && sel.desc.u.seg.wr &&
           privilege_passes(sel));
}
