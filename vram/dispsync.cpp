// Screen geometry from the two GDCs' sync parameters.
#include "vram/dispsync.h"

#include <cstring>

#include "io/gdc.h"
#include "pccore.h"
#include "vram/le.h"
#include "vram/scrndraw.h"
#include "x/scrnmng.h"

// Derives the visible area from the sync parameters of the two GDCs and passes changes on to
// scrnmng. dsync holds the geometry last applied; the renewal calls compare against it and return
// TRUE only when something changed. The vertical one also blanks the plane lines outside the new
// text and graphics areas.
DSYNC dsync;

void dispsync_initialize(void) {
    std::memset(&dsync, 0, sizeof(dsync));
    dsync.textymax = 400;
    dsync.grphymax = 400;
    dsync.scrnymax = 400;
    dsync.scrnxmax = 640;
}

static UINT32 sync_lines(const UINT8 *para) {
    // A 10-bit count in which 0 stands for 1024: 0 - 1 masked is 1023, plus 1; 400 stays 400.
    return (((UINT32)le16_load(para + GDC_SYNC + 6) - 1) & 0x3ff) + 1;
}

static void clearlines(UINT8 *plane, UINT32 from, UINT32 to) {
    if (to > SURFACE_HEIGHT) {
        to = SURFACE_HEIGHT;
    }
    // An empty or reversed range must stop here, since the unsigned difference would wrap.
    if (from < to) {
        std::memset(plane + from * SURFACE_WIDTH, 0, (to - from) * SURFACE_WIDTH);
    }
}

BOOL dispsync_renewalvertical(void) {
    const UINT32 t = gdc.m.para[GDC_SYNC + 7] >> 2;
    const UINT32 g = gdc.s.para[GDC_SYNC + 7] >> 2;
    const UINT32 text_vbp = (t >= g) ? (t - g) : 0;
    const UINT32 grph_vbp = (g > t) ? (g - t) : 0;
    UINT32 textymax = text_vbp + sync_lines(gdc.m.para);
    UINT32 grphymax = grph_vbp + sync_lines(gdc.s.para);
    if (gdc.crt15khz & 2) {
        textymax *= 2;
        grphymax *= 2;
    }
    if (textymax > SURFACE_HEIGHT) {
        textymax = SURFACE_HEIGHT;
    }
    if (grphymax > SURFACE_HEIGHT) {
        grphymax = SURFACE_HEIGHT;
    }
    if (dsync.text_vbp == text_vbp && dsync.textymax == textymax && dsync.grph_vbp == grph_vbp &&
        dsync.grphymax == grphymax) {
        return FALSE;
    }
    dsync.text_vbp = text_vbp;
    dsync.textymax = textymax;
    dsync.grph_vbp = grph_vbp;
    dsync.grphymax = grphymax;

    // Rounded up to a multiple of 8: 407 lines become 408.
    UINT32 scrnymax = ((textymax > grphymax ? textymax : grphymax) + 7) & ~7u;
    if (scrnymax > SURFACE_HEIGHT) {
        scrnymax = SURFACE_HEIGHT;
    }
    if (dsync.scrnymax != scrnymax) {
        dsync.scrnymax = scrnymax;
        scrnmng_setheight(0, (int)scrnymax);
    }
    dsync.textvad = text_vbp * SURFACE_WIDTH;
    dsync.grphvad = grph_vbp * SURFACE_WIDTH;

    // Clears the lines above and below each area, where pixels of an earlier geometry could still
    // stand.
    clearlines(vq7_tram, 0, text_vbp);
    clearlines(vq7_tram, textymax, dsync.scrnymax);
    for (UINT8 *page : vq7_vram) {
        clearlines(page, 0, grph_vbp);
        clearlines(page, grphymax, dsync.scrnymax);
    }
    return TRUE;
}

BOOL dispsync_renewalhorizontal(void) {
    const UINT32 h = gdc.m.para[GDC_SYNC + 4] & 0x1f;
    UINT32 start = (h > 6) ? (h - 7) : 0;
    UINT32 width = (UINT32)gdc.m.para[GDC_SYNC + 1] + 2;
    // Keeps the area within 80 columns by moving it left: start 2 with width 80 becomes start 0.
    if (start + width > 80) {
        if (width > 80) {
            width = 80;
        }
        start = 80 - width;
    }
    // From columns to pixels: 80 becomes 640.
    start *= 8;
    width *= 8;
    if (dsync.scrnxpos == start && dsync.scrnxmax == width) {
        return FALSE;
    }
    dsync.scrnxpos = start;
    dsync.scrnxmax = width;
    scrnmng_setwidth((int)start, (int)width);
    return TRUE;
}

BOOL dispsync_renewalmode(void) {
    if (!(scrnmngp->flag & SCRNFLAG_HAVEEXTEND)) {
        return FALSE;
    }
    const UINT32 extend = (!(vq7cfg.LCD_MODE & 1) && (gdc.display & 7) <= 2) ? 1 : 0;
    if (dsync.scrnxextend == extend) {
        return FALSE;
    }
    dsync.scrnxextend = extend;
    scrnmng_setextend((int)extend);
    return TRUE;
}
