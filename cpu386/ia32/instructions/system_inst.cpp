// Descriptor-table registers, LDTR and TR, the machine status word, control,
// debug and test registers, cache and TLB maintenance, RSM, model-specific
// registers, the time-stamp counter and fast system calls.

#include "cpu386/ia32/cpu.h"
#include "cpu386/ia32/instructions/handlers.h"
#include "cpu386/ia32/interface.h"
#include "cpu386/ia32/paging.h"
#include "pccore.h"

namespace {

// These bits serve two tests in MOV_CdRd: which ones the CPUID features make ordinary, and which
// changes need a TLB flush.
constexpr UINT32 CR4_VME = 1u << 0;
constexpr UINT32 CR4_PVI = 1u << 1;
constexpr UINT32 CR4_DE = 1u << 3;
constexpr UINT32 CR4_PGE = 1u << 7;
constexpr UINT32 CR4_PCE = 1u << 8;
constexpr UINT32 CR4_OSFXSR = 1u << 9;
constexpr UINT32 CR4_OSXMMEXCPT = 1u << 10;

// Privileged: protected mode above CPL 0, or virtual-8086 mode.
inline void check_privileged() {
    // EXCEPTION does not return to the handler, so this check belongs before the first change of
    // state. Real mode passes.
    if (CPU_STAT_PM && (CPU_STAT_VM86 || CPU_STAT_CPL != 0)) EXCEPTION(GP_EXCEPTION, 0);
}

inline void no_real_mode() {
    if (!CPU_STAT_PM || CPU_STAT_VM86) EXCEPTION(UD_EXCEPTION, 0);
}

// The register form is #UD even for unprivileged code, since that test comes first. Limit and base
// are both read into locals before either is stored, so a page or segment fault on the second read
// leaves the old table register whole.
void load_table_register(UINT32 op, UINT16 *limit, UINT32 *base) {
    if (op >= 0xc0) EXCEPTION(UD_EXCEPTION, 0);
    check_privileged();
    CPU_WORKCLOCK(11);
    const UINT32 madr = calc_ea_dst(op);
    // The default segment depends on the addressing form (SS for BP-based ones), so it is read
    // only after calc_ea_dst has decoded the operand.
    const int seg = CPU_INST_SEGREG;
    const UINT16 l = cpu_vmemoryread_w(seg, madr);
    UINT32 b = cpu_vmemoryread_d(seg, madr + 2);
    // With a 16-bit operand size the base has 24 bits: 0xff123456 loads as 0x00123456.
    if (!CPU_INST_OP32) b &= 0x00ffffff;
    *limit = l;
    *base = b;
}

// There is no privilege check here, so SGDT and SIDT work at any CPL. With a 16-bit operand size
// the top byte of the base is stored as zero.
void store_table_register(UINT32 op, UINT16 limit, UINT32 base) {
    if (op >= 0xc0) EXCEPTION(UD_EXCEPTION, 0);
    CPU_WORKCLOCK(11);
    const UINT32 madr = calc_ea_dst(op);
    const int seg = CPU_INST_SEGREG;
    if (!CPU_INST_OP32) base &= 0x00ffffff;
    cpu_vmemorywrite_w(seg, madr, limit);
    cpu_vmemorywrite_d(seg, madr + 2, base);
}

// SLDT and STR: a selector into a register or a word of memory.
void store_selector(UINT32 op, UINT16 sel) {
    no_real_mode();
    if (op >= 0xc0) {
        CPU_WORKCLOCK(5);
        // A 32-bit register destination is overwritten whole, with the selector zero-extended; the
        // memory form stores a word whatever the operand size.
        if (CPU_INST_OP32) *reg32_b20[op] = sel;
        else *reg16_b20[op] = sel;
    } else {
        CPU_WORKCLOCK(11);
        const UINT32 madr = calc_ea_dst(op);
        cpu_vmemorywrite_w(CPU_INST_SEGREG, madr, sel);
    }
}

// Debug registers: a set DR7.GD makes every access a debug fault.
void debug_access_check() {
    // GD is cleared before the fault is raised, because the debug handler must be able to use the
    // debug registers itself. Bit 13 of DR6 tells it why it was entered.
    if (CPU_DR(7) & (1u << 13)) {
        CPU_DR6 |= 1u << 13;
        CPU_DR(7) &= ~(1u << 13);
        EXCEPTION(DB_EXCEPTION, 0);
    }
}

// DR4 and DR5 are DR6 and DR7 unless CR4.DE makes them undefined.
int debug_index(int n) {
    if (n == 4 || n == 5) {
        if (CPU_CR4 & CR4_DE) EXCEPTION(UD_EXCEPTION, 0);
        return n + 2;
    }
    return n;
}

// The ModR/M byte of the control and debug moves; memory forms are #UD.
UINT32 move_operand() {
    // Unlike the group handlers, which receive the ModR/M byte as op, these moves fetch it
    // themselves. Bits 3-5 name the control or debug register, and the whole byte indexes
    // reg32_b20 for the general register.
    CPU_WORKCLOCK(11);
    const UINT32 op = fetch_b();
    if (op < 0xc0) EXCEPTION(UD_EXCEPTION, 0);
    check_privileged();
    return op;
}

}  // namespace

// ---- 0F 01 group -------------------------------------------------------------------

void SGDT_Ms(UINT32 op) {
    store_table_register(op, i386core.s.cpu_sysregs.gdtr_limit, i386core.s.cpu_sysregs.gdtr_base);
}
void SIDT_Ms(UINT32 op) {
    store_table_register(op, i386core.s.cpu_sysregs.idtr_limit, i386core.s.cpu_sysregs.idtr_base);
}
void LGDT_Ms(UINT32 op) {
    load_table_register(op, &i386core.s.cpu_sysregs.gdtr_limit, &i386core.s.cpu_sysregs.gdtr_base);
}
void LIDT_Ms(UINT32 op) {
    load_table_register(op, &i386core.s.cpu_sysregs.idtr_limit, &i386core.s.cpu_sysregs.idtr_base);
}

// Not privileged: any CPL may read the low word of CR0. A 32-bit register gets it zero-extended.
void SMSW_Ew(UINT32 op) {
    if (op >= 0xc0) {
        CPU_WORKCLOCK(2);
        if (CPU_INST_OP32) *reg32_b20[op] = CPU_CR0 & 0xffff;
        else *reg16_b20[op] = (UINT16)CPU_CR0;
    } else {
        CPU_WORKCLOCK(3);
        const UINT32 madr = calc_ea_dst(op);
        cpu_vmemorywrite_w(CPU_INST_SEGREG, madr, (UINT16)CPU_CR0);
    }
}

// Bits 1-3 come from the operand; PE can be set but not cleared.
void LMSW_Ew(UINT32 op) {
    if (CPU_STAT_PM && (CPU_STAT_VM86 || CPU_STAT_CPL != 0)) EXCEPTION(GP_EXCEPTION, 0);
    UINT16 msw;
    if (op >= 0xc0) {
        CPU_WORKCLOCK(2);
        msw = *reg16_b20[op];
    } else {
        CPU_WORKCLOCK(3);
        const UINT32 madr = calc_ea_dst(op);
        msw = cpu_vmemoryread_w(CPU_INST_SEGREG, madr);
    }
    const UINT32 old = CPU_CR0;
    // Bit 0 is left out of the cleared mask, so the OR can only set it: old 0x11 with operand 0x08
    // gives 0x19, with PE kept.
    CPU_CR0 = (old & ~0x0eu) | (msw & 0x0fu);
    // CR0 is already updated when the mode changes, and the change runs only on a 0 to 1
    // transition of PE.
    if (!(old & CPU_CR0_PE) && (CPU_CR0 & CPU_CR0_PE)) change_pm(TRUE);
}

void INVLPG(UINT32 op) {
    check_privileged();
    if (op >= 0xc0) EXCEPTION(UD_EXCEPTION, 0);
    CPU_WORKCLOCK(11);
    const UINT32 madr = calc_ea_dst(op);
    const int seg = CPU_INST_SEGREG;
    const descriptor_t &sd = CPU_STAT_SREG(seg);
    const int vec = seg == CPU_SS_INDEX ? SS_EXCEPTION : GP_EXCEPTION;
    if (!sd.valid) EXCEPTION(GP_EXCEPTION, 0);
    // Types 4 to 7 are expand-down data segments, whose valid offsets lie above the limit. With
    // limit 0x0fff, offset 0x1000 is accepted there and 0x0fff refused; in other segments it is
    // the reverse.
    const bool down = sd.type >= 4 && sd.type <= 7;
    if (down ? madr <= sd.u.seg.limit : madr > sd.u.seg.limit) EXCEPTION(vec, 0);
    tlb_flush_page(sd.u.seg.segbase + madr);
}

// ---- 0F 00 group -------------------------------------------------------------------

void SLDT_Ew(UINT32 op) { store_selector(op, i386core.s.cpu_sysregs.ldtr); }
void STR_Ew(UINT32 op) { store_selector(op, i386core.s.cpu_sysregs.tr); }

// ---- control registers --------------------------------------------------------------

void MOV_CdRd() {
    const UINT32 op = move_operand();
    const UINT32 src = *reg32_b20[op];
    switch ((op >> 3) & 7) {
    case 0: {
        // Both consistency tests come before CR0 is touched, so a refused value changes nothing.
        if ((src & CPU_CR0_PG) && !(src & CPU_CR0_PE)) EXCEPTION(GP_EXCEPTION, 0);
        if ((src & CPU_CR0_NW) && !(src & CPU_CR0_CD)) EXCEPTION(GP_EXCEPTION, 0);
        UINT32 v;
        // Without an FPU, bits 1 and 4 are dropped and EM is forced on, so floating-point
        // instructions trap whatever the guest writes. With one, ET always reads as set.
        if (i386cpuid.cpu_feature & CPU_FEATURE_FPU) v = (src & 0xe005003f) | CPU_CR0_ET;
        else v = (src & 0xe005002d) | CPU_CR0_EM | CPU_CR0_NE;
        const UINT32 old = CPU_CR0;
        CPU_CR0 = v;
        // The comparison uses the filtered value, so bits the masks discard cannot trigger a mode
        // change.
        const UINT32 changed = old ^ v;
        if (changed & (CPU_CR0_PG | CPU_CR0_PE)) tlb_flush_all();
        // Paging is only ever switched while protected mode is on: entering turns PE on first,
        // leaving turns paging off first. Writing 0x80000001 from real mode therefore calls
        // change_pm, then change_pg.
        if ((changed & CPU_CR0_PE) && (v & CPU_CR0_PE)) {
            change_pm(TRUE);
            if (changed & CPU_CR0_PG) change_pg((v & CPU_CR0_PG) != 0);
        } else if (changed & CPU_CR0_PE) {
            if (changed & CPU_CR0_PG) change_pg((v & CPU_CR0_PG) != 0);
            change_pm(FALSE);
        } else if (changed & CPU_CR0_PG) {
            change_pg((v & CPU_CR0_PG) != 0);
        }
        // This copy of WP must follow CR0. LMSW and CLTS touch only low bits and need not refresh
        // it.
        i386core.s.cpu_stat.page_wp = (v & CPU_CR0_WP) ? 0x10 : 0;
        break;
    }
    case 2:
        CPU_CR2 = src;
        break;
    case 3:
        set_cr3(src);
        break;
    case 4: {
        const UINT32 feature = i386cpuid.cpu_feature;
        UINT32 writable = CR4_PCE;
        if (feature & (1u << 13)) writable |= CR4_PGE;
        if (feature & (1u << 1)) writable |= CR4_VME | CR4_PVI;
        if (feature & (1u << 24)) writable |= CR4_OSFXSR;
        if (feature & (1u << 25)) writable |= CR4_OSXMMEXCPT;
        // Bits 11 and up are refused. Lower bits outside writable are still stored and only cause
        // a warning, except DE by itself: 0x08 is silent, 0x18 warns.
        if (src & ~0x7ffu) EXCEPTION(GP_EXCEPTION, 0);
        const UINT32 other = src & ~writable;
        if (other && other != CR4_DE) ia32_warning("MOV_CdRd: CR4 <- 0x%08x", src);
        const UINT32 old = CPU_CR4;
        CPU_CR4 = src;
        // The mask holds bits 0, 1, 4, 5, 7, 9 and 10, so toggling only DE or PCE keeps the TLB.
        if ((old ^ src) & 0x6b3) tlb_flush_all();
        break;
    }
    default:
        // CR1 and CR5-CR7 do not exist
        EXCEPTION(UD_EXCEPTION, 0);
    }
}

void MOV_RdCd() {
    const UINT32 op = move_operand();
    UINT32 v;
    switch ((op >> 3) & 7) {
    case 0: v = CPU_CR0; break;
    case 2: v = CPU_CR2; break;
    case 3: v = CPU_CR3; break;
    case 4: v = CPU_CR4; break;
    default: EXCEPTION(UD_EXCEPTION, 0);
    }
    *reg32_b20[op] = v;
}

void CLTS() {
    check_privileged();
    CPU_WORKCLOCK(5);
    CPU_CR0 &= ~CPU_CR0_TS;
}

// ---- debug and test registers ---------------------------------------------------------

void MOV_DdRd() {
    // The order of checks matters: form, privilege, then DR7.GD, and only then the DR4 and DR5
    // aliases.
    const UINT32 op = move_operand();
    debug_access_check();
    const int n = debug_index((op >> 3) & 7);
    CPU_DR(n) = *reg32_b20[op];
    if (n == 7) i386core.s.cpu_stat.bp = 0;
}

// DR6 reads with bits 4-11 and 16-31 as ones: a stored 0x4000, the single-step bit, reads as
// 0xffff4ff0.
void MOV_RdDd() {
    const UINT32 op = move_operand();
    debug_access_check();
    const int n = debug_index((op >> 3) & 7);
    *reg32_b20[op] = n == 6 ? (CPU_DR6 | 0xffff0ff0) : CPU_DR(n);
}

// The test registers went with the 80486; later processors answer #UD.
void MOV_RdTd() { EXCEPTION(UD_EXCEPTION, 0); }
void MOV_TdRd() { EXCEPTION(UD_EXCEPTION, 0); }

// ---- caches, SMM ------------------------------------------------------------------------

void INVD() {
    check_privileged();
    CPU_WORKCLOCK(11);
}

void WBINVD() {
    check_privileged();
    CPU_WORKCLOCK(11);
}

// Outside system-management mode (which this processor never enters) RSM is #UD.
void RSM() { EXCEPTION(UD_EXCEPTION, 0); }

// ---- model-specific registers, time-stamp counter, fast system calls --------------------

namespace {

// tsc_last is the raw count at the previous read and tsc_cur the scaled total, so a new multiplier
// affects only the clocks since that read.
UINT64 tsc_last;
UINT64 tsc_cur;

// The counter advances by processor clocks at the current multiplier.
UINT64 read_tsc() {
    UINT64 tmp = i386core.s.cpu_tsc;
    if (CPU_REMAINCLOCK != -1) {
        // The unspent part of the slice is taken off, scaled up to the raw rate. With multiple 10,
        // maxmultiple 20 and 100 clocks left, 200 is subtracted; a raw difference of 200 later
        // adds 100 to the total.
        tmp -= (UINT32)((UINT32)CPU_REMAINCLOCK * pccore.maxmultiple / pccore.multiple);
    }
    tsc_cur += (tmp - tsc_last) * pccore.multiple / pccore.maxmultiple;
    tsc_last = tmp;
    return tsc_cur;
}

constexpr UINT32 CPU_FEATURE_SEP = 1u << 11;

}  // namespace

void RDTSC() {
    const UINT64 t = read_tsc();
    CPU_EAX = (UINT32)t;
    CPU_EDX = (UINT32)(t >> 32);
}

// Reading index 0x10 advances the same counter as RDTSC. An index without a case reads as 0 and
// raises no fault.
void RDMSR() {
    check_privileged();
    UINT64 v = 0;
    switch (CPU_ECX) {
    case 0x10: v = read_tsc(); break;
    case 0x2c: v = 0xfee00800; break;
    case 0x174: v = i386msr.reg.ia32_sysenter_cs; break;
    case 0x175: v = i386msr.reg.ia32_sysenter_esp; break;
    case 0x176: v = i386msr.reg.ia32_sysenter_eip; break;
    default: break;
    }
    CPU_EAX = (UINT32)v;
    CPU_EDX = (UINT32)(v >> 32);
}

// The full 64 bits are kept; SYSENTER and SYSEXIT cut them to size on use. An index without a case
// is ignored.
void WRMSR() {
    check_privileged();
    const UINT64 v = ((UINT64)CPU_EDX << 32) | CPU_EAX;
    switch (CPU_ECX) {
    case 0x174: i386msr.reg.ia32_sysenter_cs = v; break;
    case 0x175: i386msr.reg.ia32_sysenter_esp = v; break;
    case 0x176: i386msr.reg.ia32_sysenter_eip = v; break;
    default: break;
    }
}

void RDPMC() {
    // CR4.PCE opens the instruction to every CPL; the counters themselves read as zero.
    if (!(CPU_CR4 & CR4_PCE) && CPU_STAT_PM && (CPU_STAT_VM86 || CPU_STAT_CPL != 0)) EXCEPTION(GP_EXCEPTION, 0);
    CPU_EAX = 0;
    CPU_EDX = 0;
}

void SYSENTER() {
    if (!(i386cpuid.cpu_feature & CPU_FEATURE_SEP)) EXCEPTION(UD_EXCEPTION, 0);
    // A zero code selector means the fast-call registers have not been set up.
    if (!CPU_STAT_PM || i386msr.reg.ia32_sysenter_cs == 0) EXCEPTION(GP_EXCEPTION, 0);
    CPU_EFLAG &= ~(VM_FLAG | RF_FLAG | I_FLAG);
    // One register fixes four consecutive descriptors: SYSENTER takes code at +0 and stack at +8,
    // SYSEXIT code at +16 and stack at +24. No return address is saved.
    CPU_CS = (UINT16)i386msr.reg.ia32_sysenter_cs;
    CPU_SS = (UINT16)(CPU_CS + 8);
    CPU_ESP = (UINT32)i386msr.reg.ia32_sysenter_esp;
    CPU_EIP = (UINT32)i386msr.reg.ia32_sysenter_eip;
    set_cpl(0);
}

void SYSEXIT() {
    if (!(i386cpuid.cpu_feature & CPU_FEATURE_SEP)) EXCEPTION(UD_EXCEPTION, 0);
    if (!CPU_STAT_PM || i386msr.reg.ia32_sysenter_cs == 0 || CPU_STAT_CPL != 0) EXCEPTION(GP_EXCEPTION, 0);
    CPU_CS = (UINT16)(i386msr.reg.ia32_sysenter_cs + 16);
    CPU_SS = (UINT16)(CPU_CS + 8);
    // The caller must have put the return stack in ECX and the return address in EDX.
    CPU_ESP = CPU_ECX;
    CPU_EIP = CPU_EDX;
    set_cpl(3);
}
