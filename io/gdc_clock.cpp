// Display timing: frame, line and retrace lengths from the master GDC's SYNC
// parameters and the monitor mode.
#include "io/gdc.h"

#include "pccore.h"
#include "timing.h"
#include "vram/le.h"

const GDCCLK gdcclk[3] = {
    {1789772, 104, 120, 200, 300},    // 15 kHz
    {2631575, 100, 112, 400, 575},    // 24 kHz
    {3157500, 92, 108, 400, 575},     // 31 kHz
};

// Holds a total (characters per line, lines per frame) to the monitor's
// range, scaling its displayed part with it.
static void gdc_fitrange(UINT32 &part, UINT32 &total, UINT min, UINT max) {
    if (total < min) {
        part = part * min / total;
        total = min;
    } else if (total > max) {
        part = part * max / total;
        total = max;
    }
}

UINT32 gdc_updateclock(void) {
    const UINT8 *p = gdc.m.para + GDC_SYNC;
    UINT32 cr = (UINT32)p[1] + 2;
    const UINT32 w23 = le16_load(p + 2);
    const UINT32 hs = w23 & 0x1f;
    const UINT32 vs = (w23 >> 5) & 0x1f;
    const UINT32 hfp = (w23 >> 10) & 0x3f;
    const UINT32 hbp = p[4] & 0x3f;
    const UINT32 vfp = p[5] & 0x3f;
    const UINT32 w67 = le16_load(p + 6);
    const UINT32 vbp = (w67 >> 10) & 0x3f;
    UINT32 lf = (((w67 & 0x3ff) - 1) & 0x3ff) + 1;

    const UINT32 blank = vfp + vbp + vs;
    UINT32 y = lf + (blank ? blank : 1);
    UINT32 x = cr + hs + hfp + hbp + 3;

    const GDCCLK *clk;
    if (gdc.display & (1 << GDCDISP_31)) {
        clk = &gdcclk[2];
    } else if (gdc.crt15khz & 2) {
        clk = &gdcclk[0];
    } else {
        clk = &gdcclk[1];
    }
    gdc_fitrange(cr, x, clk->minx, clk->maxx);
    gdc_fitrange(lf, y, clk->miny, clk->maxy);
    gdc.hclock = clk->clock / x;
    gdc.vclock = gdc.hclock * 10 / y;

    const UINT32 frame = (pccore.baseclock * y / gdc.hclock) * pccore.multiple;
    gdc.rasterclock = frame / y;
    gdc.hsyncclock = cr * gdc.rasterclock / x;
    gdc.dispclock = gdc.rasterclock * lf;
    gdc.vsyncclock = frame - gdc.dispclock;
    return timing_setrate(y, gdc.hclock);
}
