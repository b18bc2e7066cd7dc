// 16-colour graphic plane maker: the slave GDC's display areas of one page
// of the four bit planes into the graphic index plane.
#include "vram/makegrph.h"

#include <cstring>

#include "cpucore.h"
#include "io/gdc.h"
#include "pccore.h"
#include "vram/dispsync.h"
#include "vram/le.h"
#include "vram/scrndraw.h"
#include "vram/vram.h"

// Turns the four bit planes of one page into one index byte per pixel, using lookup tables that
// makegrph_initialize must fill first. makegrph cycles grph_area through the slave GDC's display
// areas until the picture ends, with MKGRPH carrying the output position across them. Cells not
// flagged in vramupdate are skipped unless alldraw is set, and the page's flags are cleared
// afterwards.
UINT32 grph_table0[16];

namespace {

// Eight pixel bytes (0 or 1) of a plane byte, leftmost pixel first in memory.
UINT64 grph_table8[256];

struct MKGRPH {
    UINT8 *vm;
    UINT liney;
    UINT lr;
};

// Returns true when the picture's last line was made.
bool grph_area(MKGRPH &mk, int area, const UINT8 *planes, UINT8 pagebit, bool alldraw) {
    const UINT8 *p = gdc.s.para + GDC_SCROLL + area * 4;
    UINT u0 = ((UINT)le16_load(p) * 2) & 0x7fff;
    const UINT len = le16_load(p + 2);
    const UINT n = (len >> 4) & 0x3ff;
    UINT pitch = gdc.s.para[GDC_PITCH];
    if (!(len & 0x4000)) {
        pitch *= 2;
    }
    pitch &= 0xfe;
    const bool line200 = (gdc.mode1 & 0x10) != 0;
    UINT rows = mk.lr;
    UINT done = 0;
    for (;;) {
        // In 200-line mode odd lines are not made: the plane keeps what it had there, and only a
        // full redraw marks them in renewal_line.
        if (!line200 || !(mk.liney & 1)) {
            UINT8 *dst = mk.vm;
            UINT u = u0;
            bool made = false;
            for (UINT x = 0; x < 80; x++, u = (u + 1) & 0x7fff, dst += 8) {
                if (!alldraw && !(vramupdate[u] & pagebit)) {
                    continue;
                }
                made = true;
                // Each table byte is 0 or 1, so shifts of up to 3 stay within their pixel: a dot
                // set in planes B and G only gives 1 + 4 = 5.
                const UINT64 pix = grph_table8[planes[VRAM_B + u]] | (grph_table8[planes[VRAM_R + u]] << 1) |
                                   (grph_table8[planes[VRAM_G + u]] << 2) | (grph_table8[planes[VRAM_E + u]] << 3);
                std::memcpy(dst, &pix, 8);
            }
            if (made || alldraw) {
                renewal_line[mk.liney] |= pagebit;
            }
        } else if (alldraw) {
            renewal_line[mk.liney] |= pagebit;
        }
        mk.liney++;
        mk.vm += SURFACE_WIDTH;
        if (mk.liney >= dsync.grphymax) {
            return true;
        }
        done++;
        if (n && done >= n) {
            return false;
        }
        // One address serves lr lines, skipped ones included; with lr = 2, u0 moves on every
        // second line.
        if (--rows == 0) {
            u0 = (u0 + pitch) & 0x7fff;
            rows = mk.lr;
        }
    }
}

}  // namespace

void makegrph_initialize(void) {
    for (UINT n = 0; n < 16; n++) {
        // The highest bit goes to the lowest byte, which little-endian memory puts leftmost:
        // binary 1010 gives 0x00010001.
        grph_table0[n] = ((n >> 3) & 1) | (((n >> 2) & 1) << 8) | (((n >> 1) & 1) << 16) | ((UINT32)(n & 1) << 24);
    }
    for (UINT b = 0; b < 256; b++) {
        grph_table8[b] = (UINT64)grph_table0[b >> 4] | ((UINT64)grph_table0[b & 15] << 32);
    }
}

void makegrph(int page, int alldraw) {
    page &= 1;
    const UINT8 pagebit = (UINT8)(1 << page);
    if (dsync.grph_vbp < dsync.grphymax && dsync.grphymax <= SURFACE_HEIGHT) {
        MKGRPH mk;
        mk.vm = vq7_vram[page] + dsync.grphvad;
        mk.liney = dsync.grph_vbp;
        mk.lr = (gdc.s.para[GDC_CSRFORM] & 0x1f) + 1;
        const UINT8 *planes = mem + (page ? VRAM_PAGE1 : 0);
        const int areas = vq7cfg.uPD72020 ? 2 : 4;
        for (int area = 0; !grph_area(mk, area, planes, pagebit, alldraw != 0); area = (area + 1) % areas) {
        }
    }
    const UINT8 keep = (UINT8)~pagebit;
    for (UINT8 &u : vramupdate) {
        u &= keep;
    }
}
