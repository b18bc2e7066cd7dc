/*
 * Recognises UTF-8 and both UCS-2 byte orders by the mark at the start of a text, and reverses the
 * bytes of 16- or 32-bit units in place. Without a mark the result has no capabilities, width 1
 * and no converters.
 */
#include "codecnv/textcnv.h"

#include "codecnv/codecnv.h"

UINT textcnv_getinfo(TCINF *inf, const UINT8 *hdr, UINT hdrsize) {
    TCINF info = {0, 0, 1, 0, nullptr, nullptr};
    if (hdr && hdrsize >= 3 && hdr[0] == 0xef && hdr[1] == 0xbb && hdr[2] == 0xbf) {
        info.caps = TEXTCNV_READ | TEXTCNV_WRITE;
        info.hdrsize = 3;
    } else if (hdr && hdrsize >= 2 &&
               ((hdr[0] == 0xff && hdr[1] == 0xfe) || (hdr[0] == 0xfe && hdr[1] == 0xff))) {
        info.caps = TEXTCNV_READ | TEXTCNV_WRITE;
        // The mark 0xfe 0xff is big-endian, which counts as swapped for a little-endian host.
        info.xendian = (hdr[0] == 0xfe) ? 1 : 0;
        info.width = 2;
        info.hdrsize = 2;
        info.tooem = codecnv_ucs2toutf8;
        info.fromoem = codecnv_utf8toucs2;
    }
    if (inf) {
        *inf = info;
    }
    return info.caps;
}

void textcnv_swapendian16(void *lpString, UINT cchString) {
    UINT8 *p = static_cast<UINT8 *>(lpString);
    for (UINT i = 0; i < cchString; i++, p += 2) {
        const UINT8 t = p[0];
        p[0] = p[1];
        p[1] = t;
    }
}

void textcnv_swapendian32(void *lpString, UINT cchString) {
    UINT8 *p = static_cast<UINT8 *>(lpString);
    // Outer and inner pairs are exchanged: 1 2 3 4 becomes 4 3 2 1.
    for (UINT i = 0; i < cchString; i++, p += 4) {
        UINT8 t = p[0];
        p[0] = p[3];
        p[3] = t;
        t = p[1];
        p[1] = p[2];
        p[2] = t;
    }
}
