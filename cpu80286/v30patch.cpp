// The V30: the 80286 tables with the V30's own handlers patched in, and
// its run loop.
#include "i286c_ops.h"

#include "io/dmac.h"

I286OP v30op[256];
I286OP v30op_repe[256];
I286OP v30op_repne[256];

namespace {

// These start as copies of the 80286 group tables; v30cinit() then replaces entries 6 and 7, the
// two divisions.
I286OPEA v30ope0xf6_table[8];
I286OPEA v30ope0xf7_table[8];

// V30 shift counts: entry i (1-255) = ((i - 1) mod N) + 1.
template <UINT N>
constexpr std::array<UINT8, 256> rotatebase(void)
{
    std::array<UINT8, 256> t{};
    // Entry 0 stays 0, so a zero count still means no shift. For N = 9, counts 1 to 9 map to
    // themselves, 10 gives 1 and 18 gives 9; a nonzero count never becomes 0.
    for (UINT i = 1; i < 256; i++) {
        t[i] = static_cast<UINT8>(((i - 1) % N) + 1);
    }
    return t;
}

constexpr std::array<UINT8, 256> rotatebase16 = rotatebase<16>();
constexpr std::array<UINT8, 256> rotatebase17 = rotatebase<17>();
constexpr std::array<UINT8, 256> rotatebase09 = rotatebase<9>();

// Each prefix handler goes on in the table it was reached from. For F3 26 A4, v30_repe() leads to
// v30op_repe, whose 26 entry stays in v30op_repe; going on in v30op would lose the repeat.
void v30segprefix_es(void) { i286_segprefix(CPU_ES_BASE, v30op); }
void v30segprefix_cs(void) { i286_segprefix(CPU_CS_BASE, v30op); }
void v30segprefix_ss(void) { i286_segprefix(CPU_SS_BASE, v30op); }
void v30segprefix_ds(void) { i286_segprefix(CPU_DS_BASE, v30op); }
void v30repe_segprefix_es(void) { i286_segprefix(CPU_ES_BASE, v30op_repe); }
void v30repe_segprefix_cs(void) { i286_segprefix(CPU_CS_BASE, v30op_repe); }
void v30repe_segprefix_ss(void) { i286_segprefix(CPU_SS_BASE, v30op_repe); }
void v30repe_segprefix_ds(void) { i286_segprefix(CPU_DS_BASE, v30op_repe); }
void v30repne_segprefix_es(void) { i286_segprefix(CPU_ES_BASE, v30op_repne); }
void v30repne_segprefix_cs(void) { i286_segprefix(CPU_CS_BASE, v30op_repne); }
void v30repne_segprefix_ss(void) { i286_segprefix(CPU_SS_BASE, v30op_repne); }
void v30repne_segprefix_ds(void) { i286_segprefix(CPU_DS_BASE, v30op_repne); }

void v30_repne(void)
{
    i286_prefix(v30op_repne);
}

void v30_repe(void)
{
    i286_prefix(v30op_repe);
}

// The V30 pushes SP after the decrement.
void v30push_sp(void)
{
    I286_CLOCK(3);
    // The store uses the new SP as both address and value: with SP = 0100h, the word 00FEh goes to
    // SS:00FEh.
    CPU_SP -= 2;
    i286_wr16(CPU_SS_BASE + CPU_SP, CPU_SP);
}

void v30_reserved(void)
{
    I286_CLOCK(2);
}

// Any segment register, CS included; the base is always value x 16.
void v30mov_seg_ea(void)
{
    const UINT op = i286_fetch8();
    const UINT16 sel = i286_src_ea<UINT16>(op, 2, 5);
    const UINT n = (op >> 3) & 3;
    i286core.s.sreg[n] = sel;
    i286core.s.sbase[n] = static_cast<UINT32>(sel) << 4;
    // SS and DS have a second base, which v30_xlat() reads through for DS; it must follow, or
    // later accesses would use the old segment. On x86 a load of SS also holds off interrupts for
    // one instruction, so that SP can be set with it.
    if (n == 2) {
        CPU_SS_FIX = CPU_SS_BASE;
        i286_onemore();
    } else if (n == 3) {
        CPU_DS_FIX = CPU_DS_BASE;
    }
}

void v30_pushf(void)
{
    I286_CLOCK(3);
    // The top four flag bits read as ones on the V30; programs test them to tell processors apart.
    i286_push(static_cast<UINT16>(i286_getflags() | 0xf000));
}

void v30_popf(void)
{
    I286_CLOCK(5);
    const UINT16 w = i286_pop();
    i286_setflags(w);
    CPU_FLAG |= 0x0002;
    // v30c() picks its loop once per call, so a trap flag set by the popped word needs the slice
    // to end before the tracing loop can take over.
    i286_breakslice();
}

void v30_sahf(void)
{
    I286_CLOCK(2);
    i286_setflagl(static_cast<UINT8>(CPU_AH | 0x02));
}

void v30_lahf(void)
{
    I286_CLOCK(2);
    CPU_AH = static_cast<UINT8>(CPU_FLAG | 0x02);
}

void v30_iret(void)
{
    CPU_IP = i286_pop();
    CPU_CS = i286_pop();
    CPU_CS_BASE = static_cast<UINT32>(CPU_CS) << 4;
    i286_setflags(i286_pop());
    CPU_FLAG |= 0x0002;
    I286_CLOCK(31);
    if (i286c_intdeliverable()) {
        i286_breakslice();
    }
}

// AAM and AAD always use base 10; the immediate byte is skipped.
void v30_aam(void)
{
    I286_CLOCK(16);
    CPU_IP++;
    const UINT al = CPU_AL;
    // AL = 63 gives AH = 6 and AL = 3. The divisor is fixed, so no divide error can arise. Z comes
    // from the whole of AX and P from AL; AH is at most 25, so S ends up clear.
    CPU_AH = static_cast<UINT8>(al / 10);
    CPU_AL = static_cast<UINT8>(al % 10);
    i286_setflagl(static_cast<UINT8>((CPU_FLAG & (C_FLAG | A_FLAG | 0x2a)) | (CPU_AH & S_FLAG) |
                                   (CPU_AX ? 0 : Z_FLAG) | (iflags[CPU_AL] & P_FLAG)));
}

void v30_aad(void)
{
    I286_CLOCK(14);
    CPU_IP++;
    // AH = 6 and AL = 3 give 63. The sum is cut to eight bits, so AH = 30 and AL = 0 give 300 -
    // 256 = 44.
    CPU_AL = static_cast<UINT8>(CPU_AL + CPU_AH * 10);
    CPU_AH = 0;
    i286_setflagl(static_cast<UINT8>((CPU_FLAG & ~(S_FLAG | Z_FLAG | P_FLAG)) | (iflags[CPU_AL] & (S_FLAG | Z_FLAG | P_FLAG))));
}

void v30_xlat(void)
{
    I286_CLOCK(5);
    CPU_AL = i286_rd8(CPU_DS_FIX + static_cast<UINT16>(CPU_BX + CPU_AL));
}

// ---- shifts with V30 counts ---------------------------------------------------

inline UINT v30count8(UINT func, UINT c)
{
    // func below 2 is a plain rotate, 2 and 3 rotate through carry, the rest are shifts. Eight
    // bits and the carry make nine positions, so a rotate through carry by 20 becomes one by 2. A
    // shift by 9 gives the same result as any larger one.
    if (func < 2) {
        return rotatebase16[c];
    }
    if (func < 4) {
        return rotatebase09[c];
    }
    return (c < 9) ? c : 9;
}

inline UINT v30count16(UINT func, UINT c)
{
    if (func < 2) {
        return rotatebase16[c];
    }
    if (func < 4) {
        return rotatebase17[c];
    }
    return (c < 17) ? c : 17;
}

void v30shift_ea8_data8(void) { i286_shift_ea_n<UINT8, true, v30count8>(); }
void v30shift_ea16_data8(void) { i286_shift_ea_n<UINT16, true, v30count16>(); }
void v30shift_ea8_cl(void) { i286_shift_ea_n<UINT8, false, v30count8>(); }
void v30shift_ea16_cl(void) { i286_shift_ea_n<UINT16, false, v30count16>(); }

// ---- division: the error returns to the next instruction ------------------------

#define V30_DIV(name, width, fn, rc, mc)                                             \
    void name(UINT op)                                                               \
    {                                                                                \
        if (!fn(i286_src_ea<UINT##width>(op, rc, mc))) {                             \
            i286c_intnum(0, CPU_IP);                                                 \
        }                                                                            \
    }

// A false return from fn raises interrupt 0. CPU_IP is read after i286_src_ea() has taken in the
// operand's bytes, so it points past the division; an 80286 would return to the division itself.
V30_DIV(v30_div_ea8, 8, i286_div8, 14, 17)
V30_DIV(v30_idiv_ea8, 8, i286_idiv8, 17, 20)
V30_DIV(v30_div_ea16, 16, i286_div16, 22, 25)
V30_DIV(v30_idiv_ea16, 16, i286_idiv16, 25, 28)

void v30_ope0xf6(void)
{
    const UINT op = i286_fetch8();
    v30ope0xf6_table[(op >> 3) & 7](op);
}

void v30_ope0xf7(void)
{
    const UINT op = i286_fetch8();
    v30ope0xf7_table[(op >> 3) & 7](op);
}

struct V30PATCH {
    UINT8 opcode;
    I286OP proc;
};

// Handlers common to all three V30 tables.
constexpr V30PATCH v30patch_common[] = {
    {0x54, v30push_sp},
    {0x63, v30_reserved},
    {0x64, v30_reserved},
    {0x65, v30_reserved},
    {0x66, v30_reserved},
    {0x67, v30_reserved},
    {0x8e, v30mov_seg_ea},
    {0x9c, v30_pushf},
    {0x9d, v30_popf},
    {0x9e, v30_sahf},
    {0x9f, v30_lahf},
    {0xc0, v30shift_ea8_data8},
    {0xc1, v30shift_ea16_data8},
    {0xcf, v30_iret},
    {0xd2, v30shift_ea8_cl},
    {0xd3, v30shift_ea16_cl},
    {0xd4, v30_aam},
    {0xd5, v30_aad},
    {0xd6, v30_xlat},
    {0xf2, v30_repne},
    {0xf3, v30_repe},
    {0xf6, v30_ope0xf6},
    {0xf7, v30_ope0xf7},
};

constexpr V30PATCH v30patch_op[] = {
    {0x26, v30segprefix_es},
    {0x2e, v30segprefix_cs},
    {0x36, v30segprefix_ss},
    {0x3e, v30segprefix_ds},
};

constexpr V30PATCH v30patch_repe[] = {
    {0x26, v30repe_segprefix_es},
    {0x2e, v30repe_segprefix_cs},
    {0x36, v30repe_segprefix_ss},
    {0x3e, v30repe_segprefix_ds},
};

constexpr V30PATCH v30patch_repne[] = {
    {0x26, v30repne_segprefix_es},
    {0x2e, v30repne_segprefix_cs},
    {0x36, v30repne_segprefix_ss},
    {0x3e, v30repne_segprefix_ds},
};

template <size_t N>
void patch(I286OP *table, const V30PATCH (&list)[N])
{
    for (const V30PATCH &p : list) {
        table[p.opcode] = p.proc;
    }
}

inline void exec1(void)
{
    v30op[i286_fetch8()]();
}

} // namespace

void v30cinit(void)
{
    // The 80286 tables must be filled before this runs, and the copies must come before the
    // patches, or they would wipe them out. Opcode 0 is in no patch list, so v30op[0] turns
    // non-null with the copy; v30c() and v30c_step() take that as the sign that the tables are
    // ready.
    std::memcpy(v30op, i286op, sizeof(v30op));
    std::memcpy(v30op_repe, i286op_repe, sizeof(v30op_repe));
    std::memcpy(v30op_repne, i286op_repne, sizeof(v30op_repne));
    for (I286OP *table : {v30op, v30op_repe, v30op_repne}) {
        patch(table, v30patch_common);
    }
    patch(v30op, v30patch_op);
    patch(v30op_repe, v30patch_repe);
    patch(v30op_repne, v30patch_repne);
    std::memcpy(v30ope0xf6_table, c_ope0xf6_table, sizeof(v30ope0xf6_table));
    std::memcpy(v30ope0xf7_table, c_ope0xf7_table, sizeof(v30ope0xf7_table));
    v30ope0xf6_table[6] = v30_div_ea8;
    v30ope0xf6_table[7] = v30_idiv_ea8;
    v30ope0xf7_table[6] = v30_div_ea16;
    v30ope0xf7_table[7] = v30_idiv_ea16;
}

void v30c(void)
{
    // a reset or a state load may have selected the V30 after start-up
    if (!v30op[0]) {
        v30cinit();
    }
    // The loop is chosen once per call, and each runs at least one instruction, even with no
    // clocks left. The tracing loop looks at CPU_TRAP again after the instruction, which may have
    // cleared it.
    if (CPU_TRAP) {
        do {
            exec1();
            if (CPU_TRAP) {
                i286c_interrupt(1);
            }
            dmav30();
        } while (CPU_REMAINCLOCK > 0);
    } else if (dmac.working) {
        do {
            exec1();
            dmav30();
        } while (CPU_REMAINCLOCK > 0);
    } else {
        do {
            exec1();
        } while (CPU_REMAINCLOCK > 0);
    }
}

void v30c_step(void)
{
    if (!v30op[0]) {
        v30cinit();
    }
    // During execution overflow lives in CPU_OV, apart from CPU_FLAG. It is taken out before the
    // instruction and merged back after it, so CPU_FLAG is complete between steps.
    CPU_OV = CPU_FLAG & O_FLAG;
    CPU_FLAG &= ~O_FLAG;
    exec1();
    CPU_FLAG = static_cast<UINT16>((CPU_FLAG & ~O_FLAG) | (CPU_OV ? O_FLAG : 0));
    dmav30();
}

void v30c_initreg(void)
{
    // CS and its base must agree: f0000h + fff0h = ffff0h, the reset address. The mask keeps 20
    // address bits, so 100000h wraps to 0.
    CPU_CS = 0xf000;
    CPU_CS_BASE = 0xf0000;
    CPU_IP = 0xfff0;
    CPU_FLAG = 0xf002;
    CPU_ADRSMASK = 0xfffff;
}
