// Screenshots: the composed screen frozen as 24-bit colours and written as BMP.
#include "vram/scrnsave.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "common/bmpdata.h"
#include "io/gdc.h"
#include "pccore.h"
#include "vram/dispsync.h"
#include "vram/le.h"
#include "vram/palettes.h"
#include "vram/scrndraw.h"
#include "vram/scrnsave_data.h"
#include "vram/videofilter.h"
#include "x/fileaccess.h"

namespace {

// Freezes the text and graphic planes into one 32-bit colour per dot and turns such a capture into
// a BMP, in memory or in a file. scrnsave_create mixes the planes through the host palette and the
// video filter and hands out the public head of its record as the handle. buildbmp does the
// conversion for both scrnsave_getbmp and scrnsave_writebmp. Rows of a capture stay 640 dots apart
// whatever the picture width, and buildbmp crops them.
const UINT8 blankplane[SURFACE_SIZE] = {};

// Packs blue lowest, so storing the value byte by byte from the low end gives the blue, green, red
// order of a BMP row.
inline UINT32 palcolour(UINT index) {
    const RGB32 &c = vq7_pal32[index];
    return (UINT32)c.p.b | ((UINT32)c.p.g << 8) | ((UINT32)c.p.r << 16);
}

inline UINT32 filtercolour(UINT x, UINT y) {
    UINT8 dot[4] = {};
    VideoFilter_PutDest(hVFMng1, dot, x, y, 4);
    return (UINT32)dot[0] | ((UINT32)dot[1] << 8) | ((UINT32)dot[2] << 16);
}

UINT bmpbits(UINT pals) {
    if (pals <= 2) {
        return 1;
    }
    if (pals <= 16) {
        return 4;
    }
    if (pals <= 256) {
        return 8;
    }
    return 24;
}

// Builds the headers, palette and rows of the BMP (rows bottom first).
bool buildbmp(const SCRNDATA *sd, BMPFILE *bf, BMPINFO *bi, UINT8 **palette, UINT *palsize, UINT8 **pixels,
              UINT *pixsize) {
    const int width = sd->pub.width;
    const int height = sd->pub.height;
    const UINT bits = bmpbits(sd->pub.pals);
    // The colour table has the full size of the depth even if fewer colours are used: 20 colours
    // give 8 bits and 256 entries, with biClrUsed holding 20.
    const UINT colours = (bits <= 8) ? (1u << bits) : 0;
    BMPDATA inf;
    inf.width = width;
    inf.height = height;
    inf.bpp = (int)bits;
    std::memset(bi, 0, sizeof(*bi));
    bmpdata_setinfo(bi, &inf);
    if (colours) {
        le32_store(bi->biClrUsed, sd->pub.pals);
    }
    const UINT align = bmpdata_getalign(bi);
    // The two headers take 14 + 40 = 54 bytes, so 16 colours put the pixels at 54 + 64 = 118.
    const UINT offset = 54 + colours * 4;
    std::memset(bf, 0, sizeof(*bf));
    bf->bfType[0] = 'B';
    bf->bfType[1] = 'M';
    le32_store(bf->bfSize, offset + align * (UINT)height);
    le32_store(bf->bfOffBits, offset);

    *palsize = colours * 4;
    *palette = nullptr;
    if (colours) {
        *palette = static_cast<UINT8 *>(std::calloc(colours, 4));
        if (!*palette) {
            return false;
        }
        for (UINT i = 0; i < colours && i < sd->pub.pals && i < VQ7PAL_MAX; i++) {
            (*palette)[i * 4 + 0] = sd->pal[i].p.b;
            (*palette)[i * 4 + 1] = sd->pal[i].p.g;
            (*palette)[i * 4 + 2] = sd->pal[i].p.r;
        }
    }
    *pixsize = align * (UINT)height;
    *pixels = static_cast<UINT8 *>(std::calloc(*pixsize ? *pixsize : 1, 1));
    if (!*pixels) {
        std::free(*palette);
        *palette = nullptr;
        return false;
    }
    for (int y = 0; y < height; y++) {
        const UINT32 *src = sd->dat + (size_t)y * SURFACE_WIDTH;
        UINT8 *row = *pixels + (size_t)(height - 1 - y) * align;
        for (int x = 0; x < width; x++) {
            const UINT32 v = src[x];
            switch (bits) {
            case 24:
                row[x * 3 + 0] = (UINT8)v;
                row[x * 3 + 1] = (UINT8)(v >> 8);
                row[x * 3 + 2] = (UINT8)(v >> 16);
                break;
            case 8:
                row[x] = (UINT8)v;
                break;
            case 4:
                // The left dot of a pair goes into the high four bits; the OR relies on the buffer
                // starting zeroed.
                row[x / 2] |= (UINT8)((v & 15) << ((x & 1) ? 0 : 4));
                break;
            default:
                if (v) {
                    // The leftmost dot is the top bit: dot 10 sets 0x20 in byte 1.
                    row[x / 8] |= (UINT8)(0x80 >> (x & 7));
                }
                break;
            }
        }
    }
    return true;
}

}  // namespace

SCRNSAVE scrnsave_create(void) {
    const int width = (int)dsync.scrnxmax;
    const int height = (int)dsync.scrnymax;
    // The record has room for 640 by 480 dots; a larger or empty screen gives a null handle.
    if (width <= 0 || height <= 0 || width > (int)SURFACE_WIDTH || height > (int)SURFACE_HEIGHT) {
        return nullptr;
    }
    SCRNDATA *sd = new (std::nothrow) SCRNDATA();
    if (!sd) {
        return nullptr;
    }
    // A hidden plane is read as all zeros, so the mixing loop needs no case for it.
    const UINT8 *text = (gdcs.textdisp & GDCSCRN_ENABLE) ? vq7_tram : blankplane;
    const UINT8 *grph = blankplane;
    if (gdcs.grphdisp & GDCSCRN_ENABLE) {
        grph = ((gdc.analog & 6) == 6) ? vq7_vram[0] : vq7_vram[gdcs.disp & 1];
    }
    const bool pal256 = (gdc.analog & (1 << GDCANALOG_256)) != 0;
    const bool filter = VideoFilter_GetEnable(hVFMng1) != 0;
    if (filter) {
        UINT8 flags[SURFACE_HEIGHT];
        // Marks every line so that the filter takes in the whole picture, not just lines changed
        // since the last frame.
        std::memset(flags, 1, sizeof(flags));
        VideoFilter_Import98(hVFMng1, grph, flags, pal256);
        VideoFilter_Calc(hVFMng1);
    }
    const bool line200 = (gdc.mode1 & 0x10) != 0;
    for (UINT y = 0; y < SURFACE_HEIGHT; y++) {
        const UINT8 *t = text + y * SURFACE_WIDTH;
        const UINT8 *g = grph + y * SURFACE_WIDTH;
        UINT32 *out = sd->dat + y * SURFACE_WIDTH;
        for (UINT x = 0; x < SURFACE_WIDTH; x++) {
            UINT32 c;
            if (pal256) {
                if (t[x]) {
                    c = palcolour(VQ7PAL_TEXTEX + t[x] / 16);
                } else if (filter) {
                    c = filtercolour(x, y);
                } else {
                    c = palcolour(VQ7PAL_GRPHEX + g[x]);
                }
            } else if (line200 && (y & 1)) {
                // On odd lines with skipline on, dots without a text colour show the graphic dot
                // of the line above in its skip colour. The step back stays in the plane because y
                // is at least 1.
                if (vq7cfg.skipline && t[x] < 16) {
                    c = palcolour(VQ7PAL_SKIP + (g - SURFACE_WIDTH)[x]);
                } else {
                    c = palcolour(t[x] / 16);
                }
            } else if (!t[x] && filter) {
                c = filtercolour(x, y);
            } else {
                // Text and graphic values add up to one index, so text 0x20 over graphic 5 reads
                // entry 0x25 of the graphic group.
                c = palcolour(VQ7PAL_GRPH + g[x] + t[x]);
            }
            out[x] = c;
        }
    }
    sd->pub.width = width;
    sd->pub.height = height;
    // Above 256, so bmpbits picks 24 bits and scrnsave_writegif refuses the capture.
    sd->pub.pals = 0x1000000;
    sd->pub.type = SCRNSAVE_24BIT;
    return &sd->pub;
}

// The handle points at the record's first member, so the cast gives back the address that new
// returned. Deleting a null handle does nothing.
void scrnsave_destroy(SCRNSAVE hdl) {
    delete reinterpret_cast<const SCRNDATA *>(hdl);
}

UINT scrnsave_gettype(SCRNSAVE hdl) {
    return hdl ? hdl->type : 0;
}

int scrnsave_getbmp(SCRNSAVE hdl, BMPFILE *bf, BMPINFO *bi, UINT8 **palette, UINT8 **pixels) {
    if (!hdl || !bf || !bi || !palette || !pixels) {
        return 1;
    }
    UINT palsize;
    UINT pixsize;
    return buildbmp(reinterpret_cast<const SCRNDATA *>(hdl), bf, bi, palette, &palsize, pixels, &pixsize) ? 0 : 1;
}

bool scrnsave_putfile(const char *filename, const SCRNPIECE *pieces, UINT count) {
    FILEH fh = file_create(filename);
    if (!fh) {
        return false;
    }
    bool ok = true;
    for (UINT i = 0; ok && i < count; i++) {
        // An empty piece counts as written; the palette of a 24-bit BMP is one, with a null
        // pointer.
        ok = !pieces[i].size || file_write(fh, pieces[i].data, pieces[i].size) == pieces[i].size;
    }
    // a stream that lost data reports it only at the close
    if (file_close(fh) != 0) {
        ok = false;
    }
    if (!ok) {
        file_delete(filename);
    }
    return ok;
}

int scrnsave_writebmp(SCRNSAVE hdl, const char *filename, UINT flag) {
    if (!hdl || !filename) {
        return 1;
    }
    BMPFILE bf;
    BMPINFO bi;
    UINT8 *palette = nullptr;
    UINT8 *pixels = nullptr;
    UINT palsize = 0;
    UINT pixsize = 0;
    if (!buildbmp(reinterpret_cast<const SCRNDATA *>(hdl), &bf, &bi, &palette, &palsize, &pixels, &pixsize)) {
        return 1;
    }
    // The order is the layout of the file, and the first two sizes must add up to the 54 bytes
    // counted in bfOffBits.
    const SCRNPIECE pieces[] = {{&bf, sizeof(bf)}, {&bi, sizeof(bi)}, {palette, palsize}, {pixels, pixsize}};
    const bool ok = scrnsave_putfile(filename, pieces, 4);
    std::free(palette);
    std::free(pixels);
    return ok ? 0 : 1;
}
