// Protected-mode interrupt delivery: task gates, interrupt and trap gates,
// privilege change to an inner stack and the exit from virtual-8086 mode.

#include "cpu386/ia32/interrupt_pm.h"

#include "cpu386/ia32/cpu.h"
#include "cpu386/ia32/segments.h"
#include "cpu386/ia32/task.h"

namespace {

// The interrupted context, copied before SS, ESP, CS and EIP are loaded for the handler, since the
// pushes come after those loads.
struct Frame {
    UINT16 ss, cs;
    UINT32 esp, eip, flags;
};

// The width follows the gate or TSS type, not the size of the stack segment.
inline void push_value(bool is32, UINT32 v) {
    if (is32) push32(v);
    else push16((UINT16)v);
}

void through_task_gate(const descriptor_t &gate, int errorp, int error_code) {
    selector_t ts;
    // The TSS must be a system descriptor in the GDT; a busy one is refused just below.
    if (parse_selector(&ts, gate.u.gate.selector) < 0 || ts.ldt || ts.desc.s) EXCEPTION(TS_EXCEPTION, ts.idx);
    if (ts.desc.type != TSS16_AVAIL && ts.desc.type != TSS32_AVAIL) EXCEPTION(TS_EXCEPTION, ts.idx);
    if (!ts.desc.p) EXCEPTION(NP_EXCEPTION, ts.idx);
    task_switch(&ts, TASK_SWITCH_INTR);
    CPU_STAT_BACKOUT_SP = 1;
    // The saved ESP is retaken here because the earlier value belongs to the outgoing task's
    // stack.
    CPU_PREV_ESP = CPU_ESP;
    if (errorp) push_value(ts.desc.type == TSS32_AVAIL, (UINT32)error_code);
    if (CPU_EIP > CPU_CS_DESC.u.seg.limit) EXCEPTION(GP_EXCEPTION, 0);
}

// The segment registers of a virtual-8086 task on the ring-0 stack, then
// null selectors with invalid caches.
void leave_vm86_segments(bool is32) {
    push_value(is32, CPU_GS);
    push_value(is32, CPU_FS);
    push_value(is32, CPU_DS);
    push_value(is32, CPU_ES);
    static const int order[] = {CPU_GS_INDEX, CPU_FS_INDEX, CPU_DS_INDEX, CPU_ES_INDEX};
    for (int idx : order) {
        load_segreg_idx(idx, 0, GP_EXCEPTION);
        // VM is still set in EFLAGS at this point, so the caches are invalidated by hand after the
        // null load.
        CPU_STAT_SREG(idx).valid = 0;
    }
}

// Every check here comes before load_ss, so a fault found by them leaves the interrupted context
// in place.
void inner_privilege(const descriptor_t &gate, const selector_t &cs, const Frame &old, int ext, int errorp,
                     int error_code) {
    const bool is32 = gate.d;
    const UINT dpl = cs.desc.dpl;
    // Bytes for a 16-bit gate: five words, or six with an error code, plus four segment words from
    // virtual-8086 mode. A 32-bit gate doubles this, at most (12 + 8) * 2 = 40.
    UINT frame = errorp ? 12 : 10;
    if (CPU_STAT_VM86) {
        if (dpl != 0) EXCEPTION(GP_EXCEPTION, cs.idx + ext);
        frame += 8;
    }
    if (is32) frame *= 2;

    UINT16 new_ss;
    UINT32 new_esp;
    get_stack_pointer_from_tss(dpl, &new_ss, &new_esp);
    selector_t ss;
    // The error code drops the RPL and adds the external bit: 0x13 with ext 1 gives 0x11.
    const int stack_err = (new_ss & ~3) + ext;
    if (parse_selector(&ss, new_ss) < 0) EXCEPTION(TS_EXCEPTION, stack_err);
    if (ss.rpl != dpl || ss.desc.dpl != dpl || !desc_is_data(ss.desc) || !ss.desc.u.seg.wr) {
        EXCEPTION(TS_EXCEPTION, stack_err);
    }
    if (selector_is_not_present(&ss)) EXCEPTION(SS_EXCEPTION, stack_err);
    // Room for the whole frame is checked on the new stack before anything is switched.
    cpu_stack_push_check(ss.idx, &ss.desc, new_esp, frame, ss.desc.d);
    if (gate.u.gate.offset > cs.desc.u.seg.limit) EXCEPTION(GP_EXCEPTION, 0);

    load_ss(new_ss, &ss.desc, (int)dpl);
    CPU_ESP = new_esp;
    load_cs(gate.u.gate.selector, &cs.desc, (int)dpl);
    CPU_EIP = gate.u.gate.offset;

    // a 16-bit gate takes the same frame in words
    if (CPU_STAT_VM86) leave_vm86_segments(is32);
    push_value(is32, old.ss);
    push_value(is32, old.esp);
    push_value(is32, old.flags);
    push_value(is32, old.cs);
    push_value(is32, old.eip);
    if (errorp) push_value(is32, (UINT32)error_code);
}

void same_privilege(const descriptor_t &gate, const selector_t &cs, const Frame &old, int ext, int errorp,
                    int error_code) {
    const bool is32 = gate.d;
    if (CPU_STAT_VM86) EXCEPTION(GP_EXCEPTION, cs.idx + ext);
    // A conforming segment (ec) runs at the current CPL; any other must match it exactly.
    if (!cs.desc.u.seg.ec && cs.desc.dpl != CPU_STAT_CPL) EXCEPTION(GP_EXCEPTION, cs.idx + ext);
    // Flags, CS and EIP only, since the stack stays the same: 6 bytes, 8 with an error code,
    // doubled for a 32-bit gate.
    UINT frame = errorp ? 8 : 6;
    if (is32) frame *= 2;
    cpu_stack_push_check(0, &CPU_SS_DESC, CPU_STAT_SS32 ? CPU_ESP : CPU_SP, frame, CPU_SS_DESC.d);
    if (gate.u.gate.offset > cs.desc.u.seg.limit) EXCEPTION(GP_EXCEPTION, 0);
    load_cs(gate.u.gate.selector, &cs.desc, CPU_STAT_CPL);
    CPU_EIP = gate.u.gate.offset;
    push_value(is32, old.flags);
    push_value(is32, old.cs);
    push_value(is32, old.eip);
    if (errorp) push_value(is32, (UINT32)error_code);
}

void through_intr_gate(const descriptor_t &gate, int ext, int errorp, int error_code) {
    const bool intr_gate = gate.type == INTR_GATE16 || gate.type == INTR_GATE32;
    Frame old;
    old.ss = CPU_SS;
    old.cs = CPU_CS;
    old.eip = CPU_EIP;
    old.esp = CPU_ESP;
    // The image is taken before any flag changes, so the handler's IRET restores the old I_FLAG.
    old.flags = cpu_flags_image();
    UINT32 new_flags = old.flags & ~(T_FLAG | NT_FLAG | RF_FLAG | VM_FLAG);
    UINT32 mask = VM_FLAG | RF_FLAG | NT_FLAG | T_FLAG;
    // Trap gates leave I_FLAG out of the mask, so interrupts stay as they were.
    if (intr_gate) {
        new_flags &= ~I_FLAG;
        mask |= I_FLAG;
    }

    selector_t cs;
    const int code_err = (gate.u.gate.selector & ~3) + ext;
    if (parse_selector(&cs, gate.u.gate.selector) < 0 || !desc_is_code(cs.desc) || cs.desc.dpl > CPU_STAT_CPL) {
        EXCEPTION(GP_EXCEPTION, code_err);
    }
    if (selector_is_not_present(&cs)) EXCEPTION(NP_EXCEPTION, code_err);

    if (!cs.desc.u.seg.ec && cs.desc.dpl < CPU_STAT_CPL) {
        inner_privilege(gate, cs, old, ext, errorp, error_code);
    } else {
        same_privilege(gate, cs, old, ext, errorp, error_code);
    }
    // Flags change last because both delivery paths still test CPU_STAT_VM86.
    set_eflags(new_flags, mask);
}

}  // namespace

void interrupt_pm(int num, int intrtype, int errorp, int error_code) {
    CPU_WORKCLOCK(200);
    const int ext = intrtype == INTR_TYPE_EXTINTR ? 1 : 0;
    // Bit 1 marks an IDT entry and bit 0 an external event: vector 13 gives 0x6a, or 0x6b from
    // outside.
    const int idt_err = num * 8 + 2 + ext;
    // The last byte of the 8-byte entry must lie within the limit; vector 0x20 needs at least
    // 0x107.
    if ((UINT32)num * 8 + 7 > i386core.s.cpu_sysregs.idtr_limit) EXCEPTION(GP_EXCEPTION, idt_err);

    descriptor_t gate;
    load_descriptor(&gate, i386core.s.cpu_sysregs.idtr_base + (UINT32)num * 8);
    if (!gate.valid || gate.s) EXCEPTION(GP_EXCEPTION, idt_err);
    switch (gate.type) {
    case TASK_GATE:
    case INTR_GATE16:
    case TRAP_GATE16:
    case INTR_GATE32:
    case TRAP_GATE32:
        break;
    default:
        EXCEPTION(GP_EXCEPTION, idt_err);
    }
    // Only software interrupts are held to the gate's DPL, so user code cannot call handlers
    // reserved for hardware and faults.
    if (intrtype == INTR_TYPE_SOFTINTR && gate.dpl < CPU_STAT_CPL) EXCEPTION(GP_EXCEPTION, idt_err);
    if (!gate.p) EXCEPTION(NP_EXCEPTION, idt_err);

    // EIP moves past the HLT before through_intr_gate copies it, so the handler returns to the
    // following instruction instead of halting again.
    if (intrtype == INTR_TYPE_EXTINTR && CPU_STAT_HLT) {
        CPU_STAT_HLT = 0;
        CPU_EIP++;
    }

    if (gate.type == TASK_GATE) through_task_gate(gate, errorp, error_code);
    else through_intr_gate(gate, ext, errorp, error_code);
}
