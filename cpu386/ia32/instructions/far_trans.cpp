// Far JMP, CALL, RET and IRET, INT n, INT3, INTO, INT1, ENTER, LEAVE and BOUND.

#include "cpu386/ia32/cpu.h"
#include "cpu386/ia32/ctrlxfer.h"
#include "cpu386/ia32/instructions/handlers.h"
#include "cpu386/ia32/instructions/operand.h"
#include "cpu386/ia32/segments.h"

// Carries out the transfers that load a new CS, the software interrupts, and the stack frame and
// array bounds instructions. The handlers charge clocks, fetch operands and pass a selector and
// offset to jmp_far, call_far or ret_far. These split on pm_transfer: protected mode goes to the
// _pm routines, while real and virtual-8086 mode is handled here. IRET tests CPU_STAT_PM alone, so
// virtual-8086 mode takes IRET_pm. Real-mode paths check the new offset against the segment limit
// before CS changes, and code that moves the stack pointer ahead of a possible fault sits between
// backout_begin and backout_end.
static inline bool pm_transfer() { return CPU_STAT_PM && !CPU_STAT_VM86; }

// Real and virtual-8086 mode: the offset is checked against the new segment
// before CS is loaded.
static void far_load_cs(UINT16 selector, UINT32 offset) {
    UINT16 sreg;
    descriptor_t sd;
    load_segreg(CPU_CS_INDEX, selector, &sreg, &sd, GP_EXCEPTION);
    // The limit is the last valid offset: with a limit of 0xffff, offset 0xffff passes and
    // 0x10000, which a 32-bit form can supply, raises #GP while CS and EIP still hold their old
    // values.
    if (offset > sd.u.seg.limit) EXCEPTION(GP_EXCEPTION, 0);
    load_segreg_idx(CPU_CS_INDEX, selector, GP_EXCEPTION);
    CPU_EIP = offset;
}

// On a 16-bit stack only SP moves and wraps within 64 KB: SP 0xfffe plus 4 gives 0x0002, with no
// carry into the upper half of ESP.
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
    // The offset comes before the selector in the instruction, so the fetches must stay two
    // statements in this order; as arguments of one call they could run in either order.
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
    const FarPtr p = load_mp<UINT16>(op);
    jmp_far(p.sel, p.off);
}

void JMP32_Ep(UINT32 op) {
    CPU_WORKCLOCK(11);
    const FarPtr p = load_mp<UINT32>(op);
    jmp_far(p.sel, p.off);
}

// ---- far CALL ----------------------------------------------------------------------------

static void call_far(UINT16 selector, UINT32 offset, bool is32) {
    // CALLfar_pm gets no operand size; is32 shapes only the pushes of the real-mode path below.
    if (pm_transfer()) {
        CALLfar_pm(selector, offset);
        return;
    }
    backout_begin();
    UINT16 sreg;
    descriptor_t sd;
    load_segreg(CPU_CS_INDEX, selector, &sreg, &sd, GP_EXCEPTION);
    // Checked ahead of the pushes, so a bad offset raises before anything is written to the stack.
    if (offset > sd.u.seg.limit) EXCEPTION(GP_EXCEPTION, 0);
    // The return address is the old CS and EIP, so the pushes precede both loads. The 32-bit form
    // gives CS a full dword and uses 8 bytes, the 16-bit form uses 4; ret_far must be run with the
    // same size to match.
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
    const FarPtr p = load_mp<UINT16>(op);
    call_far(p.sel, p.off, false);
}

void CALL32_Ep(UINT32 op) {
    CPU_WORKCLOCK(16);
    const FarPtr p = load_mp<UINT32>(op);
    call_far(p.sel, p.off, true);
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
        // CS occupies a dword slot here, and only its low half is the selector.
        sel = (UINT16)pop32();
    } else {
        off = pop16();
        sel = pop16();
    }
    far_load_cs(sel, off);
    // The immediate is released on top of the popped address: a 16-bit return with 4 moves SP by 4
    // + 4 = 8 bytes.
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
    // The count is 16 bits in both operand sizes and has to be fetched before ret_far replaces
    // EIP.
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
            // RF is bit 16, which a 16-bit image does not reach, so it appears in the mask of the
            // 32-bit form alone.
            mask = I_FLAG | IOPL_FLAG | RF_FLAG;
        } else {
            off = pop16();
            sel = pop16();
            flags = pop16();
            mask = I_FLAG | IOPL_FLAG;
        }
        far_load_cs(sel, off);
        // The flags change after far_load_cs, so a refused CS:EIP faults with the old flags still
        // in force.
        set_eflags(flags, mask);
        backout_end();
    }
    cpu_end_slice();
}

// ---- software interrupts ----------------------------------------------------------------------

void INT_Ib() {
    CPU_WORKCLOCK(37);
    // In virtual-8086 mode with IOPL 0 to 2 the #GP comes before the vector byte is fetched, which
    // lets a monitor take over INT n. INT3, INT1 and INTO have no such check.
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
    // With overflow clear this is a 3-clock no-op and no interrupt is raised.
    if (!CPU_OV) {
        CPU_WORKCLOCK(3);
        return;
    }
    CPU_WORKCLOCK(35);
    interrupt(OF_EXCEPTION, INTR_TYPE_SOFTINTR, 0, 0);
}

// ---- ENTER and LEAVE -------------------------------------------------------------------------

static inline UINT32 stack_pointer() { return CPU_STAT_SS32 ? CPU_ESP : CPU_SP; }
// Counterpart of release_stack with the same wrap: on a 16-bit stack SP 0x0002 minus 4 becomes
// 0xfffe.
static inline void lower_stack(UINT32 n) {
    if (CPU_STAT_SS32) CPU_ESP -= n;
    else CPU_SP = (UINT16)(CPU_SP - n);
}

// Frame pointer, stack pointer, push and stack accesses of the 16- and 32-bit
// forms of ENTER.
template <typename T> struct Frame;
// bp() returns a reference because enter both reads and assigns the register. The widths here
// follow the operand size, whereas stack_pointer and lower_stack follow the stack size, and the
// two can differ.
template <> struct Frame<UINT16> {
    static UINT16 &bp() { return CPU_BP; }
    static UINT16 sp() { return CPU_SP; }
    static void push(UINT16 v) { push16(v); }
    static UINT16 read(UINT32 a) { return cpu_vmemoryread_w(CPU_SS_INDEX, a); }
    static void write(UINT32 a, UINT16 v) { cpu_vmemorywrite_w(CPU_SS_INDEX, a, v); }
};
template <> struct Frame<UINT32> {
    static UINT32 &bp() { return CPU_EBP; }
    static UINT32 sp() { return CPU_ESP; }
    static void push(UINT32 v) { push32(v); }
    static UINT32 read(UINT32 a) { return cpu_vmemoryread_d(CPU_SS_INDEX, a); }
    static void write(UINT32 a, UINT32 v) { cpu_vmemorywrite_d(CPU_SS_INDEX, a, v); }
};

// Pushes the old frame pointer, notes where it landed, copies level - 1 outer frame pointers,
// pushes the new one, then reserves size bytes. With 16-bit operands, SP 0x100, level 3 and size
// 8, the old BP goes to 0xfe, two copies bring SP to 0xfa, the new frame pointer goes to 0xf8, and
// SP ends at 0xf0 with BP 0xfe.
template <typename T> static inline void enter() {
    constexpr UINT32 w = sizeof(T);
    const UINT32 size = fetch_w();
    // Nesting is taken modulo 32, so a level byte of 33 acts as level 1.
    const UINT32 level = fetch_b() & 0x1f;
    backout_begin();
    Frame<T>::push(Frame<T>::bp());
    const T frame = Frame<T>::sp();
    if (level == 0) {
        CPU_WORKCLOCK(11);
    } else if (level == 1) {
        CPU_WORKCLOCK(15);
        Frame<T>::push(frame);
    } else {
        CPU_WORKCLOCK(4 * (level + 2));
        for (UINT32 i = 1; i < level; i++) {
            lower_stack(w);
            // The frame pointer is still the caller's, so the reads walk down the caller's
            // display: BP 0x200 at level 3 with 2-byte entries reads 0x1fe, then 0x1fc. The cast
            // keeps the address within 64 KB on a 16-bit stack.
            const UINT32 src = CPU_STAT_SS32 ? CPU_EBP - i * w : (UINT16)(CPU_BP - i * w);
            const T v = Frame<T>::read(src);
            Frame<T>::write(stack_pointer(), v);
        }
        Frame<T>::push(frame);
    }
    // Assigned after the last stack access, because the loop needs the old value and a fault in it
    // should find the register unchanged.
    Frame<T>::bp() = frame;
    lower_stack(size);
    backout_end();
}

void ENTER16_IwIb() { enter<UINT16>(); }
void ENTER32_IwIb() { enter<UINT32>(); }

void LEAVE() {
    CPU_WORKCLOCK(4);
    backout_begin();
    // The stack size decides how the stack pointer is restored, and the operand size separately
    // decides how wide the pop is. A 16-bit pop replaces BP and leaves the upper half of EBP.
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
    // ModRM values from 0xc0 name a register, which cannot hold a pair of bounds, hence #UD.
    if (op >= 0xc0) EXCEPTION(UD_EXCEPTION, 0);
    const UINT32 madr = calc_ea_dst(op);
    const int seg = CPU_INST_SEGREG;
    const SINT16 index = (SINT16)*reg16_b53[op];
    // Both bounds are inclusive and signed: with bounds 0 and 9, index 9 passes, 10 raises #BR,
    // and 0xffff counts as -1 and raises it too.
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
    // The upper bound follows the lower one directly, 4 bytes on here against 2 in the 16-bit
    // form.
    if (index > (SINT32)cpu_vmemoryread_d(seg, madr + 4)) EXCEPTION(BR_EXCEPTION, 0);
}
