// Text CRTC row registers (70h-7Ah) and the GRCG (7Ch, 7Eh).
#include "io/crtc.h"

#include <cstring>

#include "cpucore.h"
#include "io/gdc.h"
#include "io/iocore.h"
#include "pccore.h"
#include "vram/vram.h"

_CRTC crtc;
_GRCG grcg;

void crtc_o70(UINT port, UINT8 dat) {
    // Port 70h gives 0 and 7Ah gives 5, matching the six bytes of the register union.
    const UINT reg = (port >> 1) & 7;
    if (reg >= sizeof(crtc.b)) {
        return;
    }
    dat &= 0x1f;
    // An unchanged value asks for no redraw.
    if (crtc.b[reg] != dat) {
        crtc.b[reg] = dat;
        gdcs.textdisp |= GDCSCRN_ALLDRAW;
    }
}

void crtc_o7c(UINT port, UINT8 dat) {
    if (!grcg.chip) {
        return;
    }
    grcg.modereg = dat;
    // A mode write restarts the tile sequence, so the next write to 7Eh goes to tile 0.
    grcg.counter = 0;
    // Mode bits 7 and 6 move down to bits 3 and 2 of vramop.operate: C0h gives 0Ch and 80h gives
    // 08h.
    const UINT32 m = (dat >> 4) & 0x0c;
    vramop.operate = (vramop.operate & ~0x0cu) | m;
    if (grcg.chip != 1) {
        grcg.gdcwithgrcg = m;
    }
    memm_vram(vramop.operate);
}

void crtc_o7e(UINT port, UINT8 dat) {
    // The byte fills both halves of the tile word. Four writes load the four tiles and a fifth
    // starts again at tile 0.
    PAIR16 &tile = grcg.tile[grcg.counter & 3];
    tile.b.l = dat;
    tile.b.h = dat;
    grcg.counter = (grcg.counter + 1) & 3;
}

UINT8 crtc_i7c(UINT port) {
    return grcg.modereg;
}

void crtc_biosreset(void) {
    // With the switch bit set a text row has 8 lines (0 to 7), otherwise 16 (0 to 15).
    if (pccore.dipsw[0] & 0x01) {
        crtc.reg.pl = 0;
        crtc.reg.bl = 7;
        crtc.reg.cl = 8;
        crtc.reg.ssl = 0;
    } else {
        crtc.reg.pl = 0;
        crtc.reg.bl = 15;
        crtc.reg.cl = 16;
        crtc.reg.ssl = 0;
    }
    gdcs.textdisp |= GDCSCRN_ALLDRAW;
    grcg.modereg = 0;
    grcg.counter = 0;
    for (PAIR16 &tile : grcg.tile) {
        tile.w = 0;
    }
    grcg.gdcwithgrcg = 0;
    vramop.operate &= ~0x0cu;
    // Memory access has to be selected again whenever the operate bits change.
    memm_vram(vramop.operate);
}

void crtc_reset(const VQ7CFG *cfg) {
    std::memset(&grcg, 0, sizeof(grcg));
    // Set after the clear, since crtc_o7c ignores writes while chip is zero.
    grcg.chip = 3;
    std::memset(&crtc, 0, sizeof(crtc));
    crtc_biosreset();
}

void crtc_bind(void) {
    static const IOOUT crtc_o[8] = {crtc_o70, crtc_o70, crtc_o70, crtc_o70, crtc_o70, crtc_o70, crtc_o7c, crtc_o7e};
    static const IOINP crtc_i[8] = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, crtc_i7c, nullptr};
    iocore_attachsysoutex(0x0070, 0x0cf1, crtc_o, 8);
    iocore_attachsysinpex(0x0070, 0x0cf1, crtc_i, 8);
}
