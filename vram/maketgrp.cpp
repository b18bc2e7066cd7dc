// Attribute-coloured graphics: each lit graphic dot takes the colour of the
// text attribute of the character cell it lies in.
#include "vram/maketgrp.h"

#include <cstring>

#include "cpucore.h"
#include "io/crtc.h"
#include "io/gdc.h"
#include "pccore.h"
#include "vram/dispsync.h"
#include "vram/le.h"
#include "vram/makegrph.h"
#include "vram/palettes.h"
#include "vram/scrndraw.h"
#include "vram/textrows.h"
#include "vram/vram.h"

namespace {

// Draws the graphic planes so that lit dots get their text cell's colour, 0 to 7, and unlit dots
// 0. Two walks go down the picture together: the text rows, which supply cellcolour, and the
// graphic lines, held in GRPHWALK. A line is rebuilt only if its row's attributes changed, its
// graphic bytes are flagged or a renewal is forced. pal_monotable decides which codes are lit, and
// makegrph_initialize must have filled grph_table0. maketext clears tramupdate, so this has to run
// before it to see attribute changes.
constexpr UINT32 TEXTATTR = 0xa2000;

struct GRPHWALK {
    int area;
    int areas;
    UINT addr;
    int lines;
    UINT pitch;
    UINT repeat;
    UINT r;
};

void gwalk_load(GRPHWALK &g) {
    const UINT8 *p = gdc.s.para + GDC_SCROLL + g.area * 4;
    g.addr = ((UINT)le16_load(p) * 2) & 0x7fff;
    g.lines = (le16_load(p + 2) >> 4) & 0x3ff;
}

// Moves one picture line down. With r = 1 each address is held for two lines: the first call only
// uses up repeat, the second moves on by pitch.
void gwalk_advance(GRPHWALK &g) {
    if (g.repeat) {
        g.repeat--;
        return;
    }
    g.repeat = g.r;
    // A zero length drops to -1 and misses this test, so the area lasts for the rest of the
    // picture.
    if (--g.lines == 0) {
        g.area = (g.area + 1) % g.areas;
        gwalk_load(g);
    } else {
        g.addr = (g.addr + g.pitch) & 0x7fff;
    }
}

template <bool WIDE>
void maketgrp_main(int plane, int text_renewal, int grph_renewal) {
    plane &= 1;
    const UINT8 planebit = (UINT8)(1 << plane);
    constexpr int CELLS = WIDE ? 40 : 80;
    constexpr int CELLSHIFT = WIDE ? 4 : 3;

    // text rows, from the master GDC, shaped by the CRTC
    const int lr = gdc.m.para[GDC_CSRFORM] & 0x1f;
    TEXTAREA ta;
    textarea_load(ta, 0);
    const UINT tpitch = gdc.m.para[GDC_PITCH] & 0xfe;
    CRTCROWS rows;
    crtcrows_init(rows);

    // graphic lines, from the slave GDC
    GRPHWALK g;
    g.area = 0;
    g.areas = vq7cfg.uPD72020 ? 2 : 4;
    gwalk_load(g);
    g.pitch = gdc.s.para[GDC_PITCH];
    if (!(gdc.clock & 0x80)) {
        g.pitch *= 2;
    }
    g.pitch &= 0xfe;
    g.r = gdc.s.para[GDC_CSRFORM] & 0x1f;
    g.repeat = g.r;
    // The main loop starts at the top of the text, so graphic lines above it are stepped over
    // first.
    if (dsync.grph_vbp < dsync.text_vbp) {
        for (UINT n = dsync.grph_vbp; n < dsync.text_vbp; n++) {
            gwalk_advance(g);
        }
    }

    // A dot needs both a text cell and a graphic line, so the picture ends with the shorter of the
    // two.
    UINT end = (dsync.textymax < dsync.grphymax) ? dsync.textymax : dsync.grphymax;
    if (end > SURFACE_HEIGHT) {
        end = SURFACE_HEIGHT;
    }
    const UINT8 *planes = mem + (plane ? VRAM_PAGE1 : 0);
    const bool extend = dsync.scrnxextend != 0;
    UINT8 cellcolour[80] = {};
    bool rowchanged = false;
    bool reload = false;

    UINT i = dsync.text_vbp;
    while (i < end) {
        if (crtcrows_newrow(rows, lr) || reload) {
            rowchanged = text_renewal != 0;
            for (int x = 0; x < 80 && !rowchanged; x++) {
                // Only bit 1 counts. maketext_curblink marks cells with bit 0, so its cursor and
                // blink changes do not cause graphics to be redrawn.
                rowchanged = (tramupdate[(ta.addr + x) & 0xfff] & 2) != 0;
            }
            for (int x = 0; x < CELLS; x++) {
                const UINT a = (ta.addr + (UINT)x * (WIDE ? 2 : 1)) & 0xfff;
                cellcolour[x] = mem[TEXTATTR + a * 2] >> 5;
            }
            ta.addr = (ta.addr + tpitch) & 0xfff;
        }

        bool rowend;
        crtcrows_line(rows, rowend);

        // a swallowed line keeps a pending reload
        if (!crtcrows_swallow(rows)) {
            if (i >= dsync.grph_vbp) {
                bool render = rowchanged || grph_renewal;
                for (UINT x = 0; x < 80 && !render; x++) {
                    render = (vramupdate[(g.addr + x) & 0x7fff] & planebit) != 0;
                }
                if (render) {
                    UINT8 *out = vq7_vram[plane] + i * SURFACE_WIDTH;
                    // Unlit dots are skipped below, so dots left from the previous drawing have to
                    // be cleared first.
                    std::memset(out, 0, SURFACE_WIDTH);
                    for (UINT x = 0; x < 80; x++) {
                        const UINT a = (g.addr + x) & 0x7fff;
                        const UINT b0 = planes[VRAM_B + a];
                        const UINT b1 = planes[VRAM_R + a];
                        const UINT b2 = planes[VRAM_G + a];
                        const UINT b3 = planes[VRAM_E + a];
                        for (int half = 0; half < 2; half++) {
                            const int sh = half ? 0 : 4;
                            // Each table byte is 0 or 1, so the weights 1, 2, 4 and 8 build four
                            // codes of 0 to 15 at once without a carry. Half 0 takes the high
                            // nibble, the left four dots.
                            const UINT32 codes = grph_table0[(b0 >> sh) & 15] + 2 * grph_table0[(b1 >> sh) & 15] +
                                                 4 * grph_table0[(b2 >> sh) & 15] + 8 * grph_table0[(b3 >> sh) & 15];
                            UINT8 dots[4];
                            std::memcpy(dots, &codes, 4);
                            for (int q = 0; q < 4; q++) {
                                if (!pal_monotable[dots[q]]) {
                                    continue;
                                }
                                const UINT px = x * 8 + (UINT)half * 4 + (UINT)q;
                                // With extend the cells begin one dot further left: in 80 columns
                                // dot 7 falls in cell 1, and dot 639 gives cell 80, which the test
                                // below leaves at 0.
                                const UINT cell = (px + (extend ? 1 : 0)) >> CELLSHIFT;
                                if (cell < (UINT)CELLS) {
                                    out[px] = cellcolour[cell];
                                }
                            }
                        }
                    }
                    renewal_line[i] |= planebit;
                }
            }
            i++;
            reload = textarea_nextline(ta);
            gwalk_advance(g);
        }

        if (rowend) {
            crtcrows_rowend(rows);
        }
    }
    const UINT8 keep = (UINT8)~planebit;
    for (UINT8 &v : vramupdate) {
        v &= keep;
    }
}

}  // namespace

void maketextgrph(int plane, int text_renewal, int grph_renewal) {
    maketgrp_main<false>(plane, text_renewal, grph_renewal);
}

void maketextgrph40(int plane, int text_renewal, int grph_renewal) {
    maketgrp_main<true>(plane, text_renewal, grph_renewal);
}
