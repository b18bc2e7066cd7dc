// PC-88 character ROMs: KANJI1.ROM, KANJI2.ROM and PC88.FNT beside the path.
#include "cpucore.h"
#include "font/font.h"
#include "font/fontdata.h"
#include "font/fontfile.h"

namespace {

// The three tables come as separate pointers because the two files order them differently:
// KANJI1.ROM has the 8x8 set after both 8x16 halves, PC88.FNT has it first. Each 8x16 half is 800h
// bytes, 128 codes of 16 lines.
void loadank(const UINT8 *p8, const UINT8 *p16a, const UINT8 *p16b, UINT loading) {
    UINT8 *font = mem + FONTMEMORY;
    if (loading & FONT_ANK8) {
        fontdata_ank8store(p8, 0, 256);
    }
    for (UINT i = 0; i < 0x800; i++) {
        if (loading & FONT_ANK16a) {
            font[FONTADR_ANK16 + i] = p16a[i];
        }
        if (loading & FONT_ANK16b) {
            font[FONTADR_ANK16 + 0x800 + i] = p16b[i];
        }
    }
}

void loadkanji1(const UINT8 *p) {
    for (UINT j = 0x21; j <= 0x7e; j++) {
        const UINT n = j & 0x1f;
        const UINT g = j >> 5;
        for (UINT row = 0x21; row <= 0x27; row++) {
            const UINT s = row - 0x20;
            // The group bits of the second byte, 20h, 40h or 60h, become an offset of 2000h, 4000h
            // or 6000h. Cell 2121h is at 2000h + 20h + 400h = 2420h, above the ANK tables.
            fontfile_setcell(j, s, p + (j & 0x60) * 0x100 + n * 32 + s * 0x400);
        }
        // The ROM stores the rows in groups of eight with 40h-4Fh ahead of 30h-3Fh, and q gives
        // each group its place. For second byte 21h, row 30h is at 8000h + 20h + 4000h = c020h and
        // row 40h at 8020h.
        static const UINT q[4] = {2, 3, 0, 1};
        for (UINT row = 0x30; row <= 0x4f; row++) {
            const UINT s = row - 0x20;
            fontfile_setcell(j, s, p + g * 0x8000 + n * 32 + (s & 7) * 0x400 + q[(row - 0x30) >> 3] * 0x2000);
        }
    }
}

void loadkanji2(const UINT8 *p) {
    for (UINT j = 0x21; j <= 0x7e; j++) {
        const UINT n = j & 0x1f;
        const UINT g = j >> 5;
        for (UINT row = 0x51; row <= 0x73; row++) {
            const UINT t = row - 0x50;
            // Rows up to 6Fh use the banks from 8000h up. Rows 70h-73h no longer fit there and lie
            // below 8000h, so cell 5121h is at 8420h but 7021h at 2020h.
            const UINT off = (t < 32) ? (g * 0x8000 + n * 32 + t * 0x400)
                                      : ((j & 0x60) * 0x100 + n * 32 + (t - 32) * 0x400);
            fontfile_setcell(j, row - 0x20, p + off);
        }
    }
}

}  // namespace

UINT fontpc88_read(const char *filename, UINT loading) {
    char path[MAX_PATH];
    if (loading & (FONT_ANK8 | FONTLOAD_ANK | FONT_KNJ1)) {
        fontfile_sibling(path, filename, "KANJI1.ROM");
        std::unique_ptr<UINT8[]> p = fontfile_load(path, 0x20000);
        if (p) {
            // loadank needs the mask as it was on entry, so the bits are cleared only afterwards.
            loadank(p.get() + 0x1000, p.get(), p.get() + 0x800, loading);
            loading &= ~(FONT_ANK8 | FONTLOAD_ANK);
            if (loading & FONT_KNJ1) {
                loadkanji1(p.get());
                fontdata_patchjis();
                loading &= ~FONT_KNJ1;
            }
        }
    }
    if (loading & FONT_KNJ2) {
        fontfile_sibling(path, filename, "KANJI2.ROM");
        std::unique_ptr<UINT8[]> p = fontfile_load(path, 0x20000);
        if (p) {
            loadkanji2(p.get());
            loading &= ~FONT_KNJ2;
        }
    }
    // Reached with ANK bits still set only when KANJI1.ROM gave none, so this smaller file never
    // replaces glyphs from the ROM.
    if (loading & (FONT_ANK8 | FONTLOAD_ANK)) {
        fontfile_sibling(path, filename, "PC88.FNT");
        std::unique_ptr<UINT8[]> p = fontfile_load(path, 0x1800);
        if (p) {
            loadank(p.get(), p.get() + 0x800, p.get() + 0x1000, loading);
            loading &= ~(FONT_ANK8 | FONTLOAD_ANK);
        }
    }
    return loading;
}
