// FONT.BMP: a 2048 x 2048 monochrome bitmap of 16 x 16 cells.
#include <memory>
#include <new>

#include "common/bmpdata.h"
#include "cpucore.h"
#include "font/font.h"
#include "vram/le.h"
#include "x/fileaccess.h"

namespace {

constexpr UINT BMPWIDTH = 2048;
constexpr UINT BMPHEIGHT = 2048;
constexpr UINT BMPROW = BMPWIDTH / 8;
constexpr UINT BMPSIZE = BMPROW * BMPHEIGHT;

// Pixel byte x of image row y (from the top); set bits are background.
inline UINT8 bmpbyte(const UINT8 *img, UINT y, UINT x) {
    return (UINT8)~img[(BMPHEIGHT - 1 - y) * BMPROW + x];
}

std::unique_ptr<UINT8[]> readbitmap(const char *path) {
    FILEH fh = file_open_rb(path);
    if (!fh) {
        return nullptr;
    }
    std::unique_ptr<UINT8[]> img;
    BMPFILE bf;
    BMPINFO bi;
    BMPDATA inf;
    // The tests run in order and stop at the first failure, so the info header is read only after
    // a good file header. The image size field must be exactly 80000h (256 bytes by 2048 lines); a
    // header with zero there is refused.
    if (file_read(fh, &bf, sizeof(bf)) == sizeof(bf) && bf.bfType[0] == 'B' && bf.bfType[1] == 'M' &&
        file_read(fh, &bi, sizeof(bi)) == sizeof(bi) && bmpdata_getinfo(&bi, &inf) == 0 &&
        inf.width == (int)BMPWIDTH && inf.height == (int)BMPHEIGHT && inf.bpp == 1 &&
        le32_load(bi.biSizeImage) == BMPSIZE) {
        const UINT32 offset = le32_load(bf.bfOffBits);
        if (offset <= 0x7fffffff && file_seek(fh, (SINT32)offset, SEEK_SET) == (SINT32)offset) {
            img.reset(new (std::nothrow) UINT8[BMPSIZE]);
            // A short read drops the buffer, so callers get either a whole image or null.
            if (img && file_read(fh, img.get(), BMPSIZE) != BMPSIZE) {
                img.reset();
            }
        }
    }
    file_close(fh);
    return img;
}

void loadank(const UINT8 *img, UINT from, UINT to) {
    UINT8 *font = mem + FONTMEMORY + FONTADR_ANK16;
    for (UINT c = from; c < to; c++) {
        for (UINT l = 0; l < 16; l++) {
            // The top 16 lines hold the ANK set, one byte column per code, which uses the full
            // width of 256 bytes.
            font[c * 16 + l] = bmpbyte(img, l, c);
        }
    }
}

void loadkanji(const UINT8 *img, UINT from, UINT to) {
    UINT8 *font = mem + FONTMEMORY;
    for (UINT r = 1; r < 128; r++) {
        for (UINT c = from; c < to; c++) {
            UINT8 *dst = font + r * 0x1000 + c * 16;
            for (UINT l = 0; l < 16; l++) {
                dst[l] = bmpbyte(img, r * 16 + l, c * 2);
                dst[l + 0x800] = bmpbyte(img, r * 16 + l, c * 2 + 1);
            }
        }
    }
}

}  // namespace

UINT fontpc98_read(const char *filename, UINT loading) {
    if (!(loading & FONTLOAD_16)) {
        return loading;
    }
    std::unique_ptr<UINT8[]> img = readbitmap(filename);
    if (!img) {
        return loading;
    }
    if (loading & FONT_ANK16a) {
        loadank(img.get(), 0x00, 0x80);
    }
    if (loading & FONT_ANK16b) {
        loadank(img.get(), 0x80, 0x100);
    }
    if (loading & FONT_KNJ1) {
        loadkanji(img.get(), 1, 48);
    }
    // Columns 48-85 are rows 50h-75h. Columns 86 and 87 are left out here and below, which keeps
    // the user-defined rows 76h and 77h intact.
    if (loading & FONT_KNJ2) {
        loadkanji(img.get(), 48, 86);
    }
    if (loading & FONT_KNJ3) {
        loadkanji(img.get(), 88, 96);
    }
    // The bitmap has no 8x8 glyphs, so FONT_ANK8 stays set if it was.
    return loading & ~FONTLOAD_16;
}
