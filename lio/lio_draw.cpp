// GCLS, GPSET, GLINE, GCIRCLE, GPOINT2: figures through the slave GDC's
// engine (lines, boxes) or straight into the planes (points, circles).
#include <algorithm>
#include <cstdlib>
#include <utility>

#include "cpucore.h"
#include "io/gdc.h"
#include "io/gdc_sub.h"
#include "lio/lio.h"
#include "lio/liodef.h"

namespace {

// Word offsets of the planes in the engine's address space, in plane order.
constexpr UINT32 planeword[4] = {0x4000, 0x8000, 0xc000, 0x0000};

// Packs a dot position into one value: the word offset, at 40 words of 16 dots per row, in the low
// bits and the dot within the word from bit 20 up. Dot (35, 2) gives word 2 + 80 = 82 and dot 3,
// so 0x300052. A negative x or y would garble both fields, so callers clip first.
UINT32 cursor(const _GLIO *lio, int x, int y)
{
    UINT32 csrw = (UINT32)((x >> 4) + y * 40) + ((UINT32)(x & 15) << 20);
    if (lio->draw.flag & LIODRAW_UPPER) {
        csrw += 8000;
    }
    return csrw;
}

// Draws one prepared figure on every plane of the context; pat(p) gives the
// pattern for the p-th plane drawn.
template <typename PAT>
void drawplanes(GLIO lio, UINT32 csrw, const GDCVECT &vect, UINT8 color, PAT pat)
{
    const UINT8 flag = lio->draw.flag;
    if (flag & LIODRAW_MONO) {
        const UINT32 off = (UINT32)(((flag & LIODRAW_PMASK) + 1) & 3) * 0x4000;
        gdcsub_vectl(csrw + off, &vect, pat(), color ? 3 : 2);
        return;
    }
    const UINT planes = lio_planes(lio);
    // Planes whose color bit is 0 are drawn too, with 2 in place of 3, or the old color would show
    // through. pat() runs once per plane in ascending order, which the tile of gbox needs to step
    // through its bytes.
    for (UINT p = 0; p < planes; p++) {
        gdcsub_vectl(csrw + planeword[p], &vect, pat(), ((color >> p) & 1) ? 3 : 2);
    }
}

// Moves a clipped end by the share of the other axis: cut of span along
// the clipped axis, delta along the other.
int clipshift(int delta, int cut, int span)
{
    // Doubling the share before the division makes the final shift round to the nearest dot: delta
    // 10, cut 3, span 4 gives 60 / 4 + 1 = 16, then 8 for 7.5. span must not be 0; the product
    // needs 64 bits for long lines.
    const SINT64 v = ((SINT64)2 * delta * cut) / span + 1;
    return (int)(v >> 1);
}

UINT16 ror16(UINT16 v, UINT n)
{
    n &= 15;
    return n ? (UINT16)((v >> n) | (v << (16 - n))) : v;
}

// Clips in two passes, first left and right, then top and bottom, and slides the other coordinate
// along the slope with clipshift. Each pass sorts the ends along its axis first, so one comparison
// per edge rejects the line, and an end that gets cut implies a nonzero span.
void gline(GLIO lio, int x1, int y1, int x2, int y2, UINT8 color, UINT16 pattern)
{
    const LIODRAW &d = lio->draw;
    const int ox = x1, oy = y1;
    bool firstisa = true;  // point a is the caller's first
    if (x1 > x2) {
        std::swap(x1, x2);
        std::swap(y1, y2);
        firstisa = false;
    }
    if (x1 > d.x2 || x2 < d.x1) {
        return;
    }
    {
        const int dy = y2 - y1, width = x2 - x1;
        const int ax = x1, bx = x2;
        if (ax < d.x1) {
            y1 += clipshift(dy, d.x1 - ax, width);
            x1 = d.x1;
        }
        if (bx > d.x2) {
            y2 -= clipshift(dy, bx - d.x2, width);
            x2 = d.x2;
        }
    }
    // From here on the line runs downwards. A level line has no order in y, so it returns to the
    // caller's direction if the x sort had turned it round.
    if (y1 > y2 || (y1 == y2 && !firstisa)) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    if (y1 > d.y2 || y2 < d.y1) {
        return;
    }
    {
        const int dx = x2 - x1, height = y2 - y1;
        const int ay = y1, by = y2;
        if (ay < d.y1) {
            x1 += clipshift(dx, d.y1 - ay, height);
            y1 = d.y1;
        }
        if (by > d.y2) {
            x2 -= clipshift(dx, by - d.y2, height);
            y2 = d.y2;
        }
    }
    // Turns the pattern by the steps along the longer axis from the caller's first point to the
    // point where drawing starts. A level line from x 0, cut at a left edge of 20, turns it by 20
    // & 15 = 4.
    pattern = ror16(pattern, (UINT)std::max(std::abs(x1 - ox), std::abs(y1 - oy)));
    GDCVECT vect;
    gdcsub_setvectl(&vect, x1, y1, x2, y2);
    drawplanes(lio, cursor(lio, x1, y1), vect, color, [pattern] { return pattern; });
}

// Each side goes through gline by itself, so it is clipped separately and starts the pattern
// afresh.
void glineb(GLIO lio, int x1, int y1, int x2, int y2, UINT8 color, UINT16 pattern)
{
    gline(lio, x1, y1, x2, y1, color, pattern);
    gline(lio, x1, y1, x1, y2, color, pattern);
    gline(lio, x2, y1, x2, y2, color, pattern);
    gline(lio, x1, y2, x2, y2, color, pattern);
}

// Filled box; tile (leng bytes, 1-255) or nullptr for a solid fill.
void gbox(GLIO lio, int x1, int y1, int x2, int y2, UINT8 color, const UINT8 *tile, UINT leng)
{
    const LIODRAW &d = lio->draw;
    if (x1 > x2) {
        std::swap(x1, x2);
    }
    if (y1 > y2) {
        std::swap(y1, y2);
    }
    if (x1 > d.x2 || x2 < d.x1 || y1 > d.y2 || y2 < d.y1) {
        return;
    }
    x1 = std::max<int>(x1, d.x1);
    y1 = std::max<int>(y1, d.y1);
    x2 = std::min<int>(x2, d.x2);
    y2 = std::min<int>(y2, d.y2);
    if (x1 > x2 || y1 > y2) {
        return;  // a view turned inside out in the work area
    }
    UINT8 pat[256];
    UINT idx = 0;
    if (tile) {
        const UINT rot = (UINT)(x1 - d.x1) & 7;
        for (UINT i = 0; i < leng; i++) {
            const UINT8 b = gdcbitreverse(tile[i]);
            pat[i] = rot ? (UINT8)((b << rot) | (b >> (8 - rot))) : b;
        }
        // Tile bytes are used one per plane, then row by row, counted from the top of the view and
        // not of the box. With 3 planes and 8 tile bytes, a box 5 rows down starts at 15 % 8 = 7.
        idx = ((UINT)(y1 - d.y1) * lio_planes(lio)) % leng;
    }
    for (int y = y1; y <= y2; y++) {
        GDCVECT vect;
        gdcsub_setvectl(&vect, x1, y, x2, y);
        drawplanes(lio, cursor(lio, x1, y), vect, color, [&]() -> UINT16 {
            if (!tile) {
                return 0xffff;
            }
            const UINT16 p = (UINT16)(pat[idx] * 0x101);
            idx = (idx + 1 == leng) ? 0 : idx + 1;
            return p;
        });
    }
}

}  // namespace

UINT8 lio_gcls(GLIO lio)
{
    lio_updatedraw(lio);
    const LIODRAW &d = lio->draw;
    gbox(lio, d.x1, d.y1, d.x2, d.y2, lio->work.bgcolor, nullptr, 0);
    return LIO_SUCCESS;
}

UINT8 lio_gpset(GLIO lio)
{
    UINT8 dat[5];
    lio_readblock(dat, sizeof(dat));
    lio_updatedraw(lio);
    UINT8 pal = dat[4];
    if (pal == 0xff) {
        pal = (CPU_AH == 1) ? lio->work.fgcolor : lio->work.bgcolor;
    }
    lio_pset(lio, lio_s16(dat), lio_s16(dat + 2), pal);
    return LIO_SUCCESS;
}

// Type 0 draws a line, 1 a frame and 2 a filled box. The style bytes serve twice: as the line
// pattern for types 0 and 1, while for a box with switch 1 the first of them is the fill color.
UINT8 lio_gline(GLIO lio)
{
    UINT8 dat[18];
    lio_readblock(dat, sizeof(dat));
    lio_updatedraw(lio);
    const int x1 = lio_s16(dat), y1 = lio_s16(dat + 2);
    const int x2 = lio_s16(dat + 4), y2 = lio_s16(dat + 6);
    UINT8 pal = dat[8];
    const UINT8 type = dat[9], sw = dat[10];
    const UINT8 *style = dat + 11;
    const UINT patleng = dat[13];
    const UINT16 off = lio_u16(dat + 14), seg = lio_u16(dat + 16);
    if (pal == 0xff) {
        pal = lio->work.fgcolor;
    }
    if (pal >= lio->draw.palmax) {
        return LIO_ILLEGALFUNC;
    }
    switch (type) {
    case 0:
    case 1: {
        UINT16 pattern = 0xffff;
        if (sw) {
            // The two bytes are a little-endian word with its 16 bits mirrored: 0x0F, 0x80 is
            // 0x800F and becomes 0xF001.
            pattern = (UINT16)((gdcbitreverse(style[0]) << 8) | gdcbitreverse(style[1]));
        }
        if (type == 0) {
            gline(lio, x1, y1, x2, y2, pal, pattern);
        } else {
            glineb(lio, x1, y1, x2, y2, pal, pattern);
        }
        break;
    }
    case 2:
        if (sw == 2) {
            // gbox takes its tile position modulo patleng, so 0 must be refused here.
            if (patleng == 0) {
                return LIO_ILLEGALFUNC;
            }
            UINT8 tile[256];
            memr_reads(seg, off, tile, patleng);
            gbox(lio, x1, y1, x2, y2, pal, tile, patleng);
        } else if (sw == 1) {
            // The fill covers the edge dots as well, so the frame has to follow it.
            gbox(lio, x1, y1, x2, y2, style[0], nullptr, 0);
            glineb(lio, x1, y1, x2, y2, pal, 0xffff);
        } else {
            gbox(lio, x1, y1, x2, y2, pal, nullptr, 0);
        }
        break;
    default:
        return LIO_ILLEGALFUNC;
    }
    return LIO_SUCCESS;
}

UINT8 lio_gcircle(GLIO lio)
{
    UINT8 dat[9];
    lio_readblock(dat, sizeof(dat));
    lio_updatedraw(lio);
    const int cx = lio_s16(dat), cy = lio_s16(dat + 2);
    const int rx = lio_s16(dat + 4), ry = lio_s16(dat + 6);
    UINT8 pal = dat[8];
    if (pal == 0xff) {
        pal = lio->work.fgcolor;
    }
    if (rx != ry || rx < 0) {
        return LIO_SUCCESS;
    }
    // dd holds a*a + b*b - r*r - b, so raising a adds 2a + 1 and lowering b adds 2 - 2b. Radius 2
    // starts at -2, plots (0, 2) and (1, 2) with their mirror images, then stops at a 2, b 1.
    // Radius 0 makes one round on the centre dot.
    int a = 0, b = rx, dd = -rx;
    while (b >= a) {
        lio_pset(lio, cx + a, cy + b, pal);
        lio_pset(lio, cx - a, cy + b, pal);
        lio_pset(lio, cx + a, cy - b, pal);
        lio_pset(lio, cx - a, cy - b, pal);
        lio_pset(lio, cx + b, cy + a, pal);
        lio_pset(lio, cx - b, cy + a, pal);
        lio_pset(lio, cx + b, cy - a, pal);
        lio_pset(lio, cx - b, cy - a, pal);
        lio->wait += 240;
        const int t = dd + 2 * a + 1;
        if (t < 0) {
            dd = t;
        } else {
            dd = t + 2 - 2 * b;
            b--;
        }
        a++;
    }
    return LIO_SUCCESS;
}

// The color goes back in AL: 0xff outside the view, 0 or 1 in single-plane mode, otherwise plane p
// supplies bit p.
UINT8 lio_gpoint2(GLIO lio)
{
    UINT8 dat[4];
    lio_readblock(dat, sizeof(dat));
    lio_updatedraw(lio);
    const LIODRAW &d = lio->draw;
    const int x = lio_s16(dat), y = lio_s16(dat + 2);
    UINT8 color = 0xff;
    if (x >= d.x1 && x <= d.x2 && y >= d.y1 && y <= d.y2) {
        const UINT addr = ((UINT)(x >> 3) + lio_rowaddr(lio, y)) & 0x7fff;
        const UINT8 bit = (UINT8)(0x80 >> (x & 7));
        auto dot = [&](UINT plane) { return (mem[lioplaneadrs[plane] + d.base + addr] & bit) ? 1 : 0; };
        if (d.flag & LIODRAW_MONO) {
            color = (UINT8)dot(d.flag & LIODRAW_PMASK);
        } else {
            color = 0;
            const UINT planes = lio_planes(lio);
            for (UINT p = 0; p < planes; p++) {
                color |= (UINT8)(dot(p) << p);
            }
        }
    }
    CPU_AL = color;
    return LIO_SUCCESS;
}
