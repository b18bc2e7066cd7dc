// ROL, ROR, RCL, RCR, SHL, SHR, SAR, SHLD and SHRD.

#include "cpu386/ia32/cpu.h"
#include "cpu386/ia32/instructions/alu.h"
#include "cpu386/ia32/instructions/handlers.h"

// Value mask and sign bit of a W-bit operand held in a UINT32. The 32-bit mask is spelled out
// because 1u << 32 is undefined.
template <unsigned W> struct Width {
    static constexpr UINT32 mask = (W == 32) ? 0xffffffffu : ((1u << W) - 1);
    static constexpr UINT32 msb = 1u << (W - 1);
};

template <unsigned W> static inline UINT8 szp(UINT32 r) {
    if constexpr (W == 8) return iflags[r & 0xff];
    else if constexpr (W == 16) return szpflag_w[r & 0xffff];
    else return szp32(r);
}

// Rotates affect only CF and OF, so SF, ZF, AF and PF must survive. Only bit 0 of cf counts, which
// lets callers pass a shifted value unmasked.
static inline void set_cf_only(UINT32 cf) { CPU_FLAGL = (UINT8)((CPU_FLAGL & ~C_FLAG) | (cf & 1)); }

// ---- shifts -------------------------------------------------------------------------

template <unsigned W> static inline UINT32 do_shl(UINT32 d, UINT32 c) {
    // The count is taken modulo 32 at each width, so a byte can be shifted by more than 8, and a
    // count of 33 acts as 1. A count that masks to 0 returns before any flag is touched.
    c &= 0x1f;
    if (c == 0) return d;
    // CF is the last bit shifted out, bit W - c of the operand: byte 0x81 with c = 1 gives CF 1
    // and result 0x02. Beyond c = W that bit is a zero, and the test keeps W - c from wrapping
    // below zero.
    const UINT32 cf = (c <= W) ? (d >> (W - c)) & 1 : 0;
    const UINT32 r = (c < 32) ? (d << c) & Width<W>::mask : 0;
    // OF reports a change of sign and is computed only for a count of 1; other counts keep the old
    // CPU_OV. The value is the sign bit in place, so overflow is any nonzero value, not just 1.
    if (c == 1) CPU_OV = (d ^ (d << 1)) & Width<W>::msb;
    CPU_FLAGL = (UINT8)(szp<W>(r) | cf | A_FLAG);
    return r;
}

// d must arrive zero-extended, because stray bits above W would move down into the result.
template <unsigned W> static inline UINT32 do_shr(UINT32 d, UINT32 c, bool by1) {
    c &= 0x1f;
    if (c == 0) return d;
    const UINT32 cf = (c <= W) ? (d >> (c - 1)) & 1 : 0;
    const UINT32 r = d >> c;
    if (c == 1) CPU_OV = d & Width<W>::msb;
    // by1 tells the one-bit opcode from a count of 1 in CL. Words and dwords set AF only for the
    // former, bytes for both.
    const UINT32 af = (W == 8 || by1) ? A_FLAG : 0;
    CPU_FLAGL = (UINT8)(szp<W>(r) | cf | af);
    return r;
}

template <unsigned W> static inline SINT32 sign_extend(UINT32 d) {
    if constexpr (W == 8) return (SINT8)d;
    else if constexpr (W == 16) return (SINT16)d;
    else return (SINT32)d;
}

template <unsigned W> static inline UINT32 do_sar(UINT32 d, UINT32 c, bool by1) {
    c &= 0x1f;
    if (c == 0) return d;
    // Widening the sign first makes counts beyond W work without a special case: byte 0x80 becomes
    // -128, a shift by 12 gives -1, masked to 0xff, and CF is 1.
    const SINT32 sd = sign_extend<W>(d);
    const UINT32 cf = (UINT32)(sd >> (c - 1)) & 1;
    const UINT32 r = (UINT32)(sd >> c) & Width<W>::mask;
    // An arithmetic shift by 1 cannot change the sign, so OF is cleared.
    if (c == 1) CPU_OV = 0;
    const UINT32 af = (W == 8 || by1) ? A_FLAG : 0;
    CPU_FLAGL = (UINT8)(szp<W>(r) | cf | af);
    return r;
}

// ---- rotates -------------------------------------------------------------------------

template <unsigned W> static inline UINT32 rotl(UINT32 d, UINT32 n) {
    n %= W;
    // Without this return, d >> (W - n) would shift a dword by 32, which is undefined.
    if (n == 0) return d;
    return ((d << n) | (d >> (W - n))) & Width<W>::mask;
}

template <unsigned W> static inline UINT32 do_rol(UINT32 d, UINT32 c) {
    c &= 0x1f;
    if (c == 0) return d;
    // Brings the count into 1..W, not 0..W-1: for a byte, 9 becomes 1 and 8 stays 8. A full turn
    // then moves nothing in rotl, yet CF and OF are still set from the result.
    const UINT32 places = (W == 32) ? c : ((c - 1) & (W - 1)) + 1;
    const UINT32 r = rotl<W>(d, places);
    // The last bit to leave at the top re-enters at bit 0, so CF can be read from the result.
    const UINT32 cf = r & 1;
    set_cf_only(cf);
    // Bytes get OF, the top bit xor CF, for each nonzero count; words and dwords get it for a
    // count of 1 and clear it otherwise.
    if (W == 8) CPU_OV = ((r >> 7) ^ cf) & 1;
    else CPU_OV = (c == 1) ? ((r >> (W - 1)) ^ cf) & 1 : 0;
    return r;
}

template <unsigned W> static inline UINT32 do_ror(UINT32 d, UINT32 c) {
    c &= 0x1f;
    if (c == 0) return d;
    const UINT32 places = (W == 32) ? c : ((c - 1) & (W - 1)) + 1;
    // Rotating right by n equals rotating left by W - n. Byte 0x01 by 1 turns left by 7 into 0x80,
    // and CF is the top bit, where the last bit arrived.
    const UINT32 r = rotl<W>(d, W - places);
    set_cf_only(r >> (W - 1));
    if (W == 8) CPU_OV = ((r >> 7) ^ (r >> 6)) & 1;
    else CPU_OV = (c == 1) ? ((r >> (W - 1)) ^ (r >> (W - 2))) & 1 : 0;
    return r;
}

template <unsigned W> static inline UINT32 do_rcl(UINT32 d, UINT32 c) {
    c &= 0x1f;
    if (c == 0) return d;
    UINT32 v = d;
    UINT32 cf = CPU_FLAGL & C_FLAG;
    // CF belongs to the ring, so a byte turns through 9 bits and a word through 17. Stepping bit
    // by bit needs no modulo: nine steps on a byte restore both v and CF.
    for (UINT32 i = 0; i < c; i++) {
        const UINT32 out = (v >> (W - 1)) & 1;
        v = ((v << 1) | cf) & Width<W>::mask;
        cf = out;
    }
    set_cf_only(cf);
    // After one step the top bit is old bit W - 2 and CF is old bit W - 1, so the wide forms can
    // take the same xor from d.
    if (W == 8) CPU_OV = ((v >> 7) ^ cf) & 1;
    else CPU_OV = (c == 1) ? ((d >> (W - 1)) ^ (d >> (W - 2))) & 1 : 0;
    return v;
}

template <unsigned W> static inline UINT32 do_rcr(UINT32 d, UINT32 c) {
    c &= 0x1f;
    if (c == 0) return d;
    // Kept apart from cf, which the loop overwrites: after one step the incoming carry is the new
    // top bit, and OF compares it with the old one.
    const UINT32 cfin = CPU_FLAGL & C_FLAG;
    UINT32 v = d;
    UINT32 cf = cfin;
    for (UINT32 i = 0; i < c; i++) {
        const UINT32 out = v & 1;
        v = (v >> 1) | (cf << (W - 1));
        cf = out;
    }
    set_cf_only(cf);
    if (W == 8) CPU_OV = ((v >> 7) ^ (v >> 6)) & 1;
    else CPU_OV = (c == 1) ? (cfin ^ (d >> (W - 1))) & 1 : 0;
    return v;
}

// ---- handler families --------------------------------------------------------------

// One operation in its register, memory and value-function forms, by 1 and by
// a count, for one width.
#define SHIFT_FORMS(OP, fn, sfx, W, T, rmw, by1expr, clexpr)                                       \
    UINT32 OP##sfx(UINT32 dst, void *) { return by1expr(dst); }                                    \
    UINT32 OP##CL##sfx(UINT32 dst, void *arg) { return clexpr(dst, rmw_val(arg)); }                 \
    void OP##_E##T(T##_TYPE *p) { *p = (T##_TYPE)by1expr(*p); }                                    \
    void OP##_E##T##_ext(UINT32 madr) { rmw(CPU_INST_SEGREG, madr, OP##sfx, nullptr); }             \
    void OP##_E##T##CL(T##_TYPE *p, UINT32 cl) { *p = (T##_TYPE)clexpr(*p, cl); }                   \
    void OP##_E##T##CL_ext(UINT32 madr, UINT32 cl) { rmw(CPU_INST_SEGREG, madr, OP##CL##sfx, rmw_arg(cl)); }

// SHIFT_FORMS pastes its width letter onto _TYPE, so one letter gives both the handler suffix and
// the operand type.
#define b_TYPE UINT8
#define w_TYPE UINT16
#define d_TYPE UINT32

// The S variants serve do_shr and do_sar, whose extra by1 argument is true for the one-bit opcodes
// and false for a count.
#define BY1(f, W) [](UINT32 d) { return f<W>(d, 1); }
#define BY1S(f, W) [](UINT32 d) { return f<W>(d, 1, true); }
#define BYC(f, W) [](UINT32 d, UINT32 c) { return f<W>(d, c); }
#define BYCS(f, W) [](UINT32 d, UINT32 c) { return f<W>(d, c, false); }

#define ALL_WIDTHS(OP, f, by1m, bycm)                                           \
    SHIFT_FORMS(OP, f, 1, 8, b, cpu_vmemory_RMW_b, by1m(f, 8), bycm(f, 8))      \
    SHIFT_FORMS(OP, f, 2, 16, w, cpu_vmemory_RMW_w, by1m(f, 16), bycm(f, 16))   \
    SHIFT_FORMS(OP, f, 4, 32, d, cpu_vmemory_RMW_d, by1m(f, 32), bycm(f, 32))

// Each use defines six functions per width. For ROL on bytes they are ROL1, ROLCL1, ROL_Eb,
// ROL_Eb_ext, ROL_EbCL and ROL_EbCL_ext; the _ext forms hand the first two to the memory
// read-modify-write as callbacks.
ALL_WIDTHS(ROL, do_rol, BY1, BYC)
ALL_WIDTHS(ROR, do_ror, BY1, BYC)
ALL_WIDTHS(RCL, do_rcl, BY1, BYC)
ALL_WIDTHS(RCR, do_rcr, BY1, BYC)
ALL_WIDTHS(SHL, do_shl, BY1, BYC)
ALL_WIDTHS(SHR, do_shr, BY1S, BYCS)
ALL_WIDTHS(SAR, do_sar, BY1S, BYCS)

// ---- SHLD and SHRD ---------------------------------------------------------------

struct SHxD_arg {
    // Both extra operands travel through the single void * of the callback. The struct lives on
    // the handler's stack for the length of the call.
    UINT32 src;
    UINT32 cl;
};

UINT32 SHLD2(UINT32 d, void *arg) {
    const SHxD_arg *a = static_cast<const SHxD_arg *>(arg);
    const UINT32 c = a->cl & 0x1f;
    // counts of 16 and more leave a word operand as it was
    if (c == 0 || c >= 16) return d;
    // The top of src fills the vacated bits: d = 0x1234, src = 0xabcd and c = 4 give 0x234a, and
    // CF is bit 12 of d, here 1.
    const UINT32 r = ((d << c) | (a->src >> (16 - c))) & 0xffff;
    CPU_OV = (c == 1) ? ((d >> 15) ^ (d >> 14)) & 1 : 0;
    CPU_FLAGL = (UINT8)(szpflag_w[r] | ((d >> (16 - c)) & 1) | A_FLAG);
    return r;
}

UINT32 SHLD4(UINT32 d, void *arg) {
    const SHxD_arg *a = static_cast<const SHxD_arg *>(arg);
    const UINT32 c = a->cl & 0x1f;
    // Besides keeping the flags, this return avoids a shift of src by 32, which is undefined.
    if (c == 0) return d;
    const UINT32 r = (d << c) | (a->src >> (32 - c));
    CPU_OV = (c == 1) ? ((d >> 31) ^ (d >> 30)) & 1 : 0;
    CPU_FLAGL = (UINT8)(szp32(r) | ((d >> (32 - c)) & 1));
    return r;
}

UINT32 SHRD2(UINT32 d, void *arg) {
    const SHxD_arg *a = static_cast<const SHxD_arg *>(arg);
    const UINT32 c = a->cl & 0x1f;
    const UINT32 s = a->src & 0xffff;
    if (c == 0) return d;
    UINT32 r, cf;
    if (c < 16) {
        r = (((s << 16) | d) >> c) & 0xffff;
        cf = (d >> (c - 1)) & 1;
        CPU_OV = (c == 1) ? ((s ^ (d >> 15)) & 1) : 0;
    } else {
        // From 16 on, d follows behind src: d = 0x1234, s = 0xabcd and c = 20 shift 0x1234abcd
        // right by 4 and leave 0x4abc, with CF from bit 3 of s.
        r = (((d << 16) | s) >> (c - 16)) & 0xffff;
        cf = (c == 16) ? (d >> 15) & 1 : (s >> (c - 17)) & 1;
        CPU_OV = (c == 17) ? ((s ^ (s >> 15)) & 1) : 0;
    }
    CPU_FLAGL = (UINT8)(szpflag_w[r] | cf | A_FLAG);
    return r;
}

UINT32 SHRD4(UINT32 d, void *arg) {
    const SHxD_arg *a = static_cast<const SHxD_arg *>(arg);
    const UINT32 c = a->cl & 0x1f;
    if (c == 0) return d;
    const UINT32 r = (d >> c) | (a->src << (32 - c));
    CPU_OV = (c == 1) ? ((a->src ^ (d >> 31)) & 1) : 0;
    CPU_FLAGL = (UINT8)(szp32(r) | ((d >> (c - 1)) & 1));
    return r;
}

// Reads the source register, charges, resolves a memory operand, then takes
// the count from the immediate or CL.
#define SHXD_W(name, vf, imm)                                                  \
    void name() {                                                              \
        const UINT32 op = fetch_b();                                           \
        SHxD_arg a;                                                            \
        a.src = *reg16_b53[op];                                                \
        if (op >= 0xc0) {                                                      \
            CPU_WORKCLOCK(3);                                                  \
            a.cl = (imm) ? fetch_b() : CPU_CL;                                 \
            UINT16 *p = reg16_b20[op];                                         \
            *p = (UINT16)vf(*p, &a);                                           \
        } else {                                                               \
            CPU_WORKCLOCK(7);                                                  \
            const UINT32 madr = calc_ea_dst(op);                               \
            a.cl = (imm) ? fetch_b() : CPU_CL;                                 \
            cpu_vmemory_RMW_w(CPU_INST_SEGREG, madr, vf, &a);                  \
        }                                                                      \
    }
// In the memory form the address is resolved before the immediate count is fetched, because
// displacement bytes precede it in the instruction stream; swapping the two would misread both.
#define SHXD_D(name, vf, imm)                                                  \
    void name() {                                                              \
        const UINT32 op = fetch_b();                                           \
        SHxD_arg a;                                                            \
        a.src = *reg32_b53[op];                                                \
        if (op >= 0xc0) {                                                      \
            CPU_WORKCLOCK(3);                                                  \
            a.cl = (imm) ? fetch_b() : CPU_CL;                                 \
            UINT32 *p = reg32_b20[op];                                         \
            *p = vf(*p, &a);                                                   \
        } else {                                                               \
            CPU_WORKCLOCK(7);                                                  \
            const UINT32 madr = calc_ea_dst(op);                               \
            a.cl = (imm) ? fetch_b() : CPU_CL;                                 \
            cpu_vmemory_RMW_d(CPU_INST_SEGREG, madr, vf, &a);                  \
        }                                                                      \
    }

SHXD_W(SHLD_EwGwIb, SHLD2, true)
SHXD_W(SHLD_EwGwCL, SHLD2, false)
SHXD_W(SHRD_EwGwIb, SHRD2, true)
SHXD_W(SHRD_EwGwCL, SHRD2, false)
SHXD_D(SHLD_EdGdIb, SHLD4, true)
SHXD_D(SHLD_EdGdCL, SHLD4, false)
SHXD_D(SHRD_EdGdIb, SHRD4, true)
SHXD_D(SHRD_EdGdCL, SHRD4, false)
