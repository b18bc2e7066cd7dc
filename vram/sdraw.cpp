// Line blitters: flagged index-plane lines through the host palette into the
// host surface, one specialised loop per depth, extend column, line mode and
// shown planes.
#include "vram/sdraw.h"

#include <array>
#include <cstring>

#include "vram/palettes.h"
#include "vram/videofilter.h"
#include "x/scrnmng.h"

namespace {

// Draws flagged plane lines into the host surface with loops generated at compile time for each
// depth, extend column, line mode and set of planes. The caller gets a table for its surface and
// picks a drawer by line mode and shown planes. A drawer joins a walk, which steps over the lines,
// with a line routine, which turns one plane line into pixels through put or the video filter. The
// walk keeps its position in the SDRAW record, so successive calls with rising maxy continue down
// the same frame.
constexpr int START_PAL = 16;

// LM_NORMAL gives each plane line one host line and LM_DOUBLE gives it two. The skip modes treat
// odd lines apart: LM_SKIPDARK leaves graphics off them, LM_SKIPDIM repeats the graphic line above
// in the skip colours.
enum LineMode { LM_NORMAL, LM_SKIPDARK, LM_SKIPDIM, LM_DOUBLE };
enum Planes { PL_NONE, PL_TEXT, PL_GRPH, PL_BOTH };

// Writes one pixel from palette index i. At 8 bits the index itself goes out, moved up by 16, so 5
// is stored as 21; other depths look up the ready colour. memcpy is used because d need not be
// aligned for the pixel type.
template <int BPP>
inline void put(UINT8 *d, UINT i) {
    if constexpr (BPP == 8) {
        *d = (UINT8)(i + START_PAL);
    } else if constexpr (BPP == 16) {
        std::memcpy(d, &vq7_pal16[i], 2);
    } else if constexpr (BPP == 24) {
        d[0] = vq7_pal32[i].p.r;
        d[1] = vq7_pal32[i].p.g;
        d[2] = vq7_pal32[i].p.b;
    } else {
        std::memcpy(d, &vq7_pal32[i].d, 4);
    }
}

// What a line routine needs for one line. The walk points g and t at the current plane line before
// it draws; t2 is set just by walk_pairs, for the skip line.
struct LineCtx {
    UINT8 *d;          // first host pixel of the line
    int xalign;
    int width;
    const UINT8 *g;    // graphic plane line
    const UINT8 *t;    // text plane line
    const UINT8 *t2;   // text plane of the skip line below
    int y;
    bool filter;
};

// Coordinates are those of the plane, so the extend forms pass the graphic column, not the host
// one.
inline void filterdot(const LineCtx &c, UINT8 *d, int x) {
    VideoFilter_PutDest(hVFMng1, d, (UINT)x, (UINT)c.y, (UINT)(c.xalign & 0xff));
}

// ---- the picture lines

template <int BPP>
void line_fill(UINT8 *d, int xalign, int count, UINT i) {
    for (int x = 0; x < count; x++, d += xalign) {
        put<BPP>(d, i);
    }
}

// A line of one colour behind the extend column's edge colour.
template <int BPP, bool EXT>
void line_blank(const LineCtx &c, UINT edge, UINT i) {
    UINT8 *d = c.d;
    if (EXT) {
        put<BPP>(d, edge);
        d += c.xalign;
    }
    line_fill<BPP>(d, c.xalign, c.width, i);
}

// P(base + s[x]) for one plane, with the filter for the graphic plane.
template <int BPP>
void line_one(const LineCtx &c, const UINT8 *s, UINT base, bool filter) {
    UINT8 *d = c.d;
    if (filter) {
        for (int x = 0; x < c.width; x++, d += c.xalign) {
            filterdot(c, d, x);
        }
        return;
    }
    for (int x = 0; x < c.width; x++, d += c.xalign) {
        put<BPP>(d, base + s[x]);
    }
}

// Text and graphic values add into one index: text 0x30 over graphic 5 gives VQ7PAL_GRPH + 0x35.
// With the filter on, dots without text come from the filtered picture instead.
template <int BPP>
void line_both(const LineCtx &c) {
    UINT8 *d = c.d;
    if (c.filter) {
        for (int x = 0; x < c.width; x++, d += c.xalign) {
            if (c.t[x]) {
                put<BPP>(d, VQ7PAL_GRPH + c.g[x] + c.t[x]);
            } else {
                filterdot(c, d, x);
            }
        }
        return;
    }
    for (int x = 0; x < c.width; x++, d += c.xalign) {
        put<BPP>(d, VQ7PAL_GRPH + c.g[x] + c.t[x]);
    }
}

// Extend column forms: host pixel k shows text pixel k over graphic pixel k - 1.
template <int BPP>
void nline_text(const LineCtx &c, UINT last) {
    UINT8 *d = c.d;
    // Text dot 0 falls on the extend column and takes its colour from a group of its own. For 640
    // dots the loop then fills pixels 1 to 639, and the last colour closes pixel 640.
    put<BPP>(d, VQ7PAL_TEXT3 + c.t[0] / 16);
    d += c.xalign;
    for (int x = 1; x < c.width; x++, d += c.xalign) {
        put<BPP>(d, VQ7PAL_GRPH + c.t[x]);
    }
    put<BPP>(d, last);
}

template <int BPP>
void nline_grph(const LineCtx &c, UINT base) {
    UINT8 *d = c.d;
    put<BPP>(d, VQ7PAL_TEXT3);
    d += c.xalign;
    for (int x = 0; x < c.width; x++, d += c.xalign) {
        if (c.filter) {
            filterdot(c, d, x);
        } else {
            put<BPP>(d, base + c.g[x]);
        }
    }
}

// Covers 641 pixels for a width of 640: pixel 0 has text only, pixels 1 to 639 join text x with
// graphic x - 1, and pixel 640 has graphic dot 639 only.
template <int BPP>
void nline_both(const LineCtx &c) {
    UINT8 *d = c.d;
    put<BPP>(d, VQ7PAL_TEXT3 + c.t[0] / 16);
    d += c.xalign;
    for (int x = 1; x < c.width; x++, d += c.xalign) {
        if (!c.t[x] && c.filter) {
            filterdot(c, d, x - 1);
        } else {
            put<BPP>(d, VQ7PAL_GRPH + c.g[x - 1] + c.t[x]);
        }
    }
    if (c.filter) {
        filterdot(c, d, c.width - 1);
    } else {
        put<BPP>(d, VQ7PAL_GRPH + c.g[c.width - 1]);
    }
}

// ---- skip lines of the 200-line modes

template <int BPP, bool EXT>
void skip_text(const LineCtx &c) {
    // Reads t2, the text of the skip line itself. Dividing by 16 turns the value into a plain text
    // colour, so 0x70 gives entry 7.
    UINT8 *d = c.d;
    int x = 0;
    if (EXT) {
        put<BPP>(d, VQ7PAL_TEXT3 + c.t2[0] / 16);
        d += c.xalign;
        x = 1;
    }
    for (; x < c.width; x++, d += c.xalign) {
        put<BPP>(d, c.t2[x] / 16);
    }
    if (EXT) {
        put<BPP>(d, VQ7PAL_TEXT);
    }
}

template <int BPP, bool EXT>
void skip_grph(const LineCtx &c) {
    UINT8 *d = c.d;
    if (EXT) {
        put<BPP>(d, VQ7PAL_TEXT3);
        d += c.xalign;
    }
    for (int x = 0; x < c.width; x++, d += c.xalign) {
        put<BPP>(d, VQ7PAL_SKIP + c.g[x]);
    }
}

// Values of t2 below 16 carry no text colour, so the graphic dot of the line above shows through:
// t2 = 0x70 gives entry 7, while t2 = 0 with g = 5 gives VQ7PAL_SKIP + 5.
template <int BPP, bool EXT>
void skip_both(const LineCtx &c) {
    UINT8 *d = c.d;
    if (!EXT) {
        for (int x = 0; x < c.width; x++, d += c.xalign) {
            put<BPP>(d, (c.t2[x] < 16) ? (UINT)(VQ7PAL_SKIP + c.g[x]) : (UINT)(c.t2[x] / 16));
        }
        return;
    }
    put<BPP>(d, VQ7PAL_TEXT3 + c.t2[0] / 16);
    d += c.xalign;
    for (int x = 1; x < c.width; x++, d += c.xalign) {
        put<BPP>(d, (c.t2[x] < 16) ? (UINT)(VQ7PAL_SKIP + c.g[x - 1]) : (UINT)(c.t2[x] / 16));
    }
    put<BPP>(d, VQ7PAL_SKIP + c.g[c.width - 1]);
}

// ---- one picture line of a 16-colour template

template <int BPP, bool EXT, int PLANES, bool SKIPLINE>
void line16(const LineCtx &c) {
    if constexpr (PLANES == PL_NONE) {
        line_blank<BPP, EXT>(c, VQ7PAL_TEXT3, VQ7PAL_TEXT2);
    } else if constexpr (PLANES == PL_TEXT) {
        if (EXT) {
            // the even lines of the 200-line modes end in graphic colour 0
            nline_text<BPP>(c, SKIPLINE ? VQ7PAL_GRPH : VQ7PAL_TEXT2);
        } else {
            line_one<BPP>(c, c.t, VQ7PAL_GRPH, false);
        }
    } else if constexpr (PLANES == PL_GRPH) {
        if (EXT) {
            nline_grph<BPP>(c, VQ7PAL_GRPH);
        } else {
            line_one<BPP>(c, c.g, VQ7PAL_GRPH, c.filter);
        }
    } else {
        if (EXT) {
            nline_both<BPP>(c);
        } else {
            line_both<BPP>(c);
        }
    }
}

// ---- one picture line of a 256-colour template

template <int BPP, bool EXT, int PLANES>
void line256(const LineCtx &c) {
    // Text and graphics have separate palette groups here, since a graphic value can take all
    // eight bits; a nonzero text dot hides the graphic instead of adding to it.
    UINT8 *d = c.d;
    if constexpr (PLANES == PL_NONE) {
        line_blank<BPP, EXT>(c, VQ7PAL_TEXTEX3, VQ7PAL_TEXTEX);
    } else if constexpr (PLANES == PL_TEXT) {
        int x = 0;
        if (EXT) {
            put<BPP>(d, VQ7PAL_TEXTEX3 + c.t[0] / 16);
            d += c.xalign;
            x = 1;
        }
        for (; x < c.width; x++, d += c.xalign) {
            put<BPP>(d, VQ7PAL_TEXTEX + c.t[x] / 16);
        }
        if (EXT) {
            put<BPP>(d, VQ7PAL_TEXTEX);
        }
    } else if constexpr (PLANES == PL_GRPH) {
        if (EXT) {
            put<BPP>(d, VQ7PAL_TEXTEX3);
            d += c.xalign;
        }
        for (int x = 0; x < c.width; x++, d += c.xalign) {
            if (c.filter) {
                filterdot(c, d, x);
            } else {
                put<BPP>(d, VQ7PAL_GRPHEX + c.g[x]);
            }
        }
    } else {
        if (!EXT) {
            for (int x = 0; x < c.width; x++, d += c.xalign) {
                if (c.t[x]) {
                    put<BPP>(d, VQ7PAL_TEXTEX + c.t[x] / 16);
                } else if (c.filter) {
                    filterdot(c, d, x);
                } else {
                    put<BPP>(d, VQ7PAL_GRPHEX + c.g[x]);
                }
            }
            return;
        }
        put<BPP>(d, VQ7PAL_TEXT3 + c.t[0] / 16);
        d += c.xalign;
        for (int x = 1; x < c.width; x++, d += c.xalign) {
            if (c.t[x]) {
                put<BPP>(d, VQ7PAL_TEXTEX + c.t[x] / 16);
            } else if (c.filter) {
                filterdot(c, d, x - 1);
            } else {
                put<BPP>(d, VQ7PAL_GRPHEX + c.g[x - 1]);
            }
        }
        put<BPP>(d, VQ7PAL_GRPHEX + c.g[c.width - 1]);
    }
}

// ---- the line walks

struct Walk {
    SDRAW sd;
    LineCtx c;
    const UINT8 *src;
    const UINT8 *src2;
    int maxy;
};

// Must be called again whenever src moves on, as it copies the pointers. With one plane shown src
// is that plane; with both, text is in src2.
template <int PLANES>
inline void walk_setplanes(Walk &w) {
    w.c.g = w.src;
    w.c.t = (PLANES == PL_BOTH) ? w.src2 : w.src;
}

// A walk draws the lines from sd->y up to maxy - 1; with none to draw it
// draws nothing and leaves the record as it was.
inline Walk walk_begin(SDRAW sd, int maxy) {
    Walk w;
    w.sd = sd;
    w.src = sd->src;
    w.src2 = sd->src2;
    w.c.xalign = sd->xalign;
    // The planes are 640 dots by 480 lines, so the clamps on width and maxy keep reads inside them
    // on a larger surface.
    w.c.width = (sd->width > (int)SURFACE_WIDTH) ? (int)SURFACE_WIDTH : sd->width;
    w.c.filter = bVFEnable && bVFImport;
    w.c.t2 = nullptr;
    w.maxy = (maxy > (int)SURFACE_HEIGHT) ? (int)SURFACE_HEIGHT : maxy;
    return w;
}

inline void walk_end(Walk &w, int y) {
    w.sd->y = y;
    w.sd->src = w.src;
    w.sd->src2 = w.src2;
}

// DOUBLE: every plane line fills two host lines (the 200-line modes with
// line doubling).
template <int PLANES, bool DOUBLE, typename LINE>
void walk_lines(SDRAW sd, int maxy, LINE line) {
    Walk w = walk_begin(sd, maxy);
    int y = sd->y;
    UINT8 *d = sd->dst;
    for (; y < w.maxy; y++) {
        if (sd->dirty[y]) {
            walk_setplanes<PLANES>(w);
            w.c.y = y;
            w.c.d = d;
            line(w.c);
            if (DOUBLE) {
                w.c.d = d + sd->yalign;
                line(w.c);
            }
        }
        d += DOUBLE ? sd->yalign * 2 : sd->yalign;
        w.src += SURFACE_WIDTH;
        w.src2 += SURFACE_WIDTH;
    }
    sd->dst = d;
    walk_end(w, y);
}

// Each pair is a picture line and the skip line under it, with separate flags. y must start even,
// and an odd maxy leaves it at maxy + 1 because the walk steps by two.
template <int PLANES, bool DIM, typename LINE, typename SKIP>
void walk_pairs(SDRAW sd, int maxy, LINE line, SKIP skip) {
    Walk w = walk_begin(sd, maxy);
    int y = sd->y;
    UINT8 *d = sd->dst;
    for (; y < w.maxy; y += 2) {
        const bool second = y + 1 < (int)SURFACE_HEIGHT;
        if (DIM && sd->dirty[y] && second) {
            // A dimmed skip line is made from the graphics of line y, so a change there must
            // redraw it even if y + 1 is not flagged.
            sd->dirty[y + 1] = 0xff;
        }
        walk_setplanes<PLANES>(w);
        w.c.y = y;
        if (sd->dirty[y]) {
            w.c.d = d;
            line(w.c);
        }
        if (second && sd->dirty[y + 1]) {
            w.c.d = d + sd->yalign;
            // Just the text pointer goes to the next row; g stays on the picture line.
            w.c.t2 = ((PLANES == PL_BOTH) ? w.src2 : w.src) + SURFACE_WIDTH;
            skip(w.c);
        }
        d += sd->yalign * 2;
        w.src += SURFACE_WIDTH * 2;
        w.src2 += SURFACE_WIDTH * 2;
    }
    sd->dst = d;
    walk_end(w, y);
}

// ---- templates

template <int BPP, bool EXT, int MODE, int PLANES>
void sdraw16(SDRAW sd, int maxy) {
    if constexpr (PLANES == PL_NONE || MODE == LM_NORMAL) {
        walk_lines<PLANES, false>(sd, maxy, line16<BPP, EXT, PLANES, false>);
    } else if constexpr (MODE == LM_DOUBLE) {
        walk_lines<PLANES, true>(sd, maxy, line16<BPP, EXT, PLANES, false>);
    } else if constexpr (PLANES == PL_TEXT) {
        // text only: the same with dark or dimmed skip lines
        walk_pairs<PLANES, false>(sd, maxy, line16<BPP, EXT, PLANES, true>, skip_text<BPP, EXT>);
    } else if constexpr (MODE == LM_SKIPDARK) {
        if constexpr (PLANES == PL_GRPH) {
            walk_pairs<PLANES, false>(sd, maxy, line16<BPP, EXT, PLANES, true>, [](const LineCtx &c) {
                line_blank<BPP, EXT>(c, VQ7PAL_TEXT3, VQ7PAL_TEXT);
            });
        } else {
            walk_pairs<PLANES, false>(sd, maxy, line16<BPP, EXT, PLANES, true>, skip_text<BPP, EXT>);
        }
    } else {
        if constexpr (PLANES == PL_GRPH) {
            walk_pairs<PLANES, true>(sd, maxy, line16<BPP, EXT, PLANES, true>, skip_grph<BPP, EXT>);
        } else {
            walk_pairs<PLANES, true>(sd, maxy, line16<BPP, EXT, PLANES, true>, skip_both<BPP, EXT>);
        }
    }
}

// Four groups of four: plain, dark skip, dimmed skip and doubled lines, each in the order no
// plane, text, graphics, both. scrndraw_draw computes its index from this order, so the two must
// change together.
template <int BPP, bool EXT>
constexpr std::array<SDRAWFN, 16> make16() {
    return {
        sdraw16<BPP, EXT, LM_NORMAL, PL_NONE>,   sdraw16<BPP, EXT, LM_NORMAL, PL_TEXT>,
        sdraw16<BPP, EXT, LM_NORMAL, PL_GRPH>,   sdraw16<BPP, EXT, LM_NORMAL, PL_BOTH>,
        sdraw16<BPP, EXT, LM_NORMAL, PL_NONE>,   sdraw16<BPP, EXT, LM_SKIPDARK, PL_TEXT>,
        sdraw16<BPP, EXT, LM_SKIPDARK, PL_GRPH>, sdraw16<BPP, EXT, LM_SKIPDARK, PL_BOTH>,
        sdraw16<BPP, EXT, LM_NORMAL, PL_NONE>,   sdraw16<BPP, EXT, LM_SKIPDIM, PL_TEXT>,
        sdraw16<BPP, EXT, LM_SKIPDIM, PL_GRPH>,  sdraw16<BPP, EXT, LM_SKIPDIM, PL_BOTH>,
        sdraw16<BPP, EXT, LM_NORMAL, PL_NONE>,   sdraw16<BPP, EXT, LM_DOUBLE, PL_TEXT>,
        sdraw16<BPP, EXT, LM_DOUBLE, PL_GRPH>,   sdraw16<BPP, EXT, LM_DOUBLE, PL_BOTH>,
    };
}

// The p tables serve surfaces without the extend column, the n tables those with it.
const std::array<SDRAWFN, 16> sdraw8p = make16<8, false>();
const std::array<SDRAWFN, 16> sdraw16p = make16<16, false>();
const std::array<SDRAWFN, 16> sdraw24p = make16<24, false>();
const std::array<SDRAWFN, 16> sdraw32p = make16<32, false>();
const std::array<SDRAWFN, 16> sdraw8n = make16<8, true>();
const std::array<SDRAWFN, 16> sdraw16n = make16<16, true>();
const std::array<SDRAWFN, 16> sdraw24n = make16<24, true>();
const std::array<SDRAWFN, 16> sdraw32n = make16<32, true>();

const SDRAWFN *const tbl[8] = {
    sdraw8p.data(), sdraw16p.data(), sdraw24p.data(), sdraw32p.data(),
    sdraw8n.data(), sdraw16n.data(), sdraw24n.data(), sdraw32n.data(),
};

#if defined(VQ7_IA32)
// The 256-colour drawers have no skip or doubled forms, so their tables hold just the four plane
// sets.
template <int BPP, bool EXT, int PLANES>
void sdraw256(SDRAW sd, int maxy) {
    walk_lines<PLANES, false>(sd, maxy, line256<BPP, EXT, PLANES>);
}

template <int BPP, bool EXT>
constexpr std::array<SDRAWFN, 4> make256() {
    return {sdraw256<BPP, EXT, PL_NONE>, sdraw256<BPP, EXT, PL_TEXT>, sdraw256<BPP, EXT, PL_GRPH>,
            sdraw256<BPP, EXT, PL_BOTH>};
}

const std::array<SDRAWFN, 4> sdraw16pex = make256<16, false>();
const std::array<SDRAWFN, 4> sdraw24pex = make256<24, false>();
const std::array<SDRAWFN, 4> sdraw32pex = make256<32, false>();
const std::array<SDRAWFN, 4> sdraw16nex = make256<16, true>();
const std::array<SDRAWFN, 4> sdraw24nex = make256<24, true>();
const std::array<SDRAWFN, 4> sdraw32nex = make256<32, true>();

// There is no 256-colour drawer for 8-bit surfaces; scrndraw_draw tests for the null, unlocks the
// surface and returns 0.
const SDRAWFN *const tblex[8] = {
    nullptr, sdraw16pex.data(), sdraw24pex.data(), sdraw32pex.data(),
    nullptr, sdraw16nex.data(), sdraw24nex.data(), sdraw32nex.data(),
};
#endif

// Maps 8, 16, 24 and 32 bits to 0 to 3 and adds 4 for the extend column: 24 bits with it gives 2 +
// 4 = 6, which is sdraw24n in tbl.
inline int tblindex(const SCRNSURF *surf) {
    return (int)(((surf->bpp / 8) - 1) & 3) + (surf->extend ? 4 : 0);
}

}  // namespace

const SDRAWFN *sdraw_getproctbl(const SCRNSURF *surf) {
    return tbl[tblindex(surf)];
}

#if defined(VQ7_IA32)
const SDRAWFN *sdraw_getproctblex(const SCRNSURF *surf) {
    return tblex[tblindex(surf)];
}
#endif
