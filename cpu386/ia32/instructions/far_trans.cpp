// Far JMP, CALL, RET and IRET, INT n, INT3, INTO, INT1, ENTER, LEAVE and BOUND.

#include "cpu386/ia32/cpu.h"
#include "cpu386/ia32/ctrlxfer.h"
#include "cpu386/ia32/instructions/handlers.h"
#include "cpu386/ia32/segments.h"

static inline bool pm_transfer() { return CPU_STAT_PM && !CPU_STAT_VM86; }

// Real and virtual-8086 mode: the offset is checked against the new segment
// before CS is loaded.
static void far_load_cs(UINT16 selector, UINT32 offset) {
    UINT16 sreg;
    descriptor_t sd;
    load_segreg(CPU_CS_INDEX, selector, &sreg, &sd, GP_EXCEPTION);
    if (offset > sd.u.seg.limit) EXCEPTION(GP_EXCEPTION, 0);
    load_segreg_idx(CPU_CS_INDEX, selector, GP_EXCEPTION);
    CPU_EIP = offset;
}

static inline void release_stack(UINT32 n) {
    if (CPU_STAT_SS32) CPU_ESP += n;
    else CPU_SP = (UINT16)(CPU_SP + n);
}

// ---- far JMP -------------------------------------------------------------------------

static void jmp_far(UINT16 selector, UINT32 offset) {
    if (pm_transfer()) {
        JMPfar_pm(selector, offset);
        return;
    }
    far_load_cs(selector, offset);
}

void JMP16_Ap() {
    CPU_WORKCLOCK(11);
    const UINT32 off = fetch_w();
    const UINT16 sel = (UINT16)fetch_w();
    jmp_far(sel, off);
}

void JMP32_Ap() {
    CPU_WORKCLOCK(11);
    const UINT32 off = fetch_d();
    const UINT16 sel = (UINT16)fetch_w();
    jmp_far(sel, off);
}

void JMP16_Ep(UINT32 op) {
    CPU_WORKCLOCK(11);
    if (op >= 0xc0) EXCEPTION(UD_EXCEPTION, 0);
    const UINT32 madr = calc_ea_dst(op);
    const int seg = CPU_INST_SEGREG;
    const UINT32 off = cpu_vmemoryread_w(seg, madr);
    const UINT16 sel = cpu_vmemoryread_w(seg, madr + 2);
    jmp_far(sel, off);
}

void JMP32_Ep(UINT32 op) {
    CPU_WORKCLOCK(11);
    if (op >= 0xc0) EXCEPTION(UD_EXCEPTION, 0);
    const UINT32 madr = calc_ea_dst(op);
    const int seg = CPU_INST_SEGREG;
    const UINT32 off = cpu_vmemoryread_d(seg, madr);
    const UINT16 sel = cpu_vmemoryread_w(seg, madr + 4);
    jmp_far(sel, off);
}

// ---- far CALL ----------------------------------------------------------------------------

static void call_far(UINT16 selector, UINT32 offset, bool is32) {
    if (pm_transfer()) {
        CALLfar_pm(selector, offset);
        return;
    }
    backout_begin();
    UINT16 sreg;
    descriptor_t sd;
    load_segreg(CPU_CS_INDEX, selector, &sreg, &sd, GP_EXCEPTION);
    if (offset > sd.u.seg.limit) EXCEPTION(GP_EXCEPTION, 0);
    if (is32) {
        push32(CPU_CS);
        push32(CPU_EIP);
    } else {
        push16(CPU_CS);
        push16((UINT16)CPU_EIP);
    }
    load_segreg_idx(CPU_CS_INDEX, selector, GP_EXCEPTION);
    CPU_EIP = offset;
    backout_end();
}

void CALL16_Ap() {
    CPU_WORKCLOCK(13);
    const UINT32 off = fetch_w();
    const UINT16 sel = (UINT16)fetch_w();
    call_far(sel, off, false);
}

void CALL32_Ap() {
    CPU_WORKCLOCK(13);
    const UINT32 off = fetch_d();
    const UINT16 sel = (UINT16)fetch_w();
    call_far(sel, off, true);
}

void CALL16_Ep(UINT32 op) {
    CPU_WORKCLOCK(16);
    if (op >= 0xc0) EXCEPTION(UD_EXCEPTION, 0);
    const UINT32 madr = calc_ea_dst(op);
    const int seg = CPU_INST_SEGREG;
    const UINT32 off = cpu_vmemoryread_w(seg, madr);
    const UINT16 sel = cpu_vmemoryread_w(seg, madr + 2);
    call_far(sel, off, false);
}

void CALL32_Ep(UINT32 op) {
    CPU_WORKCLOCK(16);
    if (op >= 0xc0) EXCEPTION(UD_EXCEPTION, 0);
    const UINT32 madr = calc_ea_dst(op);
    const int seg = CPU_INST_SEGREG;
    const UINT32 off = cpu_vmemoryread_d(seg, madr);
    const UINT16 sel = cpu_vmemoryread_w(seg, madr + 4);
    call_far(sel, off, true);
}

// ---- far RET --------------------------------------------------------------------------------

static void ret_far(UINT32 release, bool is32) {
    if (pm_transfer()) {
        RETfar_pm(release);
        return;
    }
    backout_begin();
    UINT32 off;
    UINT16 sel;
    if (is32) {
        off = pop32();
        sel = (UINT16)pop32();
    } else {
        off = pop16();
        sel = pop16();
    }
    far_load_cs(sel, off);
    release_stack(release);
    backout_end();
}

void RETfar16() {
    CPU_WORKCLOCK(15);
    ret_far(0, false);
}

void RETfar32() {
    CPU_WORKCLOCK(15);
    ret_far(0, true);
}

void RETfar16_Iw() {
    CPU_WORKCLOCK(15);
    const UINT32 n = fetch_w();
    ret_far(n, false);
}

void RETfar32_Iw() {
    CPU_WORKCLOCK(15);
    const UINT32 n = fetch_w();
    ret_far(n, true);
}

// ---- IRET ---------------------------------------------------------------------------------------

void IRET() {
    CPU_WORKCLOCK(22);
    if (CPU_STAT_PM) {
        IRET_pm();
    } else {
        backout_begin();
        UINT32 off, flags, mask;
        UINT16 sel;
        if (CPU_INST_OP32) {
            off = pop32();
            sel = (UINT16)pop32();
            flags = pop32();
            mask = I_FLAG | IOPL_FLAG | RF_FLAG;
        } else {
            off = pop16();
            sel = pop16();
            flags = pop16();
            mask = I_FLAG | IOPL_FLAG;
        }
        far_load_cs(sel, off);
        set_eflags(flags, mask);
        backout_end();
    }
    cpu_end_slice();
}

// ---- software interrupts ----------------------------------------------------------------------

void INT_Ib() {
    CPU_WORKCLOCK(37);
    if (CPU_STAT_PM && CPU_STAT_VM86 && CPU_IOPL < 3) EXCEPTION(GP_EXCEPTION, 0);
    const int vect = (int)fetch_b();
    interrupt(vect, INTR_TYPE_SOFTINTR, 0, 0);
}

void INT3() {
    CPU_WORKCLOCK(33);
    interrupt(BP_EXCEPTION, INTR_TYPE_SOFTINTR, 0, 0);
}

void INT1() {
    CPU_WORKCLOCK(33);
    interrupt(DB_EXCEPTION, INTR_TYPE_SOFTINTR, 0, 0);
}

void INTO() {
    if (!CPU_OV) {
        CPU_WORKCLOCK(3);
        return;
    }
    CPU_WORKCLOCK(35);
    interrupt(OF_EXCEPTION, INTR_TYPE_SOFTINTR, 0, 0);
}

// ---- ENTER and LEAVE -------------------------------------------------------------------------

static inline UINT32 stack_pointer() { return CPU_STAT_SS32 ? CPU_ESP : CPU_SP; }
static inline void lower_stack(UINT32 n) {
    if (CPU_STAT_SS32) CPU_ESP -= n;
    else CPU_SP = (UINT16)(CPU_SP - n);
}

void ENTER16_IwIb() {
    const UINT32 size = fetch_w();
    const UINT32 level = fetch_b() & 0x1f;
    backout_begin();
    push16(CPU_BP);
    const UINT16 frame = CPU_SP;
    if (level == 0) {
        CPU_WORKCLOCK(11);
    } else if (level == 1) {
        CPU_WORKCLOCK(15);
        push16(frame);
    } else {
        CPU_WORKCLOCK(4 * (level + 2));
        for (UINT32 i = 1; i < level; i++) {
            lower_stack(2);
            const UINT32 src = CPU_STAT_SS32 ? CPU_EBP - i * 2 : (UINT16)(CPU_BP - i * 2);
            const UINT16 v = cpu_vmemoryread_w(CPU_SS_INDEX, src);
            cpu_vmemorywrite_w(CPU_SS_INDEX, stack_pointer(), v);
        }
        push16(frame);
    }
    CPU_BP = frame;
    lower_stack(size);
    backout_end();
}

void ENTER32_IwIb() {
    const UINT32 size = fetch_w();
    const UINT32 level = fetch_b() & 0x1f;
    backout_begin();
    push32(CPU_EBP);
    const UINT32 frame = CPU_ESP;
    if (level == 0) {
        CPU_WORKCLOCK(11);
    } else if (level == 1) {
        CPU_WORKCLOCK(15);
        push32(frame);
    } else {
        CPU_WORKCLOCK(4 * (level + 2));
        for (UINT32 i = 1; i < level; i++) {
            lower_stack(4);
            const UINT32 src = CPU_STAT_SS32 ? CPU_EBP - i * 4 : (UINT16)(CPU_BP - i * 4);
            const UINT32 v = cpu_vmemoryread_d(CPU_SS_INDEX, src);
            cpu_vmemorywrite_d(CPU_SS_INDEX, stack_pointer(), v);
        }
        push32(frame);
    }
    CPU_EBP = frame;
    lower_stack(size);
    backout_end();
}

void LEAVE() {
    CPU_WORKCLOCK(4);
    backout_begin();
    if (CPU_STAT_SS32) CPU_ESP = CPU_EBP;
    else CPU_SP = CPU_BP;
    if (CPU_INST_OP32) CPU_EBP = pop32();
    else CPU_BP = pop16();
    backout_end();
}

// ---- BOUND ----------------------------------------------------------------------------------------

void BOUND_GwMa() {
    CPU_WORKCLOCK(13);
    const UINT32 op = fetch_b();
    if (op >= 0xc0) EXCEPTION(UD_EXCEPTION, 0);
    const UINT32 madr = calc_ea_dst(op);
    const int seg = CPU_INST_SEGREG;
    const SINT16 index = (SINT16)*reg16_b53[op];
    if (index < (SINT16)cpu_vmemoryread_w(seg, madr)) EXCEPTION(BR_EXCEPTION, 0);
    if (index > (SINT16)cpu_vmemoryread_w(seg, madr + 2)) EXCEPTION(BR_EXCEPTION, 0);
}

void BOUND_GdMa() {
    CPU_WORKCLOCK(13);
    const UINT32 op = fetch_b();
    if (op >= 0xc0) EXCEPTION(UD_EXCEPTION, 0);
    const UINT32 madr = calc_ea_dst(op);
    const int seg = CPU_INST_SEGREG;
    const SINT32 index = (SINT32)*reg32_b53[op];
    if (index < (SINT32)cpu_vmemoryread_d(seg, madr)) EXCEPTION(BR_EXCEPTION, 0);
    if (index > (SINT32)cpu_vmemoryread_d(seg, madr + 4)) EXCEPTION(BR_EXCEPTION, 0);
}
