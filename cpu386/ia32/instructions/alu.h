// Arithmetic and logical operations with their flags, shared by the
// instruction handlers: each takes the operands zero-extended, writes the low
// flag byte and ovflag, and returns the result truncated to its width.
#pragma once

#include <cstdint>

#include "cpu386/ia32/ia32.h"

// Computes integer ALU results and their x86 status flags at 8, 16 and 32 bits. Each operation
// works in unsigned 32-bit arithmetic, then rebuilds CPU_FLAGL and CPU_OV, the state that carries
// over from one instruction to the next. Byte and word additions and subtractions find the carry
// in the bit just above the operand, so stray upper bits in an operand would corrupt it;
// doublewords have no spare bit and use comparisons instead. Tables supply sign, zero and parity
// for the narrow widths, while szp32 derives them for doublewords, taking parity from the low byte
// alone.
static inline UINT8 szp32(UINT32 r) {
    return (UINT8)((r ? 0 : Z_FLAG) | ((r >> 24) & S_FLAG) | (iflags[r & 0xff] & P_FLAG));
}

// Passes a value through the untyped argument of a read-modify-write function.
static inline void *rmw_arg(UINT32 v) { return reinterpret_cast<void *>(static_cast<uintptr_t>(v)); }
// Undoes rmw_arg. The pointer merely carries an integer and must not be dereferenced.
static inline UINT32 rmw_val(void *arg) { return static_cast<UINT32>(reinterpret_cast<uintptr_t>(arg)); }

// ---- bytes ---------------------------------------------------------------

static inline UINT32 alu_add8(UINT32 d, UINT32 s) {
    const UINT32 r = d + s;
    // Signed overflow means both operands differ in sign from the result: 0x7f + 0x01 = 0x80
    // leaves 0x80 here. CPU_OV holds that sign bit itself, not 0 or 1.
    CPU_OV = (d ^ r) & (s ^ r) & 0x80;
    // Bit 8 of r is the carry, so nine bits index the table: 0xff + 0x01 = 0x100 selects a zero
    // result with carry. The xor recovers the carry into bit 4, the auxiliary flag.
    CPU_FLAGL = (UINT8)(iflags[r & 0x1ff] | ((d ^ s ^ r) & A_FLAG));
    return r & 0xff;
}
static inline UINT32 alu_adc8(UINT32 d, UINT32 s) {
    // The old carry has to be taken before CPU_FLAGL is overwritten below.
    const UINT32 r = d + s + (CPU_FLAGL & C_FLAG);
    CPU_OV = (d ^ r) & (s ^ r) & 0x80;
    CPU_FLAGL = (UINT8)(iflags[r & 0x1ff] | ((d ^ s ^ r) & A_FLAG));
    return r & 0xff;
}
static inline UINT32 alu_sub8(UINT32 d, UINT32 s) {
    const UINT32 r = d - s;
    // Subtraction overflows when the operands differ in sign and the result's sign differs from d,
    // as in 0x80 - 0x01 = 0x7f.
    CPU_OV = (d ^ r) & (d ^ s) & 0x80;
    // A borrow wraps r and leaves bit 8 set: 0x10 - 0x20 = 0xfffffff0, so index 0x1f0 reports the
    // carry.
    CPU_FLAGL = (UINT8)(iflags[r & 0x1ff] | ((d ^ s ^ r) & A_FLAG));
    return r & 0xff;
}
static inline UINT32 alu_sbb8(UINT32 d, UINT32 s) {
    const UINT32 r = d - s - (CPU_FLAGL & C_FLAG);
    CPU_OV = (d ^ r) & (d ^ s) & 0x80;
    CPU_FLAGL = (UINT8)(iflags[r & 0x1ff] | ((d ^ s ^ r) & A_FLAG));
    return r & 0xff;
}
static inline UINT32 alu_logic8(UINT32 r) {
    CPU_OV = 0;
    // An index below 0x100 has no carry bit, so logical operations clear the carry.
    CPU_FLAGL = iflags[r & 0xff];
    return r & 0xff;
}
static inline UINT32 alu_and8(UINT32 d, UINT32 s) { return alu_logic8(d & s); }
static inline UINT32 alu_or8(UINT32 d, UINT32 s) { return alu_logic8(d | s); }
static inline UINT32 alu_xor8(UINT32 d, UINT32 s) { return alu_logic8(d ^ s); }
static inline UINT32 alu_inc8(UINT32 d) {
    // Masking first keeps the carry-out away from the table, because INC preserves the old carry:
    // 0xff becomes 0 with the carry unchanged.
    const UINT32 r = (d + 1) & 0xff;
    CPU_OV = (d ^ r) & r & 0x80;
    CPU_FLAGL = (UINT8)((CPU_FLAGL & C_FLAG) | iflags[r] | ((d ^ r) & A_FLAG));
    return r;
}
static inline UINT32 alu_dec8(UINT32 d) {
    const UINT32 r = (d - 1) & 0xff;
    // The sign bit must go from set to clear, which happens only for 0x80 - 1 = 0x7f.
    CPU_OV = (d ^ r) & d & 0x80;
    CPU_FLAGL = (UINT8)((CPU_FLAGL & C_FLAG) | iflags[r] | ((d ^ r) & A_FLAG));
    return r;
}
static inline UINT32 alu_neg8(UINT32 d) {
    const UINT32 r = 0 - d;
    // Only 0x80 overflows, being its own negation with the sign bit set.
    CPU_OV = d & r & 0x80;
    CPU_FLAGL = (UINT8)(iflags[r & 0x1ff] | ((d ^ r) & A_FLAG));
    return r & 0xff;
}

// ---- words ---------------------------------------------------------------

static inline UINT32 alu_add16(UINT32 d, UINT32 s) {
    const UINT32 r = d + s;
    CPU_OV = (d ^ r) & (s ^ r) & 0x8000;
    // Bit 16 of r shifts down onto C_FLAG: 0xffff + 1 = 0x10000 carries. A source sign-extended to
    // 32 bits would break this, since 1 + 0xffffffff wraps to 0 and loses the carry.
    CPU_FLAGL = (UINT8)(szpflag_w[r & 0xffff] | ((r >> 16) & C_FLAG) | ((d ^ s ^ r) & A_FLAG));
    return r & 0xffff;
}
static inline UINT32 alu_adc16(UINT32 d, UINT32 s) {
    const UINT32 r = d + s + (CPU_FLAGL & C_FLAG);
    CPU_OV = (d ^ r) & (s ^ r) & 0x8000;
    CPU_FLAGL = (UINT8)(szpflag_w[r & 0xffff] | ((r >> 16) & C_FLAG) | ((d ^ s ^ r) & A_FLAG));
    return r & 0xffff;
}
static inline UINT32 alu_sub16(UINT32 d, UINT32 s) {
    const UINT32 r = d - s;
    CPU_OV = (d ^ r) & (d ^ s) & 0x8000;
    CPU_FLAGL = (UINT8)(szpflag_w[r & 0xffff] | ((r >> 16) & C_FLAG) | ((d ^ s ^ r) & A_FLAG));
    return r & 0xffff;
}
static inline UINT32 alu_sbb16(UINT32 d, UINT32 s) {
    const UINT32 r = d - s - (CPU_FLAGL & C_FLAG);
    CPU_OV = (d ^ r) & (d ^ s) & 0x8000;
    CPU_FLAGL = (UINT8)(szpflag_w[r & 0xffff] | ((r >> 16) & C_FLAG) | ((d ^ s ^ r) & A_FLAG));
    return r & 0xffff;
}
static inline UINT32 alu_logic16(UINT32 r) {
    CPU_OV = 0;
    CPU_FLAGL = szpflag_w[r & 0xffff];
    return r & 0xffff;
}
static inline UINT32 alu_and16(UINT32 d, UINT32 s) { return alu_logic16(d & s); }
static inline UINT32 alu_or16(UINT32 d, UINT32 s) { return alu_logic16(d | s); }
static inline UINT32 alu_xor16(UINT32 d, UINT32 s) { return alu_logic16(d ^ s); }
static inline UINT32 alu_inc16(UINT32 d) {
    const UINT32 r = (d + 1) & 0xffff;
    CPU_OV = (d ^ r) & r & 0x8000;
    CPU_FLAGL = (UINT8)((CPU_FLAGL & C_FLAG) | szpflag_w[r] | ((d ^ r) & A_FLAG));
    return r;
}
static inline UINT32 alu_dec16(UINT32 d) {
    const UINT32 r = (d - 1) & 0xffff;
    CPU_OV = (d ^ r) & d & 0x8000;
    CPU_FLAGL = (UINT8)((CPU_FLAGL & C_FLAG) | szpflag_w[r] | ((d ^ r) & A_FLAG));
    return r;
}
static inline UINT32 alu_neg16(UINT32 d) {
    const UINT32 r = (0 - d) & 0xffff;
    CPU_OV = d & r & 0x8000;
    // r is already masked, so the carry comes from d: negating anything but zero borrows.
    CPU_FLAGL = (UINT8)(szpflag_w[r] | (d ? C_FLAG : 0) | ((d ^ r) & A_FLAG));
    return r;
}

// ---- doublewords -----------------------------------------------------------

static inline UINT32 alu_add32(UINT32 d, UINT32 s) {
    const UINT32 r = d + s;
    CPU_OV = (d ^ r) & (s ^ r) & 0x80000000;
    // The sum has wrapped exactly when it is below an operand: 0xffffffff + 2 = 1, and 1 < 2.
    CPU_FLAGL = (UINT8)(szp32(r) | (r < s ? C_FLAG : 0) | ((d ^ s ^ r) & A_FLAG));
    return r;
}
static inline UINT32 alu_adc32(UINT32 d, UINT32 s) {
    const UINT32 c = CPU_FLAGL & C_FLAG;
    const UINT32 r = d + s + c;
    // With a carry in, equality also means a wrap: 0xffffffff + 5 + 1 = 5, which r < s alone would
    // miss.
    const bool cf = c ? (r <= s) : (r < s);
    CPU_OV = (d ^ r) & (s ^ r) & 0x80000000;
    CPU_FLAGL = (UINT8)(szp32(r) | (cf ? C_FLAG : 0) | ((d ^ s ^ r) & A_FLAG));
    return r;
}
static inline UINT32 alu_sub32(UINT32 d, UINT32 s) {
    const UINT32 r = d - s;
    CPU_OV = (d ^ r) & (d ^ s) & 0x80000000;
    CPU_FLAGL = (UINT8)(szp32(r) | (d < s ? C_FLAG : 0) | ((d ^ s ^ r) & A_FLAG));
    return r;
}
static inline UINT32 alu_sbb32(UINT32 d, UINT32 s) {
    const UINT32 c = CPU_FLAGL & C_FLAG;
    const UINT32 r = d - s - c;
    // With a borrow in, equal operands borrow too: 5 - 5 - 1 = 0xffffffff.
    const bool cf = c ? (d <= s) : (d < s);
    CPU_OV = (d ^ r) & (d ^ s) & 0x80000000;
    CPU_FLAGL = (UINT8)(szp32(r) | (cf ? C_FLAG : 0) | ((d ^ s ^ r) & A_FLAG));
    return r;
}
static inline UINT32 alu_logic32(UINT32 r) {
    CPU_OV = 0;
    CPU_FLAGL = szp32(r);
    return r;
}
static inline UINT32 alu_and32(UINT32 d, UINT32 s) { return alu_logic32(d & s); }
static inline UINT32 alu_or32(UINT32 d, UINT32 s) { return alu_logic32(d | s); }
static inline UINT32 alu_xor32(UINT32 d, UINT32 s) { return alu_logic32(d ^ s); }
static inline UINT32 alu_inc32(UINT32 d) {
    const UINT32 r = d + 1;
    CPU_OV = (d ^ r) & r & 0x80000000;
    // The old carry is merged back in, so 0xffffffff + 1 sets zero but does not touch the carry.
    CPU_FLAGL = (UINT8)((CPU_FLAGL & C_FLAG) | szp32(r) | ((d ^ r) & A_FLAG));
    return r;
}
static inline UINT32 alu_dec32(UINT32 d) {
    const UINT32 r = d - 1;
    CPU_OV = (d ^ r) & d & 0x80000000;
    CPU_FLAGL = (UINT8)((CPU_FLAGL & C_FLAG) | szp32(r) | ((d ^ r) & A_FLAG));
    return r;
}
static inline UINT32 alu_neg32(UINT32 d) {
    const UINT32 r = 0 - d;
    CPU_OV = d & r & 0x80000000;
    CPU_FLAGL = (UINT8)(szp32(r) | (d ? C_FLAG : 0) | ((d ^ r) & A_FLAG));
    return r;
}
