// The text screen as UTF-8: each displayed row of the master GDC's display
// areas, decoded as the character generator would draw it.
#include "vram/textdump.h"

#include <cstring>
#include <string>

#include "codecnv/codecnv.h"
#include "cpucore.h"
#include "io/gdc.h"
#include "vram/dispsync.h"
#include "vram/le.h"
#include "x/fileaccess.h"

namespace {

// Rebuilds the displayed text from text memory and the GDC registers. The screen is walked in
// steps of one character row: each row's raster line is turned into a text address, the cells from
// there become a JIS string with escape sequences, and that string is converted through UCS-2 to
// UTF-8. Both exported functions take a fresh snapshot this way and differ only in where the bytes
// go. Nothing is kept between calls.
constexpr UINT32 TEXTCODE = 0xa0000;
constexpr UINT32 TEXTATTR = 0xa2000;

// Text address of the row that starts on raster line `line` of the picture.
UINT rowaddress(UINT line, UINT rowlines) {
    const UINT8 *para = gdc.m.para;
    const UINT pitch = para[GDC_PITCH] & 0xfe;
    UINT first = 0;
    for (int area = 0; area < 4; area++) {
        const UINT8 *p = para + GDC_SCROLL + area * 4;
        const UINT start = le16_load(p) & 0xfff;
        const UINT lines = (le16_load(p + 2) >> 4) & 0x3ff;
        if (!lines || line < first + lines || area == 3) {
            return (start + ((line - first) / rowlines) * pitch) & 0xfff;
        }
        first += lines;
    }
    return 0;
}

// One row as JIS text with escape sequences (set 0 ASCII, 1 kana, 2 kanji).
std::string rowjis(UINT addr, int cells, UINT step) {
    std::string jis;
    UINT set = 0;
    auto useset = [&](UINT s) {
        static const char *const esc[3] = {"\x1b(B", "\x1b(I", "\x1b$B"};
        if (set != s) {
            jis += esc[s];
            set = s;
        }
    };
    bool rightpending = false;
    for (int x = 0; x < cells; x++) {
        const UINT a = (addr + (UINT)x * step) & 0xfff;
        if (rightpending) {
            rightpending = false;
            continue;
        }
        const UINT16 code = le16_load(mem + TEXTCODE + a * 2);
        const bool shown = (mem[TEXTATTR + a * 2] & 0x01) != 0;
        if ((code >> 8) & gdc.bitac) {
            // The low byte holds the JIS row less 0x20 and the high byte the cell: 0x2204 becomes
            // 0x24 0x22. Low values 0x09 to 0x0b fill a single cell; other two-byte codes also use
            // up the next one.
            const UINT first = (code & 0x7f) + 0x20;
            const UINT second = (code >> 8) & 0x7f;
            const bool half = (code & 0x7f) >= 0x09 && (code & 0x7f) <= 0x0b;
            rightpending = !half;
            if (!shown || first < 0x21 || first > 0x7e || second < 0x21 || second > 0x7e) {
                useset(0);
                jis += half ? " " : "  ";
                continue;
            }
            useset(2);
            jis += (char)first;
            jis += (char)second;
            continue;
        }
        const UINT c = code & 0xff;
        if (shown && c >= 0x21 && c <= 0x7e) {
            useset(0);
            jis += (char)c;
        } else if (shown && c >= 0xa1 && c <= 0xdf) {
            useset(1);
            jis += (char)(c & 0x7f);
        } else {
            useset(0);
            jis += ' ';
        }
    }
    useset(0);
    return jis;
}

std::string textscreen(void) {
    std::string text;
    const UINT rowlines = (gdc.m.para[GDC_CSRFORM] & 0x1f) + 1u;
    const UINT lines = (dsync.textymax > dsync.text_vbp) ? dsync.textymax - dsync.text_vbp : 0;
    const bool wide = (gdc.mode1 & 0x04) != 0;
    // Only whole rows are listed, except that a picture shorter than one row still gives one. 400
    // lines of 19-line rows make 21 rows.
    for (UINT line = 0; line + rowlines <= lines || (line == 0 && lines); line += rowlines) {
        const std::string jis = rowjis(rowaddress(line, rowlines), wide ? 40 : 80, wide ? 2 : 1);
        UINT16 ucs2[256];
        // A row has at most 80 characters of up to three UTF-8 bytes, so both buffers have room to
        // spare.
        char utf8[1024];
        UINT finalset = 0;
        codecnv_jistoucs2(&finalset, ucs2, NELEMENTS(ucs2), jis.c_str(), CODECNV_NUL, 0);
        codecnv_ucs2toutf8(utf8, sizeof(utf8), ucs2, CODECNV_NUL);
        std::string row(utf8);
        while (!row.empty() && row.back() == ' ') {
            row.pop_back();
        }
        text += row;
        text += '\n';
    }
    return text;
}

}  // namespace

UINT textdump_get(char *out, UINT size) {
    const std::string text = textscreen();
    if (out && size) {
        const size_t n = (text.size() < size - 1) ? text.size() : size - 1;
        std::memcpy(out, text.data(), n);
        out[n] = '\0';
    }
    return (UINT)text.size();
}

int textdump_write(const char *path) {
    const std::string text = textscreen();
    FILEH fh = file_create(path);
    if (!fh) {
        return 1;
    }
    const bool ok = file_write(fh, text.data(), (UINT)text.size()) == text.size();
    // The close comes first in the test so that it also runs after a failed write.
    return (file_close(fh) == 0 && ok) ? 0 : 1;
}
