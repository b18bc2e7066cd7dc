// ModR/M memory operands: the 24 address forms and the descriptor lookup.
#include "i286c.h"

namespace {

// Turns the mod and rm fields of a ModR/M byte into a 16-bit offset, a linear address, or an
// offset with its segment base. The offset functions fetch their own displacement, so a call moves
// IP past it and must happen exactly once per instruction. UINT16 results make offsets wrap at
// 64K. A separate lookup reads the base of a segment out of a descriptor table.
inline UINT16 d8(void)
{
    return static_cast<UINT16>(static_cast<SINT8>(i286_fetch8()));
}

UINT16 ea_bx_si(void) { return CPU_BX + CPU_SI; }
UINT16 ea_bx_di(void) { return CPU_BX + CPU_DI; }
UINT16 ea_bp_si(void) { return CPU_BP + CPU_SI; }
UINT16 ea_bp_di(void) { return CPU_BP + CPU_DI; }
UINT16 ea_si(void) { return CPU_SI; }
UINT16 ea_di(void) { return CPU_DI; }
UINT16 ea_d16(void) { return i286_fetch16(); }
UINT16 ea_bx(void) { return CPU_BX; }

UINT16 ea_bx_si_d8(void) { return CPU_BX + CPU_SI + d8(); }
UINT16 ea_bx_di_d8(void) { return CPU_BX + CPU_DI + d8(); }
UINT16 ea_bp_si_d8(void) { return CPU_BP + CPU_SI + d8(); }
UINT16 ea_bp_di_d8(void) { return CPU_BP + CPU_DI + d8(); }
UINT16 ea_si_d8(void) { return CPU_SI + d8(); }
UINT16 ea_di_d8(void) { return CPU_DI + d8(); }
UINT16 ea_bp_d8(void) { return CPU_BP + d8(); }
UINT16 ea_bx_d8(void) { return CPU_BX + d8(); }

UINT16 ea_bx_si_d16(void) { return CPU_BX + CPU_SI + i286_fetch16(); }
UINT16 ea_bx_di_d16(void) { return CPU_BX + CPU_DI + i286_fetch16(); }
UINT16 ea_bp_si_d16(void) { return CPU_BP + CPU_SI + i286_fetch16(); }
UINT16 ea_bp_di_d16(void) { return CPU_BP + CPU_DI + i286_fetch16(); }
UINT16 ea_si_d16(void) { return CPU_SI + i286_fetch16(); }
UINT16 ea_di_d16(void) { return CPU_DI + i286_fetch16(); }
UINT16 ea_bp_d16(void) { return CPU_BP + i286_fetch16(); }
UINT16 ea_bx_d16(void) { return CPU_BX + i286_fetch16(); }

typedef UINT16 (*EAOFS)(void);

// Indexed by mod * 8 + rm.
constexpr EAOFS ea_ofs[24] = {
    ea_bx_si, ea_bx_di, ea_bp_si, ea_bp_di, ea_si, ea_di, ea_d16, ea_bx,
    ea_bx_si_d8, ea_bx_di_d8, ea_bp_si_d8, ea_bp_di_d8, ea_si_d8, ea_di_d8, ea_bp_d8, ea_bx_d8,
    ea_bx_si_d16, ea_bx_di_d16, ea_bp_si_d16, ea_bp_di_d16, ea_si_d16, ea_di_d16, ea_bp_d16, ea_bx_d16,
};

// true: the form is based on BP and takes the SS base.
constexpr bool ea_ss[24] = {
    false, false, true, true, false, false, false, false,
    false, false, true, true, false, false, true, false,
    false, false, true, true, false, false, true, false,
};

// Moves mod from bits 6-7 to bits 3-4 and adds rm: 46h gives 8 + 6 = 14, the BP + d8 form. The
// caller must have ruled out mod 3, which would give 24 or more and run past the tables.
inline UINT ea_index(UINT op)
{
    return ((op >> 3) & 0x18) | (op & 7);
}

} // namespace

UINT32 calc_ea_dst(UINT op)
{
    const UINT n = ea_index(op);
    const UINT32 base = ea_ss[n] ? CPU_SS_FIX : CPU_DS_FIX;
    return base + ea_ofs[n]();
}

UINT16 calc_lea(UINT op)
{
    // No segment base is added and memory is not read; _esc uses the call just to step over a
    // displacement.
    return ea_ofs[ea_index(op)]();
}

// Base and offset stay apart so that the caller can wrap offset + 2 at 64K before adding the base.
UINT16 calc_a(UINT op, UINT32 *seg)
{
    const UINT n = ea_index(op);
    *seg = ea_ss[n] ? CPU_SS_FIX : CPU_DS_FIX;
    return ea_ofs[n]();
}

UINT32 i286c_selector(UINT sel)
{
    // Bit 2 of the selector chooses the local table, and the low three bits are masked off to give
    // a byte offset: 002Ch reads the local table at 28h.
    const I286DTR &table = (sel & 4) ? CPU_LDTRC : CPU_GDTR;
    const UINT32 base = table.base + (static_cast<UINT32>(table.base24) << 16);
    const UINT32 desc = base + (sel & 0xfff8);
    // The 24-bit base is split in the descriptor, with its low word at offset 2 and its top byte
    // at offset 4.
    const UINT32 lo = memp_read16(desc + 2);
    return lo + (static_cast<UINT32>(memp_read8(desc + 4)) << 16);
}
