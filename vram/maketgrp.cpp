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
#include "vram/vram.h"

namespace {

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

void gwalk_advance(GRPHWALK &g) {
    if (g.repeat) {
        g.repeat--;
        return;
    }
    g.repeat = g.r;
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

    // text rows, from the master GDC
    const UINT8 *m = gdc.m.para;
    const UINT lr = m[GDC_CSRFORM] & 0x1f;
    int tarea = 0;
    UINT taddr = le16_load(m + GDC_SCROLL) & 0xfff;
    int tlines = (le16_load(m + GDC_SCROLL + 2) >> 4) & 0x3ff;
    const UINT tpitch = m[GDC_PITCH] & 0xfe;

    // CRTC row counters
    const int pl = crtc.reg.pl;
    const int r0 = (pl > 15) ? pl - 32 : pl;
    int e;
    if (pl > 15) {
        e = crtc.reg.bl + 1;
    } else {
        e = crtc.reg.bl + 1 - pl;
        if (e <= 0) {
            e += 32;
        }
    }
    const int ssl = crtc.reg.ssl;
    int u;
    int d;
    int s;
    if (crtc.reg.sur) {
        u = 32 - crtc.reg.sur;
        d = -1;
        s = 0;
    } else {
        u = 0;
        d = crtc.reg.sdr + 1;
        s = ssl;
    }
    int k = r0;
    int j = 0;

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
    if (dsync.grph_vbp < dsync.text_vbp) {
        for (UINT n = dsync.grph_vbp; n < dsync.text_vbp; n++) {
            gwalk_advance(g);
        }
    }

    UINT end = (dsync.textymax < dsync.grphymax) ? dsync.textymax : dsync.grphymax;
    if (end > SURFACE_HEIGHT) {
        end = SURFACE_HEIGHT;
    }
    const UINT8 *planes = mem + (plane ? VRAM_PAGE1 : 0);
    const bool extend = dsync.scrnxextend != 0;
    UINT8 cellcolour[80] = {};
    bool rowchanged = false;
    UINT countdown_a = 0;
    UINT countdown_b = 0;
    bool reload = false;

    UINT i = dsync.text_vbp;
    while (i < end) {
        bool readrow = false;
        bool decremented = false;
        if (countdown_a) {
            countdown_a--;
            decremented = true;
        } else if (countdown_b) {
            countdown_b--;
            decremented = true;
        } else {
            countdown_b = lr;
            readrow = true;
        }
        if (decremented && reload) {
            readrow = true;
        }
        if (readrow) {
            rowchanged = text_renewal != 0;
            for (int x = 0; x < 80 && !rowchanged; x++) {
                rowchanged = (tramupdate[(taddr + x) & 0xfff] & 2) != 0;
            }
            for (int x = 0; x < CELLS; x++) {
                const UINT a = (taddr + (UINT)x * (WIDE ? 2 : 1)) & 0xfff;
                cellcolour[x] = mem[TEXTATTR + a * 2] >> 5;
            }
            taddr = (taddr + tpitch) & 0xfff;
        }

        bool rowend = false;
        if (d != 0) {
            k++;
            rowend = k >= e;
        } else if (k < r0 + ssl) {
            k++;
        } else {
            countdown_a = ssl;
            k = r0 + 1;
            rowend = k >= e;
            d = -1;
        }

        if (s) {
            s--;
        } else {
            if (i >= dsync.grph_vbp) {
                bool render = rowchanged || grph_renewal;
                for (UINT x = 0; x < 80 && !render; x++) {
                    render = (vramupdate[(g.addr + x) & 0x7fff] & planebit) != 0;
                }
                if (render) {
                    UINT8 *out = vq7_vram[plane] + i * SURFACE_WIDTH;
                    std::memset(out, 0, SURFACE_WIDTH);
                    for (UINT x = 0; x < 80; x++) {
                        const UINT a = (g.addr + x) & 0x7fff;
                        const UINT b0 = planes[VRAM_B + a];
                        const UINT b1 = planes[VRAM_R + a];
                        const UINT b2 = planes[VRAM_G + a];
                        const UINT b3 = planes[VRAM_E + a];
                        for (int half = 0; half < 2; half++) {
                            const int sh = half ? 0 : 4;
                            const UINT32 codes = grph_table0[(b0 >> sh) & 15] + 2 * grph_table0[(b1 >> sh) & 15] +
                                                 4 * grph_table0[(b2 >> sh) & 15] + 8 * grph_table0[(b3 >> sh) & 15];
                            UINT8 dots[4];
                            std::memcpy(dots, &codes, 4);
                            for (int q = 0; q < 4; q++) {
                                if (!pal_monotable[dots[q]]) {
                                    continue;
                                }
                                const UINT px = x * 8 + (UINT)half * 4 + (UINT)q;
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
            reload = false;
            if (--tlines == 0) {
                tarea = (tarea + 1) & 3;
                taddr = le16_load(m + GDC_SCROLL + tarea * 4) & 0xfff;
                tlines = (le16_load(m + GDC_SCROLL + tarea * 4 + 2) >> 4) & 0x3ff;
                reload = true;
            }
            gwalk_advance(g);
        }

        if (rowend) {
            j++;
            if (j == u) {
                d = crtc.reg.sdr + 1;
                s = ssl;
            } else {
                d--;
            }
            k = r0;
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
