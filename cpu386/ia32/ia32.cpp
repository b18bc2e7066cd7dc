// Processor record, flag and register tables, reset and mode switches.

#include "cpu386/ia32/ia32.h"

#include <array>
#include <cstring>

#include "cpu386/ia32/cpu.h"
#include "cpu386/ia32/instructions/fpu/fpu.h"
#include "cpu386/ia32/interface.h"
#include "cpu386/ia32/paging.h"
#include "cpu386/ia32/segments.h"

// Holds the global processor record and builds the lookup tables that instruction handlers index.
// cpu386_initialize fills the 16-bit flag table and goes on to ia32_init, which clears the record,
// sets the reset state and points the ModR/M register tables into it. ia32reset and ia32shut later
// reuse ia32_initreg without rebuilding those tables. The remaining functions change flags,
// paging, privilege and processor mode, and keep the cached status bytes in line with the
// registers they mirror.
I386CORE i386core;
I386CPUID i386cpuid;
I386MSR i386msr;

// Indexed by a 16-bit result and filled at run time, so it reads as all zero until
// cpu386_initialize has run.
UINT8 szpflag_w[0x10000];

// Counts the set bits of the low byte and ignores higher ones: 3 has two set bits and gives true,
// 80h has one and gives false. It is constexpr so that the table below can be built by the
// compiler.
static constexpr bool even_parity(UINT32 v) {
    int n = 0;
    for (int i = 0; i < 8; i++) n += (v >> i) & 1;
    return (n & 1) == 0;
}

// The index is a 9-bit sum: bits 0 to 7 are the byte result and bit 8 is the carry out. Zero, sign
// and parity look at the low byte alone, which is why 100h counts as a zero result with carry.
static constexpr std::array<UINT8, 512> make_iflags() {
    std::array<UINT8, 512> t{};
    for (UINT32 i = 0; i < 512; i++) {
        UINT8 f = 0;
        if (i & 0x80) f |= S_FLAG;
        if ((i & 0xff) == 0) f |= Z_FLAG;
        if (even_parity(i & 0xff)) f |= P_FLAG;
        if (i & 0x100) f |= C_FLAG;
        t[i] = f;
    }
    return t;
}
static constexpr std::array<UINT8, 512> iflags_data = make_iflags();
// Spot checks at compile time: 0 gives Z and P (44h), 100h adds C (45h), 80h gives S with odd
// parity, and 1FFh gives S, P and C (85h).
static_assert(iflags_data[0] == 0x44 && iflags_data[0x100] == 0x45 && iflags_data[0x80] == 0x80 &&
              iflags_data[0x180] == 0x81 && iflags_data[0x1ff] == 0x85);
// The header declares a plain array, so the std::array values are spelled out again through
// macros: eight blocks of 64 make the 512 entries.
const UINT8 iflags[512] = {
#define IF8(n) iflags_data[n], iflags_data[n + 1], iflags_data[n + 2], iflags_data[n + 3], \
               iflags_data[n + 4], iflags_data[n + 5], iflags_data[n + 6], iflags_data[n + 7]
#define IF64(n) IF8(n), IF8(n + 8), IF8(n + 16), IF8(n + 24), IF8(n + 32), IF8(n + 40), IF8(n + 48), IF8(n + 56)
    IF64(0), IF64(64), IF64(128), IF64(192), IF64(256), IF64(320), IF64(384), IF64(448),
#undef IF64
#undef IF8
};

// The index is a full ModR/M byte. The b20 tables select by bits 0 to 2 and the b53 tables by bits
// 3 to 5, so callers need neither shift nor mask.
UINT8 *reg8_b20[0x100];
UINT8 *reg8_b53[0x100];
UINT16 *reg16_b20[0x100];
UINT16 *reg16_b53[0x100];
UINT32 *reg32_b20[0x100];
UINT32 *reg32_b53[0x100];

// Byte register numbers 0 to 3 are the low bytes of the first four registers and 4 to 7 their high
// bytes. For 5, the register is 5 & 3 = 1 (ECX) and bit 2 selects the high byte, giving CH.
static UINT8 *reg8_ptr(int n) {
    REG32 &r = i386core.s.cpu_regs.reg[n & 3];
    return (n & 4) ? &r.b.h : &r.b.l;
}

void cpu386_initialize() {
    for (UINT32 i = 0; i < 0x10000; i++) {
        UINT8 f = 0;
        // Sign and zero look at all 16 bits but parity at the low byte only, as x86 defines it.
        // For 0100h the result is P alone: the low byte is zero, while the word is not.
        if (i & 0x8000) f |= S_FLAG;
        if (i == 0) f |= Z_FLAG;
        if (even_parity(i & 0xff)) f |= P_FLAG;
        szpflag_w[i] = f;
    }
    ia32_init();
}

void ia32_init() {
    i386cpuid.version = 1;
    i386msr.version = 1;
    // Clears the state part alone; the extension-memory pointers in i386core.e are left as they
    // are.
    memset(&i386core.s, 0, sizeof(i386core.s));
    ia32_initreg();
    memset(i386msr.regs, 0, sizeof(i386msr.regs));
    // The pointers lead into the static i386core, whose address never changes. Later resets
    // rewrite the registers in place, so building these tables once is enough.
    for (int i = 0; i < 0x100; i++) {
        const int rm = i & 7;
        const int reg = (i >> 3) & 7;
        reg8_b20[i] = reg8_ptr(rm);
        reg8_b53[i] = reg8_ptr(reg);
        reg16_b20[i] = &i386core.s.cpu_regs.reg[rm].w;
        reg16_b53[i] = &i386core.s.cpu_regs.reg[reg].w;
        reg32_b20[i] = &i386core.s.cpu_regs.reg[rm].d;
        reg32_b53[i] = &i386core.s.cpu_regs.reg[reg].d;
    }
    resolve_init();
}

// Clears the whole state, the processor type and clock counters included, and then restores the
// reset values. The model-specific registers, the CPUID data and the pointer tables are not
// touched.
void ia32reset() {
    memset(&i386core.s, 0, sizeof(i386core.s));
    ia32_initreg();
}

void ia32shut() {
    // Stops at cpu_type, so that field and those after it outlive the call. The exception is
    // cpu_tsc, which ia32_initreg sets to zero. Moving a field across cpu_type in I386STAT changes
    // whether it survives.
    memset(&i386core.s, 0, offsetof(I386STAT, cpu_type));
    ia32_initreg();
}

// Expects a record its caller has already cleared: the general registers other than EDX, for
// example, are not written here.
void ia32_initreg() {
    CPU_EDX = 0x00000672;
    // Bit 1 of EFLAGS is fixed at one on x86; everything else, the interrupt flag included, starts
    // clear.
    CPU_EFLAG = 0x00000002;
    CPU_STATSAVE_INST_DEFAULT.seg_base = 0xffffffff;
    // The reset value depends on the CPUID feature word, so cpu_feature has to be filled in before
    // this runs. Without an FPU, EM is set so that x87 instructions trap.
    CPU_CR0 = (i386cpuid.cpu_feature & CPU_FEATURE_FPU) ? (CPU_CR0_CD | CPU_CR0_NW | CPU_CR0_ET)
                                                        : (CPU_CR0_CD | CPU_CR0_NW | CPU_CR0_NE | CPU_CR0_EM);
    CPU_CR2 = 0;
    CPU_CR3 = 0;
    CPU_CR4 = 0;

    CPU_SYSREGS &sys = i386core.s.cpu_sysregs;
    sys.gdtr_base = 0;
    sys.gdtr_limit = 0xffff;
    sys.idtr_base = 0;
    sys.idtr_limit = 0xffff;
    i386core.s.cpu_stat.ldtr.u.seg.segbase = 0;
    i386core.s.cpu_stat.ldtr.u.seg.limit = 0xffff;
    i386core.s.cpu_stat.tr.u.seg.segbase = 0;
    i386core.s.cpu_stat.tr.u.seg.limit = 0xffff;
    CPU_MXCSR = 0x1f80;
    CPU_DR6 = 0xffff1ff0;
    i386core.s.cpu_tsc = 0;

    // All six segment caches get a descriptor for selector 0 first; CS is then replaced below.
    for (int i = 0; i < CPU_SEGREG_NUM; i++) segdesc_init(i, 0, &CPU_STAT_SREG(i));
    load_segreg_idx(CPU_CS_INDEX, 0xf000, GP_EXCEPTION);
    // A real-mode load of F000h implies base F0000h, so this must come after the load to stand.
    // Together with EIP FFF0h it puts the first fetch at FFFFFFF0h, the x86 reset vector.
    CPU_STAT_SREGBASE(CPU_CS_INDEX) = 0xffff0000;
    CPU_EIP = 0xfff0;

    // Twenty set bits: masking FFFFFFF0h with this leaves FFFF0h, the top of the first megabyte.
    CPU_STAT_ADRSMASK = 0x000fffff;

    tlb_init();
    fpu_initialize();
}

// FALSE leaves 24 address bits, not the 20 that ia32_initreg sets, so the reset mask does not come
// back through this call.
void ia32a20enable(BOOL enable) { CPU_STAT_ADRSMASK = enable ? 0xffffffff : 0x00ffffff; }

// ---- mode switches ---------------------------------------------------------

void change_pm(BOOL onoff) {
    // A switch in either direction drops to 16-bit operands, addresses and stack and to privilege
    // level 0. Both the current-instruction sizes and the defaults are cleared.
    CPU_INST_OP32 = CPU_INST_AS32 = 0;
    CPU_INST_OP32_DEFAULT = CPU_INST_AS32_DEFAULT = 0;
    CPU_STAT_SS32 = 0;
    set_cpl(0);
    CPU_STAT_PM = onoff ? 1 : 0;
}

// Records the state and nothing more: the page directory base and the TLB are not touched here.
void change_pg(BOOL onoff) { CPU_STAT_PAGING = onoff ? 1 : 0; }

static void enter_vm86() {
    // Every segment register is reloaded with the selector it already holds, so that the cached
    // descriptors are rebuilt under virtual-8086 rules. That is why change_vm sets the VM86 byte
    // before calling this.
    for (int i = 0; i < CPU_SEGREG_NUM; i++) load_segreg_idx(i, CPU_REGS_SREG(i), GP_EXCEPTION);
    CPU_INST_OP32 = CPU_INST_AS32 = 0;
    CPU_INST_OP32_DEFAULT = CPU_INST_AS32_DEFAULT = 0;
    CPU_STAT_SS32 = 0;
    // Virtual-8086 code runs at privilege level 3.
    set_cpl(3);
}

void change_vm(BOOL onoff) {
    // Must precede enter_vm86, whose segment loads depend on the mode. On leaving, this byte is
    // all that changes; the cached segments and privilege level stay as they were.
    CPU_STAT_VM86 = onoff ? 1 : 0;
    if (onoff) enter_vm86();
}

// Merges new flags into the old ones under a mask and brings the derived state up to date.
// set_flags and set_eflags differ only in the mask they build.
static void modify_eflags(UINT32 new_flags, UINT32 mask) {
    const UINT32 old = cpu_flags_image();
    // Bits outside the mask keep their old value. With old 0202h, new 0041h and mask 00D5h, the
    // masked difference is 41h and the result 0243h, so the interrupt flag survives although the
    // new value lacks it.
    const UINT32 flags = old ^ ((new_flags ^ old) & mask);
    CPU_EFLAG = flags;
    // Overflow is kept apart from EFLAGS, so it has to be refreshed too. The stored value is 0 or
    // 800h, not 0 or 1; readers may test it for nonzero only.
    CPU_OV = flags & O_FLAG;
    CPU_TRAP = (flags & (T_FLAG | I_FLAG)) == (T_FLAG | I_FLAG);
    // A VM change counts in protected mode alone. CPU_EFLAG is already stored at this point, so
    // the segment reloads in change_vm run with the new flags in place.
    if (CPU_STAT_PM && ((old ^ flags) & VM_FLAG)) {
        if (flags & VM_FLAG) change_vm(TRUE);
        else CPU_STAT_VM86 = 0;
    }
}

void set_flags(UINT16 new_flags, UINT16 mask) {
    // The constant 4DD5h holds C, P, A, Z, S, T, D, O and NT, which are written whatever the
    // caller passes. The mask can add just the interrupt flag and IOPL, the two that depend on
    // privilege. Flags above bit 15 cannot change here.
    modify_eflags(new_flags, (mask & (I_FLAG | IOPL_FLAG)) | 0x4dd5);
}

void set_eflags(UINT32 new_flags, UINT32 mask) {
    // The caller's mask can grant I, IOPL, RF, VM, VIF and VIP (1B3200h); AC and ID join the flags
    // that are written without permission. Bits in cpu_eflags_mask are removed last, so they stay
    // frozen whatever the caller asks for.
    modify_eflags(new_flags, ((mask & 0x1b3200) | 0x244dd5) & ~i386cpuid.cpu_eflags_mask);
}

void set_cr3(UINT32 new_cr3) {
    // Keeps the upper 20 bits and bits 3 and 4, the cache controls. A value of 0012345Fh is stored
    // as 00123018h, and the directory base becomes 00123000h.
    CPU_CR3 = new_cr3 & ~0xfe7u;
    CPU_STAT_PDE_BASE = new_cr3 & 0xfffff000;
    // Cached translations belong to the old page directory and would otherwise go on being used.
    tlb_flush();
}

// The level is kept in the rpl byte of the CS descriptor cache. The user-mode byte is derived from
// it, so a change of level should go through here or the two drift apart. Only the low two bits of
// the argument count.
void set_cpl(int cpl) {
    CPU_STAT_CPL = (UINT8)(cpl & 3);
    CPU_STAT_USER_MODE = (CPU_STAT_CPL == 3) ? 8 : 0;
}
