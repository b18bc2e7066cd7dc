// Every cell of the raster-operation tables against a reference written from
// the operation table and the template rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "wabtest.h"

namespace {

// Each test runs a table routine on one copy of dst0 and a simple model of it on another, then
// compares the whole buffers, so a write outside the rectangle fails as well. ref_op defines the
// sixteen operations by table index, put_pixel applies one to a pixel, and reference() adds skips,
// patterns and colour expansion. The routines take colours, skip and key from the global chip
// state, so prepare() has to run before them. The array here gives the operation code of each
// index, in table order.
const UINT8 codes[16] = {0x00, 0x05, 0x06, 0x09, 0x0b, 0x0d, 0x0e, 0x50, 0x59, 0x6d, 0x90, 0x95, 0xad, 0xd0, 0xd6, 0xda};

// The new destination byte of each operation (bitwise, so bytes suffice).
UINT8 ref_op(int index, UINT8 s, UINT8 d)
{
    // The complements are computed as int and narrowed to a byte on return. The default branch
    // stands for index 15.
    switch (index) {
    case 0: return 0;
    case 1: return s & d;
    case 2: return d;
    case 3: return s & ~d;
    case 4: return ~d;
    case 5: return s;
    case 6: return 0xff;
    case 7: return ~s & d;
    case 8: return s ^ d;
    case 9: return s | d;
    case 10: return ~s | ~d;
    case 11: return ~(s ^ d);
    case 12: return s | ~d;
    case 13: return ~s;
    case 14: return ~s | d;
    default: return ~s & ~d;
    }
}

bool reads_source(int index)
{
    // Operations 0, 2, 4 and 6 give the same result for any source byte; reference() needs this
    // for transparent expansion.
    return index != 0 && index != 2 && index != 4 && index != 6;
}

// 21 bytes are whole pixels at 8 and 24 bits only. At 16 bits the last pixel starts at byte 20 and
// ends at 21, at 32 bits it ends at 23, so the pitch and the space around the rectangle must leave
// room for the overrun.
constexpr int W = 21;
constexpr int H = 3;
constexpr int PITCH = 48;
constexpr int ORG = 64;     // the rectangle's first byte inside the buffers

struct RopSetup {
    // gr2f is the left skip, bit 1 of gr33 inverts transparent expansion, and gr34 and gr35 are
    // the low and high byte of the transparent key.
    UINT8 gr2f, gr33, gr34, gr35;
    UINT32 srcaddr, fg, bg;
};

void put_pixel(int index, UINT8 *d, UINT32 c, int b)
{
    // Low byte first: colour 0x11223344 at 24 bits writes 44, 33, 22.
    for (int k = 0; k < b; k++) {
        d[k] = ref_op(index, (UINT8)(c >> (8 * k)), d[k]);
    }
}

int bit_of(const UINT8 *src, long bitindex)
{
    return (src[bitindex >> 3] >> (7 - (bitindex & 7))) & 1;
}

enum Kind { PATTERNFILL, EXPAND, EXPAND_TRANSP, EXPAND_PATTERN, EXPAND_PATTERN_TRANSP };

// The reference of the pixel templates; dst and src point at the rectangle.
void reference(Kind kind, int index, int b, const RopSetup &st, UINT8 *dst, const UINT8 *src, bool solidpattern)
{
    // Bit position of the row's first source byte. It moves on for plain expansion only; patterns
    // pick their byte from the row number.
    long rowbit = 0;
    for (int y = 0; y < H; y++) {
        UINT8 *row = dst + y * PITCH;
        const bool transp = kind == EXPAND_TRANSP || kind == EXPAND_PATTERN_TRANSP;
        const bool inv = transp && (st.gr33 & 2);
        int dstskip;
        int bitskip;
        if (kind == PATTERNFILL) {
            // gr2f counts bytes at 24 bits and pixels at the other depths: 0x13 skips 19 bytes at
            // 24 bits but 3 pixels, 12 bytes, at 32.
            dstskip = (b == 3) ? (st.gr2f & 0x1f) : (st.gr2f & 7) * b;
            bitskip = 0;
        } else if (transp && b == 3) {
            // Transparent 24-bit expansion takes the skip in bytes and derives the bits from it:
            // 19 bytes skip 6 bits. The opaque form below takes 3 bits and 9 bytes from the same
            // register.
            dstskip = st.gr2f & 0x1f;
            bitskip = dstskip / 3;
        } else {
            bitskip = st.gr2f & 7;
            dstskip = bitskip * b;
        }
        int p = 0;
        for (int x = dstskip; x < W; x += b, p++) {
            if (kind == PATTERNFILL) {
                // A 24-bit pattern row has 24 bytes of pixels but takes 32.
                const int rowbytes = (b == 3) ? 32 : 8 * b;
                // the first column is the skip's, then one more modulo 8 per pixel
                int column = (b == 3) ? dstskip : dstskip / b;
                // A skip of 5 gives columns 5, 6, 7, 0, 1 and so on.
                for (int k = 0; k < p; k++) {
                    column = (column + 1) & 7;
                }
                const UINT8 *pp = src + ((st.srcaddr + y) & 7) * rowbytes + column * b;
                UINT32 pix = 0;
                for (int k = 0; k < b; k++) {
                    pix |= (UINT32)pp[k] << (8 * k);
                }
                put_pixel(index, row + x, pix, b);
                continue;
            }
            int bit;
            if (kind == EXPAND || kind == EXPAND_TRANSP) {
                bit = bit_of(src, rowbit + bitskip + p);
            } else {
                // The pattern row wraps after eight: source address 6 uses bytes 6, 7 and 0 for
                // the three rows.
                const UINT8 pat = solidpattern ? 0xff : src[(st.srcaddr + y) & 7];
                // The mask repeats the byte every eight pixels: with a skip of 5 the shifts run 2,
                // 1, 0, 7, 6.
                bit = (pat >> ((7 - bitskip - p) & 7)) & 1;
            }
            if (inv) {
                bit ^= 1;
            }
            if (transp) {
                // operations without a source read no bits: every pixel
                if (bit || !reads_source(index)) {
                    // Inversion draws the zero bits, in the background colour; the pixels not
                    // chosen keep their old bytes.
                    put_pixel(index, row + x, inv ? st.bg : st.fg, b);
                }
            } else {
                put_pixel(index, row + x, bit ? st.fg : st.bg, b);
            }
        }
        if (kind == EXPAND || kind == EXPAND_TRANSP) {
            const long bits = bitskip + p;
            // The next row starts on a whole byte, at least one further on: 21 bits take 3 bytes,
            // and 6 bits at 32 bits per pixel take 1.
            rowbit += std::max<long>(1, (bits + 7) / 8) * 8;
        }
    }
}

class WabRop : public ::testing::Test {
protected:
    void SetUp() override
    {
        rop_to_index_init();
        s = &cirrusvga;
        // The fixed seed gives the same bytes in each run, so a failing cell can be repeated.
        std::mt19937 rng(12345);
        for (auto &v : dst0) {
            v = (UINT8)rng();
        }
        for (auto &v : src) {
            v = (UINT8)rng();
        }
    }
    void prepare(const RopSetup &st)
    {
        s->gr[0x2f] = st.gr2f;
        s->cirrus_blt_modeext = st.gr33;
        s->gr[0x34] = st.gr34;
        s->gr[0x35] = st.gr35;
        s->cirrus_blt_srcaddr = st.srcaddr;
        s->cirrus_blt_fgcol = st.fg;
        s->cirrus_blt_bgcol = st.bg;
    }

    CirrusVGAState *s;
    std::vector<UINT8> dst0 = std::vector<UINT8>(1024);
    std::vector<UINT8> src = std::vector<UINT8>(1024);
};

// The first row has no skip, the second adds a skip of 5 with inversion, and in the third the low
// three and low five bits of gr2f differ (3 and 19), which tells the two skip rules apart.
const RopSetup setups[] = {
    {0x00, 0x00, 0x5a, 0xa5, 0, 0x11223344, 0x55667788},
    {0x05, 0x02, 0x00, 0xff, 3, 0x0f0f0f0f, 0xf0f0f0f0},
    {0x13, 0x00, 0x33, 0x44, 6, 0x89abcdef, 0x01234567},
};

TEST_F(WabRop, RopToIndex)
{
    for (int i = 0; i < 16; i++) {
        EXPECT_EQ(rop_to_index[codes[i]], i);
    }
    // Codes outside the list map to index 2, which leaves the destination as it is.
    EXPECT_EQ(rop_to_index[0x01], 2);
    EXPECT_EQ(rop_to_index[0xff], 2);
}

TEST_F(WabRop, CopiesForwardAndBackward)
{
    for (int index = 0; index < 16; index++) {
        std::vector<UINT8> got = dst0;
        std::vector<UINT8> want = dst0;
        cirrus_fwd_rop[index](s, got.data() + ORG, src.data() + ORG, PITCH, PITCH, W, H);
        for (int y = 0; y < H; y++) {
            for (int x = 0; x < W; x++) {
                UINT8 &d = want[ORG + y * PITCH + x];
                d = ref_op(index, src[ORG + y * PITCH + x], d);
            }
        }
        EXPECT_EQ(got, want) << "forward " << index;

        // backward: from the last byte, negative pitches
        got = dst0;
        want = dst0;
        const int last = ORG + (H - 1) * PITCH + W - 1;
        // Source and destination are separate buffers, so the direction must not change the
        // result.
        cirrus_bkwd_rop[index](s, got.data() + last, src.data() + last, -PITCH, -PITCH, W, H);
        for (int y = 0; y < H; y++) {
            for (int x = 0; x < W; x++) {
                UINT8 &d = want[ORG + y * PITCH + x];
                d = ref_op(index, src[ORG + y * PITCH + x], d);
            }
        }
        EXPECT_EQ(got, want) << "backward " << index;
    }
}

TEST_F(WabRop, TransparentCopies)
{
    for (const RopSetup &st : setups) {
        prepare(st);
        for (int index = 0; index < 16; index++) {
            for (int b = 1; b <= 2; b++) {
                for (int backward = 0; backward < 2; backward++) {
                    std::vector<UINT8> got = dst0;
                    std::vector<UINT8> want = dst0;
                    // make the key appear in the results
                    std::vector<UINT8> sv = src;
                    // Plants the key pair at every third byte. At 16 bits it fills the pixels at x
                    // = 2, 8, 14 and 20 of a row, since 64 + x is then a multiple of 3.
                    for (int i = 0; i + 1 < (int)sv.size(); i += 3) {
                        sv[i] = st.gr34;
                        sv[i + 1] = st.gr35;
                    }
                    // Bytes really touched: 21 at 8 bits, but (20 & ~1) + 2 = 22 at 16 bits, where
                    // the last pixel starts at byte 20.
                    const int span = (b == 1) ? W : ((W - 1) & ~1) + 2;
                    for (int y = 0; y < H; y++) {
                        for (int x = 0; x < span; x += b) {
                            const int at = ORG + y * PITCH + x;
                            UINT8 r[2];
                            for (int k = 0; k < b; k++) {
                                r[k] = ref_op(index, sv[at + k], want[at + k]);
                            }
                            // The key is compared with the result of the operation, not with the
                            // source, and at 16 bits both bytes must match.
                            const bool keyed = (b == 1) ? r[0] == st.gr34 : (r[0] == st.gr34 && r[1] == st.gr35);
                            if (!keyed) {
                                for (int k = 0; k < b; k++) {
                                    want[at + k] = r[k];
                                }
                            }
                        }
                    }
                    if (backward) {
                        // the same bytes visited from the end: the low byte of a pixel at -x-1
                        const int last = ORG + (H - 1) * PITCH + span - 1;
                        // Starts at the high byte of the last pixel and passes the full span of 22
                        // at 16 bits, so that pixels pair up as they do going forward.
                        cirrus_bkwd_transp_rop[index][b - 1](s, got.data() + last, sv.data() + last, -PITCH, -PITCH,
                                                             span, H);
                    } else {
                        cirrus_fwd_transp_rop[index][b - 1](s, got.data() + ORG, sv.data() + ORG, PITCH, PITCH, W, H);
                    }
                    EXPECT_EQ(got, want) << "index " << index << " bpp " << b * 8 << " backward " << backward;
                }
            }
        }
    }
}

TEST_F(WabRop, PixelTemplatesAtEveryDepth)
{
    const struct {
        Kind kind;
        const cirrus_bitblt_rop_t (*table)[4];
        const char *name;
    } tables[] = {
        {PATTERNFILL, cirrus_patternfill, "patternfill"},
        {EXPAND, cirrus_colorexpand, "colorexpand"},
        {EXPAND_TRANSP, cirrus_colorexpand_transp, "colorexpand_transp"},
        {EXPAND_PATTERN, cirrus_colorexpand_pattern, "colorexpand_pattern"},
        {EXPAND_PATTERN_TRANSP, cirrus_colorexpand_pattern_transp, "colorexpand_pattern_transp"},
    };
    vq7clvga.gd54xxtype = 0x5b;
    for (const RopSetup &st : setups) {
        prepare(st);
        for (const auto &t : tables) {
            for (int index = 0; index < 16; index++) {
                for (int b = 1; b <= 4; b++) {
                    std::vector<UINT8> got = dst0;
                    std::vector<UINT8> want = dst0;
                    t.table[index][b - 1](s, got.data() + ORG, src.data(), PITCH, 0, W, H);
                    reference(t.kind, index, b, st, want.data() + ORG, src.data(), false);
                    EXPECT_EQ(got, want) << t.name << " index " << index << " bpp " << b * 8 << " skip "
                                         << (int)st.gr2f;
                }
            }
        }
    }
}

TEST_F(WabRop, Fills)
{
    for (const RopSetup &st : setups) {
        prepare(st);
        for (int index = 0; index < 16; index++) {
            for (int b = 1; b <= 4; b++) {
                std::vector<UINT8> got = dst0;
                std::vector<UINT8> want = dst0;
                // Fills ignore the left skip: the model starts at x = 0 for each setup.
                cirrus_fill[index][b - 1](s, got.data() + ORG, PITCH, W, H);
                for (int y = 0; y < H; y++) {
                    for (int x = 0; x < W; x += b) {
                        put_pixel(index, want.data() + ORG + y * PITCH + x, st.fg, b);
                    }
                }
                EXPECT_EQ(got, want) << "index " << index << " bpp " << b * 8;
            }
        }
    }
}

TEST_F(WabRop, SolidPatternOnTheWsnA4f)
{
    prepare(setups[1]);
    // This type takes the pattern as all ones, so the pixels after the skip get the foreground
    // colour whatever src holds.
    vq7clvga.gd54xxtype = 0x102;
    std::vector<UINT8> got = dst0;
    std::vector<UINT8> want = dst0;
    cirrus_colorexpand_pattern[5][0](s, got.data() + ORG, src.data(), PITCH, 0, W, H);
    reference(EXPAND_PATTERN, 5, 1, setups[1], want.data() + ORG, src.data(), true);
    vq7clvga.gd54xxtype = 0x5b;
    EXPECT_EQ(got, want);
}

// A few cells with their values written out, as cross-checks of the reference.
TEST_F(WabRop, WrittenOutCells)
{
    UINT8 d[8] = {};
    const UINT8 bits = 0xa5;
    s->gr[0x2f] = 0;
    s->cirrus_blt_fgcol = 0x0f;
    s->cirrus_blt_bgcol = 0xf0;
    // 0xa5 is 10100101, read from the top bit: ones become 0x0f and zeros 0xf0.
    cirrus_colorexpand[5][0](s, d, &bits, 0, 0, 8, 1);
    const UINT8 want[8] = {0x0f, 0xf0, 0x0f, 0xf0, 0xf0, 0x0f, 0xf0, 0x0f};
    EXPECT_EQ(0, std::memcmp(d, want, 8));

    UINT8 px[6] = {0x10, 0x20, 0x30, 0x10, 0x20, 0x30};
    s->cirrus_blt_fgcol = 0x00ff00;
    // Only the middle byte of the colour is set, so only 0x20 changes: 0x20 ^ 0xff = 0xdf.
    cirrus_fill[8][2](s, px, 0, 6, 1);  // 24 bits, source XOR destination
    const UINT8 want24[6] = {0x10, 0xdf, 0x30, 0x10, 0xdf, 0x30};
    EXPECT_EQ(0, std::memcmp(px, want24, 6));

    UINT8 t16[4] = {0, 0, 0, 0};
    const UINT8 s16[4] = {0x34, 0x12, 0x34, 0x13};
    s->gr[0x34] = 0x34;
    s->gr[0x35] = 0x12;
    // The first pixel equals the key 0x1234 and is skipped. The second, 0x1334, shares only the
    // low byte and is written.
    cirrus_fwd_transp_rop[5][1](s, t16, s16, 0, 0, 4, 1);
    const UINT8 want16[4] = {0, 0, 0x34, 0x13};
    EXPECT_EQ(0, std::memcmp(t16, want16, 4));
}

}  // namespace
