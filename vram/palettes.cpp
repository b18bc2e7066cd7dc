// Host palette builder and the per-frame list of raster palette events.
#include "vram/palettes.h"

#include <cstring>

#include "io/gdc.h"
#include "pccore.h"
#include "vram/scrndraw.h"
#include "x/scrnmng.h"

// Builds the host colour table from the emulated palette registers and the configuration.
// pal_makeskiptable and pal_makelcdpal prepare the base colours and pal_initlcdtable the
// colour-to-shade map; pal_change combines them for the current mode, so they have to run before
// it. Table writes go through pal_set or pal_setrgb, which keep the 16-bit copy in step.
// pal_eventclear separately prepares the frame's record of raster palette events.
RGB32 vq7_pal32[VQ7PAL_MAX];
UINT16 vq7_pal16[VQ7PAL_MAX];
PALEVENT palevent;
UINT8 pal_monotable[16] = {0, 0, 0, 0, 1, 1, 1, 1, 0, 0, 0, 0, 1, 1, 1, 1};

namespace {

RGB32 degpal1[8];
RGB32 degpal2[8];
UINT8 anapal1[16];
UINT8 anapal2[16];
RGB32 lcdpal[15];
UINT8 lcdtbl[4096];

const UINT8 lcdpal_a[27] = {0, 1, 2, 3, 5, 2, 4, 4, 6, 7, 9, 2, 11, 13, 2, 4, 4, 6, 8, 8, 10, 8, 8, 10, 12, 12, 14};
// Maps the eight colours to themselves: entry 1, 0x15, gives colour 1 to index 1 and colour 5 to
// index 5.
const UINT8 deftbl[4] = {0x04, 0x15, 0x26, 0x37};

inline bool pal_is16(void) {
    return scrnmngp && scrnmngp->bpp == 16;
}

inline void pal_sync16(int idx) {
    // At other depths vq7_pal16 is left as it was, so a switch to 16 bits needs the palette built
    // again.
    if (pal_is16()) {
        vq7_pal16[idx] = scrnmng_makepal16(vq7_pal32[idx].d);
    }
}

inline void pal_set(int idx, RGB32 c) {
    vq7_pal32[idx] = c;
    pal_sync16(idx);
}

inline void pal_setrgb(int idx, UINT8 r, UINT8 g, UINT8 b) {
    vq7_pal32[idx].p.r = r;
    vq7_pal32[idx].p.g = g;
    vq7_pal32[idx].p.b = b;
    pal_sync16(idx);
}

inline RGB32 rgb32(UINT32 d) {
    RGB32 c;
    c.d = d;
    return c;
}

void pal_maketext(void) {
    for (int k = 0; k < 8; k++) {
        // Taking every second shade spreads eight colours over all fifteen: colour 7 gets shade
        // 14.
        const RGB32 c = (vq7cfg.LCD_MODE & 1) ? lcdpal[2 * k] : degpal1[k];
        pal_set(VQ7PAL_TEXT + 1 + k, c);
        pal_set(VQ7PAL_TEXT3 + 1 + k, c);
        for (int i = 0; i < 16; i++) {
            // Each text colour fills a block of sixteen equal entries, so the low four bits of
            // such an index do not change the colour.
            pal_set(VQ7PAL_TEXT2 + 16 * k + i, c);
        }
    }
    pal_set(VQ7PAL_TEXT3, vq7_pal32[VQ7PAL_TEXT3 + 1]);
    pal_set(VQ7PAL_TEXT, vq7_pal32[VQ7PAL_TEXT2]);
#if defined(VQ7_IA32)
    for (int k = 0; k < 8; k++) {
        pal_set(VQ7PAL_TEXTEX + 1 + k, degpal1[k]);
        pal_set(VQ7PAL_TEXTEX3 + 1 + k, degpal1[k]);
    }
#endif
}

// Graphic colours i, i + 8 (high nibble h) and i + 4, i + 12 (low nibble l)
// of digital register i, and the same on the skip lines.
void pal_setdegital(int i, RGB32 h, RGB32 l, RGB32 skiph, RGB32 skipl) {
    pal_set(VQ7PAL_GRPH + i, h);
    pal_set(VQ7PAL_GRPH + 8 + i, h);
    pal_set(VQ7PAL_GRPH + 4 + i, l);
    pal_set(VQ7PAL_GRPH + 12 + i, l);
    if (vq7cfg.skipline) {
        pal_set(VQ7PAL_SKIP + i, skiph);
        pal_set(VQ7PAL_SKIP + 8 + i, skiph);
        pal_set(VQ7PAL_SKIP + 4 + i, skipl);
        pal_set(VQ7PAL_SKIP + 12 + i, skipl);
    }
}

void pal_makedegital(const UINT8 *paltbl) {
    for (int i = 0; i < 4; i++) {
        const int h = (paltbl[i] >> 4) & 7;
        const int l = paltbl[i] & 7;
        pal_setdegital(i, degpal1[h], degpal1[l], degpal2[h], degpal2[l]);
    }
}

void pal_makedegital_lcd(const UINT8 *paltbl) {
    for (int i = 0; i < 4; i++) {
        const RGB32 h = lcdpal[2 * ((paltbl[i] >> 4) & 7)];
        const RGB32 l = lcdpal[2 * (paltbl[i] & 7)];
        // On the LCD the skip lines get the same shades as the normal ones, not dimmed ones.
        pal_setdegital(i, h, l, h, l);
    }
}

// A colour counts as lit when its green part is on: bit 3 of the analogue level, or bit 2 of the
// digital colour. Register 1 holding 0x15 leaves codes 1 and 9 dark and lights 5 and 13. Users of
// the table may test only for zero, since lit values differ.
void pal_makeingmono(void) {
    if (gdc.analog & (1 << GDCANALOG_16)) {
        for (int i = 0; i < 16; i++) {
            pal_monotable[i] = gdc.anapal[i].p.g & 8;
        }
    } else {
        for (int i = 0; i < 4; i++) {
            pal_monotable[i] = pal_monotable[i + 8] = gdc.degpal[i] & 0x40;
            pal_monotable[i + 4] = pal_monotable[i + 12] = gdc.degpal[i] & 0x04;
        }
    }
}

void pal_makemono(void) {
    // with the reversed LCD: its shades and a white entry 34
    const bool reversed = (vq7cfg.LCD_MODE & 3) == 3;
    const RGB32 *src = reversed ? lcdpal : degpal1;
    for (int i = 0; i < 8; i++) {
        pal_set(VQ7PAL_GRPH + i, src[i]);
    }
    pal_set(VQ7PAL_GRPH + 8, rgb32(reversed ? 0xffffff : 0));
    if (vq7cfg.skipline) {
        for (int i = 0; i < 8; i++) {
            pal_set(VQ7PAL_SKIP + i, src[i]);
        }
    }
}

inline UINT32 skiplight(void) {
    // the configuration accepts any 16-bit number; beyond 255 it would spill
    return (vq7cfg.skiplight > 255) ? 255 : vq7cfg.skiplight;
}

}  // namespace

void pal_makegrad(RGB32 *pal, int pals, UINT32 bg, UINT32 fg) {
    // Fewer than two entries would make the divisor n zero or wrap it; pal is then left untouched.
    if (pals < 2) {
        return;
    }
    const UINT32 n = (UINT32)pals - 1;
    for (UINT32 k = 0; k <= n; k++) {
        RGB32 c;
        c.d = 0;
        for (int s = 0; s < 24; s += 8) {
            const UINT32 from = (bg >> s) & 0xff;
            const UINT32 to = (fg >> s) & 0xff;
            // to - from may wrap, but the full sum equals from * (n - k) + to * k, which is not
            // negative, so the unsigned result is right. From 255 to 0 over 15 entries, the middle
            // one is (3570 - 1785) / 14 = 127.
            const UINT32 v = (from * n + k * (to - from)) / n;
            c.d |= (v & 0xff) << s;
        }
        pal[k] = c;
    }
}

void pal_makelcdpal(void) {
    if (vq7cfg.LCD_MODE & 2) {
        pal_makegrad(lcdpal, 15, vq7cfg.FG_COLOR, vq7cfg.BG_COLOR);
    } else {
        pal_makegrad(lcdpal, 15, vq7cfg.BG_COLOR, vq7cfg.FG_COLOR);
    }
}

void pal_initlcdtable(void) {
    for (int i = 0; i < 4096; i++) {
        // Levels 0-3, 4-10 and 11-15 become steps 0, 1 and 2. Green 15, red 8 and blue 0 give 18 +
        // 3 + 0 = 21, which is shade 8.
        auto step = [](int level) { return (level < 4) ? 0 : (level <= 10) ? 1 : 2; };
        const int b = i & 15;
        const int r = (i >> 4) & 15;
        const int g = i >> 8;
        lcdtbl[i] = lcdpal_a[step(b) + 3 * step(r) + 9 * step(g)];
    }
}

void pal_makeskiptable(void) {
    const UINT32 light = skiplight();
    for (int i = 0; i < 8; i++) {
        // Bits 0, 1 and 2 go to bytes 0, 2 and 1, so one multiplication scales all three
        // components; a factor up to 255 cannot carry into the next byte.
        const UINT32 c = ((i & 1) ? 0x000001 : 0) | ((i & 2) ? 0x010000 : 0) | ((i & 4) ? 0x000100 : 0);
        degpal1[i].d = c * 255;
        degpal2[i].d = c * light;
    }
    for (int l = 0; l < 16; l++) {
        // The factor 17 stretches 0-15 to 0-255. With light 128, level 8 is dimmed to 136 * 128 /
        // 255 = 68.
        anapal1[l] = (UINT8)(l * 17);
        anapal2[l] = (UINT8)((l * 17 * light) / 255);
    }
}

// Rebuilds only the colours whose bit is set, so a caller can update single registers; pal_change
// passes 0xffff for all sixteen.
void pal_makeanalog(const RGB32 *pal, UINT16 bit) {
    for (int i = 0; i < 16; i++) {
        if (!(bit & (1 << i))) {
            continue;
        }
        const int b = pal[i].p.b & 15;
        const int g = pal[i].p.g & 15;
        const int r = pal[i].p.r & 15;
        pal_setrgb(VQ7PAL_GRPH + i, anapal1[r], anapal1[g], anapal1[b]);
        if (vq7cfg.skipline) {
            pal_setrgb(VQ7PAL_SKIP + i, anapal2[r], anapal2[g], anapal2[b]);
        }
    }
}

void pal_makeanalog_lcd(const RGB32 *pal, UINT16 bit) {
    for (int i = 0; i < 16; i++) {
        if (!(bit & (1 << i))) {
            continue;
        }
        const int s = lcdtbl[(pal[i].p.g & 15) * 256 + (pal[i].p.r & 15) * 16 + (pal[i].p.b & 15)];
        pal_set(VQ7PAL_GRPH + i, lcdpal[s]);
        pal_set(VQ7PAL_SKIP + i, lcdpal[s]);
    }
}

void pal_change(BOOL textpalset) {
    if (textpalset) {
        pal_maketext();
    }
#if defined(VQ7_IA32)
    if (gdc.analog & (1 << GDCANALOG_256)) {
        for (int n = 0; n < 256; n++) {
            const UINT8 *reg = gdc.anareg + 48 + n * 4;
            pal_setrgb(VQ7PAL_GRPHEX + n, reg[1], reg[0], reg[2]);
        }
        pal_set(VQ7PAL_TEXTEX3, vq7_pal32[VQ7PAL_GRPHEX]);
        scrndraw_changepalette();
        return;
    }
#endif
    if (gdc.mode1 & 0x02) {
        if (gdcs.textdisp & GDCSCRN_ENABLE) {
            pal_makedegital(deftbl);
        } else {
            pal_makemono();
        }
        pal_makeingmono();
    } else if (!(vq7cfg.LCD_MODE & 1)) {
        if (gdc.analog & (1 << GDCANALOG_16)) {
            pal_makeanalog(gdc.anapal, 0xffff);
        } else {
            pal_makedegital(gdc.degpal);
        }
    } else {
        if (gdc.analog & (1 << GDCANALOG_16)) {
            pal_makeanalog_lcd(gdc.anapal, 0xffff);
        } else {
            pal_makedegital_lcd(gdc.degpal);
        }
    }
    if (vq7cfg.skipline) {
        // Done last, because pal_maketext sets this same entry and the skip colours have only now
        // been rebuilt.
        pal_set(VQ7PAL_TEXT, vq7_pal32[VQ7PAL_SKIP]);
    }
    scrndraw_changepalette();
}

void pal_eventclear(void) {
    palevent.anabit = 0;
    palevent.events = 0;
    if (!pcstat.drawframe || !vq7cfg.RASTER || (scrnmngp && scrnmngp->bpp == 8)) {
        // Returns before the snapshot below, so pal and vsyncpal keep old values while events is
        // all ones.
        palevent.events = 0xffffffff;
        return;
    }
    std::memcpy(palevent.pal, gdc.anapal, sizeof(palevent.pal));
    palevent.vsyncpal = 0;
}
