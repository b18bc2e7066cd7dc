// CMOVcc, MOVZX, MOVSX, CBW/CWDE/CWD/CDQ, BSWAP, XADD, CMPXCHG, CMPXCHG8B,
// IN and OUT.

#include "cpu386/ia32/cpu.h"
#include "cpu386/ia32/cpu_io.h"
#include "cpu386/ia32/instructions/alu.h"
#include "cpu386/ia32/instructions/handlers.h"
#include "cpu386/ia32/instructions/operand.h"

// ---- CMOVcc --------------------------------------------------------------------

// The source is read whatever the condition, so a bad operand faults either way.
template <typename T> static inline void cmov(bool take) {
    const UINT32 op = fetch_b();
    const T src = load_e<T>(op);
    // When the condition fails, the destination is not written at all, so it keeps all its bits.
    if (take) *Opnd<T>::reg(op) = src;
}

// The condition is evaluated in the call, before the ModR/M byte is fetched; the type argument
// sets the operand width.
#define CMOV(name, cond)                                      \
    void CMOV##name##_GwEw() { cmov<UINT16>(cond); }          \
    void CMOV##name##_GdEd() { cmov<UINT32>(cond); }

// Each use makes a word and a dword handler for one condition.
CMOV(O, cc_o())
CMOV(NO, !cc_o())
CMOV(C, cc_c())
CMOV(NC, !cc_c())
CMOV(Z, cc_z())
CMOV(NZ, !cc_z())
CMOV(NA, cc_na())
CMOV(A, !cc_na())
CMOV(S, cc_s())
CMOV(NS, !cc_s())
CMOV(P, cc_p())
CMOV(NP, !cc_p())
CMOV(L, cc_l())
CMOV(NL, !cc_l())
CMOV(LE, cc_le())
CMOV(NLE, !cc_le())

// ---- MOVZX and MOVSX -----------------------------------------------------------

void MOVZX_GwEb() {
    const UINT32 op = fetch_b();
    // Widening the unsigned byte to UINT32 fills the upper bits with zeros. The same ModR/M byte
    // then indexes the word table for the destination, so source and destination widths are chosen
    // separately.
    const UINT32 v = load_e<UINT8>(op);
    *reg16_b53[op] = (UINT16)v;
}
void MOVZX_GdEb() {
    const UINT32 op = fetch_b();
    const UINT32 v = load_e<UINT8>(op);
    *reg32_b53[op] = v;
}
void MOVZX_GdEw() {
    const UINT32 op = fetch_b();
    const UINT32 v = load_e<UINT16>(op);
    *reg32_b53[op] = v;
}
// The casts do the extension: v is cut to a signed byte, widened with its sign and then stored as
// unsigned. 0x80 becomes 0xff80, while 0x7f stays 0x007f.
void MOVSX_GwEb() {
    const UINT32 op = fetch_b();
    const UINT32 v = load_e<UINT8>(op);
    *reg16_b53[op] = (UINT16)(SINT16)(SINT8)v;
}
void MOVSX_GdEb() {
    const UINT32 op = fetch_b();
    const UINT32 v = load_e<UINT8>(op);
    *reg32_b53[op] = (UINT32)(SINT32)(SINT8)v;
}
void MOVSX_GdEw() {
    const UINT32 op = fetch_b();
    // The word is loaded unsigned and gets its sign in the cast that follows: 0x8000 ends as
    // 0xffff8000.
    const UINT32 v = load_e<UINT16>(op);
    *reg32_b53[op] = (UINT32)(SINT32)(SINT16)v;
}

// ---- accumulator extensions and BSWAP ----------------------------------------

void CBW() {
    CPU_WORKCLOCK(2);
    // The sign of AL fills AH: 0x80 gives AX 0xff80. The upper half of EAX is not written.
    CPU_AX = (UINT16)(SINT16)(SINT8)CPU_AL;
}
void CWDE() {
    CPU_WORKCLOCK(2);
    // The result stays within EAX, unlike in CWD, which puts the sign into a second register.
    CPU_EAX = (UINT32)(SINT32)(SINT16)CPU_AX;
}
void CWD() {
    CPU_WORKCLOCK(2);
    // DX becomes sixteen copies of the sign bit of AX, so DX:AX holds the same signed value in 32
    // bits.
    CPU_DX = (CPU_AX & 0x8000) ? 0xffff : 0;
}
void CDQ() {
    CPU_WORKCLOCK(2);
    // EDX:EAX becomes the 64-bit form of the signed value in EAX.
    CPU_EDX = (CPU_EAX & 0x80000000) ? 0xffffffff : 0;
}

// Reverses the four bytes: 0x12345678 becomes 0x78563412.
#define BSWAP(name, reg)                \
    void name() {                       \
        CPU_WORKCLOCK(2);               \
        reg = __builtin_bswap32(reg);   \
    }
BSWAP(BSWAP_EAX, CPU_EAX)
BSWAP(BSWAP_ECX, CPU_ECX)
BSWAP(BSWAP_EDX, CPU_EDX)
BSWAP(BSWAP_EBX, CPU_EBX)
BSWAP(BSWAP_ESP, CPU_ESP)
BSWAP(BSWAP_EBP, CPU_EBP)
BSWAP(BSWAP_ESI, CPU_ESI)
BSWAP(BSWAP_EDI, CPU_EDI)

// ---- XADD ----------------------------------------------------------------------

UINT32 XADD1(UINT32 dst, void *arg) { return alu_add8(dst, rmw_val(arg)); }
UINT32 XADD2(UINT32 dst, void *arg) { return alu_add16(dst, rmw_val(arg)); }
UINT32 XADD4(UINT32 dst, void *arg) { return alu_add32(dst, rmw_val(arg)); }

// The register form adds directly. The memory form passes vf as the callback that computes the
// sum, and rmw returns the old memory value for the source register. In the register form the
// source is written before the destination, so the sum wins when both are the same register: 3 in
// AL leaves 6.
#define XADD_E(name, T, bits, b20, b53, rmw, vf)                              \
    void name() {                                                             \
        const UINT32 op = fetch_b();                                          \
        T *s = b53[op];                                                       \
        if (op >= 0xc0) {                                                     \
            CPU_WORKCLOCK(2);                                                 \
            T *d = b20[op];                                                   \
            const T old = *d;                                                 \
            const T r = (T)alu_add##bits(old, *s);                            \
            *s = old;                                                         \
            *d = r;                                                           \
        } else {                                                              \
            CPU_WORKCLOCK(7);                                                 \
            const UINT32 madr = calc_ea_dst(op);                              \
            *s = (T)rmw(CPU_INST_SEGREG, madr, vf, rmw_arg(*s));              \
        }                                                                     \
    }
// The arguments of one use must agree in width: the type, the bit count pasted into the alu_add
// name, both register tables, the memory function and the callback.
XADD_E(XADD_EbGb, UINT8, 8, reg8_b20, reg8_b53, cpu_vmemory_RMW_b, XADD1)
XADD_E(XADD_EwGw, UINT16, 16, reg16_b20, reg16_b53, cpu_vmemory_RMW_w, XADD2)
XADD_E(XADD_EdGd, UINT32, 32, reg32_b20, reg32_b53, cpu_vmemory_RMW_d, XADD4)

// ---- CMPXCHG -------------------------------------------------------------------

// Memory is written only when the comparison succeeds; no clocks are charged.
#define CMPXCHG_E(name, T, bits, acc, b20, b53, rd, wr)              \
    void name() {                                                    \
        const UINT32 op = fetch_b();                                 \
        const T a = acc;                                             \
        if (op >= 0xc0) {                                            \
            T *d = b20[op];                                          \
            const T v = *d;                                          \
            if (a == v) *d = *b53[op];                               \
            else acc = v;                                            \
            alu_sub##bits(a, v);                                     \
        } else {                                                     \
            const UINT32 madr = calc_ea_dst(op);                     \
            const T v = rd(CPU_INST_SEGREG, madr);                   \
            if (a == v) wr(CPU_INST_SEGREG, madr, *b53[op]);         \
            else acc = v;                                            \
            alu_sub##bits(a, v);                                     \
        }                                                            \
    }
CMPXCHG_E(CMPXCHG_EbGb, UINT8, 8, CPU_AL, reg8_b20, reg8_b53, cpu_vmemoryread_b, cpu_vmemorywrite_b)
CMPXCHG_E(CMPXCHG_EwGw, UINT16, 16, CPU_AX, reg16_b20, reg16_b53, cpu_vmemoryread_w, cpu_vmemorywrite_w)
CMPXCHG_E(CMPXCHG_EdGd, UINT32, 32, CPU_EAX, reg32_b20, reg32_b53, cpu_vmemoryread_d, cpu_vmemorywrite_d)

void CMPXCHG8B(UINT32 op) {
    // The instruction has no register form. The exception is raised before an address is computed.
    if (op >= 0xc0) EXCEPTION(UD_EXCEPTION, 0);
    CPU_WORKCLOCK(2);
    const UINT32 madr = calc_ea_dst(op);
    const int seg = CPU_INST_SEGREG;
    const UINT32 lo = cpu_vmemoryread_d(seg, madr);
    // The operand is little-endian: the low dword lies at the address and the high dword 4 bytes
    // above it.
    const UINT32 hi = cpu_vmemoryread_d(seg, madr + 4);
    // Both halves have to match. With EDX:EAX at 1:2, memory holding 1:3 fails and EAX becomes 3.
    if (hi == CPU_EDX && lo == CPU_EAX) {
        cpu_vmemorywrite_d(seg, madr, CPU_EBX);
        cpu_vmemorywrite_d(seg, madr + 4, CPU_ECX);
        // Z alone reports the outcome; the other flags keep their values.
        CPU_FLAGL |= Z_FLAG;
    } else {
        // On a mismatch the current memory value goes to EDX:EAX, so a retry can compare against
        // it without another load.
        CPU_EDX = hi;
        CPU_EAX = lo;
        CPU_FLAGL &= (UINT8)~Z_FLAG;
    }
}

// ---- IN and OUT ------------------------------------------------------------------

void IN_ALIb() {
    CPU_WORKCLOCK(12);
    // The port number is a single byte here, which limits this form to ports 0 to 255. The rest of
    // EAX keeps its value.
    CPU_AL = cpu_in(fetch_b());
}
void IN_AXIb() {
    CPU_WORKCLOCK(12);
    CPU_AX = cpu_in_w(fetch_b());
}
void IN_EAXIb() {
    CPU_WORKCLOCK(12);
    // The access width follows the accumulator, while the port number is still one byte.
    CPU_EAX = cpu_in_d(fetch_b());
}
void IN_ALDX() {
    CPU_WORKCLOCK(12);
    // DX supplies a 16-bit port number, so this form reaches ports above 255.
    CPU_AL = cpu_in(CPU_DX);
}
void IN_AXDX() {
    CPU_WORKCLOCK(12);
    CPU_AX = cpu_in_w(CPU_DX);
}
void IN_EAXDX() {
    CPU_WORKCLOCK(12);
    CPU_EAX = cpu_in_d(CPU_DX);
}
void OUT_IbAL() {
    CPU_WORKCLOCK(10);
    // The immediate is the port and AL the data; the OUT handlers change no register apart from
    // the fetch position.
    cpu_out(fetch_b(), CPU_AL);
}
void OUT_IbAX() {
    CPU_WORKCLOCK(10);
    cpu_out_w(fetch_b(), CPU_AX);
}
void OUT_IbEAX() {
    CPU_WORKCLOCK(10);
    cpu_out_d(fetch_b(), CPU_EAX);
}
void OUT_DXAL() {
    CPU_WORKCLOCK(10);
    cpu_out(CPU_DX, CPU_AL);
}
void OUT_DXAX() {
    CPU_WORKCLOCK(10);
    cpu_out_w(CPU_DX, CPU_AX);
}
void OUT_DXEAX() {
    CPU_WORKCLOCK(10);
    // The port comes from DX alone, even though the data is a full dword.
    cpu_out_d(CPU_DX, CPU_EAX);
}
