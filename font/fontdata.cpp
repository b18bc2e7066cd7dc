// Copying the built-in glyphs into the font area.
#include "font/fontdata.h"

#include <cstring>

#include "cpucore.h"
#include "font/font.h"
#include "font/fontfile.h"

// The source is packed 8 bytes per code but the slots are 16 apart, so the block graphics in
// between survive. Codes past ffh are dropped.
void fontdata_ank8store(const UINT8 *ptr, UINT pos, UINT cnt) {
    for (UINT i = 0; i < cnt && pos + i < 256; i++) {
        std::memcpy(mem + FONTMEMORY + FONTADR_ANK8 + (pos + i) * 16, ptr + i * 8, 8);
    }
}

void fontdata_patch16a(void) {
    std::memcpy(mem + FONTMEMORY + FONTADR_ANK16 + 0x00 * 16, fontdata_16[0], 32 * 16);
}

void fontdata_patch16b(void) {
    std::memcpy(mem + FONTMEMORY + FONTADR_ANK16 + 0x80 * 16, fontdata_16[1], 32 * 16);
    std::memcpy(mem + FONTMEMORY + FONTADR_ANK16 + 0xe0 * 16, fontdata_16[2], 32 * 16);
}

void fontdata_patchjis(void) {
    UINT8 *font = mem + FONTMEMORY;
    const UINT8 *rows[3] = {fontdata_29, fontdata_2a, fontdata_2b};
    // These three rows are half-width: only the left 16 bytes of slots 09h-0bh are written, and
    // the right halves keep what they had.
    for (UINT r = 0; r < 3; r++) {
        for (UINT k = 0x21; k <= 0x7e; k++) {
            std::memcpy(font + k * 0x1000 + (0x09 + r) * 16, rows[r] + (k - 0x21) * 16, 16);
        }
    }
    // Row 2Ch has full cells, but only for second bytes 24h-6Fh, which is 76 cells.
    for (UINT k = 0x24; k <= 0x6f; k++) {
        fontfile_setcell(k, 0x0c, fontdata_2c + (k - 0x24) * 32);
    }
}
