// The font area: start-up fill, choosing the reader by file name, and the
// block-graphic glyphs.
#include "font/font.h"

#include <cstring>

#include "cpucore.h"
#include "font/fontdata.h"
#include "font/fonttmp.h"
#include "x/fileaccess.h"

// Bits 0-3 of the code fill the left half of the cell from top to bottom and bits 4-7 the right
// half, one bit per quarter of the height. Code 21h gives f0h in the top quarter and 0fh in the
// next. The 8-line glyphs are also 16 bytes apart, because they take the second half of each slot
// whose first half holds the 8x8 ANK glyph.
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
    // Code f2h has bit 4 set, so its top quarter is 0fh. Here half of that quarter is blanked: two
    // of 4 lines in the tall glyph, one of 2 in the short one. A later call with epson set brings
    // the lines back, since the loop rewrites every glyph.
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
    // A block belongs to one second JIS byte, with left halves from 000h and right halves from
    // 800h. The gaps at 560h and d60h are slots 56h and 57h, that is rows 76h and 77h.
    for (UINT k = 0; k < 128; k++) {
        UINT8 *blk = font + k * 0x1000;
        std::memset(blk + 0x000, 0, 0x560);
        std::memset(blk + 0x580, 0, 0xd60 - 0x580);
        std::memset(blk + 0xd80, 0, 0x1000 - 0xd80);
    }
}

// Stores the 8x8 set and doubles each of its lines into the 8x16 set, so ANK text stays readable
// for whatever codes no reader fills.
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

typedef UINT (*FONTREADFN)(const char *filename, UINT loading);

// File names that choose a reader (compared without regard to case).
struct FONTNAME {
    const char *name;
    UINT8 type;
};

static const FONTNAME fontnames[] = {
    {"FONT.ROM", FONTTYPE_V98},      {"PC88.FNT", FONTTYPE_PC88},   {"KANJI1.ROM", FONTTYPE_PC88},
    {"KANJI2.ROM", FONTTYPE_PC88},   {"SUBSYS_C.ROM", FONTTYPE_FM7}, {"KANJI.ROM", FONTTYPE_FM7},
    {"FNT0808.X1", FONTTYPE_X1},     {"FNT0816.X1", FONTTYPE_X1},   {"FNT1616.X1", FONTTYPE_X1},
    {"CGROM.DAT", FONTTYPE_X68},
};

// Reader by font type.
static const FONTREADFN fontreaders[] = {
    nullptr, fontpc98_read, fontv98_read, fontpc88_read, fontfm7_read, fontx1_read, fontx68k_read,
};
// Only the length is checked here. The readers must also stand in the order of the FONTTYPE
// values, because font_load uses the type as the index.
static_assert(NELEMENTS(fontreaders) == FONTTYPE_X68 + 1);

// What the configuration folder may hold, in the order it is tried.
struct FONTFALLBACK {
    const char *name;
    FONTREADFN read;
};

static const FONTFALLBACK fontfallbacks[] = {
    {"FONT.BMP", fontpc98_read}, {"font.bmp", fontpc98_read}, {"FONT.ROM", fontv98_read},
    {"font.rom", fontv98_read},  {"PC88.FNT", fontpc88_read},
};

// The result tells which reader the name chose, not whether its file could be read. An unknown
// name without force returns before the font area is touched; with force, loading goes on from the
// fallbacks and the result is still FONTTYPE_NONE.
UINT8 font_load(const char *filename, BOOL force) {
    char fname[MAX_PATH];
    file_cpyname(fname, filename ? filename : "", (int)MAX_PATH);

    UINT8 type = FONTTYPE_NONE;
    const char *name = file_getname(fname);
    if (!file_cmpname(file_getext(fname), "bmp")) {
        type = FONTTYPE_PC98;
    } else {
        for (const FONTNAME &n : fontnames) {
            if (!file_cmpname(name, n.name)) {
                type = n.type;
                break;
            }
        }
    }
    if (type == FONTTYPE_NONE && !force) {
        return FONTTYPE_NONE;
    }

    // The readers write only the glyphs they have, so old kanji must go first or they would show
    // through the gaps.
    font_clearkanji();
    font_builtinank();

    // A set bit means the part is still wanted. Each reader takes the mask and returns it without
    // the parts it supplied, so earlier sources win and later ones fill only what is left.
    UINT loading = FONTLOAD_ALL;
    if (fontreaders[type]) {
        loading = fontreaders[type](fname, loading);
    }

    char path[MAX_PATH];
    for (const FONTFALLBACK &f : fontfallbacks) {
        font_configpath(path, f.name);
        loading = f.read(path, loading);
    }

    if (loading & FONTLOAD_16) {
        // the rest from a bitmap of the host font, made again only when the
        // font file changed
        font_configpath(path, "font.tmp");
        if (!fonttmp_current(path)) {
            fonttmp_make(path);
        }
        fontpc98_read(path, loading);
    }
    return type;
}
