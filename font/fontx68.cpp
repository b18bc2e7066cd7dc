// X68000 CGROM.DAT: 8x8 and 8x16 ANK and the kanji cells.
#include "cpucore.h"
#include "font/font.h"
#include "font/fontdata.h"
#include "font/fontfile.h"

namespace {

// Copies the character sets still wanted in the loading flags out of one fixed-size image, ANK
// from fixed offsets and kanji through setcell, then returns the flags with those sets cleared.
constexpr UINT FILESIZE = 0x3b800;

void setcell(const UINT8 *p, UINT row, UINT j) {
    const UINT s = row - 0x20;
    UINT index = (s - 1) * 94 + (j - 0x21);
    if (row >= 0x30) {
        // The image skips the seven rows 29h-2Fh, 7 * 94 = 658 cells: 3021h gives 15 * 94 - 658 =
        // 752, right after row 28h.
        index -= 658;
    }
    if ((index + 1) * 32 <= FILESIZE) {
        fontfile_setcell(j, s, p + index * 32);
    }
}

}  // namespace

UINT fontx68k_read(const char *filename, UINT loading) {
    if (!(loading & FONTLOAD_ALL)) {
        return loading;
    }
    std::unique_ptr<UINT8[]> buf = fontfile_load(filename, FILESIZE);
    if (!buf) {
        // Every flag stays set, so the caller can tell that nothing was loaded.
        return loading;
    }
    const UINT8 *p = buf.get();
    if (loading & FONT_ANK8) {
        fontfile_ank8(p + 0x3a000);
    }
    fontfile_ank16(p + 0x3a800, loading);
    if (loading & FONT_KNJ1) {
        for (UINT j = 0x21; j <= 0x7e; j++) {
            for (UINT row = 0x21; row <= 0x27; row++) {
                setcell(p, row, j);
            }
            for (UINT row = 0x30; row <= 0x4f; row++) {
                setcell(p, row, j);
            }
        }
        fontdata_patchjis();
    }
    if (loading & FONT_KNJ2) {
        for (UINT j = 0x21; j <= 0x7e; j++) {
            for (UINT row = 0x50; row <= 0x73; row++) {
                setcell(p, row, j);
            }
        }
        for (UINT j = 0x21; j <= 0x24; j++) {
            setcell(p, 0x74, j);
        }
    }
    return loading & ~(FONT_ANK8 | FONTLOAD_ANK | FONT_KNJ1 | FONT_KNJ2);
}
