// The slave GDC's figure drawing into the 16-colour planes.
#include "io/gdc_sub.h"

#include <cmath>
#include <cstring>

#include "cpucore.h"
#include "io/crtc.h"
#include "mem/memegc.h"
#include "nevent.h"
#include "pccore.h"
#include "vram/le.h"
#include "vram/vram.h"

// Draws the slave's figures into the graphics planes and accounts for the time they take. A figure
// call lets gdcpset_prepare choose the dot functions and the start position from the cursor, the
// operation and the EGC or GRCG state, then walks its dots through gdcpset. The dots counted there
// go to calc_gdcslavewait, which keeps gdc.s_drawing set until the event fires. gdcsub_write
// handles whole words without the dot functions but shares the busy time. gdcsub_initialize must
// have filled gdc_rt before an arc is drawn.
UINT16 gdc_rt[4097];

// Plane of the cursor's bits 14-15.
static const UINT32 gdcplaneseg[4] = {VRAM_E, VRAM_B, VRAM_R, VRAM_G};

// dx and dy lead to the next dot of a row, dx2 and dy2 to the start of the next row or, for
// rectangles, along the second side.
struct VECTDIR {
    SINT16 dx;
    SINT16 dy;
    SINT16 dx2;
    SINT16 dy2;
};

// Entries 8-15 repeat the dot steps of 0-7 but turn the row step by 45 degrees, which slants a
// character. Direction 0 steps rows by (1, 0), entry 8 by (1, 1).
static const VECTDIR vectdir[16] = {
    {0, 1, 1, 0},   {1, 1, 1, -1},  {1, 0, 0, -1},   {1, -1, -1, -1},
    {0, -1, -1, 0}, {-1, -1, -1, 1}, {-1, 0, 0, 1},  {-1, 1, 1, 1},
    {0, 1, 1, 1},   {1, 1, 1, 0},   {1, 0, 1, -1},   {1, -1, 0, -1},
    {0, -1, -1, -1}, {-1, -1, -1, 0}, {-1, 0, -1, 1}, {-1, 1, 0, 1},
};

// Tabulates how far a circle of radius 1 falls away from its tangent over an eighth of its length,
// scaled by 32768. Index 4096 stands for 45 degrees: (1 - 0.7071) * 32768 gives 9597.
void gdcsub_initialize(void) {
    for (int i = 0; i <= 4096; i++) {
        const double k = (double)i * 0.70710678118654 / 4096.0;
        gdc_rt[i] = (UINT16)((1.0 - std::sqrt(1.0 - k * k)) * 32768.0);
    }
}

// ---- dot functions

static void _nop(_GDCPSET *pset, UINT addr, UINT dot) {
}

static void _replace0(_GDCPSET *pset, UINT addr, UINT dot) {
    vramupdate[addr] |= pset->update.b.l;
    mem[pset->base + addr] &= (UINT8)~(0x80 >> dot);
}

static void _replace1(_GDCPSET *pset, UINT addr, UINT dot) {
    vramupdate[addr] |= pset->update.b.l;
    mem[pset->base + addr] |= (UINT8)(0x80 >> dot);
}

static void _complemnt(_GDCPSET *pset, UINT addr, UINT dot) {
    vramupdate[addr] |= pset->update.b.l;
    mem[pset->base + addr] ^= (UINT8)(0x80 >> dot);
}

static void _clear(_GDCPSET *pset, UINT addr, UINT dot) {
    vramupdate[addr] |= pset->update.b.l;
    mem[pset->base + addr] &= (UINT8)~(0x80 >> dot);
}

static void _set(_GDCPSET *pset, UINT addr, UINT dot) {
    vramupdate[addr] |= pset->update.b.l;
    mem[pset->base + addr] |= (UINT8)(0x80 >> dot);
}

static void withegc(_GDCPSET *pset, UINT addr, UINT dot) {
    // The EGC takes words, so a dot at an odd address moves to the high byte: address 81, dot 2
    // becomes 0x2000 at address 80.
    const UINT16 bit = (UINT16)((0x80 >> dot) << ((addr & 1) * 8));
    egc_writeword(pset->base + (addr & 0xfffe), bit);
}

// Sets the dot in all four planes from the GRCG tiles, which is why pset->base holds just the page
// offset here and no plane.
static void withrmw(_GDCPSET *pset, UINT addr, UINT dot) {
    const UINT8 bit = (UINT8)(0x80 >> dot);
    vramupdate[addr] |= pset->update.b.l;
    static const UINT32 planes[4] = {VRAM_B, VRAM_R, VRAM_G, VRAM_E};
    for (int p = 0; p < 4; p++) {
        UINT8 &d = mem[pset->base + planes[p] + addr];
        d = (UINT8)((d & ~bit) | (grcg.tile[p].b.l & bit));
    }
}

static void withtdw(_GDCPSET *pset, UINT addr, UINT dot) {
    // The whole word is replaced by the tile words, whichever of its 16 dots was asked for, so
    // both of its bytes are marked as changed.
    const UINT w = addr & 0x7ffe;
    vramupdate[w] |= pset->update.b.l;
    vramupdate[w + 1] |= pset->update.b.l;
    static const UINT32 planes[4] = {VRAM_B, VRAM_R, VRAM_G, VRAM_E};
    for (int p = 0; p < 4; p++) {
        le16_store(mem + pset->base + planes[p] + w, grcg.tile[p].w);
    }
}

// Indexed by operation, then by pattern bit. Only replace acts on a clear bit; the other
// operations leave that dot alone.
static const GDCPSETFN psettbl[4][2] = {
    {_replace0, _replace1},
    {_nop, _complemnt},
    {_nop, _clear},
    {_nop, _set},
};

// Sets up drawing from the cursor: bits 0-13 are the word address, 14-15 the plane and 20-23 the
// dot within the word. The EGC is tested first, then the GRCG, and the plain operation in op
// counts only when neither is in use.
void gdcpset_prepare(_GDCPSET *pset, UINT32 csrw, UINT16 pat, UINT8 op) {
    if (vramop.operate & (1 << VOPBIT_EGC)) {
        pset->func[0] = _nop;
        pset->func[1] = withegc;
        // egc_writeword gets a bus address, so no page offset is added here.
        pset->base = gdcplaneseg[(csrw >> 14) & 3];
        pset->update.w = 0;
    } else {
        const UINT8 page = gdcs.access & 1;
        const UINT32 offset = page ? VRAM_PAGE1 : 0;
        const UINT8 bit = page ? 2 : 1;
        pset->update.b.l = bit;
        pset->update.b.h = bit;
        // The page is flagged for redraw up front, even if every dot turns out to be clipped.
        gdcs.grphdisp |= bit;
        if (grcg.gdcwithgrcg & 8) {
            pset->func[0] = _nop;
            pset->func[1] = (grcg.gdcwithgrcg & 4) ? withrmw : withtdw;
            pset->base = offset;
        } else {
            pset->func[0] = psettbl[op & 3][0];
            pset->func[1] = psettbl[op & 3][1];
            pset->base = offset + gdcplaneseg[(csrw >> 14) & 3];
        }
    }
    pset->pattern = pat;
    const UINT word = csrw & 0x3fff;
    // A row is 40 words of 16 dots. Word 100 with dot 3 gives y = 2 and x = 20 * 16 + 3 = 323.
    pset->y = (UINT16)(word / 40);
    pset->x = (UINT16)((word % 40) * 16 + ((csrw >> 20) & 15));
    pset->dots = 0;
}

void gdcpset(_GDCPSET *pset, UINT16 x, UINT16 y) {
    // Clipped dots count as well and still turn the pattern, so busy time and pattern phase do not
    // depend on what is visible.
    pset->dots++;
    const UINT bit = pset->pattern & 1;
    pset->pattern = (UINT16)((pset->pattern >> 1) | (bit << 15));
    // A plane has 32768 bytes: 409 full rows of 80 and 48 bytes of row 409, which is 384 dots.
    // Coordinates below zero have wrapped to large unsigned values and fail the same test.
    if (x >= 640 || y > 409 || (y == 409 && x >= 384)) {
        return;
    }
    pset->func[bit](pset, (UINT)y * 80 + (x >> 3), x & 7);
}

// ---- busy time

void gdcslavewait(NEVENTITEM item) {
    if (item->flag & NEVENT_SETEVENT) {
        gdc.s_drawing = 0;
    }
}

// Adds clock to whatever busy time is still running, so figures issued back to back queue up. The
// sum is built in 64 bits and capped because the event takes a signed 32-bit count.
static void gdc_setbusy(SINT64 clock) {
    SINT64 remain = nevent_getremain(NEVENT_GDCSLAVE);
    // A negative remainder must not shorten the new wait.
    if (remain < 0) {
        remain = 0;
    }
    SINT64 total = remain + clock;
    if (total > 0x7fffffff) {
        total = 0x7fffffff;
    }
    gdc.s_drawing = 0x08;
    nevent_set(NEVENT_GDCSLAVE, (SINT32)total, gdcslavewait, NEVENT_ABSOLUTE);
}

void gdcsub_setslavewait(SINT32 clock) {
    gdc_setbusy(clock);
}

// Charges 30 base clocks plus k / 15625 for a dot, about 1.77 or, with the 8 MHz flag, 1.44. 100
// dots at multiple 10 without the flag cost 300 + 1769 = 2069. Multiplying before the division
// keeps the fraction.
void calc_gdcslavewait(UINT dots) {
    const SINT64 k = (pccore.cpumode & CPUMODE_8MHZ) ? 22464 : 27648;
    const SINT64 mul = pccore.multiple;
    gdc_setbusy(mul * 30 + mul * (SINT64)dots * k / 15625);
}

// ---- figures

static inline UINT vect_word(const UINT8 *p) {
    return le16_load(p);
}

void gdcsub_vectp(UINT32 csrw, const GDCVECT *vect, UINT16 pat, UINT8 op) {
    _GDCPSET pset;
    gdcpset_prepare(&pset, csrw, pat, op);
    gdcpset(&pset, pset.x, pset.y);
    calc_gdcslavewait(pset.dots);
}

// Plots the dot t steps along the major axis and off along the minor axis
// of direction dir (lines and arcs).
static inline void gdcpset_octant(_GDCPSET *pset, UINT16 x, UINT16 y, UINT dir, UINT t, UINT off) {
    // Directions 0, 3, 4 and 7 advance mainly in y, the others in x. The casts let a coordinate
    // wrap below zero, which gdcpset then clips.
    switch (dir & 7) {
    case 0:
        gdcpset(pset, (UINT16)(x + off), (UINT16)(y + t));
        break;
    case 1:
        gdcpset(pset, (UINT16)(x + t), (UINT16)(y + off));
        break;
    case 2:
        gdcpset(pset, (UINT16)(x + t), (UINT16)(y - off));
        break;
    case 3:
        gdcpset(pset, (UINT16)(x + off), (UINT16)(y - t));
        break;
    case 4:
        gdcpset(pset, (UINT16)(x - off), (UINT16)(y - t));
        break;
    case 5:
        gdcpset(pset, (UINT16)(x - t), (UINT16)(y - off));
        break;
    case 6:
        gdcpset(pset, (UINT16)(x - t), (UINT16)(y + off));
        break;
    default:
        gdcpset(pset, (UINT16)(x - off), (UINT16)(y + t));
        break;
    }
}

// Draws DC + 1 dots, both ends included. D1 is twice the minor length, so the offset is t * minor
// / DC rounded to the nearest dot: DC 4 and D1 4 give offsets 0, 1, 1, 2, 2. D and D2 are not
// needed because no error term is carried along.
void gdcsub_vectl(UINT32 csrw, const GDCVECT *vect, UINT16 pat, UINT8 op) {
    _GDCPSET pset;
    gdcpset_prepare(&pset, csrw, pat, op);
    const UINT dc = vect_word(vect->DC) & 0x3fff;
    const UINT16 x = pset.x;
    const UINT16 y = pset.y;
    // Also keeps the division below from meeting a zero DC.
    if (!dc) {
        gdcpset(&pset, x, y);
    } else {
        const UINT d1 = vect_word(vect->D1);
        for (UINT t = 0; t <= dc; t++) {
            gdcpset_octant(&pset, x, y, vect->ope, t, ((t * d1) / dc + 1) / 2);
        }
    }
    calc_gdcslavewait(pset.dots);
}

// Reverses all 16 bits by reversing both bytes and swapping them: 0x0001 becomes 0x8000.
static UINT16 gdc_reverse16(UINT16 v) {
    return (UINT16)((gdcbitreverse((UINT8)v) << 8) | gdcbitreverse((UINT8)(v >> 8)));
}

// Pattern bits per row of a graphic character (D, 1 to 768).
static UINT gdc_charwidth(const GDCVECT *vect) {
    // A zero D wraps to 16384 and is then held to 768, so the width is never zero.
    const UINT n = ((vect_word(vect->D) - 1) & 0x3fff) + 1;
    return (n > 768) ? 768 : n;
}

// One pattern bit of a graphic character: z dots along (dx, dy) for a set
// bit, z steps without drawing for a clear one.
static inline void gdcpset_cell(_GDCPSET *pset, UINT16 &cx, UINT16 &cy, const VECTDIR &dir, UINT z, UINT bit) {
    if (bit) {
        for (UINT j = 0; j < z; j++) {
            gdcpset(pset, cx, cy);
            cx = (UINT16)(cx + dir.dx);
            cy = (UINT16)(cy + dir.dy);
        }
    } else {
        // Moves as far as the drawn branch does, but without gdcpset, so blank cells add nothing
        // to the busy time.
        cx = (UINT16)(cx + dir.dx * (int)z);
        cy = (UINT16)(cy + dir.dy * (int)z);
    }
}

void gdcsub_vectt(UINT32 csrw, const GDCVECT *vect, UINT16 pat, UINT8 op) {
    _GDCPSET pset;
    // The pattern bits are tested in this function, so the dot pattern is all ones and each
    // plotted dot uses func[1].
    gdcpset_prepare(&pset, csrw, 0xffff, op);
    if (vect->ope & 0x80) {
        pat = gdc_reverse16(pat);
    }
    // The low nibble 0-15 means a magnification of 1 to 16, applied along the row and across rows
    // alike.
    const UINT z = (gdc.s.para[GDC_ZOOM] & 15) + 1;
    const UINT n = gdc_charwidth(vect);
    const VECTDIR &dir = vectdir[vect->ope & 7];
    UINT16 x = pset.x;
    UINT16 y = pset.y;
    for (UINT row = 0; row < z; row++) {
        UINT16 cx = x;
        UINT16 cy = y;
        for (UINT i = 0; i < n; i++) {
            const UINT bit = pat & 1;
            pat = (UINT16)((pat >> 1) | (bit << 15));
            gdcpset_cell(&pset, cx, cy, dir, z, bit);
        }
        x = (UINT16)(x + dir.dx2);
        y = (UINT16)(y + dir.dy2);
    }
    calc_gdcslavewait(pset.dots);
}

// Draws a character from an 8-byte pattern, DC + 1 rows high and D dots wide before zoom. Rows
// beyond the eighth and dots beyond the eighth repeat the pattern.
void gdcsub_text(UINT32 csrw, const GDCVECT *vect, const UINT8 *pat, UINT8 op) {
    _GDCPSET pset;
    gdcpset_prepare(&pset, csrw, 0xffff, op);
    const UINT z = (gdc.s.para[GDC_ZOOM] & 15) + 1;
    const UINT n = gdc_charwidth(vect);
    UINT rows = (vect_word(vect->DC) & 0x3fff) + 1;
    if (rows > 768) {
        rows = 768;
    }
    const VECTDIR &dir = vectdir[(vect->ope & 7) + ((vect->ope & 0x80) ? 8 : 0)];
    UINT16 x = pset.x;
    UINT16 y = pset.y;
    for (UINT k = 0; k < rows; k++) {
        // Starts with the last byte and wraps: rows 0, 7 and 8 use bytes 7, 0 and 7.
        const UINT8 byte = pat[(7 - k) & 7];
        for (UINT rep = 0; rep < z; rep++) {
            // Reloaded for each repeat, so all z copies of a row start at the same bit.
            UINT8 bits = byte;
            UINT16 cx = x;
            UINT16 cy = y;
            for (UINT i = 0; i < n; i++) {
                const UINT bit = bits & 1;
                bits = (UINT8)((bits >> 1) | (bit << 7));
                gdcpset_cell(&pset, cx, cy, dir, z, bit);
            }
            x = (UINT16)(x + dir.dx2);
            y = (UINT16)(y + dir.dy2);
        }
    }
    calc_gdcslavewait(pset.dots);
}

// Draws up to an eighth of a circle of radius D, from step DM to step DC along the major axis,
// with the sideways offset taken from gdc_rt. A DM beyond the end draws nothing but still costs
// the fixed busy time.
void gdcsub_vectc(UINT32 csrw, const GDCVECT *vect, UINT16 pat, UINT8 op) {
    _GDCPSET pset;
    gdcpset_prepare(&pset, csrw, pat, op);
    const UINT r = vect_word(vect->D) & 0x3fff;
    const UINT16 x = pset.x;
    const UINT16 y = pset.y;
    if (!r) {
        gdcpset(&pset, x, y);
    } else {
        // Steps to 45 degrees: r / 1.4142 rounded up, so radius 100 gives 71. Holding e to m keeps
        // the table index within 4096.
        const UINT m = (r * 10000 + 14141) / 14142;
        UINT e = vect_word(vect->DC) & 0x3fff;
        if (e > m) {
            e = m;
        }
        const UINT s = vect_word(vect->DM) & 0x3fff;
        for (UINT t = s; t <= e; t++) {
            // Scales the table value by r and rounds: radius 100 at t = 71 gives (9597 * 100 +
            // 16384) >> 15 = 29.
            const UINT off = ((UINT)gdc_rt[(t * 4096) / m] * r + 0x4000) >> 15;
            gdcpset_octant(&pset, x, y, vect->ope, t, off);
        }
    }
    calc_gdcslavewait(pset.dots);
}

// Walks the four sides and returns to the start. A side stops one step short of the corner, which
// the next side plots, so no corner is drawn twice: sides of 3 and 2 take 10 dots.
void gdcsub_vectr(UINT32 csrw, const GDCVECT *vect, UINT16 pat, UINT8 op) {
    _GDCPSET pset;
    gdcpset_prepare(&pset, csrw, pat, op);
    const UINT a = vect_word(vect->D) & 0x3fff;
    const UINT b = vect_word(vect->D2) & 0x3fff;
    const VECTDIR &dir = vectdir[vect->ope & 7];
    UINT16 x = pset.x;
    UINT16 y = pset.y;
    for (UINT i = 0; i < a; i++) {
        gdcpset(&pset, x, y);
        x = (UINT16)(x + dir.dx);
        y = (UINT16)(y + dir.dy);
    }
    for (UINT i = 0; i < b; i++) {
        gdcpset(&pset, x, y);
        x = (UINT16)(x + dir.dx2);
        y = (UINT16)(y + dir.dy2);
    }
    for (UINT i = 0; i < a; i++) {
        gdcpset(&pset, x, y);
        x = (UINT16)(x - dir.dx);
        y = (UINT16)(y - dir.dy);
    }
    for (UINT i = 0; i < b; i++) {
        gdcpset(&pset, x, y);
        x = (UINT16)(x - dir.dx2);
        y = (UINT16)(y - dir.dy2);
    }
    calc_gdcslavewait(pset.dots);
}

void gdcsub_write(void) {
    const UINT8 *para = gdc.s.para;
    const UINT8 cmd = para[GDC_WRITE];
    UINT16 mask = le16_load(para + GDC_MASK);
    UINT16 data;
    // Bits 3-4 choose the full word, the low byte or the high byte. For a single byte the mask is
    // cut down too, so the other byte keeps its contents. The remaining value ends the call with
    // no drawing and no busy time.
    switch ((cmd >> 3) & 3) {
    case 0:
        data = le16_load(para + GDC_CODE);
        break;
    case 2:
        data = para[GDC_CODE];
        mask &= 0x00ff;
        break;
    case 3:
        data = (UINT16)(para[GDC_CODE] << 8);
        mask &= 0xff00;
        break;
    default:
        return;
    }
    // The cursor has three bytes, so the fourth byte loaded is the first one of the mask; just
    // bits 0-15 are used below.
    const UINT32 csrw = le32_load(para + GDC_CSRW);
    const GDCVECT *vect = reinterpret_cast<const GDCVECT *>(para + GDC_VECTW);
    const UINT count = (vect_word(vect->DC) & 0x3fff) + 1;
    const UINT8 page = gdcs.access & 1;
    const UINT8 bit = page ? 2 : 1;
    gdcs.grphdisp |= bit;
    const UINT32 base = (page ? VRAM_PAGE1 : 0) + gdcplaneseg[(csrw >> 14) & 3];
    UINT addr = ((csrw & 0x3fff) * 2) & 0x7ffe;
    // Masking the data once is enough for complement, clear and set, since zero bits change
    // nothing there. Replace has to clear the masked bits first.
    const UINT16 dm = data & mask;
    for (UINT i = 0; i < count; i++) {
        vramupdate[addr] |= bit;
        vramupdate[addr + 1] |= bit;
        UINT8 *p = mem + base + addr;
        UINT16 w = le16_load(p);
        switch (cmd & 3) {
        case 0:
            w = (UINT16)((w & ~mask) | dm);
            break;
        case 1:
            w ^= dm;
            break;
        case 2:
            w &= (UINT16)~dm;
            break;
        default:
            w |= dm;
            break;
        }
        le16_store(p, w);
        // Stays on an even address and wraps from the end of the plane to its start.
        addr = (addr + 2) & 0x7ffe;
    }
    calc_gdcslavewait(count);
}

// Fills in the figure parameters that gdcsub_vectl needs for a line between two points. The longer
// axis gives DC and twice the shorter one D1. From (0, 0) to (4, 2) this yields direction 1, DC 4,
// D1 4, D 0 and D2 -4, stored as 0xfffc. DM is left as it was.
void gdcsub_setvectl(GDCVECT *vect, int x1, int y1, int x2, int y2) {
    const int dx = x2 - x1;
    const int dy = (y2 >= y1) ? (y2 - y1) : (y1 - y2);
    int dir;
    int dc;
    int d1;
    // Equal points end here with DC 0, which gdcsub_vectl draws as a single dot.
    if (dx == 0) {
        dir = (y2 >= y1) ? 7 : 3;
        dc = dy;
        d1 = 0;
    } else if (dx > 0) {
        if (y2 > y1) {
            if (dy > dx) {
                dir = 0, dc = dy, d1 = 2 * dx;
            } else {
                dir = 1, dc = dx, d1 = 2 * dy;
            }
        } else {
            if (dy >= dx) {
                dir = 3, dc = dy, d1 = 2 * dx;
            } else {
                dir = 2, dc = dx, d1 = 2 * dy;
            }
        }
    } else {
        const int adx = -dx;
        if (y2 < y1) {
            if (dy > adx) {
                dir = 4, dc = dy, d1 = 2 * adx;
            } else {
                dir = 5, dc = adx, d1 = 2 * dy;
            }
        } else {
            if (dy >= adx) {
                dir = 7, dc = dy, d1 = 2 * adx;
            } else {
                dir = 6, dc = adx, d1 = 2 * dy;
            }
        }
    }
    const int d = d1 - dc;
    const int d2 = d - dc;
    vect->ope = (UINT8)(0x08 + dir);
    le16_store(vect->DC, (UINT16)dc);
    le16_store(vect->D, (UINT16)d);
    le16_store(vect->D2, (UINT16)d2);
    le16_store(vect->D1, (UINT16)d1);
}

UINT8 gdcbitreverse(UINT8 data) {
    UINT8 r = 0;
    for (int i = 0; i < 8; i++) {
        r = (UINT8)((r << 1) | ((data >> i) & 1));
    }
    return r;
}
