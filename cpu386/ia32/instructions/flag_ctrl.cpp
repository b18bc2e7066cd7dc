// CLC, STC, CMC, CLD, STD, LAHF, SAHF, PUSHF, POPF, CLI and STI.

#include "cpu386/ia32/cpu.h"
#include "cpu386/ia32/instructions/handlers.h"

// Sets, clears, saves and restores the processor flags. Carry and direction are edited in place,
// PUSHF and PUSHFD start from cpu_flags_image, and POPF and POPFD pass the popped value to
// set_eflags with a mask chosen from the mode, CPL and IOPL. CLI and STI ask if_writable first and
// otherwise virtual_if_allowed, in which case VIF changes in place of IF.
enum : UINT32 { CR4_VME = 1u << 0, CR4_PVI = 1u << 1 };

void CLC() {
    CPU_WORKCLOCK(2);
    CPU_FLAGL &= (UINT8)~C_FLAG;
}
void STC() {
    CPU_WORKCLOCK(2);
    CPU_FLAGL |= C_FLAG;
}
void CMC() {
    CPU_WORKCLOCK(2);
    CPU_FLAGL ^= C_FLAG;
}
void CLD() {
    CPU_WORKCLOCK(2);
    // The direction flag is bit 10, outside the low byte that the carry instructions edit.
    CPU_EFLAG &= ~D_FLAG;
}
void STD() {
    CPU_WORKCLOCK(2);
    CPU_EFLAG |= D_FLAG;
}

void LAHF() {
    CPU_WORKCLOCK(2);
    // The mask clears reserved bits 3 and 5 and the OR sets bit 1, which always reads as 1: a low
    // byte of 0xff gives 0xd7, and 0x00 gives 0x02.
    CPU_AH = (UINT8)((CPU_FLAGL & 0xd7) | 0x02);
}
void SAHF() {
    CPU_WORKCLOCK(2);
    CPU_FLAGL = (UINT8)((CPU_AH & 0xd7) | 0x02);
}

void PUSHF_Fw() {
    CPU_WORKCLOCK(3);
    if (CPU_STAT_PM && CPU_STAT_VM86 && CPU_IOPL < 3) EXCEPTION(GP_EXCEPTION, 0);
    // Bits 15, 5 and 3 are pushed as 0 and bit 1 as 1.
    push16((UINT16)((cpu_flags_image() & 0x7fd5) | 2));
}

void PUSHFD_Fd() {
    CPU_WORKCLOCK(3);
    const UINT32 image = cpu_flags_image();
    if (!(CPU_STAT_PM && CPU_STAT_VM86) || CPU_IOPL == 3) {
        // The mask leaves out bits 16 and 17, so RF and VM are pushed as 0.
        push32((image & 0x3c7fd5) | 2);
        return;
    }
    if (!(CPU_CR4 & CR4_VME) || (CPU_EFLAG & VIP_FLAG)) EXCEPTION(GP_EXCEPTION, 0);
    UINT32 v = image & 0x3c7dd5;
    if (CPU_EFLAG & VIF_FLAG) v |= I_FLAG;
    push32(v | IOPL_FLAG | 2);
}

void POPF_Fw() {
    CPU_WORKCLOCK(3);
    UINT32 mask;
    if (!CPU_STAT_PM) {
        mask = I_FLAG | IOPL_FLAG;
    } else if (CPU_STAT_VM86) {
        // Raised before the pop, while the stack pointer is still unmoved.
        if (CPU_IOPL < 3) EXCEPTION(GP_EXCEPTION, 0);
        mask = I_FLAG;
    } else if (CPU_STAT_CPL == 0) {
        mask = I_FLAG | IOPL_FLAG;
    } else if (CPU_STAT_CPL <= CPU_IOPL) {
        mask = I_FLAG;
    } else {
        // Popped IF and IOPL are ignored here without a fault, for example at CPL 3 with IOPL 0.
        mask = 0;
    }
    backout_begin();
    const UINT32 flags = pop16();
    set_eflags(flags, mask);
    backout_end();
    cpu_end_slice();
}

void POPFD_Fd() {
    CPU_WORKCLOCK(3);
    backout_begin();
    UINT32 flags, mask;
    if (!CPU_STAT_PM || (!CPU_STAT_VM86 && CPU_STAT_CPL == 0)) {
        // The three flags are cleared in the value yet named in the mask, so they end up 0
        // whatever was popped.
        flags = pop32() & ~(VIP_FLAG | VIF_FLAG | RF_FLAG);
        mask = VIP_FLAG | VIF_FLAG | RF_FLAG | IOPL_FLAG | I_FLAG;
    } else if (!CPU_STAT_VM86) {
        if (CPU_STAT_CPL <= CPU_IOPL) {
            flags = pop32() & ~(VIP_FLAG | VIF_FLAG | RF_FLAG);
            mask = VIP_FLAG | VIF_FLAG | RF_FLAG | I_FLAG;
        } else {
            flags = pop32() & ~RF_FLAG;
            mask = RF_FLAG;
        }
    } else if (CPU_IOPL == 3) {
        flags = pop32();
        mask = I_FLAG;
    } else {
        if (!(CPU_CR4 & CR4_VME) || (CPU_EFLAG & (VIP_FLAG | T_FLAG))) EXCEPTION(GP_EXCEPTION, 0);
        flags = pop32();
        flags = (flags & ~VIF_FLAG) | ((flags & I_FLAG) << 10);
        mask = VIF_FLAG;
    }
    set_eflags(flags, mask);
    backout_end();
    cpu_end_slice();
}

// IF is writable at CPL <= IOPL in protected mode, at IOPL 3 in v86 mode.
static inline bool if_writable() {
    if (!CPU_STAT_PM) return true;
    if (CPU_STAT_VM86) return CPU_IOPL == 3;
    return CPU_STAT_CPL <= CPU_IOPL;
}

// Matters once if_writable has refused: virtual-8086 mode needs VME, protected mode needs CPL 3
// and PVI.
static inline bool virtual_if_allowed() {
    if (CPU_STAT_VM86) return (CPU_CR4 & CR4_VME) != 0;
    return CPU_STAT_CPL == 3 && (CPU_CR4 & CR4_PVI);
}

void CLI() {
    CPU_WORKCLOCK(2);
    if (if_writable()) {
        CPU_EFLAG &= ~I_FLAG;
        CPU_TRAP = 0;
        return;
    }
    if (!virtual_if_allowed()) EXCEPTION(GP_EXCEPTION, 0);
    CPU_EFLAG &= ~VIF_FLAG;
}

void STI() {
    CPU_WORKCLOCK(2);
    if (if_writable()) {
        CPU_EFLAG |= I_FLAG;
        CPU_TRAP = (CPU_EFLAG & T_FLAG) ? 1 : 0;
        exec_shadow_1step();
        cpu_end_slice();
        return;
    }
    // A pending virtual interrupt turns STI into #GP, so that the monitor can deliver it; CLI has
    // no such test.
    if (!virtual_if_allowed() || (CPU_EFLAG & VIP_FLAG)) EXCEPTION(GP_EXCEPTION, 0);
    CPU_EFLAG |= VIF_FLAG;
}
