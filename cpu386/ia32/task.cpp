// LTR, TSS busy bits, the inner stacks and back link of the current TSS, and
// hardware task switches. Both TSSs are accessed at their linear addresses,
// so a TSS that spans pages follows its own page mappings.

#include "cpu386/ia32/task.h"

#include "cpu386/ia32/cpu.h"
#include "cpu386/ia32/segments.h"
#include "cpu386/ia32/interface.h"
#include "cpu386/ia32/linear_mem.h"

namespace {

constexpr UINT32 TSS_BUSY_BIT = 0x200;
constexpr UINT TSS16_SIZE = 0x2c;
constexpr UINT TSS32_SIZE = 0x68;

inline UINT32 gdt_high_addr(UINT16 selector) {
    return i386core.s.cpu_sysregs.gdtr_base + (selector & ~7u) + 4;
}

// Only a 286 TSS in TR uses the 16-bit layout; a TR never loaded is taken,
// as after reset, for a 32-bit TSS at its cached base and limit.
inline bool tr_is_16bit() { return i386core.s.cpu_stat.tr.type == TSS16_BUSY; }

[[noreturn]] void tr_fault() { EXCEPTION(TS_EXCEPTION, i386core.s.cpu_sysregs.tr & ~3); }

// Translates every page of a TSS body for writing, so that a page fault comes
// before the switch has changed anything.
void probe_tss(UINT32 base, UINT len) {
    if (!CPU_STAT_PAGING) return;
    const UINT32 last = (base + len - 1) & 0xfffff000;
    laddr2paddr(base, CPU_PAGE_WRITE_DATA);
    for (UINT32 page = base & 0xfffff000; page != last;) {
        page += 0x1000;
        laddr2paddr(page, CPU_PAGE_WRITE_DATA);
    }
}

void clear_busy(UINT16 selector) {
    const UINT32 a = gdt_high_addr(selector);
    const UINT32 h = sys_read_d(a);
    if (h & TSS_BUSY_BIT) sys_write_d(a, h & ~TSS_BUSY_BIT);
}

// The new task's descriptor was tested before the outgoing state was saved;
// a GDT inside the outgoing TSS may since hold saved registers there, and
// the bit is set in whatever the slot holds, as the processor does.
void mark_busy(UINT16 selector) {
    const UINT32 a = gdt_high_addr(selector);
    sys_write_d(a, sys_read_d(a) | TSS_BUSY_BIT);
}

struct TaskState {
    UINT32 cr3 = 0;
    UINT32 eip = 0;
    UINT32 eflags = 0;
    UINT32 regs[CPU_REG_NUM] = {};
    UINT16 sreg[CPU_SEGREG_NUM] = {};
    UINT16 ldt = 0;
    bool trap = false;
};

void read_tss32(UINT32 base, TaskState *t) {
    if (CPU_STAT_PAGING) t->cr3 = sys_read_d(base + 0x1c);
    t->eip = sys_read_d(base + 0x20);
    t->eflags = sys_read_d(base + 0x24);
    for (int i = 0; i < CPU_REG_NUM; i++) t->regs[i] = sys_read_d(base + 0x28 + 4 * i);
    for (int i = 0; i < CPU_SEGREG_NUM; i++) t->sreg[i] = sys_read_w(base + 0x48 + 4 * i);
    t->ldt = sys_read_w(base + 0x60);
    t->trap = sys_read_w(base + 0x64) & 1;
}

void read_tss16(UINT32 base, TaskState *t) {
    t->eip = sys_read_w(base + 0x0e);
    t->eflags = sys_read_w(base + 0x10);
    for (int i = 0; i < CPU_REG_NUM; i++) t->regs[i] = sys_read_w(base + 0x12 + 2 * i);
    for (int i = 0; i < 4; i++) t->sreg[i] = sys_read_w(base + 0x22 + 2 * i);
    t->ldt = sys_read_w(base + 0x2a);
}

void save_tss32(UINT32 base, UINT32 flags) {
    sys_write_d(base + 0x20, CPU_EIP);
    sys_write_d(base + 0x24, flags);
    for (int i = 0; i < CPU_REG_NUM; i++) sys_write_d(base + 0x28 + 4 * i, CPU_REGS_DWORD(i));
    for (int i = 0; i < CPU_SEGREG_NUM; i++) sys_write_w(base + 0x48 + 4 * i, CPU_REGS_SREG(i));
}

void save_tss16(UINT32 base, UINT32 flags) {
    sys_write_w(base + 0x0e, CPU_IP);
    sys_write_w(base + 0x10, (UINT16)flags);
    for (int i = 0; i < CPU_REG_NUM; i++) sys_write_w(base + 0x12 + 2 * i, CPU_REGS_WORD(i));
    for (int i = 0; i < 4; i++) sys_write_w(base + 0x22 + 2 * i, CPU_REGS_SREG(i));
}

}  // namespace

void set_task_busy(UINT16 selector) {
    const UINT32 a = gdt_high_addr(selector);
    const UINT32 h = sys_read_d(a);
    if (h & TSS_BUSY_BIT) ia32_panic("set_task_busy: already busy(%04x:%08x)", selector, h);
    sys_write_d(a, h | TSS_BUSY_BIT);
}

void load_tr(UINT16 selector) {
    selector_t ts;
    if (parse_selector(&ts, selector) < 0 || ts.ldt || ts.desc.s) EXCEPTION(GP_EXCEPTION, ts.idx);
    switch (ts.desc.type) {
    case TSS16_AVAIL:
        if (ts.desc.u.seg.limit < TSS16_SIZE - 1) EXCEPTION(TS_EXCEPTION, ts.idx);
        break;
    case TSS32_AVAIL:
        if (ts.desc.u.seg.limit < TSS32_SIZE - 1) EXCEPTION(TS_EXCEPTION, ts.idx);
        break;
    default:
        EXCEPTION(GP_EXCEPTION, ts.idx);
    }
    if (!ts.desc.p) EXCEPTION(NP_EXCEPTION, ts.idx);

    set_task_busy(selector);
    i386core.s.cpu_sysregs.tr = selector;
    i386core.s.cpu_stat.tr = ts.desc;
    i386core.s.cpu_stat.tr.type |= 2;
}

void get_stack_pointer_from_tss(UINT pl, UINT16 *new_ss, UINT32 *new_esp) {
    const descriptor_t &tr = i386core.s.cpu_stat.tr;
    const UINT32 base = tr.u.seg.segbase;
    if (tr_is_16bit()) {
        if (tr.u.seg.limit < 4 * pl + 5) tr_fault();
        *new_esp = sys_read_w(base + 2 + 4 * pl);
        *new_ss = sys_read_w(base + 4 + 4 * pl);
    } else {
        if (tr.u.seg.limit < 8 * pl + 11) tr_fault();
        *new_esp = sys_read_d(base + 4 + 8 * pl);
        *new_ss = sys_read_w(base + 8 + 8 * pl);
    }
}

UINT16 get_backlink_selector_from_tss() {
    const descriptor_t &tr = i386core.s.cpu_stat.tr;
    if (tr.u.seg.limit < (tr_is_16bit() ? 2u : 4u)) tr_fault();
    return sys_read_w(tr.u.seg.segbase);
}

void task_switch(selector_t *task_sel, task_switch_type_t type) {
    const descriptor_t &nd = task_sel->desc;
    bool task16;
    switch (nd.type) {
    case TSS16_AVAIL:
    case TSS16_BUSY:
        if (nd.u.seg.limit < TSS16_SIZE - 1) EXCEPTION(TS_EXCEPTION, task_sel->idx);
        task16 = true;
        break;
    case TSS32_AVAIL:
    case TSS32_BUSY:
        if (nd.u.seg.limit < TSS32_SIZE - 1) EXCEPTION(TS_EXCEPTION, task_sel->idx);
        task16 = false;
        break;
    default:
        ia32_panic("task_switch: descriptor type is invalid.");
    }
    if (type != TASK_SWITCH_JMP && type != TASK_SWITCH_CALL && type != TASK_SWITCH_IRET && type != TASK_SWITCH_INTR) {
        ia32_panic("task_switch: task switch type is invalid");
    }

    UINT32 cur_flags = cpu_flags_image();
    const UINT32 cur_base = i386core.s.cpu_stat.tr.u.seg.segbase;
    const bool cur16 = tr_is_16bit();
    const UINT32 new_base = nd.u.seg.segbase;
    probe_tss(cur_base, cur16 ? TSS16_SIZE : TSS32_SIZE);
    probe_tss(new_base, task16 ? TSS16_SIZE : TSS32_SIZE);

    TaskState t;
    if (task16) read_tss16(new_base, &t);
    else read_tss32(new_base, &t);
    if (t.trap) i386core.s.cpu_stat.bp_ev |= 0x40;

    if (type == TASK_SWITCH_IRET) cur_flags &= ~NT_FLAG;
    if (type == TASK_SWITCH_JMP || type == TASK_SWITCH_IRET) clear_busy(i386core.s.cpu_sysregs.tr);

    // the outgoing task keeps the layout of its own TSS
    if (cur16) save_tss16(cur_base, cur_flags);
    else save_tss32(cur_base, cur_flags);

    if (type == TASK_SWITCH_CALL || type == TASK_SWITCH_INTR) {
        sys_write_w(new_base, i386core.s.cpu_sysregs.tr);
        t.eflags |= NT_FLAG;
    }
    if (type != TASK_SWITCH_IRET) mark_busy(task_sel->selector);

    i386core.s.cpu_sysregs.tr = task_sel->selector;
    i386core.s.cpu_stat.tr = nd;
    i386core.s.cpu_stat.tr.type |= 2;
    CPU_CR0 |= CPU_CR0_TS;

    if (!task16 && CPU_STAT_PAGING) set_cr3(t.cr3);

    // a fault from here on belongs to the new task, before its first instruction
    CPU_EIP = t.eip;
    CPU_PREV_EIP = t.eip;
    for (int i = 0; i < CPU_REG_NUM; i++) CPU_REGS_DWORD(i) = t.regs[i];
    for (int i = 0; i < CPU_SEGREG_NUM; i++) {
        segdesc_init(i, t.sreg[i], &CPU_STAT_SREG(i));
        CPU_STAT_SREG(i).valid = 0;
    }
    CPU_STAT_BACKOUT_SP = 0;
    i386core.s.cpu_stat.ldtr.valid = 0;

    load_ldtr(t.ldt, TS_EXCEPTION);

    set_eflags(t.eflags, I_FLAG | IOPL_FLAG | RF_FLAG | VM_FLAG | VIF_FLAG | VIP_FLAG);
    if (CPU_STAT_VM86) {
        // also between two virtual-8086 tasks the segments take the new selectors
        change_vm(TRUE);
        return;
    }

    selector_t cs, ss;
    if (parse_selector(&cs, t.sreg[CPU_CS_INDEX]) < 0 || !desc_is_code(cs.desc)) EXCEPTION(TS_EXCEPTION, cs.idx);
    if (cs.desc.u.seg.ec ? cs.desc.dpl > cs.rpl : cs.desc.dpl != cs.rpl) EXCEPTION(TS_EXCEPTION, cs.idx);
    if (selector_is_not_present(&cs)) EXCEPTION(NP_EXCEPTION, cs.idx);
    if (parse_selector(&ss, t.sreg[CPU_SS_INDEX]) < 0 || !desc_is_data(ss.desc) || !ss.desc.u.seg.wr) {
        EXCEPTION(TS_EXCEPTION, ss.idx);
    }
    if (ss.desc.dpl != cs.rpl || ss.rpl != cs.rpl) EXCEPTION(TS_EXCEPTION, ss.idx);
    if (selector_is_not_present(&ss)) EXCEPTION(SS_EXCEPTION, ss.idx);

    // the data segments are checked at the privilege of the new task
    set_cpl(cs.rpl);
    load_ss(t.sreg[CPU_SS_INDEX], &ss.desc, cs.rpl);
    load_segreg_idx(CPU_ES_INDEX, t.sreg[CPU_ES_INDEX], TS_EXCEPTION);
    load_segreg_idx(CPU_DS_INDEX, t.sreg[CPU_DS_INDEX], TS_EXCEPTION);
    load_segreg_idx(CPU_FS_INDEX, t.sreg[CPU_FS_INDEX], TS_EXCEPTION);
    load_segreg_idx(CPU_GS_INDEX, t.sreg[CPU_GS_INDEX], TS_EXCEPTION);
    load_cs(t.sreg[CPU_CS_INDEX], &cs.desc, cs.rpl);
}
