// FONT.ROM: a raw dump of 8x8 and 8x16 ANK and the kanji rows.
#include <cstring>

#include "cpucore.h"
#include "font/font.h"
#include "font/fontdata.h"
#include "font/fontfile.h"

UINT fontv98_read(const char *filename, UINT loading) {
    if (!(loading & FONTLOAD_ALL)) {
        return loading;
    }
    // 800h bytes of 8x8, 1000h of 8x16 and 92 kanji rows of 3072 bytes: 1800h + 45000h = 46800h.
    // Unlike the readers that look beside the path, this one opens filename itself.
    constexpr UINT FILESIZE = 0x46800;
    std::unique_ptr<UINT8[]> buf = fontfile_load(filename, FILESIZE);
    if (!buf) {
        return loading;
    }
    const UINT8 *p = buf.get();
    UINT8 *font = mem + FONTMEMORY;
    if (loading & FONT_ANK8) {
        fontdata_ank8store(p, 0, 256);
    }
    if (loading & FONT_ANK16a) {
        std::memcpy(font + FONTADR_ANK16, p + 0x800, 0x800);
    }
    if (loading & FONT_ANK16b) {
        std::memcpy(font + FONTADR_ANK16 + 0x800, p + 0x1000, 0x800);
    }
    // rows 21h-7Ch of 96 cells (second bytes 20h-7Fh), 16 left then 16 right bytes
    for (UINT row = 0x21; row <= 0x7c; row++) {
        // Each row belongs to one load bit. Rows 76h and 77h have none and are passed over, so the
        // user-defined characters are not overwritten.
        UINT bit;
        if (row <= 0x4f) {
            bit = FONT_KNJ1;
        } else if (row <= 0x75) {
            bit = FONT_KNJ2;
        } else if (row >= 0x78) {
            bit = FONT_KNJ3;
        } else {
            continue;
        }
        if (!(loading & bit)) {
            continue;
        }
        // Row 30h is the 16th row, so its cells start at 1800h + 15 * 3072 = cc00h.
        const UINT8 *cells = p + 0x1800 + (row - 0x21) * 3072;
        for (UINT j = 0x20; j < 0x80; j++) {
            const UINT8 *cell = cells + (j - 0x20) * 32;
            UINT8 *dst = font + j * 0x1000 + (row - 0x20) * 16;
            for (UINT l = 0; l < 16; l++) {
                // fontfile_setcell expects left and right bytes in turn, but this dump keeps the
                // halves apart, so the cell is copied here.
                dst[l] = cell[l];
                dst[l + 0x800] = cell[16 + l];
            }
        }
    }
    return loading & ~FONTLOAD_ALL;
}
