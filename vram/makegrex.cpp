// 256-colour graphic plane maker: the 512 KB VRAM as two pages or one linear
// picture into the graphic index plane.
#include <cstring>

#include "io/gdc.h"
#include "vram/dispsync.h"
#include "vram/le.h"
#include "vram/makegrph.h"
#include "vram/scrndraw.h"
#include "vram/vram.h"

#if defined(VQ7_IA32)

namespace {

// Copies 8-bit pixels from vramex into the index plane, eight at a time, for the cells flagged in
// vramupdate or for all of them on a full redraw. makegrphex picks the page or the linear layout,
// then alternates grex_area between display areas 0 and 1 until the last picture line is made. The
// struct carries the output line and pointer from one area to the next, so each goes on where the
// previous one stopped.
struct MKGREX {
    UINT8 *vm;
    UINT liney;
    UINT pitch;
};

bool grex_area(MKGREX &mk, int area, UINT32 srcbase, bool linear, UINT8 pagebit, bool alldraw) {
    const UINT8 *p = gdc.s.para + GDC_SCROLL + area * 4;
    const UINT wrap = linear ? 0xffff : 0x7fff;
    UINT u0 = ((UINT)le16_load(p) * 2) & wrap;
    const UINT len = le16_load(p + 2);
    const UINT n = (len >> 4) & (linear ? 0x7ff : 0x3ff);
    UINT done = 0;
    for (;;) {
        UINT8 *dst = mk.vm;
        UINT u = u0;
        bool made = false;
        for (UINT x = 0; x < 80; x++, u = (u + 1) & wrap, dst += 8) {
            // In linear mode u runs to 0xffff, so cells 0x0000 and 0x8000 share one flag entry;
            // pagebit 3 accepts either bit.
            if (!alldraw && !(vramupdate[u & 0x7fff] & pagebit)) {
                continue;
            }
            made = true;
            std::memcpy(dst, vramex + srcbase + u * 8, 8);
        }
        if (made || alldraw) {
            renewal_line[mk.liney] |= pagebit;
        }
        mk.liney++;
        mk.vm += SURFACE_WIDTH;
        if (mk.liney >= dsync.grphymax) {
            return true;
        }
        done++;
        // A zero length never ends the area: it runs to the bottom of the picture.
        if (n && done >= n) {
            return false;
        }
        u0 = (u0 + mk.pitch) & wrap;
    }
}

}  // namespace

void makegrphex(int page, int alldraw) {
    const bool linear = (gdc.analog & (1 << GDCANALOG_256E)) != 0;
    page = linear ? 0 : (page & 1);
    const UINT8 pagebit = linear ? 0x03 : (UINT8)(1 << page);
    // grex_area writes a line before it tests grphymax, so the first line must already be inside
    // the picture.
    if (dsync.grph_vbp < dsync.grphymax && dsync.grphymax <= SURFACE_HEIGHT) {
        MKGREX mk;
        mk.vm = vq7_vram[page] + dsync.grphvad;
        mk.liney = dsync.grph_vbp;
        UINT pitch = gdc.s.para[GDC_PITCH];
        if (!(gdc.clock & 0x80)) {
            pitch *= 2;
        }
        mk.pitch = pitch & 0xfe;
        const UINT32 srcbase = (!linear && page) ? 0x40000 : 0;
        for (int area = 0; !grex_area(mk, area, srcbase, linear, pagebit, alldraw != 0); area ^= 1) {
        }
    }
    const UINT8 keep = (UINT8)~pagebit;
    for (UINT8 &u : vramupdate) {
        u &= keep;
    }
}

#endif
