// MUL, IMUL, DIV and IDIV.

#include "cpu386/ia32/cpu.h"
#include "cpu386/ia32/instructions/handlers.h"

// Multiplies and divides the accumulator or a general register by a register or memory operand.
// The src helpers charge clocks and return the operand zero-extended, and signed handlers
// reinterpret it at its own width. Products are formed wide enough to keep their upper part, which
// decides CF and OF through mul_flags. Divisions check for a zero divisor and a quotient that does
// not fit before writing any register, so #DE leaves the dividend intact.
static inline UINT32 src_eb(UINT32 op, int regclk, int memclk) {
    if (op >= 0xc0) {
        CPU_WORKCLOCK(regclk);
        return *reg8_b20[op];
    }
    CPU_WORKCLOCK(memclk);
    // Forming the address also chooses the segment, so it needs its own statement ahead of the
    // read of CPU_INST_SEGREG.
    const UINT32 madr = calc_ea_dst(op);
    return cpu_vmemoryread_b(CPU_INST_SEGREG, madr);
}
static inline UINT32 src_ew(UINT32 op, int regclk, int memclk) {
    if (op >= 0xc0) {
        CPU_WORKCLOCK(regclk);
        return *reg16_b20[op];
    }
    CPU_WORKCLOCK(memclk);
    const UINT32 madr = calc_ea_dst(op);
    return cpu_vmemoryread_w(CPU_INST_SEGREG, madr);
}
static inline UINT32 src_ed(UINT32 op, int regclk, int memclk) {
    if (op >= 0xc0) {
        CPU_WORKCLOCK(regclk);
        return *reg32_b20[op];
    }
    CPU_WORKCLOCK(memclk);
    const UINT32 madr = calc_ea_dst(op);
    return cpu_vmemoryread_d(CPU_INST_SEGREG, madr);
}

// CF and OF both follow the overflow value; SF, ZF, AF and PF are kept.
static inline void mul_flags(UINT32 ov) {
    // Any nonzero value counts as overflow, so callers pass the excess bits without reducing them
    // to 0 or 1.
    CPU_OV = ov;
    CPU_FLAGL = (UINT8)((CPU_FLAGL & 0xd4) | (ov ? C_FLAG : 0));
}

// ---- multiplication ---------------------------------------------------------------

void MUL_ALEb(UINT32 op) {
    const UINT32 s = src_eb(op, 13, 16);
    const UINT32 r = CPU_AL * s;
    // Overflow means AH is nonzero: 16 * 16 = 0100h sets both flags, 15 * 17 = 00FFh clears them.
    mul_flags(r >> 8);
    CPU_AX = (UINT16)r;
}
void MUL_AXEw(UINT32 op) {
    const UINT32 s = src_ew(op, 21, 24);
    const UINT32 r = CPU_AX * s;
    mul_flags(r >> 16);
    CPU_AX = (UINT16)r;
    CPU_DX = (UINT16)(r >> 16);
}
void MUL_EAXEd(UINT32 op) {
    const UINT32 s = src_ed(op, 21, 24);
    // One factor is widened before multiplying; otherwise the upper dword would be lost.
    const UINT64 r = (UINT64)CPU_EAX * s;
    mul_flags((UINT32)(r >> 32));
    CPU_EAX = (UINT32)r;
    CPU_EDX = (UINT32)(r >> 32);
}

// The bias moves the range -32768 to 32767 onto 0 to FFFFh, so upper bits remain only if the
// product does not fit. 32767 gives FFFFh and thus 0; 32768 gives 10000h, an overflow.
static inline UINT32 imul16_ov(SINT32 r) { return ((UINT32)r + 0x8000) & 0xffff0000; }
// The same bias at 32 bits: the upper dword is zero exactly when the product fits a signed dword.
static inline UINT32 imul32_ov(SINT64 r) { return (UINT32)(((UINT64)r + 0x80000000ull) >> 32); }

void IMUL_ALEb(UINT32 op) {
    const UINT32 s = src_eb(op, 13, 16);
    const SINT32 r = (SINT32)(SINT8)CPU_AL * (SINT32)(SINT8)s;
    // For bytes, -1 * -128 = 128 becomes 100h after the bias and sets the flags, although AX holds
    // the full product.
    mul_flags(((UINT32)r + 0x80) & 0xffffff00);
    CPU_AX = (UINT16)r;
}
void IMUL_AXEw(UINT32 op) {
    const UINT32 s = src_ew(op, 21, 24);
    const SINT32 r = (SINT32)(SINT16)CPU_AX * (SINT32)(SINT16)s;
    mul_flags(imul16_ov(r));
    CPU_AX = (UINT16)r;
    CPU_DX = (UINT16)((UINT32)r >> 16);
}
void IMUL_EAXEd(UINT32 op) {
    const UINT32 s = src_ed(op, 21, 24);
    const SINT64 r = (SINT64)(SINT32)CPU_EAX * (SINT64)(SINT32)s;
    mul_flags(imul32_ov(r));
    CPU_EAX = (UINT32)r;
    CPU_EDX = (UINT32)((UINT64)r >> 32);
}

void IMUL_GwEw() {
    const UINT32 op = fetch_b();
    const UINT32 s = src_ew(op, 21, 27);
    // The reg field is both factor and destination. Only the low word is kept: 300 * 300 = 15F90h
    // stores 5F90h and sets CF and OF.
    const SINT32 r = (SINT32)(SINT16)*reg16_b53[op] * (SINT32)(SINT16)s;
    mul_flags(imul16_ov(r));
    *reg16_b53[op] = (UINT16)r;
}
void IMUL_GdEd() {
    const UINT32 op = fetch_b();
    const UINT32 s = src_ed(op, 21, 27);
    const SINT64 r = (SINT64)(SINT32)*reg32_b53[op] * (SINT64)(SINT32)s;
    mul_flags(imul32_ov(r));
    *reg32_b53[op] = (UINT32)r;
}

static inline void imul3_w(UINT32 op, UINT32 s, UINT32 imm) {
    // Only the low word of the immediate is used, so byte and word forms can share this once the
    // byte has been sign-extended.
    const SINT32 r = (SINT32)(SINT16)s * (SINT32)(SINT16)imm;
    mul_flags(imul16_ov(r));
    *reg16_b53[op] = (UINT16)r;
}
static inline void imul3_d(UINT32 op, UINT32 s, UINT32 imm) {
    const SINT64 r = (SINT64)(SINT32)s * (SINT64)(SINT32)imm;
    mul_flags(imul32_ov(r));
    *reg32_b53[op] = (UINT32)r;
}

void IMUL_GwEwIb() {
    const UINT32 op = fetch_b();
    const UINT32 s = src_ew(op, 21, 24);
    // The operand is read first because its address bytes precede the immediate in the instruction
    // stream.
    imul3_w(op, s, fetch_sb());
}
void IMUL_GwEwIw() {
    const UINT32 op = fetch_b();
    const UINT32 s = src_ew(op, 21, 24);
    imul3_w(op, s, fetch_w());
}
void IMUL_GdEdIb() {
    const UINT32 op = fetch_b();
    const UINT32 s = src_ed(op, 21, 24);
    imul3_d(op, s, fetch_sb());
}
void IMUL_GdEdId() {
    const UINT32 op = fetch_b();
    const UINT32 s = src_ed(op, 21, 24);
    imul3_d(op, s, fetch_d());
}

// ---- division ------------------------------------------------------------------------

// A family-4 identity inverts AF after every division.
static inline void div_flags() {
    // This toggles the flag rather than setting it, so a second division restores AF.
    if (i386cpuid.cpu_family == 4) CPU_FLAGL ^= A_FLAG;
}

void DIV_ALEb(UINT32 op) {
    const UINT32 s = src_eb(op, 17, 25);
    const UINT32 d = CPU_AX;
    // The quotient fits a byte exactly when the dividend is below s * 256. For s = 2, 511 gives
    // 255 remainder 1, while 512 would give 256 and raises #DE.
    if (s == 0 || d >= (s << 8)) EXCEPTION(DE_EXCEPTION, 0);
    // AL and AH are parts of AX, so both results come from the copied dividend, not from the
    // register being overwritten.
    CPU_AL = (UINT8)(d / s);
    CPU_AH = (UINT8)(d % s);
    div_flags();
}
void DIV_AXEw(UINT32 op) {
    const UINT32 s = src_ew(op, 17, 25);
    const UINT32 d = ((UINT32)CPU_DX << 16) | CPU_AX;
    if (s == 0 || d >= (s << 16)) EXCEPTION(DE_EXCEPTION, 0);
    CPU_AX = (UINT16)(d / s);
    CPU_DX = (UINT16)(d % s);
    div_flags();
}
void DIV_EAXEd(UINT32 op) {
    const UINT32 s = src_ed(op, 17, 25);
    // Comparing the upper dword with the divisor is the same limit as d >= s * 2^32, without a
    // shift that would overflow 32 bits.
    if (s == 0 || CPU_EDX >= s) EXCEPTION(DE_EXCEPTION, 0);
    const UINT64 d = ((UINT64)CPU_EDX << 32) | CPU_EAX;
    CPU_EAX = (UINT32)(d / s);
    CPU_EDX = (UINT32)(d % s);
    div_flags();
}

// The quotient is formed in a wider type, so INT_MIN / -1 never reaches the
// host's division.
void IDIV_ALEb(UINT32 op) {
    const UINT32 s = src_eb(op, 17, 25);
    const SINT32 divisor = (SINT8)s;
    if (divisor == 0) EXCEPTION(DE_EXCEPTION, 0);
    const SINT32 d = (SINT16)CPU_AX;
    const SINT32 q = d / divisor;
    // The range is asymmetric: -256 / 2 = -128 is accepted, 128 / 1 is not.
    if (q < -128 || q > 127) EXCEPTION(DE_EXCEPTION, 0);
    CPU_AL = (UINT8)q;
    // C++ division truncates toward zero, so the remainder takes the dividend's sign: -7 / 2 gives
    // -3 remainder -1.
    CPU_AH = (UINT8)(d % divisor);
    div_flags();
}
void IDIV_AXEw(UINT32 op) {
    const UINT32 s = src_ew(op, 17, 25);
    const SINT64 divisor = (SINT16)s;
    const UINT32 dw = ((UINT32)CPU_DX << 16) | CPU_AX;
    // Rejecting the smallest dividend early loses no valid case: even divided by -32768 it gives
    // 65536, beyond a word.
    if (divisor == 0 || dw == 0x80000000u) EXCEPTION(DE_EXCEPTION, 0);
    const SINT64 d = (SINT32)dw;
    const SINT64 q = d / divisor;
    if (q < -32768 || q > 32767) EXCEPTION(DE_EXCEPTION, 0);
    CPU_AX = (UINT16)q;
    CPU_DX = (UINT16)(d % divisor);
    div_flags();
}
void IDIV_EAXEd(UINT32 op) {
    const UINT32 s = src_ed(op, 17, 25);
    const SINT64 divisor = (SINT32)s;
    const UINT64 dq = ((UINT64)CPU_EDX << 32) | CPU_EAX;
    // Here the dividend already fills the widest type used, so -2^63 / -1 would overflow the host
    // division and must be excluded first. No dword divisor brings this dividend into range.
    if (divisor == 0 || dq == 0x8000000000000000ull) EXCEPTION(DE_EXCEPTION, 0);
    const SINT64 d = (SINT64)dq;
    const SINT64 q = d / divisor;
    // The cast comes before the negation because 0x80000000 is unsigned, and negating it at 32
    // bits would give a positive bound.
    if (q < -(SINT64)0x80000000 || q > 0x7fffffff) EXCEPTION(DE_EXCEPTION, 0);
    CPU_EAX = (UINT32)q;
    CPU_EDX = (UINT32)(d % divisor);
    div_flags();
}
