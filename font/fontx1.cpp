// X1 font files FNT0808.X1, FNT0816.X1 and FNT1616.X1 beside the path.
#include "common/parts.h"
#include "cpucore.h"
#include "font/font.h"
#include "font/fontdata.h"
#include "font/fontfile.h"

namespace {

constexpr UINT FNT1616SIZE = 0x4ac00;

// Cell of a JIS code in FNT1616.X1 (Shift-JIS order), or -1.
int x1cell(UINT jis) {
    // The three code ranges are packed without gaps: cells 0-37fh, 380h-1aefh and 1af0h-255fh.
    // That makes 2560h cells of 32 bytes, exactly FNT1616SIZE. JIS 3021h is 889Fh in Shift-JIS, so
    // it is cell 38fh at offset 71e0h.
    const UINT s = jis2sjis(jis);
    if (s >= 0x8140 && s <= 0x84bf) {
        return (int)(s - 0x8140);
    }
    if (s >= 0x8890 && s <= 0x9fff) {
        return (int)(s - 0x8510);
    }
    if (s >= 0xe040 && s <= 0xeaaf) {
        return (int)(s - 0xc550);
    }
    return -1;
}

void loadrows(const UINT8 *p, UINT from, UINT to) {
    for (UINT row = from; row <= to; row++) {
        for (UINT j = 0x21; j <= 0x7e; j++) {
            const int cell = x1cell((row << 8) | j);
            // A code without a cell is skipped and its slot keeps what it had.
            if (cell >= 0 && (UINT)(cell + 1) * 32 <= FNT1616SIZE) {
                fontfile_setcell(j, row - 0x20, p + cell * 32);
            }
        }
    }
}

}  // namespace

// The three files are independent: each clears only its own bits, so a missing one leaves its part
// to the next reader.
UINT fontx1_read(const char *filename, UINT loading) {
    char path[MAX_PATH];
    if (loading & FONT_ANK8) {
        fontfile_sibling(path, filename, "FNT0808.X1");
        std::unique_ptr<UINT8[]> p = fontfile_load(path, 0x800);
        if (p) {
            fontfile_ank8(p.get());
            loading &= ~FONT_ANK8;
        }
    }
    if (loading & FONTLOAD_ANK) {
        fontfile_sibling(path, filename, "FNT0816.X1");
        std::unique_ptr<UINT8[]> p = fontfile_load(path, 0x1000);
        if (p) {
            // The mask goes along so that an ANK half already loaded from elsewhere is not
            // overwritten.
            fontfile_ank16(p.get(), loading);
            loading &= ~FONTLOAD_ANK;
        }
    }
    if (loading & (FONT_KNJ1 | FONT_KNJ2)) {
        fontfile_sibling(path, filename, "FNT1616.X1");
        std::unique_ptr<UINT8[]> p = fontfile_load(path, FNT1616SIZE);
        if (p) {
            if (loading & FONT_KNJ1) {
                loadrows(p.get(), 0x21, 0x4f);
                // Rows 29h-2Fh fall between the first two Shift-JIS ranges and get nothing from
                // the file; the built-in glyphs then fill rows 29h-2Ch.
                fontdata_patchjis();
            }
            if (loading & FONT_KNJ2) {
                loadrows(p.get(), 0x51, 0x6f);
            }
            loading &= ~(FONT_KNJ1 | FONT_KNJ2);
        }
    }
    return loading;
}
