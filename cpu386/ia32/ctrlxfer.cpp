// Protected-mode far JMP, CALL, RET and IRET: code segments, call gates with
// privilege change and parameter copy, task gates and TSSs, nested-task
// returns and the returns to and inside virtual-8086 mode.

#include "cpu386/ia32/cpu.h"
#include "cpu386/ia32/ctrlxfer.h"
#include "cpu386/ia32/segments.h"
#include "cpu386/ia32/interface.h"
#include "cpu386/ia32/task.h"

namespace {

// The stack segment's size bit, not the operand size, decides whether ESP or only SP counts.
inline UINT32 stack_pointer() { return CPU_STAT_SS32 ? CPU_ESP : CPU_SP; }

// Offset off bytes above sp on the current stack, wrapping at 16 bits on a
// 16-bit stack.
inline UINT32 stack_at(UINT32 sp, UINT32 off) { return CPU_STAT_SS32 ? sp + off : (UINT16)(sp + off); }

inline UINT16 stack_read_w(UINT32 sp, UINT32 off) { return cpu_vmemoryread_w(CPU_SS_INDEX, stack_at(sp, off)); }
inline UINT32 stack_read_d(UINT32 sp, UINT32 off) { return cpu_vmemoryread_d(CPU_SS_INDEX, stack_at(sp, off)); }

// Tests the room for a whole frame before its first push, so a stack fault comes before anything
// is written. Passing 0 as the selector gives error code 0.
inline void push_room(UINT len) {
    cpu_stack_push_check(0, &CPU_SS_DESC, stack_pointer(), len, CPU_SS_DESC.d);
}
inline void pop_room(UINT len) { cpu_stack_pop_check(0, &CPU_SS_DESC, stack_pointer(), len, CPU_SS_DESC.d); }

// On a 16-bit stack only SP moves, wrapping at 64 KB, and the upper half of ESP is kept.
inline void release_stack(UINT32 n) {
    if (CPU_STAT_SS32) CPU_ESP += n;
    else CPU_SP = (UINT16)(CPU_SP + n);
}

// Takes the size from the descriptor it is given, so it can be used with the segment just passed
// to load_ss.
inline void set_stack_pointer(const descriptor_t &ss, UINT32 sp) {
    if (ss.d) CPU_ESP = sp;
    else CPU_SP = (UINT16)sp;
}

// Direct transfer to a code segment: the privilege tests of JMP and CALL.
void check_code_target(selector_t *cs) {
    const UINT cpl = CPU_STAT_CPL;
    const descriptor_t &d = cs->desc;
    if (!d.u.seg.c) EXCEPTION(GP_EXCEPTION, cs->idx);
    // A conforming segment may be entered from the same or a less privileged ring and keeps the
    // caller's CPL: from CPL 3 a conforming DPL 0 target is accepted and still runs at 3. A
    // non-conforming one needs DPL equal to CPL.
    if (d.u.seg.ec) {
        if (d.dpl > cpl) EXCEPTION(GP_EXCEPTION, cs->idx);
    } else if (cs->rpl > cpl || d.dpl != cpl) {
        EXCEPTION(GP_EXCEPTION, cs->idx);
    }
    // Presence comes after the privilege tests, so a forbidden segment raises GP even when it is
    // also absent.
    if (selector_is_not_present(cs)) EXCEPTION(NP_EXCEPTION, cs->idx);
}

// Gate DPL against CPL and RPL, then presence.
void check_gate(const selector_t &gate) {
    const UINT cpl = CPU_STAT_CPL;
    // Both CPL and RPL must be numerically no greater than the gate's DPL. With DPL 2, a caller at
    // CPL 0 using a selector of RPL 3 is refused.
    if (gate.desc.dpl < cpl || gate.desc.dpl < gate.rpl) EXCEPTION(GP_EXCEPTION, gate.idx);
    if (!gate.desc.p) EXCEPTION(NP_EXCEPTION, gate.idx);
}

// The TSS a task gate names: an available TSS of the GDT.
void task_gate_target(const selector_t &gate, selector_t *ts) {
    // The error code comes from ts->idx even when parsing fails, so parse_selector has to fill idx
    // on failure too.
    if (parse_selector(ts, gate.desc.u.gate.selector) < 0 || ts->ldt) EXCEPTION(GP_EXCEPTION, ts->idx);
    if (ts->desc.s || (ts->desc.type != TSS16_AVAIL && ts->desc.type != TSS32_AVAIL)) {
        EXCEPTION(GP_EXCEPTION, ts->idx);
    }
    if (!ts->desc.p) EXCEPTION(NP_EXCEPTION, ts->idx);
}

void switch_and_check(selector_t *ts, task_switch_type_t type) {
    // The limit test has to follow the switch, because EIP and the CS descriptor are then those of
    // the incoming task; a fault here is therefore raised in that task.
    task_switch(ts, type);
    if (CPU_EIP > CPU_CS_DESC.u.seg.limit) EXCEPTION(GP_EXCEPTION, 0);
}

// The code segment a call gate names, with its tests common to JMP and CALL.
void gate_code_target(const selector_t &gate, selector_t *cs) {
    // Only the kind of segment is tested. Privilege and presence are left to the caller, as JMP
    // and CALL have different privilege rules.
    if (parse_selector(cs, gate.desc.u.gate.selector) < 0 || !desc_is_code(cs->desc)) {
        EXCEPTION(GP_EXCEPTION, cs->idx);
    }
}

void task_target(selector_t *sel, task_switch_type_t type) {
    switch (sel->desc.type) {
    case TASK_GATE: {
        // The gate's DPL decides who may use it; the DPL of the TSS behind it is not looked at.
        check_gate(*sel);
        selector_t ts;
        task_gate_target(*sel, &ts);
        switch_and_check(&ts, type);
        break;
    }
    case TSS16_AVAIL:
    case TSS32_AVAIL:
        // A TSS descriptor used directly obeys the same DPL and presence rules as a gate.
        check_gate(*sel);
        switch_and_check(sel, type);
        break;
    default:
        // A busy TSS ends here as well, so a task cannot be entered again by JMP or CALL while it
        // is active or waiting in a chain.
        EXCEPTION(GP_EXCEPTION, sel->idx);
    }
}

// Inner-privilege call through a call gate.
void call_gate_inner(const selector_t &gate, const selector_t &cs) {
    const UINT dpl = cs.desc.dpl;
    const bool is32 = gate.desc.type == CALL_GATE32;
    // The caller's state is saved first, since load_ss and load_cs overwrite it before the frame
    // is pushed.
    const UINT16 old_cs = CPU_CS;
    const UINT16 old_ss = CPU_SS;
    const UINT32 old_eip = CPU_EIP;
    const UINT32 old_sp = stack_pointer();

    UINT16 new_ss;
    UINT32 new_esp;
    // The new stack comes from the TSS slot for the target's ring, never from the caller. Faults
    // in that selector are therefore TS faults, except absence, which is an SS fault.
    get_stack_pointer_from_tss(dpl, &new_ss, &new_esp);
    selector_t ss;
    if (parse_selector(&ss, new_ss) < 0) EXCEPTION(TS_EXCEPTION, ss.idx);
    if (ss.rpl != dpl || ss.desc.dpl != dpl || !desc_is_data(ss.desc) || !ss.desc.u.seg.wr) {
        EXCEPTION(TS_EXCEPTION, ss.idx);
    }
    if (selector_is_not_present(&ss)) EXCEPTION(SS_EXCEPTION, ss.idx);

    const UINT count = gate.desc.u.gate.count;
    // SS, stack pointer, CS and instruction pointer take four slots, plus the parameters. A 32-bit
    // gate with 3 parameters needs 16 + 12 = 28 bytes, a 16-bit one 8 + 6 = 14.
    const UINT len = is32 ? 16 + 4 * count : 8 + 2 * count;
    cpu_stack_push_check(ss.idx, &ss.desc, new_esp, len, ss.desc.d);

    // Parameters are read while SS is still the caller's, because after load_ss the old stack
    // cannot be reached through it. count must not exceed the 32 slots.
    UINT32 param[32];
    for (UINT i = 0; i < count; i++) {
        param[i] = is32 ? stack_read_d(old_sp, 4 * i) : stack_read_w(old_sp, 2 * i);
    }

    // SS and the stack pointer go in before the pushes, which must land on the inner stack. CPL
    // becomes the target's DPL, whatever RPL the gate's selector holds.
    load_ss(new_ss, &ss.desc, (int)dpl);
    set_stack_pointer(ss.desc, new_esp);
    load_cs(gate.desc.u.gate.selector, &cs.desc, (int)dpl);
    CPU_EIP = gate.desc.u.gate.offset;

    if (is32) {
        push32(old_ss);
        push32(old_sp);
        // Pushed last to first, so param[0] ends at the lowest address and the callee sees the
        // caller's order. The return address then lies below them, where RETfar_pm looks for it.
        for (UINT i = count; i-- > 0;) push32(param[i]);
        push32(old_cs);
        push32(old_eip);
    } else {
        push16(old_ss);
        push16((UINT16)old_sp);
        for (UINT i = count; i-- > 0;) push16((UINT16)param[i]);
        push16(old_cs);
        push16((UINT16)old_eip);
    }
}

void call_gate(const selector_t &gate) {
    check_gate(gate);
    selector_t cs;
    gate_code_target(gate, &cs);
    // A call may stay in its ring or go inward, never outward.
    if (cs.desc.dpl > CPU_STAT_CPL) EXCEPTION(GP_EXCEPTION, cs.idx);
    if (selector_is_not_present(&cs)) EXCEPTION(NP_EXCEPTION, cs.idx);
    if (gate.desc.u.gate.offset > cs.desc.u.seg.limit) EXCEPTION(GP_EXCEPTION, 0);

    // Only a non-conforming, more privileged target switches stacks. A conforming one runs at the
    // caller's CPL and takes the plain path below.
    if (!cs.desc.u.seg.ec && cs.desc.dpl < CPU_STAT_CPL) {
        call_gate_inner(gate, cs);
        return;
    }
    // The slot size follows the gate type, not the operand size of the CALL. No parameters are
    // copied when the stack stays the same.
    const bool is32 = gate.desc.type == CALL_GATE32;
    push_room(is32 ? 8 : 4);
    if (is32) {
        push32(CPU_CS);
        push32(CPU_EIP);
    } else {
        push16(CPU_CS);
        push16((UINT16)CPU_EIP);
    }
    load_cs(gate.desc.u.gate.selector, &cs.desc, CPU_STAT_CPL);
    CPU_EIP = gate.desc.u.gate.offset;
}

// After a return to an outer ring: data segment registers the new ring may
// not use become null.
void clear_inaccessible(int idx, bool reparse) {
    const descriptor_t &d = CPU_STAT_SREG(idx);
    const UINT cpl = CPU_STAT_CPL;
    // CPL is that of the ring returned to, so this has to run after load_cs. Conforming code is
    // kept at any DPL.
    bool keep = desc_is_conforming_code(d) || d.dpl >= cpl;
    if (keep && reparse) {
        selector_t sel;
        // The descriptor is read again from its table, so a segment changed since it was loaded is
        // judged by its present contents. Code must also be readable to stay.
        keep = parse_selector(&sel, CPU_REGS_SREG(idx)) == SELECTOR_OK && sel.desc.s &&
               (!sel.desc.u.seg.c || sel.desc.u.seg.wr) && (desc_is_conforming_code(sel.desc) || sel.desc.dpl >= cpl);
    }
    if (!keep) {
        CPU_REGS_SREG(idx) = 0;
        // The cached descriptor must go together with the selector: check_read and check_write
        // look only at the cache, so clearing the selector alone would leave the segment usable.
        CPU_STAT_SREG(idx) = descriptor_t{};
    }
}

void clear_data_segments(bool reparse) {
    clear_inaccessible(CPU_ES_INDEX, reparse);
    clear_inaccessible(CPU_DS_INDEX, reparse);
    clear_inaccessible(CPU_FS_INDEX, reparse);
    clear_inaccessible(CPU_GS_INDEX, reparse);
}

// The code segment of a far return; errors use its index.
void check_return_cs(selector_t *cs, UINT16 selector) {
    if (parse_selector(cs, selector) < 0 || !desc_is_code(cs->desc)) EXCEPTION(GP_EXCEPTION, cs->idx);
    // A return may go to the same ring or outward; an RPL below CPL would gain privilege.
    if (cs->rpl < CPU_STAT_CPL) EXCEPTION(GP_EXCEPTION, cs->idx);
    if (cs->desc.u.seg.ec && cs->desc.dpl > cs->rpl) EXCEPTION(GP_EXCEPTION, cs->idx);
}

// The stack of a return to an outer ring.
void check_return_ss(selector_t *ss, UINT16 selector, UINT rpl) {
    if (parse_selector(ss, selector) < 0) EXCEPTION(GP_EXCEPTION, ss->idx);
    // The stack selector's RPL must match the ring being returned to, which is the RPL of the
    // return CS.
    if (!desc_is_data(ss->desc) || !ss->desc.u.seg.wr || ss->rpl != rpl) EXCEPTION(GP_EXCEPTION, ss->idx);
}

void iret_nested_task() {
    selector_t ts;
    if (parse_selector(&ts, get_backlink_selector_from_tss()) < 0 || ts.ldt || ts.desc.s) {
        EXCEPTION(GP_EXCEPTION, ts.idx);
    }
    // The task returned to must be busy, as a caller stays busy while its nested task runs. This
    // is the opposite of task_target, which accepts only available ones.
    if (ts.desc.type != TSS16_BUSY && ts.desc.type != TSS32_BUSY) EXCEPTION(GP_EXCEPTION, ts.idx);
    if (!ts.desc.p) EXCEPTION(NP_EXCEPTION, ts.idx);
    switch_and_check(&ts, TASK_SWITCH_IRET);
}

void apply_iret_flags(UINT32 flags, UINT32 mask) {
    // mask carries the flag bits that depend on mode and privilege; a 16-bit IRET hands on only
    // the low halves of both values.
    if (CPU_INST_OP32) set_eflags(flags, mask);
    else set_flags((UINT16)flags, (UINT16)mask);
}

// IRET from ring 0 with VM set in the popped flags (32-bit frame).
void iret_to_vm86(UINT32 new_ip, UINT16 new_cs, UINT32 new_flags) {
    const UINT32 sp = stack_pointer();
    // Nine doublewords: EIP, CS, EFLAGS, ESP, SS, ES, DS, FS and GS. The first three were read by
    // iret_pm, so reading goes on at offset 12.
    pop_room(36);
    const UINT32 new_esp = stack_read_d(sp, 12);
    const UINT16 sreg_ss = stack_read_w(sp, 16);
    const UINT16 sreg_es = stack_read_w(sp, 20);
    const UINT16 sreg_ds = stack_read_w(sp, 24);
    const UINT16 sreg_fs = stack_read_w(sp, 28);
    const UINT16 sreg_gs = stack_read_w(sp, 32);
    // Every stack read must be finished before this point, because the SS descriptor used by the
    // reads is replaced below.
    segdesc_init(CPU_ES_INDEX, sreg_es, &CPU_STAT_SREG(CPU_ES_INDEX));
    segdesc_init(CPU_CS_INDEX, new_cs, &CPU_STAT_SREG(CPU_CS_INDEX));
    segdesc_init(CPU_SS_INDEX, sreg_ss, &CPU_STAT_SREG(CPU_SS_INDEX));
    segdesc_init(CPU_DS_INDEX, sreg_ds, &CPU_STAT_SREG(CPU_DS_INDEX));
    segdesc_init(CPU_FS_INDEX, sreg_fs, &CPU_STAT_SREG(CPU_FS_INDEX));
    segdesc_init(CPU_GS_INDEX, sreg_gs, &CPU_STAT_SREG(CPU_GS_INDEX));
    CPU_ESP = new_esp;
    // Virtual-8086 code has a 16-bit instruction pointer, so the upper half of the popped value is
    // dropped.
    CPU_EIP = new_ip & 0xffff;
    set_eflags(new_flags, VM_FLAG | RF_FLAG | IOPL_FLAG | I_FLAG);
}

void iret_pm() {
    // NT makes IRET a task return through the back link of the TSS, and nothing is popped from the
    // stack. The flag has no such effect in virtual-8086 mode.
    if ((CPU_EFLAG & NT_FLAG) && !CPU_STAT_VM86) {
        iret_nested_task();
        return;
    }
    const bool op32 = CPU_INST_OP32;
    const UINT len = op32 ? 12 : 6;
    // Kept as the base of all later reads; the stack pointer itself does not move until the checks
    // of the chosen path allow it.
    const UINT32 sp = stack_pointer();
    pop_room(len);
    UINT32 new_ip, new_flags;
    UINT16 new_cs;
    if (op32) {
        new_ip = stack_read_d(sp, 0);
        new_cs = stack_read_w(sp, 4);
        new_flags = stack_read_d(sp, 8);
    } else {
        new_ip = stack_read_w(sp, 0);
        new_cs = stack_read_w(sp, 2);
        new_flags = stack_read_w(sp, 4);
    }

    if (CPU_STAT_VM86) {
        // Below IOPL 3 the instruction faults, which lets a monitor emulate it. IOPL is left out
        // of the mask further down, so the guest cannot change it.
        if (CPU_IOPL != 3) EXCEPTION(GP_EXCEPTION, 0);
        release_stack(len);
        load_segreg_idx(CPU_CS_INDEX, new_cs, GP_EXCEPTION);
        if (new_ip > CPU_CS_DESC.u.seg.limit) EXCEPTION(GP_EXCEPTION, 0);
        CPU_EIP = new_ip;
        apply_iret_flags(new_flags, RF_FLAG | I_FLAG);
        return;
    }

    // a 16-bit frame carries no VM bit and cannot return to virtual-8086 mode
    if ((new_flags & VM_FLAG) && CPU_STAT_CPL == 0) {
        iret_to_vm86(new_ip, new_cs, new_flags);
        return;
    }

    selector_t cs;
    check_return_cs(&cs, new_cs);
    if (selector_is_not_present(&cs)) EXCEPTION(NP_EXCEPTION, cs.idx);

    const UINT cpl = CPU_STAT_CPL;
    // The mask is built from the CPL before the return, since load_cs changes it. At CPL 3 with
    // IOPL 0 a 32-bit IRET gets RF only, so the popped interrupt flag has no effect.
    UINT32 mask = op32 ? RF_FLAG : 0;
    if (cpl <= CPU_IOPL) mask |= I_FLAG;
    if (cpl == 0) {
        mask |= IOPL_FLAG;
        if (op32) mask |= VIP_FLAG | VIF_FLAG | VM_FLAG;
    }

    // The RPL of the popped CS shows the target ring. In the same ring the frame holds no stack
    // pointer or SS.
    if (cs.rpl == cpl) {
        if (new_ip > cs.desc.u.seg.limit) EXCEPTION(GP_EXCEPTION, 0);
        load_cs(new_cs, &cs.desc, (int)cpl);
        CPU_EIP = new_ip;
        release_stack(len);
        apply_iret_flags(new_flags, mask);
        return;
    }

    // An outward return has two more slots, so the room is tested again for 20 bytes, or 10 with
    // 16-bit operands. The extra slots are reached from the saved sp.
    pop_room(len + (op32 ? 8 : 4));
    const UINT32 new_sp = op32 ? stack_read_d(sp, 12) : stack_read_w(sp, 6);
    const UINT16 new_ss = stack_read_w(sp, op32 ? 16 : 8);
    selector_t ss;
    check_return_ss(&ss, new_ss, cs.rpl);
    if (selector_is_not_present(&ss)) EXCEPTION(SS_EXCEPTION, ss.idx);
    if (new_ip > cs.desc.u.seg.limit) EXCEPTION(GP_EXCEPTION, 0);

    load_cs(new_cs, &cs.desc, cs.rpl);
    CPU_EIP = new_ip;
    load_ss(new_ss, &ss.desc, cs.rpl);
    set_stack_pointer(ss.desc, new_sp);
    apply_iret_flags(new_flags, mask);
    // Comes after load_cs, which has set the outer CPL the test compares with. Passing false
    // judges the registers by their cached descriptors alone.
    clear_data_segments(false);
}

}  // namespace

void JMPfar_pm(UINT16 selector, UINT32 new_ip) {
    selector_t sel;
    if (parse_selector(&sel, selector) < 0) EXCEPTION(GP_EXCEPTION, sel.idx);
    // The s bit separates code and data segments from system descriptors; gates and TSSs take the
    // paths further down.
    if (sel.desc.s) {
        check_code_target(&sel);
        if (new_ip > sel.desc.u.seg.limit) EXCEPTION(GP_EXCEPTION, 0);
        load_cs(selector, &sel.desc, CPU_STAT_CPL);
        CPU_EIP = new_ip;
        return;
    }
    if (sel.desc.type == CALL_GATE16 || sel.desc.type == CALL_GATE32) {
        check_gate(sel);
        selector_t cs;
        gate_code_target(sel, &cs);
        // a jump never changes privilege
        check_code_target(&cs);
        // The entry point is the gate's offset; new_ip from the instruction is ignored for gates.
        if (sel.desc.u.gate.offset > cs.desc.u.seg.limit) EXCEPTION(GP_EXCEPTION, 0);
        load_cs(sel.desc.u.gate.selector, &cs.desc, CPU_STAT_CPL);
        CPU_EIP = sel.desc.u.gate.offset;
        return;
    }
    // Whatever is neither a segment nor a call gate comes here, and task_target raises GP for
    // types it does not accept.
    task_target(&sel, TASK_SWITCH_JMP);
}

void CALLfar_pm(UINT16 selector, UINT32 new_ip) {
    backout_begin();
    selector_t sel;
    if (parse_selector(&sel, selector) < 0) EXCEPTION(GP_EXCEPTION, sel.idx);
    if (sel.desc.s) {
        check_code_target(&sel);
        // Room and limit are both tested before the first push, so these faults leave the stack
        // unwritten. Here the operand size sets the slot size, unlike in call_gate.
        push_room(CPU_INST_OP32 ? 8 : 4);
        if (new_ip > sel.desc.u.seg.limit) EXCEPTION(GP_EXCEPTION, 0);
        if (CPU_INST_OP32) {
            push32(CPU_CS);
            // CPU_EIP is pushed as it stands, so it must already point past the CALL.
            push32(CPU_EIP);
        } else {
            push16(CPU_CS);
            push16((UINT16)CPU_EIP);
        }
        load_cs(selector, &sel.desc, CPU_STAT_CPL);
        CPU_EIP = new_ip;
    } else if (sel.desc.type == CALL_GATE16 || sel.desc.type == CALL_GATE32) {
        call_gate(sel);
    } else {
        task_target(&sel, TASK_SWITCH_CALL);
    }
    backout_end();
}

void RETfar_pm(UINT nbytes) {
    backout_begin();
    const bool op32 = CPU_INST_OP32;
    const UINT frame = op32 ? 8 : 4;
    const UINT32 sp = stack_pointer();
    // The range covers the return address and the nbytes of parameters above it, though only the
    // return address is read.
    pop_room(nbytes + frame);
    const UINT32 new_ip = op32 ? stack_read_d(sp, 0) : stack_read_w(sp, 0);
    const UINT16 new_cs = stack_read_w(sp, op32 ? 4 : 2);

    selector_t cs;
    if (parse_selector(&cs, new_cs) < 0 || !desc_is_code(cs.desc)) EXCEPTION(GP_EXCEPTION, cs.idx);
    if (cs.rpl < CPU_STAT_CPL) EXCEPTION(GP_EXCEPTION, cs.idx);
    if (!cs.desc.u.seg.ec && cs.desc.dpl > cs.rpl) EXCEPTION(GP_EXCEPTION, cs.idx);
    if (selector_is_not_present(&cs)) EXCEPTION(NP_EXCEPTION, cs.idx);

    if (cs.rpl == CPU_STAT_CPL) {
        if (new_ip > cs.desc.u.seg.limit) EXCEPTION(GP_EXCEPTION, 0);
        // SP is moved only when no further test can refuse the return, and it drops the parameters
        // along with the address.
        release_stack(frame + nbytes);
        load_cs(new_cs, &cs.desc, CPU_STAT_CPL);
        CPU_EIP = new_ip;
        backout_end();
        return;
    }

    pop_room(nbytes + frame * 2);
    // The outer stack pointer lies above the parameters, mirroring call_gate_inner. For a 32-bit
    // return with nbytes = 12, ESP is at sp + 20 and SS at sp + 24, and the whole frame is 28
    // bytes.
    const UINT32 new_sp = op32 ? stack_read_d(sp, nbytes + 8) : stack_read_w(sp, nbytes + 4);
    const UINT16 new_ss = stack_read_w(sp, nbytes + (op32 ? 12 : 6));
    selector_t ss;
    check_return_ss(&ss, new_ss, cs.rpl);
    if (ss.desc.dpl != cs.rpl) EXCEPTION(GP_EXCEPTION, ss.idx);
    if (selector_is_not_present(&ss)) EXCEPTION(SS_EXCEPTION, ss.idx);
    if (new_ip > cs.desc.u.seg.limit) EXCEPTION(GP_EXCEPTION, 0);

    load_ss(new_ss, &ss.desc, cs.rpl);
    // The parameters exist on both stacks. Those on the inner one vanish with it, and adding
    // nbytes drops the caller's own copies.
    set_stack_pointer(ss.desc, new_sp + nbytes);
    load_cs(new_cs, &cs.desc, cs.rpl);
    CPU_EIP = new_ip;
    // Passing true has the descriptors read again from their tables, a stricter test than the one
    // IRET makes.
    clear_data_segments(true);
    backout_end();
}

void IRET_pm() {
    backout_begin();
    // iret_pm has several return points, so the backout bracket is kept out here, where one
    // backout_end serves them all.
    iret_pm();
    backout_end();
}
