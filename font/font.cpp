// The font area: start-up fill, choosing the reader by file name, and the
// block-graphic glyphs.
#include "font/font.h"

#include <cstring>

#include "cpucore.h"
#include "font/fontdata.h"
#include "font/makepc98bmp.h"
#include "x/fileaccess.h"

void font_setchargraph(BOOL epson) {
    UINT8 *font = mem + FONTMEMORY;
    for (UINT c = 0; c < 256; c++) {
        UINT8 *p16 = font + FONTADR_CHRG16 + c * 16;
        UINT8 *p8 = font + FONTADR_CHRG8 + c * 16;
        for (UINT r = 0; r < 4; r++) {
            UINT8 b = 0;
            if (c & (1 << r)) {
                b |= 0xf0;
            }
            if (c & (0x10 << r)) {
                b |= 0x0f;
            }
            std::memset(p16 + r * 4, b, 4);
            std::memset(p8 + r * 2, b, 2);
        }
    }
    if (!epson) {
        font[FONTADR_CHRG16 + 0xf2 * 16 + 0] = 0;
        font[FONTADR_CHRG16 + 0xf2 * 16 + 1] = 0;
        font[FONTADR_CHRG8 + 0xf2 * 16 + 0] = 0;
    }
}

void font_initialize(void) {
    std::memset(mem + FONTMEMORY, 0, FONTMEMORY_SIZE);
    font_setchargraph(FALSE);
}

// Clears the kanji blocks but keeps the user-defined pieces (guest data).
static void font_clearkanji(void) {
    UINT8 *font = mem + FONTMEMORY;
    for (UINT k = 0; k < 128; k++) {
        UINT8 *blk = font + k * 0x1000;
        std::memset(blk + 0x000, 0, 0x560);
        std::memset(blk + 0x580, 0, 0xd60 - 0x580);
        std::memset(blk + 0xd80, 0, 0x1000 - 0xd80);
    }
}

static void font_builtinank(void) {
    UINT8 *font = mem + FONTMEMORY;
    fontdata_ank8store(fontdata_8, 0, 256);
    for (UINT c = 0; c < 256; c++) {
        const UINT8 *src = fontdata_8 + c * 8;
        UINT8 *dst = font + FONTADR_ANK16 + c * 16;
        for (UINT j = 0; j < 8; j++) {
            dst[j * 2] = src[j];
            dst[j * 2 + 1] = src[j];
        }
    }
}

static void font_configpath(char *out, const char *name) {
    file_cpyname(out, file_getcd(name), (int)MAX_PATH);
}

UINT8 font_load(const char *filename, BOOL force) {
    char fname[MAX_PATH];
    file_cpyname(fname, filename ? filename : "", (int)MAX_PATH);

    UINT8 type = FONTTYPE_NONE;
    const char *name = file_getname(fname);
    if (!file_cmpname(file_getext(fname), "bmp")) {
        type = FONTTYPE_PC98;
    } else if (!file_cmpname(name, "FONT.ROM")) {
        type = FONTTYPE_V98;
    } else if (!file_cmpname(name, "PC88.FNT") || !file_cmpname(name, "KANJI1.ROM") ||
               !file_cmpname(name, "KANJI2.ROM")) {
        type = FONTTYPE_PC88;
    } else if (!file_cmpname(name, "SUBSYS_C.ROM") || !file_cmpname(name, "KANJI.ROM")) {
        type = FONTTYPE_FM7;
    } else if (!file_cmpname(name, "FNT0808.X1") || !file_cmpname(name, "FNT0816.X1") ||
               !file_cmpname(name, "FNT1616.X1")) {
        type = FONTTYPE_X1;
    } else if (!file_cmpname(name, "CGROM.DAT")) {
        type = FONTTYPE_X68;
    } else if (!force) {
        return FONTTYPE_NONE;
    }

    font_clearkanji();
    font_builtinank();

    UINT loading = FONTLOAD_ALL;
    switch (type) {
    case FONTTYPE_PC98:
        loading = fontpc98_read(fname, loading);
        break;
    case FONTTYPE_V98:
        loading = fontv98_read(fname, loading);
        break;
    case FONTTYPE_PC88:
        loading = fontpc88_read(fname, loading);
        break;
    case FONTTYPE_FM7:
        loading = fontfm7_read(fname, loading);
        break;
    case FONTTYPE_X1:
        loading = fontx1_read(fname, loading);
        break;
    case FONTTYPE_X68:
        loading = fontx68k_read(fname, loading);
        break;
    }

    char path[MAX_PATH];
    font_configpath(path, "FONT.BMP");
    loading = fontpc98_read(path, loading);
    font_configpath(path, "font.bmp");
    loading = fontpc98_read(path, loading);
    font_configpath(path, "FONT.ROM");
    loading = fontv98_read(path, loading);
    font_configpath(path, "font.rom");
    loading = fontv98_read(path, loading);
    font_configpath(path, "PC88.FNT");
    loading = fontpc88_read(path, loading);

    if (loading & FONTLOAD_16) {
        // the rest from a bitmap of the host font, made once
        font_configpath(path, "font.tmp");
        if (file_attr(path) == -1) {
            makepc98bmp(path);
        }
        fontpc98_read(path, loading);
    }
    return type;
}
