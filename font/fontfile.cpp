/*
 * Shared steps of the font readers, which find a ROM beside a given path, load it whole and spread
 * its glyphs over the font area. The kanji and ANK helpers write straight into mem and report
 * nothing, so the caller clears its own load bits. ANK copies end with the built-in glyphs for
 * codes the tables do not cover.
 */
#include "font/fontfile.h"

#include <cstring>
#include <new>

#include "cpucore.h"
#include "font/font.h"
#include "font/fontdata.h"
#include "x/fileaccess.h"

std::unique_ptr<UINT8[]> fontfile_load(const char *path, UINT size) {
    FILEH fh = file_open_rb(path);
    if (!fh) {
        return nullptr;
    }
    std::unique_ptr<UINT8[]> buf(new (std::nothrow) UINT8[size]);
    const bool ok = buf && file_read(fh, buf.get(), size) == size;
    file_close(fh);
    if (!ok) {
        return nullptr;
    }
    return buf;
}

void fontfile_sibling(char *out, const char *path, const char *name) {
    file_cpyname(out, path, (int)MAX_PATH);
    file_cutname(out);
    file_catname(out, name, (int)MAX_PATH);
}

void fontfile_setcell(UINT j, UINT s, const UINT8 *cell) {
    // Masking both indexes keeps the write inside the 80000h bytes of kanji blocks. Block 21h,
    // slot 10h puts left bytes at 21100h and right bytes at 21900h.
    UINT8 *dst = mem + FONTMEMORY + (j & 0x7f) * 0x1000 + (s & 0x7f) * 16;
    for (UINT l = 0; l < 16; l++) {
        dst[l] = cell[l * 2];
        dst[l + 0x800] = cell[l * 2 + 1];
    }
}

void fontfile_ank8(const UINT8 *table) {
    fontdata_ank8store(table + 0x20 * 8, 0x20, 0x60);
    fontdata_ank8store(table + 0xa0 * 8, 0xa0, 0x40);
}

void fontfile_ank16(const UINT8 *table, UINT loading) {
    UINT8 *font = mem + FONTMEMORY + FONTADR_ANK16;
    if (loading & FONT_ANK16a) {
        std::memcpy(font + 0x20 * 16, table + 0x20 * 16, 0x60 * 16);
        fontdata_patch16a();
    }
    if (loading & FONT_ANK16b) {
        std::memcpy(font + 0xa0 * 16, table + 0xa0 * 16, 0x40 * 16);
        fontdata_patch16b();
    }
}
