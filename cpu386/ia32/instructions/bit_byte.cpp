// BT, BTS, BTR, BTC, BSF, BSR, SETcc and TEST.

#include "cpu386/ia32/cpu.h"
#include "cpu386/ia32/instructions/alu.h"
#include "cpu386/ia32/instructions/handlers.h"

// Tests and changes single bits, scans for the lowest or highest set bit, stores conditions as
// bytes and sets flags from an AND. A ModR/M byte from 0xc0 up selects a register through the
// tables indexed by that byte; a lower one selects memory, whose address comes from calc_ea_dst.
// The address is computed in a statement of its own before CPU_INST_SEGREG is read, because C++
// leaves the order of arguments within one call open. The bit handlers share bodies that copy the
// old bit to C and then write back the changed value, while TEST keeps nothing but the flags.
static inline void set_cf(bool on) { CPU_FLAGL = (UINT8)((CPU_FLAGL & ~C_FLAG) | (on ? C_FLAG : 0)); }

// BIT_TEST is the read-only kind: the callers skip the write-back for it, and bit_apply would
// return the value unchanged.
enum BitOp { BIT_TEST, BIT_SET, BIT_RESET, BIT_COMPLEMENT };

static inline UINT32 bit_apply(BitOp k, UINT32 v, UINT32 mask) {
    switch (k) {
    case BIT_SET: return v | mask;
    case BIT_RESET: return v & ~mask;
    case BIT_COMPLEMENT: return v ^ mask;
    default: return v;
    }
}

// Register bit offset: a memory operand reaches beyond the addressed word.
static inline void bt_w_reg(BitOp k) {
    const UINT32 op = fetch_b();
    // The offset is signed, so a bit string can extend below the address as well as above it. The
    // mask is built from it before any write, which matters when both fields name the same
    // register.
    const SINT16 b = (SINT16)*reg16_b53[op];
    const UINT32 mask = 1u << (b & 15);
    if (op >= 0xc0) {
        CPU_WORKCLOCK(2);
        UINT16 *p = reg16_b20[op];
        // C has to receive the old bit, so it is taken before the register is overwritten.
        set_cf(*p & mask);
        if (k != BIT_TEST) *p = (UINT16)bit_apply(k, *p, mask);
        return;
    }
    CPU_WORKCLOCK(7);
    // The upper twelve bits of the offset move the address by whole words. Offset 35 gives bit 3
    // of the word 4 bytes up; offset -1 gives b >> 4 = -1 and b & 15 = 15, which is bit 15 of the
    // word 2 bytes down.
    const UINT32 madr = calc_ea_dst(op) + (UINT32)(2 * (SINT32)(b >> 4));
    const int seg = CPU_INST_SEGREG;
    const UINT32 v = cpu_vmemoryread_w(seg, madr);
    set_cf(v & mask);
    if (k != BIT_TEST) cpu_vmemorywrite_w(seg, madr, (UINT16)bit_apply(k, v, mask));
}

static inline void bt_d_reg(BitOp k) {
    const UINT32 op = fetch_b();
    const SINT32 b = (SINT32)*reg32_b53[op];
    const UINT32 mask = 1u << (b & 31);
    if (op >= 0xc0) {
        CPU_WORKCLOCK(2);
        UINT32 *p = reg32_b20[op];
        set_cf(*p & mask);
        if (k != BIT_TEST) *p = bit_apply(k, *p, mask);
        return;
    }
    CPU_WORKCLOCK(7);
    // The same split with 32-bit units: b >> 5 lies between -2^26 and 2^26 - 1, so the address
    // moves by at most 2^28 bytes. Offset -1 selects bit 31 of the dword 4 bytes down.
    const UINT32 madr = calc_ea_dst(op) + (UINT32)(4 * (SINT64)(b >> 5));
    const int seg = CPU_INST_SEGREG;
    const UINT32 v = cpu_vmemoryread_d(seg, madr);
    set_cf(v & mask);
    if (k != BIT_TEST) cpu_vmemorywrite_d(seg, madr, bit_apply(k, v, mask));
}

void BT_EwGw() { bt_w_reg(BIT_TEST); }
void BTS_EwGw() { bt_w_reg(BIT_SET); }
void BTR_EwGw() { bt_w_reg(BIT_RESET); }
void BTC_EwGw() { bt_w_reg(BIT_COMPLEMENT); }
void BT_EdGd() { bt_d_reg(BIT_TEST); }
void BTS_EdGd() { bt_d_reg(BIT_SET); }
void BTR_EdGd() { bt_d_reg(BIT_RESET); }
void BTC_EdGd() { bt_d_reg(BIT_COMPLEMENT); }

// Immediate bit offset: the operand at the effective address itself.
static inline void bt_w_imm(BitOp k, UINT32 op) {
    // The caller has already fetched the ModR/M byte and passes it as op, so the next byte in the
    // stream is a displacement or the immediate.
    if (op >= 0xc0) {
        CPU_WORKCLOCK(2);
        // The offset wraps within the word and never moves the operand: an immediate of 19 selects
        // bit 3.
        const UINT32 mask = 1u << (fetch_b() & 15);
        UINT16 *p = reg16_b20[op];
        set_cf(*p & mask);
        if (k != BIT_TEST) *p = (UINT16)bit_apply(k, *p, mask);
        return;
    }
    CPU_WORKCLOCK(6);
    // Any displacement bytes stand before the immediate in the instruction, so the address has to
    // be computed before the offset byte is fetched.
    const UINT32 madr = calc_ea_dst(op);
    const UINT32 mask = 1u << (fetch_b() & 15);
    const int seg = CPU_INST_SEGREG;
    const UINT32 v = cpu_vmemoryread_w(seg, madr);
    set_cf(v & mask);
    if (k != BIT_TEST) cpu_vmemorywrite_w(seg, madr, (UINT16)bit_apply(k, v, mask));
}

static inline void bt_d_imm(BitOp k, UINT32 op) {
    if (op >= 0xc0) {
        CPU_WORKCLOCK(2);
        // Five bits count here, so an immediate of 35 selects bit 3.
        const UINT32 mask = 1u << (fetch_b() & 31);
        UINT32 *p = reg32_b20[op];
        set_cf(*p & mask);
        if (k != BIT_TEST) *p = bit_apply(k, *p, mask);
        return;
    }
    CPU_WORKCLOCK(6);
    const UINT32 madr = calc_ea_dst(op);
    const UINT32 mask = 1u << (fetch_b() & 31);
    const int seg = CPU_INST_SEGREG;
    const UINT32 v = cpu_vmemoryread_d(seg, madr);
    set_cf(v & mask);
    if (k != BIT_TEST) cpu_vmemorywrite_d(seg, madr, bit_apply(k, v, mask));
}

void BT_EwIb(UINT32 op) { bt_w_imm(BIT_TEST, op); }
void BTS_EwIb(UINT32 op) { bt_w_imm(BIT_SET, op); }
void BTR_EwIb(UINT32 op) { bt_w_imm(BIT_RESET, op); }
void BTC_EwIb(UINT32 op) { bt_w_imm(BIT_COMPLEMENT, op); }
void BT_EdIb(UINT32 op) { bt_d_imm(BIT_TEST, op); }
void BTS_EdIb(UINT32 op) { bt_d_imm(BIT_SET, op); }
void BTR_EdIb(UINT32 op) { bt_d_imm(BIT_RESET, op); }
void BTC_EdIb(UINT32 op) { bt_d_imm(BIT_COMPLEMENT, op); }

// ---- bit scans -------------------------------------------------------------------

static inline UINT32 scan_src_w(UINT32 op) {
    if (op >= 0xc0) {
        CPU_WORKCLOCK(2);
        // The word is widened with zeros, so the 32-bit builtins used by the scans find no set bit
        // above bit 15.
        return *reg16_b20[op];
    }
    CPU_WORKCLOCK(7);
    const UINT32 madr = calc_ea_dst(op);
    return cpu_vmemoryread_w(CPU_INST_SEGREG, madr);
}
static inline UINT32 scan_src_d(UINT32 op) {
    if (op >= 0xc0) {
        CPU_WORKCLOCK(2);
        return *reg32_b20[op];
    }
    CPU_WORKCLOCK(7);
    const UINT32 madr = calc_ea_dst(op);
    return cpu_vmemoryread_d(CPU_INST_SEGREG, madr);
}

// A zero source sets ZF and leaves the destination.
static inline bool scan_zero(UINT32 v) {
    // This test also guards the callers: __builtin_ctz and __builtin_clz are undefined for zero.
    if (v == 0) {
        CPU_FLAGL |= Z_FLAG;
        return true;
    }
    // Z alone is changed; the other flags keep their values through a scan.
    CPU_FLAGL &= (UINT8)~Z_FLAG;
    return false;
}

void BSF_GwEw() {
    const UINT32 op = fetch_b();
    const UINT32 v = scan_src_w(op);
    // Counting trailing zeros gives the index of the lowest set bit: 0x0028 gives 3.
    if (!scan_zero(v)) *reg16_b53[op] = (UINT16)__builtin_ctz(v);
}
void BSF_GdEd() {
    const UINT32 op = fetch_b();
    const UINT32 v = scan_src_d(op);
    if (!scan_zero(v)) *reg32_b53[op] = (UINT32)__builtin_ctz(v);
}
void BSR_GwEw() {
    const UINT32 op = fetch_b();
    const UINT32 v = scan_src_w(op);
    // The subtraction from 31 also holds for a word because v is 32 bits wide: 0x0100 has 23
    // leading zeros, which gives bit 8.
    if (!scan_zero(v)) *reg16_b53[op] = (UINT16)(31 - __builtin_clz(v));
}
void BSR_GdEd() {
    const UINT32 op = fetch_b();
    const UINT32 v = scan_src_d(op);
    if (!scan_zero(v)) *reg32_b53[op] = (UINT32)(31 - __builtin_clz(v));
}

// ---- SETcc ------------------------------------------------------------------------

#define SETCC(name, cond)                                                  \
    void name() {                                                          \
        const UINT32 op = fetch_b();                                       \
        const UINT8 v = (cond) ? 1 : 0;                                    \
        if (op >= 0xc0) {                                                  \
            CPU_WORKCLOCK(2);                                              \
            *reg8_b20[op] = v;                                             \
        } else {                                                           \
            CPU_WORKCLOCK(3);                                              \
            const UINT32 madr = calc_ea_dst(op);                           \
            cpu_vmemorywrite_b(CPU_INST_SEGREG, madr, v);                  \
        }                                                                  \
    }
// Each use makes one handler that stores exactly 1 or 0. A false condition still writes its zero,
// and the condition is evaluated before the address is computed. The register field of the ModR/M
// byte is not looked at.
SETCC(SETO_Eb, cc_o())
SETCC(SETNO_Eb, !cc_o())
SETCC(SETC_Eb, cc_c())
SETCC(SETNC_Eb, !cc_c())
SETCC(SETZ_Eb, cc_z())
SETCC(SETNZ_Eb, !cc_z())
SETCC(SETNA_Eb, cc_na())
SETCC(SETA_Eb, !cc_na())
SETCC(SETS_Eb, cc_s())
SETCC(SETNS_Eb, !cc_s())
SETCC(SETP_Eb, cc_p())
SETCC(SETNP_Eb, !cc_p())
SETCC(SETL_Eb, cc_l())
SETCC(SETNL_Eb, !cc_l())
SETCC(SETLE_Eb, cc_le())
SETCC(SETNLE_Eb, !cc_le())

// ---- TEST ---------------------------------------------------------------------------

void TEST_EbGb() {
    const UINT32 op = fetch_b();
    UINT32 v;
    if (op >= 0xc0) {
        CPU_WORKCLOCK(2);
        v = *reg8_b20[op];
    } else {
        CPU_WORKCLOCK(7);
        const UINT32 madr = calc_ea_dst(op);
        v = cpu_vmemoryread_b(CPU_INST_SEGREG, madr);
    }
    // The result of the AND is dropped, so neither operand changes and the call counts for its
    // flags alone.
    alu_and8(v, *reg8_b53[op]);
}
void TEST_EwGw() {
    const UINT32 op = fetch_b();
    UINT32 v;
    if (op >= 0xc0) {
        CPU_WORKCLOCK(2);
        v = *reg16_b20[op];
    } else {
        CPU_WORKCLOCK(7);
        const UINT32 madr = calc_ea_dst(op);
        v = cpu_vmemoryread_w(CPU_INST_SEGREG, madr);
    }
    alu_and16(v, *reg16_b53[op]);
}
void TEST_EdGd() {
    const UINT32 op = fetch_b();
    UINT32 v;
    if (op >= 0xc0) {
        CPU_WORKCLOCK(2);
        v = *reg32_b20[op];
    } else {
        CPU_WORKCLOCK(7);
        const UINT32 madr = calc_ea_dst(op);
        v = cpu_vmemoryread_d(CPU_INST_SEGREG, madr);
    }
    alu_and32(v, *reg32_b53[op]);
}
void TEST_ALIb() {
    CPU_WORKCLOCK(3);
    // The accumulator forms have no ModR/M byte; the immediate follows the opcode directly.
    alu_and8(CPU_AL, fetch_b());
}
void TEST_AXIw() {
    CPU_WORKCLOCK(3);
    alu_and16(CPU_AX, fetch_w());
}
void TEST_EAXId() {
    CPU_WORKCLOCK(3);
    alu_and32(CPU_EAX, fetch_d());
}

// Group 3: a memory operand is read before the immediate is fetched.
void TEST_EbIb(UINT32 op) {
    UINT32 v;
    if (op >= 0xc0) {
        CPU_WORKCLOCK(2);
        v = *reg8_b20[op];
    } else {
        CPU_WORKCLOCK(6);
        // calc_ea_dst consumes any displacement, which leaves the fetch position at the immediate.
        // Fetching the immediate first would take displacement bytes for it.
        const UINT32 madr = calc_ea_dst(op);
        v = cpu_vmemoryread_b(CPU_INST_SEGREG, madr);
    }
    alu_and8(v, fetch_b());
}
void TEST_EwIw(UINT32 op) {
    UINT32 v;
    if (op >= 0xc0) {
        CPU_WORKCLOCK(2);
        v = *reg16_b20[op];
    } else {
        CPU_WORKCLOCK(6);
        const UINT32 madr = calc_ea_dst(op);
        v = cpu_vmemoryread_w(CPU_INST_SEGREG, madr);
    }
    alu_and16(v, fetch_w());
}
void TEST_EdId(UINT32 op) {
    UINT32 v;
    if (op >= 0xc0) {
        CPU_WORKCLOCK(2);
        v = *reg32_b20[op];
    } else {
        CPU_WORKCLOCK(6);
        const UINT32 madr = calc_ea_dst(op);
        v = cpu_vmemoryread_d(CPU_INST_SEGREG, madr);
    }
    alu_and32(v, fetch_d());
}
