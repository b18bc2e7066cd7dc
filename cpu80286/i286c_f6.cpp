// F6h/F7h group: TEST, NOT, NEG, MUL, IMUL, DIV, IDIV.
#include "i286c_ops.h"

namespace {

// The divide error returns to the F6h/F7h byte (the ModR/M byte is fetched).
inline void diverror(UINT16 ip)
{
    i286c_intnum(0, ip);
}

// Zero is the one value that negates without a carry, and 80h the one that overflows, as it
// negates to itself.
inline UINT8 neg8(UINT d)
{
    const UINT r = (0 - d) & 0xff;
    CPU_OV = (d == 0x80);
    // The XOR exposes a borrow out of the low nibble: d = 01h gives r = FFh and sets AF, while d =
    // 10h gives F0h and leaves it clear.
    i286_setflagl(static_cast<UINT8>((iflags[r] & ~C_FLAG) | (d ? C_FLAG : 0) | ((d ^ r) & A_FLAG)));
    return static_cast<UINT8>(r);
}

// Same rules as neg8, with 8000h as the overflowing value; the sign, zero and parity bits come
// from szpw because iflags is indexed by byte results here.
inline UINT16 neg16(UINT d)
{
    const UINT r = (0 - d) & 0xffff;
    CPU_OV = (d == 0x8000);
    i286_setflagl(static_cast<UINT8>(szpw(r) | (d ? C_FLAG : 0) | ((d ^ r) & A_FLAG)));
    return static_cast<UINT16>(r);
}

// MUL and IMUL keep SF, ZF, AF and PF.
inline void mulflags(bool over)
{
    CPU_OV = over;
    i286_setflagl(static_cast<UINT8>((CPU_FLAG & ~C_FLAG) | (over ? C_FLAG : 0)));
}

} // namespace

void _test_ea8_data8(UINT op)
{
    // The operand goes first so that its displacement is consumed before the immediate is fetched.
    const UINT d = i286_src_ea<UINT8>(op, 2, 6);
    // The result of the AND is dropped; the call is made for its flags.
    alu_and8(d, i286_fetch8());
}

void _test_ea16_data16(UINT op)
{
    const UINT d = i286_src_ea<UINT16>(op, 2, 6);
    alu_and16(d, i286_fetch16());
}

void _not_ea8(UINT op)
{
    // The lambda touches no flags, in line with NOT on the processor.
    i286_rmw_ea<UINT8>(op, 2, 7, [](UINT v) { return static_cast<UINT8>(~v); });
}

void _not_ea16(UINT op)
{
    i286_rmw_ea<UINT16>(op, 2, 7, [](UINT v) { return static_cast<UINT16>(~v); });
}

void _neg_ea8(UINT op)
{
    i286_rmw_ea<UINT8>(op, 2, 7, [](UINT v) { return neg8(v); });
}

void _neg_ea16(UINT op)
{
    i286_rmw_ea<UINT16>(op, 2, 7, [](UINT v) { return neg16(v); });
}

void _mul_ea8(UINT op)
{
    const UINT s = i286_src_ea<UINT8>(op, 13, 16);
    // The product fills AX, so the test of AH on the next line sees its upper half: 80h * 2 =
    // 0100h sets carry and overflow.
    CPU_AX = static_cast<UINT16>(CPU_AL * s);
    mulflags(CPU_AH != 0);
}

void _mul_ea16(UINT op)
{
    const UINT s = i286_src_ea<UINT16>(op, 21, 24);
    const UINT32 p = static_cast<UINT32>(CPU_AX) * s;
    CPU_AX = static_cast<UINT16>(p);
    CPU_DX = static_cast<UINT16>(p >> 16);
    mulflags(CPU_DX != 0);
}

void _imul_ea8(UINT op)
{
    const SINT32 s = static_cast<SINT8>(i286_src_ea<UINT8>(op, 13, 16));
    const SINT32 p = static_cast<SINT8>(CPU_AL) * s;
    CPU_AX = static_cast<UINT16>(p);
    // Overflow means that AX is not just the sign extension of AL: 64 * 2 = 128 sets it, -64 * 2 =
    // -128 does not.
    mulflags(p < -128 || p > 127);
}

void _imul_ea16(UINT op)
{
    const SINT32 s = static_cast<SINT16>(i286_src_ea<UINT16>(op, 21, 24));
    // The largest magnitude, -32768 * -32768 = 2^30, still fits in the signed 32-bit product.
    const SINT32 p = static_cast<SINT16>(CPU_AX) * s;
    CPU_AX = static_cast<UINT16>(p);
    CPU_DX = static_cast<UINT16>(static_cast<UINT32>(p) >> 16);
    mulflags(p < -32768 || p > 32767);
}

// Division: true when done, false on a divide error (registers untouched).
bool i286_div8(UINT s)
{
    const UINT ax = CPU_AX;
    // The quotient fits in AL exactly when AX is below s * 256. With s = 5, 0500h would give 256
    // and is refused, while 04FFh gives 255 remainder 4.
    if (!s || ax >= s * 256) {
        return false;
    }
    // Both results come from the saved copy, since writing AL already changes CPU_AX.
    CPU_AL = static_cast<UINT8>(ax / s);
    CPU_AH = static_cast<UINT8>(ax % s);
    return true;
}

bool i286_idiv8(UINT s)
{
    const SINT32 d = static_cast<SINT8>(s);
    if (!d) {
        return false;
    }
    const SINT32 ax = static_cast<SINT16>(CPU_AX);
    // Division truncates toward zero and the remainder takes the sign of the dividend: -7 / 2
    // gives -3 remainder -1.
    const SINT32 q = ax / d;
    if (q < -128 || q > 127) {
        return false;
    }
    CPU_AL = static_cast<UINT8>(q);
    CPU_AH = static_cast<UINT8>(ax % d);
    return true;
}

bool i286_div16(UINT s)
{
    const UINT32 n = (static_cast<UINT32>(CPU_DX) << 16) | CPU_AX;
    // The same bound as in i286_div8, one size up: 00020000h / 2 would need 10000h and is refused.
    // The zero test also keeps the division below from being reached with s = 0.
    if (!s || n >= static_cast<UINT32>(s) << 16) {
        return false;
    }
    CPU_AX = static_cast<UINT16>(n / s);
    CPU_DX = static_cast<UINT16>(n % s);
    return true;
}

bool i286_idiv16(UINT s)
{
    const SINT32 d = static_cast<SINT16>(s);
    const UINT32 n = (static_cast<UINT32>(CPU_DX) << 16) | CPU_AX;
    // 80000000h / -1 would overflow the host's own division. No valid case is lost, because any
    // 16-bit divisor leaves a quotient of magnitude 65536 or more.
    if (!d || n == 0x80000000) {
        return false;
    }
    const SINT32 sn = static_cast<SINT32>(n);
    const SINT32 q = sn / d;
    if (q < -32768 || q > 32767) {
        return false;
    }
    CPU_AX = static_cast<UINT16>(q);
    CPU_DX = static_cast<UINT16>(sn % d);
    return true;
}

// The return IP of the 80286 divide error: the F6h/F7h byte.
#define DIV_MEMBER(name, width, fn, rc, mc)                                          \
    void name(UINT op)                                                               \
    {                                                                                \
        const UINT16 ip = static_cast<UINT16>(CPU_IP - 2);                           \
        const UINT s = i286_src_ea<UINT##width>(op, rc, mc);                         \
        if (!fn(s)) {                                                                \
            diverror(ip);                                                            \
        }                                                                            \
    }

// The last two arguments are the clocks for a register and for a memory operand. The macro takes
// the return IP before resolving the operand, because fetching a displacement would move IP by a
// varying amount.
DIV_MEMBER(_div_ea8, 8, i286_div8, 14, 17)
DIV_MEMBER(_idiv_ea8, 8, i286_idiv8, 17, 20)
DIV_MEMBER(_div_ea16, 16, i286_div16, 22, 25)
DIV_MEMBER(_idiv_ea16, 16, i286_idiv16, 25, 28)

const I286OPEA c_ope0xf6_table[8] = {
    _test_ea8_data8, _test_ea8_data8, _not_ea8, _neg_ea8,
    _mul_ea8, _imul_ea8, _div_ea8, _idiv_ea8,
};

// Entries follow the reg field of the ModR/M byte; values 0 and 1 both run TEST.
const I286OPEA c_ope0xf7_table[8] = {
    _test_ea16_data16, _test_ea16_data16, _not_ea16, _neg_ea16,
    _mul_ea16, _imul_ea16, _div_ea16, _idiv_ea16,
};

void _ope0xf6(void)
{
    const UINT op = i286_fetch8();
    // The handler receives the ModR/M byte already fetched, and the divide members count on this
    // when they subtract 2 from IP.
    c_ope0xf6_table[(op >> 3) & 7](op);
}

void _ope0xf7(void)
{
    const UINT op = i286_fetch8();
    c_ope0xf7_table[(op >> 3) & 7](op);
}
