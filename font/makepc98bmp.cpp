// The character-generator bitmap drawn from the host TrueType font, in the
// layout of FONT.BMP, for machines without a font ROM image. Cells the host
// font cannot be trusted to draw the PC-98 way come from the built-in tables.
#include "font/makepc98bmp.h"

#include <cstdlib>
#include <cstring>

#include "codecnv/codecnv.h"
#include "common/bmpdata.h"
#include "common/parts.h"
#include "font/fontdata.h"
#include "x/fileaccess.h"
#include "x/fontmng.h"

namespace {

// Builds a 1-bit 2048 x 2048 image in memory and writes it as a BMP file. makepc98bmp starts from
// a blank image, lets the set functions fill it cell by cell and hands it to writefile. Host
// glyphs pass through getglyph and glyphrow; the built-in tables are copied inverted, since a set
// bit means blank here. Every cell is addressed through pixel, which hides the bottom-up row
// order. One-byte codes sit in rows 0-15, one byte column each; a two-byte code takes its columns
// from the first byte and its rows from the second.
constexpr int BMPWIDTH = 2048;
constexpr int BMPHEIGHT = 2048;
constexpr UINT ROWBYTES = BMPWIDTH / 8;
constexpr UINT IMAGESIZE = ROWBYTES * BMPHEIGHT;

// Per first byte 22h-2Dh: (start, end) ranges of second byte - 20h that hold
// no character, each list ended by 0.
const UINT8 deltable[] = {
    15, 95, 0,                          // 22h
    1, 16, 26, 33, 59, 65, 91, 95, 0,   // 23h
    84, 95, 0,                          // 24h
    87, 95, 0,                          // 25h
    25, 33, 57, 95, 0,                  // 26h
    34, 49, 82, 95, 0,                  // 27h
    1, 95, 0,                           // 28h
    1, 95, 0,                           // 29h
    1, 95, 0,                           // 2Ah
    1, 95, 0,                           // 2Bh
    1, 95, 0,                           // 2Ch
    31, 32, 55, 63, 93, 95, 0,          // 2Dh
};
// kanjidrawn walks this table by its zero bytes alone, so a lost end or terminator would shift the
// lists of all later rows.
static_assert(sizeof(deltable) == 50);

struct JISPAIR {
    UINT16 jis1;
    UINT16 jis2;
};

// Glyphs exchanged between the 1978 and 1983 character sets...
const JISPAIR jis7883[] = {
    {0x3646, 0x7421}, {0x4b6a, 0x7422}, {0x4d5a, 0x7423}, {0x596a, 0x7424},
};

// ...and between the 1983 and 1990 ones.
const JISPAIR jis8390[] = {
    {0x724d, 0x3033}, {0x7274, 0x3229}, {0x695a, 0x3342}, {0x5978, 0x3349}, {0x635e, 0x3376},
    {0x5e75, 0x3443}, {0x6b5d, 0x3452}, {0x7074, 0x375b}, {0x6268, 0x395c}, {0x6922, 0x3c49},
    {0x7057, 0x3f59}, {0x6c4d, 0x4128}, {0x5464, 0x445b}, {0x626a, 0x4557}, {0x5b6d, 0x456e},
    {0x5e39, 0x4573}, {0x6d6e, 0x4676}, {0x6a24, 0x4768}, {0x5b58, 0x4930}, {0x5056, 0x4b79},
    {0x692e, 0x4c79}, {0x6446, 0x4f36},
};

const BMPDATA fntinf = {BMPWIDTH, BMPHEIGHT, 1};
const UINT8 fntpal[8] = {0x00, 0x00, 0x00, 0x00, 0xff, 0xff, 0xff, 0x00};

// Byte column x of image row y (from the top); rows are stored bottom first.
UINT8 *pixel(UINT8 *image, UINT x, UINT y)
{
    // y = 0 gives offset 2047 * 256 = 524032, the last stored row.
    return image + (size_t)(BMPHEIGHT - 1 - y) * ROWBYTES + x;
}

// Swaps in either direction: with jis7883, 3646h gives 7421h and 7421h gives 3646h. A code in no
// pair comes back unchanged.
UINT exchange(UINT code, const JISPAIR *pairs, UINT count)
{
    for (UINT i = 0; i < count; i++) {
        if (code == pairs[i].jis1) {
            return pairs[i].jis2;
        }
        if (code == pairs[i].jis2) {
            return pairs[i].jis1;
        }
    }
    return code;
}

FNTDAT getglyph(FNTMNG fnt, const char *sjis, UINT len)
{
    // the converter writes no terminator, and nothing for an unknown code
    char utf8[16];
    const UINT n = codecnv_sjistoutf8(utf8, sizeof(utf8) - 1, sjis, len);
    utf8[n] = '\0';
    return fontmng_get(fnt, utf8);
}

// Row y of a glyph in a cell of cellwidth bits, leftmost pixel in the top
// bit; ink clears its bit.
UINT glyphrow(FNTDAT fdat, int y, int cellwidth)
{
    // A glyph wider than the cell is cut at the right edge; a narrower one leaves the remaining
    // bits blank.
    const int w = (fdat->width < cellwidth) ? fdat->width : cellwidth;
    UINT bits = (1u << cellwidth) - 1;
    if (w <= 0) {
        return bits;
    }
    const UINT8 *src = reinterpret_cast<const UINT8 *>(fdat + 1) + y * fdat->width;
    for (int x = 0; x < w; x++) {
        if (src[x]) {
            // For a 16-bit cell, x = 0 clears 8000h and x = 15 clears 0001h.
            bits &= ~(1u << (cellwidth - 1 - x));
        }
    }
    return bits;
}

void setank(UINT8 *image, FNTMNG fnt, UINT from, UINT to)
{
    for (UINT code = from; code <= to; code++) {
        const char sjis[1] = {(char)code};
        const FNTDAT fdat = getglyph(fnt, sjis, 1);
        if (fdat == nullptr || fdat->height <= 0) {
            continue;
        }
        const int h = (fdat->height < 16) ? fdat->height : 16;
        for (int y = 0; y < h; y++) {
            *pixel(image, code, (UINT)y) = (UINT8)glyphrow(fdat, y, 8);
        }
    }
}

void setbuiltinank(UINT8 *image, const UINT8 *glyphs, UINT code, UINT count)
{
    for (UINT i = 0; i < count; i++) {
        for (UINT y = 0; y < 16; y++) {
            *pixel(image, code + i, y) = (UINT8)~glyphs[i * 16 + y];
        }
    }
}

// Tells whether setkanji draws this code from the host font. For f = 23h, s = 2Fh gives 15, inside
// the range 1-16, so it is refused; s = 30h gives 16, and since the end is exclusive it is drawn.
bool kanjidrawn(UINT f, UINT s)
{
    if (f == 0x21) {
        return true;
    }
    if (f >= 0x22 && f <= 0x2d) {
        const UINT8 *p = deltable;
        // Steps over one list per row before f. The loop reads a start and skips its end; a zero
        // start leaves p on the next list.
        for (UINT k = 0x22; k < f; k++) {
            while (*p++ != 0) {
                p++;
            }
        }
        while (p[0] != 0) {
            if (s - 0x20 >= p[0] && s - 0x20 < p[1]) {
                return false;
            }
            p += 2;
        }
        return true;
    }
    if (f >= 0x30 && f <= 0x4e) {
        return true;
    }
    if (f == 0x4f) {
        return s <= 0x53;
    }
    if (f >= 0x50 && f <= 0x73) {
        return true;
    }
    if (f >= 0x79 && f <= 0x7b) {
        return true;
    }
    if (f == 0x7c) {
        return s != 0x6f && s != 0x70;
    }
    return false;
}

void setkanji(UINT8 *image, FNTMNG fnt)
{
    for (UINT f = 0x21; f <= 0x7f; f++) {
        for (UINT s = 0x21; s <= 0x7e; s++) {
            if (!kanjidrawn(f, s)) {
                continue;
            }
            // Only the code asked of the font is exchanged; the cell written stays that of f and
            // s. Cell 3646h thus shows the font's glyph for 7421h.
            UINT code = exchange((f << 8) | s, jis7883, NELEMENTS(jis7883));
            code = exchange(code, jis8390, NELEMENTS(jis8390));
            const UINT sjiscode = jis2sjis(code);
            const char sjis[2] = {(char)(sjiscode >> 8), (char)sjiscode};
            const FNTDAT fdat = getglyph(fnt, sjis, 2);
            if (fdat == nullptr) {
                continue;
            }
            const int h = (fdat->height < 16) ? fdat->height : 16;
            // f = 30h gives byte columns 32 and 33; the smallest s, 21h, starts at row 528, well
            // below the one-byte codes in rows 0-15.
            const UINT col = (f - 0x20) * 2;
            for (int y = 0; y < h; y++) {
                const UINT bits = glyphrow(fdat, y, 16);
                const UINT row = s * 16 + (UINT)y;
                *pixel(image, col, row) = (UINT8)(bits >> 8);
                *pixel(image, col + 1, row) = (UINT8)bits;
            }
        }
    }
}

// These glyphs are 8 bits wide, so only the left byte column of each cell is written and the right
// one keeps its blank fill. setkanji draws nothing in these rows, as their lists in deltable cover
// every code.
void sethalfrows(UINT8 *image)
{
    const UINT8 *tables[3] = {fontdata_29, fontdata_2a, fontdata_2b};
    for (UINT k = 0; k < 3; k++) {
        const UINT col = (0x29 + k - 0x20) * 2;
        for (UINT s = 0x21; s <= 0x7e; s++) {
            const UINT8 *glyph = tables[k] + (s - 0x21) * 16;
            for (UINT y = 0; y < 16; y++) {
                *pixel(image, col, s * 16 + y) = (UINT8)~glyph[y];
            }
        }
    }
}

void setrow2c(UINT8 *image)
{
    const UINT col = (0x2c - 0x20) * 2;
    for (UINT s = 0x24; s <= 0x6f; s++) {
        const UINT8 *glyph = fontdata_2c + (s - 0x24) * 32;
        for (UINT y = 0; y < 16; y++) {
            *pixel(image, col, s * 16 + y) = (UINT8)~glyph[y * 2];
            *pixel(image, col + 1, s * 16 + y) = (UINT8)~glyph[y * 2 + 1];
        }
    }
}

bool writefile(const char *filename, const BMPFILE &bf, const BMPINFO &bi, const UINT8 *image)
{
    FILEH fh = file_create(filename);
    if (fh == nullptr) {
        return false;
    }
    // The && chain fixes the order in the file and stops at the first short write. Flushing here
    // brings out errors of buffered data while they can still turn the result to false.
    const bool ok = file_write(fh, &bf, sizeof(bf)) == sizeof(bf) &&
                    file_write(fh, &bi, sizeof(bi)) == sizeof(bi) &&
                    file_write(fh, fntpal, sizeof(fntpal)) == sizeof(fntpal) &&
                    file_write(fh, image, IMAGESIZE) == IMAGESIZE && std::fflush(fh) == 0;
    file_close(fh);
    if (!ok) {
        file_delete(filename);
    }
    return ok;
}

}  // namespace

bool makepc98bmp(const char *filename)
{
    FNTMNG fnt = fontmng_create(16, 0, nullptr);
    if (fnt == nullptr) {
        return false;
    }
    BMPINFO bi;
    BMPFILE bf;
    bmpdata_setinfo(&bi, &fntinf);
    bmpdata_sethead(&bf, &bi);
    UINT8 *image = static_cast<UINT8 *>(std::malloc(IMAGESIZE));
    if (image == nullptr) {
        fontmng_destroy(fnt);
        return false;
    }
    // Every cell not drawn below, whether refused by kanjidrawn or lacking a glyph, relies on this
    // fill to be blank.
    std::memset(image, 0xff, IMAGESIZE);

    setank(image, fnt, 0x20, 0x7e);
    setank(image, fnt, 0xa1, 0xdf);
    setbuiltinank(image, fontdata_16[0], 0x00, 32);
    setbuiltinank(image, fontdata_16[1], 0x80, 32);
    setbuiltinank(image, fontdata_16[2], 0xe0, 32);
    setkanji(image, fnt);
    sethalfrows(image);
    setrow2c(image);

    const bool ok = writefile(filename, bf, bi, image);
    std::free(image);
    fontmng_destroy(fnt);
    return ok;
}
