// Screen to BMP: mixes text and graphic planes into palette indices, keeps
// one palette entry per distinct colour and picks 1, 4 or 8 bits per pixel.
#include "thirdcfg/scrnbmp.h"

#include <cstdlib>
#include <cstring>

#include "common/bmpdata.h"
#include "common/byteorder.h"
#include "io/gdc.h"
#include "pccore.h"
#include "vram/dispsync.h"
#include "vram/palettes.h"
#include "vram/scrndraw.h"
#include "vram/scrnsave.h"

namespace {

// Captures the current screen as a complete BMP file in memory. The layers are first mixed into a
// work buffer of palette indices, which a second pass rewrites as positions in a compact colour
// table. The number of colours found then decides the pixel format, and the rows are packed from
// the same buffer.
constexpr UINT W = SURFACE_WIDTH;
constexpr UINT H = SURFACE_HEIGHT;
constexpr UINT INDICES = 170;  // 0-9 text, 10-25 skipped lines, 26-41 graphics, 42-169 both

// dst may be the same buffer as txt or grp, because each pixel is read before its own place is
// written; scrnbmp relies on this when a layer is off.
void screenmix(UINT8 *dst, const UINT8 *txt, const UINT8 *grp)
{
    for (UINT i = 0; i < W * H; i++) {
        dst[i] = static_cast<UINT8>(txt[i] + grp[i] + VQ7PAL_GRPH);
    }
}

// Odd lines are skipped: they show the text alone, or with skipline on the
// dimmed graphic colour of the line above where no text is.
void screenmixskip(UINT8 *dst, const UINT8 *txt, const UINT8 *grp, bool dim)
{
    for (UINT y = 0; y < H; y += 2) {
        for (UINT x = 0; x < W; x++) {
            const UINT i = y * W + x;
            dst[i] = static_cast<UINT8>(txt[i] + grp[i] + VQ7PAL_GRPH);
            const UINT8 t = txt[i + W] >> 4;
            dst[i + W] = (t || !dim) ? t : static_cast<UINT8>(grp[i] + VQ7PAL_SKIP);
        }
    }
}

} // namespace

// Returns null for an empty screen or when memory runs out. Otherwise the caller owns the result.
SCRNBMP *scrnbmp(void)
{
    const SINT32 sw = static_cast<SINT32>(dsync.scrnxmax);
    const SINT32 sh = static_cast<SINT32>(dsync.scrnymax);
    if (sw <= 0 || sh <= 0) {
        return nullptr;
    }
    // the work buffer covers 640 x 480, whatever the sync values say
    const UINT width = (static_cast<UINT>(sw) < W) ? static_cast<UINT>(sw) : W;
    const UINT height = (static_cast<UINT>(sh) < H) ? static_cast<UINT>(sh) : H;
    UINT8 *work = static_cast<UINT8 *>(std::calloc(W * H, 1));
    if (!work) {
        return nullptr;
    }
    const UINT8 *txt = (gdcs.textdisp & 0x80) ? vq7_tram : work;
    const UINT8 *grp = (gdcs.grphdisp & 0x80) ? vq7_vram[gdcs.disp & 1] : work;
    if (!(gdc.mode1 & 0x10)) {
        screenmix(work, txt, grp);
    } else {
        screenmixskip(work, txt, grp, vq7cfg.skipline != 0);
    }

    // Colour table in order of first appearance; indices of equal colour
    // share an entry. Indices beyond the table count as index 0.
    UINT32 colours[INDICES];
    // Maps a screen index to its colour entry; valid only where seen is set.
    UINT8 position[INDICES];
    bool seen[INDICES] = {};
    UINT n = 0;
    for (UINT y = 0; y < height; y++) {
        UINT8 *row = work + y * W;
        for (UINT x = 0; x < width; x++) {
            const UINT idx = (row[x] < INDICES) ? row[x] : 0;
            if (!seen[idx]) {
                seen[idx] = true;
                // The top byte is masked off so that it cannot make equal colours look different.
                const UINT32 c = vq7_pal32[idx].d & 0xffffff;
                UINT k = 0;
                while (k < n && colours[k] != c) {
                    k++;
                }
                if (k == n) {
                    colours[n++] = c;
                }
                position[idx] = static_cast<UINT8>(k);
            }
            // Replaces the index in place; the packing loop below expects colour positions here.
            row[x] = position[idx];
        }
    }

    int bpp;
    UINT palettes;
    UINT32 type;
    // Three colours already need 4 bits and seventeen need 8. There are at most INDICES colours,
    // so 256 entries always suffice.
    if (n <= 2) {
        bpp = 1;
        palettes = 2;
        type = SCRNSAVE_1BIT;
    } else if (n <= 16) {
        bpp = 4;
        palettes = 16;
        type = SCRNSAVE_4BIT;
    } else {
        bpp = 8;
        palettes = 256;
        type = SCRNSAVE_8BIT;
    }
    BMPINFO bi;
    const BMPDATA inf = {static_cast<int>(width), static_cast<int>(height), bpp};
    bmpdata_setinfo(&bi, &inf);
    storele32(bi.biClrImportant, n);
    const UINT offset = sizeof(BMPFILE) + sizeof(BMPINFO) + palettes * 4;
    const UINT size = offset + bmpdata_getdatasize(&bi);
    // Record and image share one block, so a single free of the record releases both.
    SCRNBMP *ret = static_cast<SCRNBMP *>(std::malloc(sizeof(SCRNBMP) + size));
    if (!ret) {
        std::free(work);
        return nullptr;
    }
    UINT8 *image = reinterpret_cast<UINT8 *>(ret + 1);
    // The zeros matter: the 1 and 4 bit cases only OR pixels in, and unused palette entries and
    // row padding are never written.
    std::memset(image, 0, size);
    BMPFILE *bf = reinterpret_cast<BMPFILE *>(image);
    bf->bfType[0] = 'B';
    bf->bfType[1] = 'M';
    storele32(bf->bfSize, size);
    storele32(bf->bfOffBits, offset);
    std::memcpy(image + sizeof(BMPFILE), &bi, sizeof(bi));
    UINT8 *pal = image + sizeof(BMPFILE) + sizeof(BMPINFO);
    for (UINT k = 0; k < n; k++) {
        // BMP palette entries are stored blue, green, red and a zero byte.
        pal[k * 4 + 0] = static_cast<UINT8>(colours[k]);
        pal[k * 4 + 1] = static_cast<UINT8>(colours[k] >> 8);
        pal[k * 4 + 2] = static_cast<UINT8>(colours[k] >> 16);
    }

    const UINT stride = bmpdata_getalign(&bi);
    UINT8 *out = image + offset;
    // BMP rows run from the bottom up, so the last screen line is written first.
    for (UINT y = height; y-- > 0; out += stride) {
        const UINT8 *row = work + y * W;
        for (UINT x = 0; x < width; x++) {
            switch (bpp) {
            case 1:
                if (row[x]) {
                    // The leftmost pixel is the top bit: x = 10 sets 20h in byte 1.
                    out[x >> 3] |= static_cast<UINT8>(0x80 >> (x & 7));
                }
                break;
            case 4:
                // Even pixels take the high half of the byte: x = 5 goes to the low half of byte
                // 2.
                out[x >> 1] |= static_cast<UINT8>((x & 1) ? row[x] : (row[x] << 4));
                break;
            default:
                out[x] = row[x];
                break;
            }
        }
    }
    std::free(work);
    ret->type = type;
    ret->ptr = image;
    ret->size = size;
    return ret;
}
