// Shift and rotate group: D0h-D3h, C0h, C1h.
#include "i286c_ops.h"

namespace {

// cf must be 0 or 1, since it is ORed in unmasked. The other flags of the low byte are kept, which
// is why the rotates use this and the shifts rebuild the whole byte.
inline void setcf(UINT cf)
{
    i286_setflagl(static_cast<UINT8>((CPU_FLAG & ~C_FLAG) | cf));
}

inline UINT cf(void)
{
    return CPU_FLAG & C_FLAG;
}

// ---- by one ----------------------------------------------------------------

template <typename T>
constexpr UINT MSB = (sizeof(T) == 1) ? 0x80 : 0x8000;

template <typename T>
constexpr UINT MASK = (sizeof(T) == 1) ? 0xff : 0xffff;

// Bit number of the sign bit: v >> TOP gives the bit that a left shift by one pushes out.
template <typename T>
constexpr UINT TOP = (sizeof(T) == 1) ? 7 : 15;

// SF, ZF and PF of a result of width T.
template <typename T>
inline UINT szp(UINT r)
{
    // r serves as a table index, so it must already be cut to the width of T.
    if constexpr (sizeof(T) == 1) {
        return iflags[r];
    } else {
        return szpw(r);
    }
}

// Overflow means the sign changed, found by XOR of the old and new values. CPU_OV gets 0 or the
// sign mask, not 0 or 1. For a byte, 0x81 becomes 0x03 with CF = 1 and CPU_OV = 0x80.
template <typename T>
UINT rol_1(UINT v)
{
    const UINT r = ((v << 1) | (v >> TOP<T>)) & MASK<T>;
    CPU_OV = (v ^ r) & MSB<T>;
    setcf(v >> TOP<T>);
    return r;
}

template <typename T>
UINT ror_1(UINT v)
{
    const UINT r = ((v >> 1) | (v << TOP<T>)) & MASK<T>;
    CPU_OV = (v ^ r) & MSB<T>;
    setcf(v & 1);
    return r;
}

// The old carry enters at bit 0, so r has to be computed before setcf replaces it.
template <typename T>
UINT rcl_1(UINT v)
{
    const UINT r = ((v << 1) | cf()) & MASK<T>;
    CPU_OV = (v ^ r) & MSB<T>;
    setcf(v >> TOP<T>);
    return r;
}

template <typename T>
UINT rcr_1(UINT v)
{
    // No mask is needed: v >> 1 leaves the top bit clear and the old carry fills it.
    const UINT r = (v >> 1) | (cf() << TOP<T>);
    CPU_OV = (v ^ r) & MSB<T>;
    setcf(v & 1);
    return r;
}

// SF, ZF and PF come from the result, CF from the bit pushed out, and AF is always set. For a
// byte, 0x80 gives 0 with CF and ZF set and CPU_OV non-zero.
template <typename T>
UINT shl_1(UINT v)
{
    const UINT r = (v << 1) & MASK<T>;
    CPU_OV = (v ^ r) & MSB<T>;
    i286_setflagl(static_cast<UINT8>(szp<T>(r) | (v >> TOP<T>) | A_FLAG));
    return r;
}

template <typename T>
UINT shr_1(UINT v)
{
    const UINT r = v >> 1;
    // The new top bit is always 0, so the sign changes exactly when the old one was set.
    CPU_OV = v & MSB<T>;
    i286_setflagl(static_cast<UINT8>(szp<T>(r) | (v & 1) | A_FLAG));
    return r;
}

template <typename T>
UINT sar_1(UINT v)
{
    const UINT r = (v >> 1) | (v & MSB<T>);
    CPU_OV = 0;
    i286_setflagl(static_cast<UINT8>(szp<T>(r) | (v & 1) | A_FLAG));
    return r;
}

// ---- by a count n of 1 to 31 ---------------------------------------------------

UINT rol8_n(UINT v, UINT n)
{
    // A rotate by 8 is the identity, so only the low three bits of n move anything. CF is still
    // taken from bit 0 of the result: 0x81 by 8 stays 0x81 and sets CF.
    const UINT m = n & 7;
    const UINT r = m ? (((v << m) | (v >> (8 - m))) & 0xff) : v;
    const UINT c = r & 1;
    CPU_OV = c ^ (r >> 7);
    setcf(c);
    return r;
}

UINT ror8_n(UINT v, UINT n)
{
    const UINT m = n & 7;
    const UINT r = m ? (((v >> m) | (v << (8 - m))) & 0xff) : v;
    // The top two bits of the result are the new sign and, for a rotate by one, the old sign.
    CPU_OV = ((r >> 7) ^ (r >> 6)) & 1;
    setcf(r >> 7);
    return r;
}

UINT rcl8_n(UINT v, UINT n)
{
    // The carry sits above the byte as bit 8, making a 9-bit ring that repeats every 9 steps. With
    // v = 0x80, CF = 0 and n = 2, x goes from 0x080 to 0x001: the result is 1 and CF is 0.
    const UINT k = n % 9;
    UINT x = (cf() << 8) | v;
    if (k) {
        x = ((x << k) | (x >> (9 - k))) & 0x1ff;
    }
    const UINT r = x & 0xff;
    CPU_OV = (x >> 8) ^ (r >> 7);
    setcf(x >> 8);
    return r;
}

UINT rcr8_n(UINT v, UINT n)
{
    // Same 9-bit ring turned right: v = 0x01 with CF = 0 and n = 1 gives x = 0x100, so the result
    // is 0 and CF is 1.
    const UINT k = n % 9;
    UINT x = (cf() << 8) | v;
    if (k) {
        x = ((x >> k) | (x << (9 - k))) & 0x1ff;
    }
    const UINT r = x & 0xff;
    CPU_OV = ((r >> 7) ^ (r >> 6)) & 1;
    setcf(x >> 8);
    return r;
}

UINT shl8_n(UINT v, UINT n)
{
    // From 9 up both result and carry are 0, so the cap changes no outcome.
    if (n > 10) {
        n = 10;
    }
    const UINT r = (v << n) & 0xff;
    // The last bit out is bit 8 - n of v; past 8 that subtraction would wrap, hence the test. 0x03
    // by 7 gives 0x80 with carry 1.
    const UINT c = (n <= 8) ? ((v >> (8 - n)) & 1) : 0;
    CPU_OV = c ^ (r >> 7);
    i286_setflagl(static_cast<UINT8>(iflags[r] | c | A_FLAG));
    return r;
}

UINT shr8_n(UINT v, UINT n)
{
    if (n > 10) {
        n = 10;
    }
    const UINT r = v >> n;
    // n - 1 requires n to be at least 1, which the callers ensure. 0x05 by 3 gives 0 with carry 1,
    // from bit 2.
    const UINT c = (n <= 8) ? ((v >> (n - 1)) & 1) : 0;
    CPU_OV = (n == 1) ? (v & 0x80) : 0;
    i286_setflagl(static_cast<UINT8>(iflags[r] | c | A_FLAG));
    return r;
}

UINT sar8_n(UINT v, UINT n)
{
    // Sign extension to 32 bits lets the right shift bring in copies of the sign: 0x90 by 4 gives
    // 0xf9 with carry 0. From 8 up, both result and carry are pure sign.
    const SINT32 s = static_cast<SINT8>(v);
    UINT r;
    UINT c;
    if (n >= 8) {
        r = (s < 0) ? 0xff : 0;
        c = (s < 0) ? 1 : 0;
    } else {
        r = static_cast<UINT>(s >> n) & 0xff;
        c = static_cast<UINT>(s >> (n - 1)) & 1;
    }
    CPU_OV = 0;
    i286_setflagl(static_cast<UINT8>(iflags[r] | c | A_FLAG));
    return r;
}

UINT rol16_n(UINT v, UINT n)
{
    const UINT m = n & 15;
    const UINT r = m ? (((v << m) | (v >> (16 - m))) & 0xffff) : v;
    // Bit 14 becomes the new sign. For other counts CPU_OV keeps its previous value, unlike in
    // rol8_n.
    if (n == 1) {
        CPU_OV = ((v >> 15) ^ (v >> 14)) & 1;
    }
    setcf(r & 1);
    return r;
}

UINT ror16_n(UINT v, UINT n)
{
    const UINT m = n & 15;
    const UINT r = m ? (((v >> m) | (v << (16 - m))) & 0xffff) : v;
    // Old bit 0 becomes the new sign and is compared with the old one.
    if (n == 1) {
        CPU_OV = (v ^ (v >> 15)) & 1;
    }
    setcf(r >> 15);
    return r;
}

UINT rcl16_n(UINT v, UINT n)
{
    // The ring is 17 bits with the carry on top, so a count of 17 restores both operand and carry.
    const UINT k = n % 17;
    UINT x = (cf() << 16) | v;
    if (k) {
        x = ((x << k) | (x >> (17 - k))) & 0x1ffff;
    }
    if (n == 1) {
        CPU_OV = ((v >> 15) ^ (v >> 14)) & 1;
    }
    setcf(x >> 16);
    return x & 0xffff;
}

UINT rcr16_n(UINT v, UINT n)
{
    const UINT k = n % 17;
    const UINT oldcf = cf();
    UINT x = (oldcf << 16) | v;
    if (k) {
        x = ((x >> k) | (x << (17 - k))) & 0x1ffff;
    }
    // The old carry becomes the new sign. The test is on n, not k: a count of 18 moves the bits
    // like 1 but leaves CPU_OV alone.
    if (n == 1) {
        CPU_OV = oldcf ^ (v >> 15);
    }
    setcf(x >> 16);
    return x & 0xffff;
}

UINT shl16_n(UINT v, UINT n)
{
    // n of at most 31 keeps this shift defined in 32 bits. At 16 the result is 0 and the carry is
    // bit 0 of v.
    const UINT r = (v << n) & 0xffff;
    const UINT c = (n <= 16) ? ((v >> (16 - n)) & 1) : 0;
    CPU_OV = (n == 1) ? (((v >> 15) ^ (v >> 14)) & 1) : 0;
    i286_setflagl(static_cast<UINT8>(szpw(r) | c));
    return r;
}

UINT shr16_n(UINT v, UINT n)
{
    const UINT r = v >> n;
    // At n = 16 the carry is the old sign bit; above that it is 0.
    const UINT c = (n <= 16) ? ((v >> (n - 1)) & 1) : 0;
    CPU_OV = (n == 1) ? (v >> 15) : 0;
    i286_setflagl(static_cast<UINT8>(szpw(r) | c));
    return r;
}

UINT sar16_n(UINT v, UINT n)
{
    const SINT32 s = static_cast<SINT16>(v);
    UINT r;
    UINT c;
    if (n >= 16) {
        r = (s < 0) ? 0xffff : 0;
        c = (s < 0) ? 1 : 0;
    } else {
        r = static_cast<UINT>(s >> n) & 0xffff;
        c = static_cast<UINT>(s >> (n - 1)) & 1;
    }
    CPU_OV = 0;
    i286_setflagl(static_cast<UINT8>(szpw(r) | c));
    return r;
}

typedef UINT (*SFT1)(UINT v);
typedef UINT (*SFTN)(UINT v, UINT n);

template <SFT1 F>
inline void r8_1(UINT8 *p)
{
    *p = static_cast<UINT8>(F(*p));
}

// Counterpart of r8_1 for addresses that i286_direct rejects: read and write go through the memory
// functions instead of a pointer.
template <SFT1 F>
inline void e8_1(UINT32 madr)
{
    memp_write8(madr, static_cast<UINT8>(F(memp_read8(madr))));
}

template <SFT1 F>
inline void r16_1(UINT8 *p)
{
    st16(p, static_cast<UINT16>(F(ld16(p))));
}

template <SFT1 F>
inline void e16_1(UINT32 madr)
{
    memp_write16(madr, static_cast<UINT16>(F(memp_read16(madr))));
}

// A masked count of 0 changes nothing but still stores the operand back.
template <SFTN F>
inline void r8_cl(UINT8 *p, UINT cl)
{
    // Only the low five bits count, so 0x21 shifts by 1. A result of 0 skips F, which needs n of
    // at least 1, and leaves the flags untouched.
    const UINT n = cl & 0x1f;
    if (n) {
        *p = static_cast<UINT8>(F(*p, n));
    }
}

template <SFTN F>
inline void e8_cl(UINT32 madr, UINT cl)
{
    // Unlike the pointer form, this one reads and writes memory even when n is 0.
    const UINT n = cl & 0x1f;
    const UINT v = memp_read8(madr);
    memp_write8(madr, static_cast<UINT8>(n ? F(v, n) : v));
}

template <SFTN F>
inline void r16_cl(UINT8 *p, UINT cl)
{
    const UINT n = cl & 0x1f;
    if (n) {
        st16(p, static_cast<UINT16>(F(ld16(p), n)));
    }
}

template <SFTN F>
inline void e16_cl(UINT32 madr, UINT cl)
{
    const UINT n = cl & 0x1f;
    const UINT v = memp_read16(madr);
    memp_write16(madr, static_cast<UINT16>(n ? F(v, n) : v));
}

} // namespace

// Each use needs name_1, name8_n and name16_n to exist and defines eight functions: by one or by
// count, byte or word, pointer or address.
#define SFT_HANDLERS(name)                                                           \
    void _##name##_r8_1(UINT8 *p) { r8_1<name##_1<UINT8>>(p); }                      \
    void _##name##_e8_1(UINT32 madr) { e8_1<name##_1<UINT8>>(madr); }                \
    void _##name##_r16_1(UINT8 *p) { r16_1<name##_1<UINT16>>(p); }                   \
    void _##name##_e16_1(UINT32 madr) { e16_1<name##_1<UINT16>>(madr); }             \
    void _##name##_r8_cl(UINT8 *p, UINT cl) { r8_cl<name##8_n>(p, cl); }             \
    void _##name##_e8_cl(UINT32 madr, UINT cl) { e8_cl<name##8_n>(madr, cl); }       \
    void _##name##_r16_cl(UINT8 *p, UINT cl) { r16_cl<name##16_n>(p, cl); }          \
    void _##name##_e16_cl(UINT32 madr, UINT cl) { e16_cl<name##16_n>(madr, cl); }

SFT_HANDLERS(rol)
SFT_HANDLERS(ror)
SFT_HANDLERS(rcl)
SFT_HANDLERS(rcr)
SFT_HANDLERS(shl)
SFT_HANDLERS(shr)
SFT_HANDLERS(sar)

#define SFT_TABLE(type, name, form)                                                  \
    const type name[8] = {                                                           \
        _rol_##form, _ror_##form, _rcl_##form, _rcr_##form,                          \
        _shl_##form, _shr_##form, _shl_##form, _sar_##form,                          \
    }

namespace {
// The index is bits 3 to 5 of the ModR/M byte, so the order is fixed by the encoding. Slot 6
// repeats the shl handler of slot 4.
SFT_TABLE(I286SFTR8, sft_r8_table, r8_1);
SFT_TABLE(I286SFTE8, sft_e8_table, e8_1);
SFT_TABLE(I286SFTR16, sft_r16_table, r16_1);
SFT_TABLE(I286SFTE16, sft_e16_table, e16_1);
} // namespace

// These const tables have external linkage only through their extern declarations in i286c_ops.h,
// which i286_shift_ea_n needs.
SFT_TABLE(I286SFTR8CL, sft_r8cl_table, r8_cl);
SFT_TABLE(I286SFTE8CL, sft_e8cl_table, e8_cl);
SFT_TABLE(I286SFTR16CL, sft_r16cl_table, r16_cl);
SFT_TABLE(I286SFTE16CL, sft_e16cl_table, e16_cl);

// ---- group entries -----------------------------------------------------------

namespace {

// A ModR/M byte of 0xe0 selects func 4, shl, on register 0. Byte and word handlers share one
// signature, which lets the conditional operator choose between their tables.
template <typename T>
inline void shift_ea_1(void)
{
    constexpr bool WORD = sizeof(T) == 2;
    const UINT op = i286_fetch8();
    const UINT func = (op >> 3) & 7;
    if (op >= 0xc0) {
        I286_CLOCK(2);
        (WORD ? sft_r16_table : sft_r8_table)[func](WORD ? reg16p_b20(op) : reg8_b20(op));
        return;
    }
    I286_CLOCK(7);
    const UINT32 madr = calc_ea_dst(op);
    // Directly reachable memory reuses the register handlers with a pointer into mem.
    if (i286_direct<T>(madr)) {
        (WORD ? sft_r16_table : sft_r8_table)[func](mem + madr);
    } else {
        (WORD ? sft_e16_table : sft_e8_table)[func](madr);
    }
}

// The handlers mask the count themselves.
inline UINT samecount(UINT func, UINT c)
{
    return c;
}

} // namespace

void _shift_ea8_1(void)
{
    shift_ea_1<UINT8>();
}

void _shift_ea16_1(void)
{
    shift_ea_1<UINT16>();
}

void _shift_ea8_cl(void)
{
    i286_shift_ea_n<UINT8, false, samecount>();
}

void _shift_ea16_cl(void)
{
    i286_shift_ea_n<UINT16, false, samecount>();
}

// The count byte is fetched after the address is worked out, because it follows any displacement
// in the instruction.
void _shift_ea8_data8(void)
{
    i286_shift_ea_n<UINT8, true, samecount>();
}

void _shift_ea16_data8(void)
{
    i286_shift_ea_n<UINT16, true, samecount>();
}
