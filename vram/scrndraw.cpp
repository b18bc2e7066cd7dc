// Frame composer: picks the line blitter for the surface and the shown
// planes and draws the flagged lines, split at raster palette changes.
#include "vram/scrndraw.h"

#include <cstring>

#include "io/gdc.h"
#include "pccore.h"
#include "vram/dispsync.h"
#include "vram/palettes.h"
#include "vram/sdraw.h"
#include "vram/videofilter.h"
#include "wab/wab.h"
#include "x/scrnmng.h"

// Composes each frame into the host surface from two graphic pages and a text plane holding one
// palette index per byte. Changed lines are marked in renewal_line; scrndraw_draw takes the marks
// of the planes now shown, locks the surface, picks a blitter and hands it a _SDRAW record. The
// blitter continues from the position kept in that record, which lets raster_draw call it band by
// band with different palettes. Full redraw requests set redrawpending, which the next
// scrndraw_draw consumes.
UINT8 vq7_vram[2][SURFACE_SIZE];
UINT8 vq7_tram[SURFACE_SIZE];
UINT8 renewal_line[SURFACE_HEIGHT];
UINT8 redrawpending;
BOOL bPreEnable;
BOOL bVFEnable;
BOOL bVFImport;

namespace {

void allline(UINT8 bits) {
    for (UINT8 &r : renewal_line) {
        r |= bits;
    }
}

void raster_palette(const RGB32 *pal) {
    if (vq7cfg.LCD_MODE & 1) {
        pal_makeanalog_lcd(pal, 0xffff);
    } else {
        pal_makeanalog(pal, 0xffff);
    }
    if (vq7cfg.skipline) {
        vq7_pal32[VQ7PAL_TEXT] = vq7_pal32[VQ7PAL_SKIP];
        vq7_pal16[VQ7PAL_TEXT] = vq7_pal16[VQ7PAL_SKIP];
    }
}

// Draws the frame in bands, each with the analog palette of the time the
// beam reached it.
UINT8 raster_draw(SDRAWFN fn, SDRAW sd, int maxy) {
    if (palevent.events >= PALEVENT_MAX) {
        fn(sd, maxy);
        return 0;
    }
    RGB32 w[16];
    std::memcpy(w, palevent.pal, sizeof(w));
    const UINT events = palevent.events;
    const SINT64 step = gdc.rasterclock;
    SINT64 clk = step * ((SINT64)maxy + vq7cfg.realpal - 30 + (gdc.m.para[GDC_SYNC + 5] >> 2));
    int split = 0;
    UINT ev = 0;
    if (events && maxy > 2) {
        // Bands end on even lines because the paired blitters draw two lines at a time.
        for (int y = 2; y < maxy && ev < events; y += 2) {
            if (palevent.event[ev].clock > clk) {
                raster_palette(w);
                fn(sd, y);
                while (ev < events && palevent.event[ev].clock > clk) {
                    const PAL1EVENT &e = palevent.event[ev++];
                    // The colour number is a byte offset into the sixteen entries; the mask keeps
                    // it below 64.
                    reinterpret_cast<UINT8 *>(w)[e.color & 63] = e.value;
                }
                split = y;
                if (ev >= events) {
                    break;
                }
            }
            clk -= step * 2;
        }
    }
    if (split < maxy) {
        raster_palette(w);
        fn(sd, maxy);
    }
    if (palevent.vsyncpal) {
        return 2;
    }
    if (!split) {
        return 0;
    }
    // Lines above the last split hold colours of earlier palettes, so they are marked to be drawn
    // again next frame.
    for (int y = 0; y < split && y < (int)SURFACE_HEIGHT; y++) {
        renewal_line[y] |= 0x80;
    }
    return 1;
}

}  // namespace

void scrndraw_initialize(void) {
    std::memset(vq7_vram, 0, sizeof(vq7_vram));
    std::memset(vq7_tram, 0, sizeof(vq7_tram));
    allline(0x80);
    if (scrnmngp) {
        scrnmngp->allflash = 1;
    }
}

void scrndraw_updateallline(void) {
    redrawpending = 1;
}

void scrndraw_changepalette(void) {
    // At 8 bits the surface holds palette indices and a new host palette is enough; at other
    // depths the pixels hold colours and must be redrawn.
    if (scrnmngp && scrnmngp->bpp == 8) {
        scrnmngp->palchanged = 1;
    } else {
        allline(0x80);
    }
}

void scrndraw_redraw(void) {
    if (scrnmngp) {
        scrnmngp->allflash = 1;
    }
    pal_change(1);
    dispsync_renewalmode();
    redrawpending = 1;
    pcstat.screenupdate = 1;
}

UINT8 scrndraw_draw(UINT8 redraw) {
    if (redraw || redrawpending) {
        allline(0x80);
        redrawpending = 0;
    }
    if (vq7wab.relay & 3) {
        // the accelerator's picture is shown; in the main window unless it
        // has a window of its own
        vq7wab_drawframe();
        if (!vq7wabwnd.multiwindow) {
            return 1;
        }
    }
    const SCRNSURF *surf = scrnmng_surflock();
    // Marks are cleared only after the lock, so a failed lock loses no changes.
    if (!surf) {
        return 0;
    }
#if defined(VQ7_IA32)
    const bool ex256 = (gdc.analog & (1 << GDCANALOG_256)) != 0;
    const bool linear = (gdc.analog & 6) == 6;
    const SDRAWFN *fns = ex256 ? sdraw_getproctblex(surf) : sdraw_getproctbl(surf);
#else
    const bool ex256 = false;
    const bool linear = false;
    const SDRAWFN *fns = sdraw_getproctbl(surf);
#endif
    if (!fns) {
        scrnmng_surfunlock(surf);
        return 0;
    }

    UINT8 bits = 0;
    if (gdc.mode1 & 0x80) {
        if (gdcs.grphdisp & GDCSCRN_ENABLE) {
            bits |= linear ? 1 : (UINT8)(1 << (gdcs.disp & 1));
        }
        if (gdcs.textdisp & GDCSCRN_ENABLE) {
            bits |= 4;
        }
    }
    const UINT8 mask = (UINT8)(0x80 | bits);
    _SDRAW sd;
    for (UINT y = 0; y < SURFACE_HEIGHT; y++) {
        // Takes the marks of shown planes and leaves the rest until their plane is shown. With
        // page 1 and text shown the mask is 0x86, so a line marked 0x05 gives 0x04 and keeps 0x01
        // for page 0.
        const UINT8 d = renewal_line[y] & mask;
        sd.dirty[y] = d;
        renewal_line[y] &= (UINT8)~d;
    }

    int maxy = surf->height;
    // Table index: a group of four per line mode plus 0 to 3 for the planes, so dimmed skip lines
    // with both planes give 8 + 3 = 11. The 256-colour tables have just the first group.
    int entry = 0;
    if (!ex256) {
        if (gdc.crt15khz & 2) {
            entry = 12;
            maxy = surf->height / 2;
        } else if (gdc.mode1 & 0x10) {
            entry = vq7cfg.skipline ? 8 : 4;
        }
    }
    const UINT8 *page = vq7_vram[linear ? 0 : (gdcs.disp & 1)];
    const bool grph = (bits & 3) != 0;
    const bool text = (bits & 4) != 0;
    sd.src = vq7_tram;
    sd.src2 = vq7_tram;
    if (grph && text) {
        entry += 3;
        sd.src = page;
    } else if (grph) {
        entry += 2;
        sd.src = page;
    } else if (text) {
        entry += 1;
    }

    bVFEnable = VideoFilter_GetEnable(hVFMng1) && !vq7cfg.vf1_bmponly;
    bVFImport = 0;
    if (bVFEnable && grph) {
        VideoFilter_Import98(hVFMng1, page, sd.dirty, ex256);
        VideoFilter_Calc(hVFMng1);
        bVFImport = 1;
    }
    // Switching the filter changes the look of unmarked lines too, so all are forced dirty.
    if (bVFEnable != bPreEnable) {
        std::memset(sd.dirty, 1, sizeof(sd.dirty));
        bPreEnable = bVFEnable;
    }

    sd.dst = surf->ptr;
    sd.width = surf->width;
    sd.xalign = surf->xalign;
    sd.yalign = surf->yalign;
    sd.xbytes = surf->xalign * surf->width;
    sd.y = 0;
    const SDRAWFN fn = fns[entry];
    UINT8 ret = 0;
    if ((gdc.analog & 3) == 1) {
        ret = raster_draw(fn, &sd, maxy);
    } else {
        fn(&sd, maxy);
    }
    scrnmng_surfunlock(surf);
    return ret;
}
