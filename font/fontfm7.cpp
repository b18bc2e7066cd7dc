// FM-7 ROMs: SUBSYS_C.ROM (8x8) and KANJI.ROM beside the path.
#include "cpucore.h"
#include "font/font.h"
#include "font/fontdata.h"
#include "font/fontfile.h"

// Only the folder of filename matters, as the last element is replaced for each ROM. A file that
// is absent or too short leaves its bits set for the next reader.
UINT fontfm7_read(const char *filename, UINT loading) {
    char path[MAX_PATH];
    UINT8 *font = mem + FONTMEMORY;
    if (loading & FONT_ANK8) {
        fontfile_sibling(path, filename, "SUBSYS_C.ROM");
        std::unique_ptr<UINT8[]> p = fontfile_load(path, 0x800);
        if (p) {
            fontfile_ank8(p.get());
            loading &= ~FONT_ANK8;
        }
    }
    if (loading & (FONT_ANK16a | FONT_KNJ1)) {
        fontfile_sibling(path, filename, "KANJI.ROM");
        std::unique_ptr<UINT8[]> p = fontfile_load(path, 0x20000);
        if (p) {
            if (loading & FONT_ANK16a) {
                for (UINT c = 0x20; c <= 0x7e; c++) {
                    for (UINT l = 0; l < 16; l++) {
                        // The ROM keeps these characters as 32-byte cells, so every second byte,
                        // the left one of each line, makes the 8-dot glyph. Code 41h starts at
                        // 6420h. Code 7Fh is not copied and keeps its earlier glyph.
                        font[FONTADR_ANK16 + c * 16 + l] = p[0x6000 + (c - 0x20) * 32 + l * 2];
                    }
                }
                fontdata_patch16a();
                loading &= ~FONT_ANK16a;
            }
            if (loading & FONT_KNJ1) {
                for (UINT j = 0x21; j <= 0x7e; j++) {
                    const UINT n = j & 0x1f;
                    const UINT g = j >> 5;
                    UINT add = 0;
                    // For rows 21h-27h the three groups of second bytes lie in the order 20h, 60h,
                    // 40h, 2000h apart. Row 21h with second byte 41h is at 400h + 20h + 4000h =
                    // 4420h.
                    if (j >= 0x40 && j <= 0x5f) {
                        add = 0x4000;
                    } else if (j >= 0x60) {
                        add = 0x2000;
                    }
                    for (UINT row = 0x21; row <= 0x27; row++) {
                        const UINT s = row - 0x20;
                        fontfile_setcell(j, s, p.get() + s * 0x400 + n * 32 + add);
                    }
                    for (UINT row = 0x30; row <= 0x4f; row++) {
                        const UINT s = row - 0x20;
                        // Here the groups follow in order, 4000h apart, and rows from 40h on skip
                        // a further 8000h. With second byte 21h, row 30h is at 8020h and row 40h
                        // at 14020h. The last cell, 4F7Eh, starts at 1ffc0h and still fits.
                        UINT off = 0x4000 + s * 0x400 + n * 32 + (g - 1) * 0x4000;
                        if (row >= 0x40) {
                            off += 0x8000;
                        }
                        if (off + 32 <= 0x20000) {
                            fontfile_setcell(j, s, p.get() + off);
                        }
                    }
                }
                fontdata_patchjis();
                loading &= ~FONT_KNJ1;
            }
        }
    }
    return loading;
}
