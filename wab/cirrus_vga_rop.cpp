// Raster-operation family of the transfer engine: one function per operation,
// template and depth, so no inner loop chooses anything per pixel.
#include <cstring>

#include "wab/cirrus_vga_extern.h"
#include "wab/cirrus_vga_state.h"

// Holds the pixel loops of the transfer engine and the tables that select them. A raster-operation
// code is turned by rop_to_index into a row from 0 to 15, and that row of a table holds the loop
// instantiated for the operation, with one column per depth where the table has columns. The loops
// combine source and destination through the small Op types, and those that work on whole pixels
// of any depth go through Pix. Skips, colours and keys are read from the state once per call.
// rop_to_index_init must run before the first lookup, because the zeroed array sends all codes to
// row 0.
UINT8 rop_to_index[256];

namespace {

// s: source, pattern or expansion colour; d: destination.
struct Op0 { static constexpr bool src = false; template <class T> static T f(T, T) { return 0; } };
// The src flag tells the loops at compile time whether the result depends on the source. It must
// agree with f, because several loops pass 0 or skip reading the source when it is false.
struct OpSrcAndDst { static constexpr bool src = true; template <class T> static T f(T s, T d) { return s & d; } };
// The cast matters because ~ works on a promoted int: for an 8-bit d of 0x0f, ~d is 0xfffffff0 and
// the cast cuts it back to 0xf0.
struct OpSrcAndNotDst { static constexpr bool src = true; template <class T> static T f(T s, T d) { return s & (T)~d; } };
struct OpNotDst { static constexpr bool src = false; template <class T> static T f(T, T d) { return (T)~d; } };
struct OpSrc { static constexpr bool src = true; template <class T> static T f(T s, T) { return s; } };
struct Op1 { static constexpr bool src = false; template <class T> static T f(T, T) { return (T)~(T)0; } };
struct OpNotSrcAndDst { static constexpr bool src = true; template <class T> static T f(T s, T d) { return (T)~s & d; } };
struct OpSrcXorDst { static constexpr bool src = true; template <class T> static T f(T s, T d) { return s ^ d; } };
struct OpSrcOrDst { static constexpr bool src = true; template <class T> static T f(T s, T d) { return s | d; } };
// Both complements are taken in int and cut once at the end. With s = 0xf0 and d = 0xcc the result
// is 0x0f | 0x33 = 0x3f.
struct OpNotSrcOrNotDst { static constexpr bool src = true; template <class T> static T f(T s, T d) { return (T)(~s | ~d); } };
struct OpSrcNotXorDst { static constexpr bool src = true; template <class T> static T f(T s, T d) { return (T)~(s ^ d); } };
struct OpSrcOrNotDst { static constexpr bool src = true; template <class T> static T f(T s, T d) { return s | (T)~d; } };
struct OpNotSrc { static constexpr bool src = true; template <class T> static T f(T s, T) { return (T)~s; } };
struct OpNotSrcOrDst { static constexpr bool src = true; template <class T> static T f(T s, T d) { return (T)~s | d; } };
struct OpNotSrcAndNotDst { static constexpr bool src = true; template <class T> static T f(T s, T d) { return (T)(~s & ~d); } };

// Pixels of 1, 2, 3 or 4 bytes; 24-bit pixels are three bytes, colour byte 0 lowest.
template <int B>
struct Pix;
// The general template has no body, so a depth other than 1 to 4 bytes fails to compile. Here only
// the low byte of the colour takes part.
template <>
struct Pix<1> {
    template <class OP>
    static void put(UINT8 *d, UINT32 c) { d[0] = OP::template f<UINT8>((UINT8)c, d[0]); }
    static UINT32 get(const UINT8 *p) { return p[0]; }
};
template <>
struct Pix<2> {
    template <class OP>
    static void put(UINT8 *d, UINT32 c)
    {
        // The pixel is assembled low byte first, whatever the host byte order, and needs no
        // alignment: bytes 0x34, 0x12 become 0x1234. The result goes back in the same order.
        const UINT16 v = OP::template f<UINT16>((UINT16)c, (UINT16)(d[0] | (d[1] << 8)));
        d[0] = (UINT8)v;
        d[1] = (UINT8)(v >> 8);
    }
    static UINT32 get(const UINT8 *p) { return p[0] | (p[1] << 8); }
};
template <>
struct Pix<3> {
    template <class OP>
    static void put(UINT8 *d, UINT32 c)
    {
        // There is no 24-bit integer type, so the operation runs byte by byte. That gives the same
        // result as on a whole pixel, because the operations are bitwise and carry nothing between
        // bytes.
        d[0] = OP::template f<UINT8>((UINT8)c, d[0]);
        d[1] = OP::template f<UINT8>((UINT8)(c >> 8), d[1]);
        d[2] = OP::template f<UINT8>((UINT8)(c >> 16), d[2]);
    }
    static UINT32 get(const UINT8 *p) { return p[0] | (p[1] << 8) | ((UINT32)p[2] << 16); }
};
template <>
struct Pix<4> {
    template <class OP>
    static void put(UINT8 *d, UINT32 c)
    {
        // The top bytes are widened to UINT32 before the shift; as a promoted int, a byte of 0x80
        // or more shifted by 24 would reach the sign bit.
        UINT32 v = d[0] | (d[1] << 8) | ((UINT32)d[2] << 16) | ((UINT32)d[3] << 24);
        v = OP::template f<UINT32>(c, v);
        d[0] = (UINT8)v;
        d[1] = (UINT8)(v >> 8);
        d[2] = (UINT8)(v >> 16);
        d[3] = (UINT8)(v >> 24);
    }
    static UINT32 get(const UINT8 *p) { return p[0] | (p[1] << 8) | ((UINT32)p[2] << 16) | ((UINT32)p[3] << 24); }
};

// Works on bytes whatever the depth, which is enough for bitwise operations, so w is a byte count.
// Addresses rise within a row; if source and destination overlap there, the destination has to be
// the lower one, or bytes already written are read again as source.
template <class OP>
void rop_fwd(CirrusVGAState *, UINT8 *dst, const UINT8 *src, int dstpitch, int srcpitch, int w, int h)
{
    for (int y = 0; y < h; y++) {
        // Decided at compile time, so an instantiation without a source never dereferences src,
        // although the pointer still advances with the rows.
        if constexpr (OP::src) {
            for (int x = 0; x < w; x++) {
                dst[x] = OP::template f<UINT8>(src[x], dst[x]);
            }
        } else {
            for (int x = 0; x < w; x++) {
                dst[x] = OP::template f<UINT8>(0, dst[x]);
            }
        }
        dst += dstpitch;
        src += srcpitch;
    }
}

// The mirror of rop_fwd: dst and src point at the last byte of a row and x counts down from there.
// This suits overlaps where the destination lies above the source. The pitches are added as given,
// so moving up through the rows takes negative pitches.
template <class OP>
void rop_bkwd(CirrusVGAState *, UINT8 *dst, const UINT8 *src, int dstpitch, int srcpitch, int w, int h)
{
    for (int y = 0; y < h; y++) {
        for (int x = 0; x < w; x++) {
            dst[-x] = OP::template f<UINT8>(OP::src ? src[-x] : (UINT8)0, dst[-x]);
        }
        dst += dstpitch;
        src += srcpitch;
    }
}

// The transparent colour is compared with the result, not with the source.
template <class OP>
void rop_fwd_transp_8(CirrusVGAState *s, UINT8 *dst, const UINT8 *src, int dstpitch, int srcpitch, int w, int h)
{
    // Only the low key register counts at 8 bits; the 16-bit versions add gr[0x35] as the high
    // byte.
    const UINT8 key = s->gr[0x34];
    for (int y = 0; y < h; y++) {
        for (int x = 0; x < w; x++) {
            // The result is computed first and then tested, so with exclusive-or a source of 0x0f
            // over 0xff gives 0xf0 and is dropped when the key is 0xf0, leaving 0xff in place.
            const UINT8 r = OP::template f<UINT8>(OP::src ? src[x] : (UINT8)0, dst[x]);
            if (r != key) {
                dst[x] = r;
            }
        }
        dst += dstpitch;
        src += srcpitch;
    }
}

template <class OP>
void rop_bkwd_transp_8(CirrusVGAState *s, UINT8 *dst, const UINT8 *src, int dstpitch, int srcpitch, int w, int h)
{
    const UINT8 key = s->gr[0x34];
    for (int y = 0; y < h; y++) {
        for (int x = 0; x < w; x++) {
            // Same test as in the forward version, but x is subtracted, so the pointers must enter
            // at the last byte of the row.
            const UINT8 r = OP::template f<UINT8>(OP::src ? src[-x] : (UINT8)0, dst[-x]);
            if (r != key) {
                dst[-x] = r;
            }
        }
        dst += dstpitch;
        src += srcpitch;
    }
}

template <class OP>
void rop_fwd_transp_16(CirrusVGAState *s, UINT8 *dst, const UINT8 *src, int dstpitch, int srcpitch, int w, int h)
{
    const UINT8 k0 = s->gr[0x34];
    const UINT8 k1 = s->gr[0x35];
    for (int y = 0; y < h; y++) {
        for (int x = 0; x < w; x += 2) {
            const UINT8 r0 = OP::template f<UINT8>(OP::src ? src[x] : (UINT8)0, dst[x]);
            const UINT8 r1 = OP::template f<UINT8>(OP::src ? src[x + 1] : (UINT8)0, dst[x + 1]);
            // A pixel is dropped only when both bytes match. With a key of k0 = 0x00 and k1 =
            // 0xf8, the result 0x00, 0xf8 is skipped, while 0x00, 0x07 is written whole, including
            // the byte that matches.
            if (r0 != k0 || r1 != k1) {
                dst[x] = r0;
                dst[x + 1] = r1;
            }
        }
        dst += dstpitch;
        src += srcpitch;
    }
}

template <class OP>
void rop_bkwd_transp_16(CirrusVGAState *s, UINT8 *dst, const UINT8 *src, int dstpitch, int srcpitch, int w, int h)
{
    const UINT8 k0 = s->gr[0x34];
    const UINT8 k1 = s->gr[0x35];
    for (int y = 0; y < h; y++) {
        for (int x = 0; x < w; x += 2) {
            // On entry dst points at the high byte of the last pixel, so the low byte lies one
            // below. With x = 2 the pair is dst[-3] and dst[-2]. Reading low and high the other
            // way round would compare them with the wrong key bytes.
            const UINT8 r0 = OP::template f<UINT8>(OP::src ? src[-x - 1] : (UINT8)0, dst[-x - 1]);
            const UINT8 r1 = OP::template f<UINT8>(OP::src ? src[-x] : (UINT8)0, dst[-x]);
            if (r0 != k0 || r1 != k1) {
                dst[-x - 1] = r0;
                dst[-x] = r1;
            }
        }
        dst += dstpitch;
        src += srcpitch;
    }
}

// Tiles an 8 by 8 colour pattern over the rectangle. src is the base of the pattern, and the
// unnamed pitch is ignored because rows are found by index.
template <class OP, int B>
void patternfill(CirrusVGAState *s, UINT8 *dst, const UINT8 *src, int dstpitch, int, int w, int h)
{
    const int skip = (B == 3) ? (s->gr[0x2f] & 0x1f) : (s->gr[0x2f] & 0x07) * B;
    // Pattern rows at 24 bits are 32 bytes apart although eight pixels need only 24; the other
    // depths are packed, for example 16 bytes at 16 bits.
    const int rowbytes = (B == 3) ? 32 : 8 * B;
    for (int y = 0; y < h; y++) {
        // The low three bits of the source address choose the first pattern row. An address ending
        // in 6 gives rows 6, 7, 0, 1 and so on.
        const UINT8 *row = src + ((s->cirrus_blt_srcaddr + y) & 7) * rowbytes;
        int col = (B == 3) ? skip : skip / B;
        UINT8 *d = dst;
        for (int x = skip; x < w; x += B) {
            Pix<B>::template put<OP>(d + x, Pix<B>::get(row + col * B));
            col = (col + 1) & 7;
        }
        dst += dstpitch;
    }
}

// Source bits most significant first; each row starts at a fresh byte.
template <class OP, int B>
void colorexpand(CirrusVGAState *s, UINT8 *dst, const UINT8 *src, int dstpitch, int, int w, int h)
{
    const int skip = s->gr[0x2f] & 0x07;
    const UINT32 fg = s->cirrus_blt_fgcol;
    const UINT32 bg = s->cirrus_blt_bgcol;
    for (int y = 0; y < h; y++) {
        if constexpr (OP::src) {
            UINT bitmask = 0x80u >> skip;
            UINT bits = *src++;
            for (int x = skip * B; x < w; x += B) {
                // The mask is tested before a pixel is drawn and not after, so a row that ends on
                // a byte boundary does not consume a byte of the next one. With a skip of 3 the
                // mask starts at 0x10 and the second byte is fetched after five pixels.
                if ((bitmask & 0xff) == 0) {
                    bitmask = 0x80;
                    bits = *src++;
                }
                Pix<B>::template put<OP>(dst + x, (bits & bitmask) ? fg : bg);
                bitmask >>= 1;
            }
        } else {
            for (int x = skip * B; x < w; x += B) {
                // The value passed is irrelevant, since operations that reach this branch ignore
                // their source argument.
                Pix<B>::template put<OP>(dst + x, 0);
            }
        }
        dst += dstpitch;
    }
}

// Transparent expansions: the skip (in bytes at 24 bits), the colour of the
// drawn bits and the inversion of the source.
struct TranspSetup {
    int dstskip;
    int srcskip;
    UINT32 col;
    UINT xorbits;
};

// Shared by both transparent expansions so that their skip and inversion rules agree. At 24 bits
// the register counts destination bytes: 6 gives dstskip 6 and srcskip 2. At other depths it
// counts pixels: 2 at 32 bits gives dstskip 8.
TranspSetup transp_setup(const CirrusVGAState *s, int b)
{
    TranspSetup t;
    if (b == 3) {
        t.dstskip = s->gr[0x2f] & 0x1f;
        t.srcskip = t.dstskip / 3;
    } else {
        t.srcskip = s->gr[0x2f] & 0x07;
        t.dstskip = t.srcskip * b;
    }
    const bool inv = (s->cirrus_blt_modeext & CIRRUS_BLTMODEEXT_COLOREXPINV) != 0;
    t.col = inv ? s->cirrus_blt_bgcol : s->cirrus_blt_fgcol;
    // Inversion swaps which bits are drawn, and the colour changes with it. A source byte 0xf0
    // becomes 0x0f, so the last four pixels are painted in the background colour and the first
    // four stay untouched.
    t.xorbits = inv ? 0xff : 0x00;
    return t;
}

template <class OP, int B>
void colorexpand_transp(CirrusVGAState *s, UINT8 *dst, const UINT8 *src, int dstpitch, int, int w, int h)
{
    const TranspSetup t = transp_setup(s, B);
    const int dstskip = t.dstskip;
    const int srcskip = t.srcskip;
    const UINT32 col = t.col;
    const UINT xorbits = t.xorbits;
    for (int y = 0; y < h; y++) {
        if constexpr (OP::src) {
            UINT bitmask = 0x80u >> srcskip;
            // The inversion has to be applied to each byte fetched, here and at the reload below,
            // or the polarity would change after the first byte of a row.
            UINT bits = *src++ ^ xorbits;
            for (int x = dstskip; x < w; x += B) {
                if ((bitmask & 0xff) == 0) {
                    bitmask = 0x80;
                    bits = *src++ ^ xorbits;
                }
                if (bits & bitmask) {
                    Pix<B>::template put<OP>(dst + x, col);
                }
                bitmask >>= 1;
            }
        } else {
            // operations that ignore the source read no source bits
            for (int x = dstskip; x < w; x += B) {
                Pix<B>::template put<OP>(dst + x, col);
            }
        }
        dst += dstpitch;
    }
}

template <class OP, int B>
void colorexpand_pattern(CirrusVGAState *s, UINT8 *dst, const UINT8 *src, int dstpitch, int, int w, int h)
{
    const int skip = s->gr[0x2f] & 0x07;
    const UINT32 fg = s->cirrus_blt_fgcol;
    const UINT32 bg = s->cirrus_blt_bgcol;
    // the WSN-A4F paints every pattern bit in the foreground
    const bool solid = vq7clvga.gd54xxtype == 0x102;
    for (int y = 0; y < h; y++) {
        // One pattern byte serves a whole row, chosen by the row counter plus the low bits of the
        // source address, so src is a base and is not advanced.
        const UINT bits = solid ? 0xffu : src[(s->cirrus_blt_srcaddr + y) & 7];
        int bit = 7 - skip;
        for (int x = skip * B; x < w; x += B) {
            Pix<B>::template put<OP>(dst + x, ((bits >> bit) & 1) ? fg : bg);
            // Wraps from bit 0 back to bit 7, as (0 - 1) & 7 is 7, which repeats the eight pattern
            // pixels along the row.
            bit = (bit - 1) & 7;
        }
        dst += dstpitch;
    }
}

template <class OP, int B>
void colorexpand_pattern_transp(CirrusVGAState *s, UINT8 *dst, const UINT8 *src, int dstpitch, int, int w, int h)
{
    const TranspSetup t = transp_setup(s, B);
    const int dstskip = t.dstskip;
    const int srcskip = t.srcskip;
    const UINT32 col = t.col;
    const UINT xorbits = t.xorbits;
    for (int y = 0; y < h; y++) {
        // operations that ignore the source read no pattern bits
        const UINT bits = OP::src ? src[(s->cirrus_blt_srcaddr + y) & 7] ^ xorbits : 0xffu;
        int bit = 7 - srcskip;
        for (int x = dstskip; x < w; x += B) {
            if ((bits >> bit) & 1) {
                Pix<B>::template put<OP>(dst + x, col);
            }
            bit = (bit - 1) & 7;
        }
        dst += dstpitch;
    }
}

// Needs no source pointer: the foreground colour stands in as the source. The skip register is not
// applied, so drawing starts at the first byte of each row, and w is in bytes.
template <class OP, int B>
void fill(CirrusVGAState *s, UINT8 *dst, int dstpitch, int w, int h)
{
    const UINT32 fg = s->cirrus_blt_fgcol;
    for (int y = 0; y < h; y++) {
        for (int x = 0; x < w; x += B) {
            Pix<B>::template put<OP>(dst + x, fg);
        }
        dst += dstpitch;
    }
}

void cirrus_bitblt_fill_nop(CirrusVGAState *, UINT8 *, int, int, int)
{
}

// Rows of the tables: the operation of each index; index 2 is the no-op.
#define ROP_ROWS(M)                                                                                       \
    M(Op0), M(OpSrcAndDst), NOP, M(OpSrcAndNotDst), M(OpNotDst), M(OpSrc), M(Op1), M(OpNotSrcAndDst),     \
        M(OpSrcXorDst), M(OpSrcOrDst), M(OpNotSrcOrNotDst), M(OpSrcNotXorDst), M(OpSrcOrNotDst), M(OpNotSrc), \
        M(OpNotSrcOrDst), M(OpNotSrcAndNotDst)

// ROP_ROWS expands NOP where a table uses it, so each group of tables defines it again in the
// shape of its elements: a single function here, a braced pair or four below.
#define NOP cirrus_bitblt_rop_nop
#define FWD(O) rop_fwd<O>
#define BKWD(O) rop_bkwd<O>
#define DEPTHS(T, O) {T<O, 1>, T<O, 2>, T<O, 3>, T<O, 4>}

}  // namespace

// Outside the unnamed namespace because other files use it, for example as the value of cirrus_rop
// after a state load.
void cirrus_bitblt_rop_nop(CirrusVGAState *, UINT8 *, const UINT8 *, int, int, int, int)
{
}

// The row order must match the codes in rop_to_index_init. The extern declarations in the state
// header give these const arrays external linkage, which const objects otherwise lack.
const cirrus_bitblt_rop_t cirrus_fwd_rop[16] = {ROP_ROWS(FWD)};
const cirrus_bitblt_rop_t cirrus_bkwd_rop[16] = {ROP_ROWS(BKWD)};
#undef NOP
#define NOP {cirrus_bitblt_rop_nop, cirrus_bitblt_rop_nop}
#define FWDT(O) {rop_fwd_transp_8<O>, rop_fwd_transp_16<O>}
#define BKWDT(O) {rop_bkwd_transp_8<O>, rop_bkwd_transp_16<O>}
// The second index is 0 for 8 bits and 1 for 16 bits; transparent copies have no deeper versions
// here.
const cirrus_bitblt_rop_t cirrus_fwd_transp_rop[16][2] = {ROP_ROWS(FWDT)};
const cirrus_bitblt_rop_t cirrus_bkwd_transp_rop[16][2] = {ROP_ROWS(BKWDT)};
#undef NOP
#define NOP {cirrus_bitblt_rop_nop, cirrus_bitblt_rop_nop, cirrus_bitblt_rop_nop, cirrus_bitblt_rop_nop}
#define PFILL(O) DEPTHS(patternfill, O)
#define CEXP(O) DEPTHS(colorexpand, O)
#define CEXPT(O) DEPTHS(colorexpand_transp, O)
#define CEXPP(O) DEPTHS(colorexpand_pattern, O)
#define CEXPPT(O) DEPTHS(colorexpand_pattern_transp, O)
// The second index is the number of bytes per pixel less one, so [5][2] is the plain source copy
// at 24 bits.
const cirrus_bitblt_rop_t cirrus_patternfill[16][4] = {ROP_ROWS(PFILL)};
const cirrus_bitblt_rop_t cirrus_colorexpand_transp[16][4] = {ROP_ROWS(CEXPT)};
const cirrus_bitblt_rop_t cirrus_colorexpand[16][4] = {ROP_ROWS(CEXP)};
const cirrus_bitblt_rop_t cirrus_colorexpand_pattern_transp[16][4] = {ROP_ROWS(CEXPPT)};
const cirrus_bitblt_rop_t cirrus_colorexpand_pattern[16][4] = {ROP_ROWS(CEXPP)};
#undef NOP
#define NOP {cirrus_bitblt_fill_nop, cirrus_bitblt_fill_nop, cirrus_bitblt_fill_nop, cirrus_bitblt_fill_nop}
#define FILL(O) DEPTHS(fill, O)
const cirrus_fill_t cirrus_fill[16][4] = {ROP_ROWS(FILL)};

void rop_to_index_init(void)
{
    // The position of a code is its table row: 0x0d stands at 5 and selects OpSrc, 0x59 at 8 and
    // selects OpSrcXorDst.
    static constexpr UINT8 codes[16] = {0x00, 0x05, 0x06, 0x09, 0x0b, 0x0d, 0x0e, 0x50,
                                        0x59, 0x6d, 0x90, 0x95, 0xad, 0xd0, 0xd6, 0xda};
    // Codes not listed fall to row 2, the no-op, so an unknown operation leaves the destination
    // unchanged. The list itself gives 0x06 that row too.
    std::memset(rop_to_index, 2, sizeof(rop_to_index));
    for (UINT i = 0; i < 16; i++) {
        rop_to_index[codes[i]] = (UINT8)i;
    }
}
