// Effective-address calculators, one per ModR/M form.

#include "cpu386/ia32/cpu.h"
#include "cpu386/ia32/interface.h"

// Computes the offset part of a memory operand, without the segment base. resolve_init fills both
// tables, one for each address size, and has to run before they are used; they are indexed by the
// whole ModR/M byte. The chosen function fetches any SIB byte and displacement from the
// instruction stream and sets the default segment. Because it consumes those bytes, it must run
// once per operand, right after the ModR/M byte has been fetched.
CALC_EA_FN calc_ea_dst_tbl[0x100];
CALC_EA_FN calc_ea32_dst_tbl[0x100];

static inline void ea_seg_ds() {
    // A segment already chosen by an override is kept; the default applies only without one.
    if (!CPU_INST_SEGUSE) CPU_INST_SEGREG_INDEX = CPU_DS_INDEX;
}
static inline void ea_seg_ss() {
    if (!CPU_INST_SEGUSE) CPU_INST_SEGREG_INDEX = CPU_SS_INDEX;
}

// Fills the register forms (0xc0 and up), which have no memory address, so reaching it stops the
// emulator.
static UINT32 ea_nop() { ia32_panic("ea_nop"); }

// ---- 16-bit addressing -------------------------------------------------------

#define EA16(name, seg, expr)  \
    static UINT32 name() {     \
        ea_seg_##seg();        \
        return (expr);         \
    }
#define EA16D8(name, seg, expr)                          \
    static UINT32 name() {                               \
        const UINT32 disp = (UINT16)(SINT16)(SINT8)fetch_b(); \
        ea_seg_##seg();                                  \
        return (expr) + disp;                            \
    }
#define EA16D16(name, seg, expr)    \
    static UINT32 name() {          \
        const UINT32 disp = fetch_w(); \
        ea_seg_##seg();             \
        return (expr) + disp;       \
    }

// Forms based on BP default to SS, the others to DS. The sum is held in 32 bits and is not cut to
// 16 here: BX = 0xffff with SI = 2 returns 0x10001. An 8-bit displacement is sign-extended to 16
// bits only, so -2 is added as 0xfffe.
EA16(ea_bx_si, ds, (UINT32)CPU_BX + CPU_SI)
EA16(ea_bx_di, ds, (UINT32)CPU_BX + CPU_DI)
EA16(ea_bp_si, ss, (UINT32)CPU_BP + CPU_SI)
EA16(ea_bp_di, ss, (UINT32)CPU_BP + CPU_DI)
EA16(ea_si, ds, (UINT32)CPU_SI)
EA16(ea_di, ds, (UINT32)CPU_DI)
EA16D16(ea_disp16, ds, 0u)
EA16(ea_bx, ds, (UINT32)CPU_BX)

EA16D8(ea_bx_si_disp8, ds, (UINT32)CPU_BX + CPU_SI)
EA16D8(ea_bx_di_disp8, ds, (UINT32)CPU_BX + CPU_DI)
EA16D8(ea_bp_si_disp8, ss, (UINT32)CPU_BP + CPU_SI)
EA16D8(ea_bp_di_disp8, ss, (UINT32)CPU_BP + CPU_DI)
EA16D8(ea_si_disp8, ds, (UINT32)CPU_SI)
EA16D8(ea_di_disp8, ds, (UINT32)CPU_DI)
EA16D8(ea_bp_disp8, ss, (UINT32)CPU_BP)
EA16D8(ea_bx_disp8, ds, (UINT32)CPU_BX)

EA16D16(ea_bx_si_disp16, ds, (UINT32)CPU_BX + CPU_SI)
EA16D16(ea_bx_di_disp16, ds, (UINT32)CPU_BX + CPU_DI)
EA16D16(ea_bp_si_disp16, ss, (UINT32)CPU_BP + CPU_SI)
EA16D16(ea_bp_di_disp16, ss, (UINT32)CPU_BP + CPU_DI)
EA16D16(ea_si_disp16, ds, (UINT32)CPU_SI)
EA16D16(ea_di_disp16, ds, (UINT32)CPU_DI)
EA16D16(ea_bp_disp16, ss, (UINT32)CPU_BP)
EA16D16(ea_bx_disp16, ds, (UINT32)CPU_BX)

static const CALC_EA_FN c_ea_dst_tbl[24] = {
    ea_bx_si,        ea_bx_di,        ea_bp_si,        ea_bp_di,        ea_si,        ea_di,
    ea_disp16,       ea_bx,           ea_bx_si_disp8,  ea_bx_di_disp8,  ea_bp_si_disp8, ea_bp_di_disp8,
    ea_si_disp8,     ea_di_disp8,     ea_bp_disp8,     ea_bx_disp8,     ea_bx_si_disp16, ea_bx_di_disp16,
    ea_bp_si_disp16, ea_bp_di_disp16, ea_si_disp16,    ea_di_disp16,    ea_bp_disp16, ea_bx_disp16,
};

// ---- 32-bit addressing -------------------------------------------------------

// The base and scaled index of a SIB byte; mod 0 with base 5 takes a disp32.
static UINT32 sib_offset(int mod) {
    // Bits 0-2 are the base, 3-5 the index and 6-7 the shift. 0x88 yields register 0 plus register
    // 1 times 4.
    const UINT32 sib = fetch_b();
    const int base = sib & 7;
    const int index = (sib >> 3) & 7;
    // Index 4 means no index, whatever the scale; ESP cannot be scaled.
    UINT32 off = (index == 4) ? 0 : (CPU_REGS_DWORD(index) << (sib >> 6));
    // Only mod 0 drops the base. With mod 1 or 2, base 5 is EBP and the caller adds the
    // displacement.
    if (mod == 0 && base == 5) {
        off += fetch_d();
        ea_seg_ds();
        return off;
    }
    off += CPU_REGS_DWORD(base);
    // The base alone decides the default segment: ESP or EBP gives SS, while EBP used as an index
    // does not.
    if (base == 4 || base == 5) ea_seg_ss();
    else ea_seg_ds();
    return off;
}

static UINT32 ea32_sib() { return sib_offset(0); }
static UINT32 ea32_sib_disp8() {
    // The SIB byte precedes the displacement in the stream. It needs its own statement, because
    // C++ does not fix which operand of + is evaluated first.
    const UINT32 off = sib_offset(1);
    return off + fetch_sb();
}
static UINT32 ea32_sib_disp32() {
    // As above, the SIB byte has to be consumed before the displacement.
    const UINT32 off = sib_offset(2);
    return off + fetch_d();
}

#define EA32(name, seg, reg)     \
    static UINT32 name() {       \
        ea_seg_##seg();          \
        return CPU_##reg;        \
    }
#define EA32D8(name, seg, reg)              \
    static UINT32 name() {                  \
        const UINT32 disp = fetch_sb();     \
        ea_seg_##seg();                     \
        return CPU_##reg + disp;            \
    }
#define EA32D32(name, seg, reg)             \
    static UINT32 name() {                  \
        const UINT32 disp = fetch_d();      \
        ea_seg_##seg();                     \
        return CPU_##reg + disp;            \
    }

// There is no plain EBP form: mod 0 with rm 5 means a bare disp32, and rm 4 leads to a SIB byte in
// all three mods.
EA32(ea32_eax, ds, EAX)
EA32(ea32_ecx, ds, ECX)
EA32(ea32_edx, ds, EDX)
EA32(ea32_ebx, ds, EBX)
static UINT32 ea32_disp32() {
    const UINT32 disp = fetch_d();
    // This form has no base register, so DS applies although its rm value is that of EBP.
    ea_seg_ds();
    return disp;
}
EA32(ea32_esi, ds, ESI)
EA32(ea32_edi, ds, EDI)

EA32D8(ea32_eax_disp8, ds, EAX)
EA32D8(ea32_ecx_disp8, ds, ECX)
EA32D8(ea32_edx_disp8, ds, EDX)
EA32D8(ea32_ebx_disp8, ds, EBX)
EA32D8(ea32_ebp_disp8, ss, EBP)
EA32D8(ea32_esi_disp8, ds, ESI)
EA32D8(ea32_edi_disp8, ds, EDI)

EA32D32(ea32_eax_disp32, ds, EAX)
EA32D32(ea32_ecx_disp32, ds, ECX)
EA32D32(ea32_edx_disp32, ds, EDX)
EA32D32(ea32_ebx_disp32, ds, EBX)
EA32D32(ea32_ebp_disp32, ss, EBP)
EA32D32(ea32_esi_disp32, ds, ESI)
EA32D32(ea32_edi_disp32, ds, EDI)

static const CALC_EA_FN c_ea32_dst_tbl[24] = {
    ea32_eax,        ea32_ecx,        ea32_edx,        ea32_ebx,        ea32_sib,        ea32_disp32,
    ea32_esi,        ea32_edi,        ea32_eax_disp8,  ea32_ecx_disp8,  ea32_edx_disp8,  ea32_ebx_disp8,
    ea32_sib_disp8,  ea32_ebp_disp8,  ea32_esi_disp8,  ea32_edi_disp8,  ea32_eax_disp32, ea32_ecx_disp32,
    ea32_edx_disp32, ea32_ebx_disp32, ea32_sib_disp32, ea32_ebp_disp32, ea32_esi_disp32, ea32_edi_disp32,
};

void resolve_init() {
    for (int m = 0; m < 0x100; m++) {
        // With mod 3 the operand is a register.
        if (m >= 0xc0) {
            calc_ea_dst_tbl[m] = ea_nop;
            calc_ea32_dst_tbl[m] = ea_nop;
        } else {
            // Mod and rm form the index and the reg field in bits 3-5 is dropped. 0x46 has mod 1
            // and rm 6, giving 8 + 6 = 14: ea_bp_disp8 or ea32_esi_disp8. The largest result is
            // 23, the last slot of the source tables.
            const int i = ((m >> 6) << 3) + (m & 7);
            calc_ea_dst_tbl[m] = c_ea_dst_tbl[i];
            calc_ea32_dst_tbl[m] = c_ea32_dst_tbl[i];
        }
    }
}
