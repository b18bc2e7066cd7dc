// Text plane maker: text VRAM rows through the CRTC row shaping and the
// master GDC's display areas into the text index plane.
#include "vram/maketext.h"

#include <cstring>

#include "cpucore.h"
#include "font/font.h"
#include "io/crtc.h"
#include "io/gdc.h"
#include "vram/dispsync.h"
#include "vram/le.h"
#include "vram/scrndraw.h"
#include "vram/textrows.h"
#include "vram/vram.h"

// Renders text cells into one index byte per pixel: 0 for background, 0x10 to 0x80 for the eight
// colours. maketext_main walks the raster; at a new character row row_build decodes codes and
// attributes into a TEXTROW, which row_drawline then draws line by line. tramflag carries cursor
// and blink state from maketext_curblink, which also marks changed cells in tramupdate, to the
// drawing, which redraws rows with marks. Drawing ends by clearing tramupdate, so
// maketext_curblink has to run before it for its marks to count.
TRAM_T tramflag;

namespace {

// Indexed by colour plus a font nibble: bits 0-3 are dots, 4-6 the colour, 7 reverse, 8 the
// cursor. text_table holds four pixels per entry, text_tblx2 the same four doubled to eight.
UINT32 text_table[512];
UINT64 text_tblx2[512];

constexpr UINT32 TEXTCODE = 0xa0000;
constexpr UINT32 TEXTATTR = 0xa2000;

// The low five values equal the attribute bits, so row_build copies them straight from the
// attribute byte; TXEFF_DOUBLE and TXEFF_LEFT are its own additions.
enum {
    TXEFF_SHOW = 0x01,
    TXEFF_BLINK = 0x02,
    TXEFF_REVERSE = 0x04,
    TXEFF_UNDER = 0x08,
    TXEFF_VLINE = 0x10,
    TXEFF_DOUBLE = 0x20,
    TXEFF_LEFT = 0x80
};

struct TEXTROW {
    UINT32 glyph[80];
    UINT16 colour[80];
    UINT8 effect[80];
    int cursor;         // cell of the cursor, or -1
    bool draw;
    bool underline;
    bool vline;
};

inline UINT32 text_cursor(void) {
    return le16_load(gdc.m.para + GDC_CSRW);
}

inline UINT8 text_pixel(UINT colour) {
    return (UINT8)(((colour >> 4) & 7) * 0x10 + 0x10);
}

bool row_dirty(UINT addr) {
    for (UINT i = 0; i < 80; i++) {
        if (tramupdate[(addr + i) & 0xfff]) {
            return true;
        }
    }
    return false;
}

// Builds `cells` cells from text address addr, stepping `step` cells.
void row_build(TEXTROW &row, UINT addr, int cells, UINT step, UINT8 doubling) {
    const UINT32 cursor = text_cursor();
    const UINT8 mode1 = gdc.mode1;
    bool rightpending = false;
    bool gaijileft = false;
    UINT16 gaijicode = 0;
    UINT32 rawglyph = 0;
    bool blink = false;
    row.cursor = -1;
    row.underline = false;
    row.vline = false;
    for (int x = 0; x < cells; x++) {
        const UINT a = (addr + (UINT)x * step) & 0xfff;
        const UINT8 attr = mem[TEXTATTR + a * 2];
        // Builds the table index base: the colour moves to bits 4-6 and reverse to bit 7, so
        // attribute 0xe5 gives 0x70 + 0x80 = 0xf0.
        UINT16 colour = (UINT16)(((attr & 0xe0) >> 1) | ((attr & 0x04) << 5));
        UINT8 effect = attr & 0x1f;
        if (a == cursor) {
            row.cursor = x;
        }
        // The previous cell held a double-width code, so this cell's own code is ignored and the
        // right half, 0x800 further on, is taken. Doubling is copied from the left half to keep
        // both the same height; colour and visibility still come from this cell's attribute.
        if (rightpending) {
            rightpending = false;
            gaijileft = false;
            rawglyph += 0x800;
            row.effect[x - 1] |= TXEFF_LEFT;
            effect = (UINT8)((effect & ~TXEFF_DOUBLE) | (row.effect[x - 1] & TXEFF_DOUBLE));
        } else {
            const UINT16 code = le16_load(mem + TEXTCODE + a * 2);
            if (!((code >> 8) & gdc.bitac)) {
                const UINT32 c = code & 0xff;
                const bool chrg = (attr & 0x10) && (mode1 & 0x01);
                if (!(mode1 & 0x08)) {
                    rawglyph = (chrg ? FONTADR_CHRG8 : FONTADR_ANK8) + c * 16;
                    effect |= doubling;
                } else {
                    rawglyph = (chrg ? FONTADR_CHRG16 : FONTADR_ANK16) + c * 16;
                }
                gaijileft = false;
            } else {
                rawglyph = (UINT32)(code & 0x7f7f) * 16;
                const UINT k = code & 0x7f;
                // These codes are stored once per half: the first cell takes the left, the next
                // the right. TXEFF_LEFT joins them only when both cells hold the same code, so a
                // cursor on a mismatched pair covers one cell.
                if (k == 0x56 || k == 0x57) {
                    if (gaijileft) {
                        rawglyph += 0x800;
                        if (gaijicode == (code & 0x7f7f)) {
                            row.effect[x - 1] |= TXEFF_LEFT;
                        }
                        gaijileft = false;
                    } else {
                        gaijileft = true;
                        gaijicode = code & 0x7f7f;
                    }
                    tramflag.gaiji = 1;
                } else {
                    gaijileft = false;
                    if (k < 0x09 || k > 0x0b) {
                        rightpending = true;
                    }
                }
                if ((attr & 0x10) && (mode1 & 0x01)) {
                    effect |= TXEFF_DOUBLE;
                    rawglyph += 8;
                } else if (!(mode1 & 0x08)) {
                    effect |= doubling;
                }
            }
        }
        UINT32 glyph = rawglyph;
        // A hidden cell gets glyph 0 and is still drawn, so reverse and cursor colouring go on
        // working.
        if (!(attr & 0x01)) {
            glyph = 0;
        } else if (attr & 0x02) {
            blink = true;
            if (!tramflag.blinkdisp) {
                glyph = 0;
            }
        }
        if (attr & 0x08) {
            row.underline = true;
        }
        if (attr & 0x10) {
            row.vline = true;
        }
        row.glyph[x] = glyph;
        row.colour[x] = colour;
        row.effect[x] = effect;
    }
    // Raised here and lowered by maketext_curblink once its scan finds no blinking attribute.
    if (blink) {
        tramflag.blink = 1;
    }
    if (!tramflag.curdisp) {
        row.cursor = -1;
    }
    row.vline = row.vline && !(mode1 & 0x01);
}

void row_cursor(TEXTROW &row, int cells, int l) {
    if (row.cursor < 0) {
        return;
    }
    const int top = gdc.m.para[GDC_CSRFORM + 1] & 0x1f;
    const int bottom = gdc.m.para[GDC_CSRFORM + 2] >> 3;
    const bool on = !(l < top || l > bottom);
    int x = row.cursor;
    for (int i = 0; i < 2 && x < cells; i++, x++) {
        if (on) {
            row.colour[x] |= 0x100;
        } else {
            row.colour[x] &= ~0x100;
        }
        if (!(row.effect[x] & TXEFF_LEFT)) {
            break;
        }
    }
}

inline void glyph_capture(UINT32 glyph) {
    if (hf_enable == 1) {
        hook_fontrom(glyph);
    }
    hf_codeul = 0;
}

template <bool WIDE>
void row_drawline(TEXTROW &row, UINT8 *out, int l, UINT cl, bool underline) {
    constexpr int CELLS = WIDE ? 40 : 80;
    constexpr int CW = WIDE ? 16 : 8;
    row_cursor(row, CELLS, l);
    const UINT8 *font = mem + FONTMEMORY;
    // The cast sends a negative line to the blank branch too. cl is at most 16, so pl stays below
    // 16.
    if ((UINT)l < cl) {
        for (int x = 0; x < CELLS; x++) {
            const UINT pl = (row.effect[x] & TXEFF_DOUBLE) ? ((UINT)l >> 1) : (UINT)l;
            if (!pl) {
                glyph_capture(row.glyph[x]);
            }
            const UINT8 b = font[row.glyph[x] + pl];
            const UINT c = row.colour[x];
            if (WIDE) {
                std::memcpy(out + x * 16, &text_tblx2[c + (b >> 4)], 8);
                std::memcpy(out + x * 16 + 8, &text_tblx2[c + (b & 15)], 8);
            } else {
                std::memcpy(out + x * 8, &text_table[c + (b >> 4)], 4);
                std::memcpy(out + x * 8 + 4, &text_table[c + (b & 15)], 4);
            }
        }
    } else {
        for (int x = 0; x < CELLS; x++) {
            // The dot bits are zero here, so a reversed cell comes out solid rather than empty.
            const UINT64 blank = text_tblx2[row.colour[x]];
            std::memcpy(out + x * CW, &blank, 8);
            if (WIDE) {
                std::memcpy(out + x * CW + 8, &blank, 8);
            }
        }
    }
    if (underline && row.underline) {
        for (int x = 0; x < CELLS; x++) {
            if (!(row.effect[x] & TXEFF_UNDER)) {
                continue;
            }
            const UINT8 c = text_pixel(row.colour[x]);
            // The underline is shifted four dots right: it starts at dot 4 and covers the first
            // four dots of the next cell in that cell's colour. The last cell has no neighbour, so
            // it stops at the edge.
            if (x < CELLS - 1) {
                std::memset(out + x * CW + 4, c, CW - 4);
                std::memset(out + x * CW + CW, text_pixel(row.colour[x + 1]), 4);
            } else {
                std::memset(out + SURFACE_WIDTH - (CW - 4), c, CW - 4);
            }
        }
    }
    if (row.vline) {
        for (int x = 0; x < CELLS; x++) {
            if (row.effect[x] & TXEFF_VLINE) {
                const UINT8 c = text_pixel(row.colour[x]);
                out[x * CW + 4] |= c;
                if (WIDE) {
                    out[x * CW + 12] |= c;
                }
            }
        }
    }
}

template <bool WIDE>
void maketext_main(int text_renewal) {
    // A partial pass sees only changed rows, so it can raise gaiji but cannot tell that none are
    // left.
    if (text_renewal) {
        tramflag.gaiji = 0;
    }
    const UINT8 *para = gdc.m.para;
    const int lr = para[GDC_CSRFORM] & 0x1f;
    const UINT cl = (crtc.reg.cl > 16) ? 16 : crtc.reg.cl;
    CRTCROWS rows;
    crtcrows_init(rows);
    const UINT8 doubling = (!(gdc.mode1 & 0x08) && !(gdc.crt15khz & 0x01)) ? (UINT8)TXEFF_DOUBLE : (UINT8)0;

    TEXTAREA ta;
    textarea_load(ta, 0);
    const UINT step = para[GDC_PITCH] & 0xfe;
    bool reload = false;
    UINT y = dsync.text_vbp;
    const UINT ymax = (dsync.textymax > SURFACE_HEIGHT) ? SURFACE_HEIGHT : dsync.textymax;
    UINT8 *out = vq7_tram + (UINT)y * SURFACE_WIDTH;

    TEXTROW row;
    row.draw = false;
    row.cursor = -1;
    row.underline = false;
    row.vline = false;
    while (y < ymax) {
        if (crtcrows_newrow(rows, lr) || reload) {
            row.draw = text_renewal || row_dirty(ta.addr);
            if (row.draw) {
                row_build(row, ta.addr, WIDE ? 40 : 80, WIDE ? 2 : 1, doubling);
            }
            // Advanced for rows that are not redrawn too, so that later rows keep their addresses.
            ta.addr = (ta.addr + step) & 0xfff;
        }

        bool rowend;
        const int line = crtcrows_line(rows, rowend);

        reload = false;
        // A swallowed line uses up a raster line of the row but no line of the picture, so y and
        // out stay put.
        if (!crtcrows_swallow(rows)) {
            if (row.draw) {
                renewal_line[y] |= 4;
                row_drawline<WIDE>(row, out, line, cl, rows.n == rows.bl);
            }
            out += SURFACE_WIDTH;
            y++;
            reload = textarea_nextline(ta);
        }

        if (rowend) {
            crtcrows_rowend(rows);
        }
    }
    std::memset(tramupdate, 0, sizeof(tramupdate));
}

}  // namespace

void maketext_initialize(void) {
    for (UINT i = 0; i < 512; i++) {
        const UINT c = (i >> 4) & 7;
        UINT bits = i & 15;
        bool reverse = (i & 0x80) != 0;
        // The cursor bit toggles reverse instead of setting it, so the cursor still shows on a
        // reversed cell. For colour 7 and dots 1000, index 0x78 gives pixels 80 00 00 00 in hex,
        // and index 0x178 gives 00 80 80 80.
        if (i & 0x100) {
            reverse = !reverse;
        }
        if (reverse) {
            bits ^= 15;
        }
        UINT8 px[4];
        for (int k = 0; k < 4; k++) {
            px[k] = (bits & (8 >> k)) ? (UINT8)(0x10 * (c + 1)) : 0;
        }
        std::memcpy(&text_table[i], px, 4);
        const UINT8 px2[8] = {px[0], px[0], px[1], px[1], px[2], px[2], px[3], px[3]};
        std::memcpy(&text_tblx2[i], px2, 8);
    }
}

void maketext_reset(void) {
    std::memset(&tramflag, 0, sizeof(tramflag));
}

void maketext(int text_renewal) {
    maketext_main<false>(text_renewal);
}

void maketext40(int text_renewal) {
    maketext_main<true>(text_renewal);
}

// Bit 0 of renewal asks for a cursor update, bit 1 for character blink; both are used up here.
// Returns 1 when the text should be drawn again.
UINT8 maketext_curblink(void) {
    UINT8 ret = 0;
    if (tramflag.renewal & 1) {
        UINT8 curdisp = tramflag.count & 1;
        if (!(gdc.m.para[GDC_CSRFORM] & 0x80)) {
            curdisp = 0;
        } else if (gdc.m.para[GDC_CSRFORM + 1] & 0x20) {
            curdisp = 1;
        }
        const UINT32 cursor = text_cursor();
        tramflag.curdisp = curdisp;
        // Both the old and the new cell are marked, so the cursor is also erased where it was.
        // Positions from 0x1000 up have no tramupdate entry and mark nothing.
        if (!(curdisp == tramflag.curdisplast && cursor == tramflag.curpos)) {
            if (tramflag.curdisplast && tramflag.curpos < 0x1000) {
                tramupdate[tramflag.curpos] |= 1;
            }
            tramflag.curdisplast = curdisp;
            tramflag.curpos = (UINT16)cursor;
            if (curdisp && cursor < 0x1000) {
                tramupdate[cursor] |= 1;
            }
            ret = 1;
        }
    }
    if (tramflag.renewal & 2) {
        // Blinking text shows for three counts out of four.
        tramflag.blinkdisp = (tramflag.count & 3) ? 1 : 0;
        if (tramflag.blink) {
            bool found = false;
            for (UINT i = 0; i < 0x1000; i++) {
                if (mem[TEXTATTR + i * 2] & 0x02) {
                    tramupdate[i] |= 1;
                    found = true;
                }
            }
            tramflag.blink = found ? 1 : 0;
            if (found) {
                ret = 1;
            }
        }
    }
    tramflag.renewal = 0;
    return ret;
}
