// Palette registers on ports A8h-AEh: digital 8-colour, analog 16-colour and
// 256-colour palettes, with raster event recording of analog changes.
#include <cstring>

#include "cpucore.h"
#include "io/gdc.h"
#include "nevent.h"
#include "vram/palettes.h"

// Turns writes to the palette ports into palette state and raises gdcs.palchange when the picture
// is affected. gdc.analog decides where a write goes: the 256-colour bit wins over the 16-colour
// bit, and with neither set the digital palette is meant. In the analog modes A8h has to select
// the entry in gdc.palnum before the other three ports set its components. Changes to the 16
// analog colours are also logged in palevent with their time, so that they can be replayed within
// the frame.
const UINT16 defanapal[16] = {
    0x000, 0x007, 0x070, 0x077, 0x700, 0x707, 0x770, 0x777,
    0x444, 0x00f, 0x0f0, 0x0ff, 0xf00, 0xf0f, 0xff0, 0xfff,
};

// Byte n holds colour n in its high nibble and colour n + 4 in its low one: 0x15 gives colour 1
// code 1 and colour 5 code 5.
const UINT8 defdegpal[4] = {0x04, 0x15, 0x26, 0x37};

void gdc_setdegpalpack(int index, UINT8 value) {
    UINT8 &reg = gdc.degpal[index & 3];
    // Bits 3 and 7 carry no colour, so a change in them alone needs no redraw; they are still
    // stored.
    if ((reg ^ value) & 0x77) {
        gdcs.palchange = 1;
    }
    reg = value;
}

// Replaces one nibble of a packed byte. With 0x15 in byte 1, value 2 gives 0x12 for colour 5 and
// 0x25 for colour 1.
void gdc_setdegitalpal(int color, UINT8 value) {
    UINT8 &reg = gdc.degpal[color & 3];
    UINT8 next;
    UINT8 bits;
    if (color & 4) {
        next = (UINT8)((reg & 0xf0) | (value & 0x0f));
        bits = 0x07;
    } else {
        next = (UINT8)((reg & 0x0f) | ((value & 0x0f) << 4));
        bits = 0x70;
    }
    if ((reg ^ next) & bits) {
        gdcs.palchange = 1;
    }
    reg = next;
}

void gdc_setanalogpal(int color, int component, UINT8 value) {
    // component is a byte offset from blue: 0 blue, 1 green, 2 red.
    UINT8 *p = &gdc.anapal[color & 15].p.b + component;
    if ((value ^ *p) & 0x0f) {
        gdcs.palchange = 1;
        // With the event list full, the colour is still stored below but no longer logged.
        if (palevent.events < PALEVENT_MAX) {
            if (gdc.vsync) {
                palevent.vsyncpal = 1;
            } else {
                PAL1EVENT &e = palevent.event[palevent.events++];
                // Takes the clocks already run in this slice off the frame event's count: 10000 -
                // (3000 - 1000) = 8000 left.
                e.clock = g_nevent.item[NEVENT_FLAMES].clock - (CPU_BASECLOCK - CPU_REMAINCLOCK);
                e.color = (UINT16)((color & 15) * 4 + component);
                e.value = value;
                e.reserve = 0;
            }
        }
    }
    *p = value;
}

// Table words are 0xGRB. gdc.anareg is filled here too, because gdc_setanalogpal updates
// gdc.anapal only.
void gdc_setanalogpalall(const UINT16 *table) {
    for (int c = 0; c < 16; c++) {
        const UINT a = table[c];
        const UINT8 g = (a >> 8) & 15;
        const UINT8 r = (a >> 4) & 15;
        const UINT8 b = a & 15;
        gdc.anareg[c * 3 + 0] = g;
        gdc.anareg[c * 3 + 1] = r;
        gdc.anareg[c * 3 + 2] = b;
        gdc_setanalogpal(c, 1, g);
        gdc_setanalogpal(c, 2, r);
        gdc_setanalogpal(c, 0, b);
    }
}

void gdc_paletteinit(void) {
    std::memcpy(gdc.degpal, defdegpal, 4);
    for (int c = 0; c < 16; c++) {
        UINT8 level = 15;
        int bits = c;
        // Its three colour bits would be zero and give black, so colour 8 gets a grey of its own.
        if (c == 8) {
            gdc.anapal[c].p.b = gdc.anapal[c].p.g = gdc.anapal[c].p.r = 7;
            continue;
        }
        if (c > 8) {
            level = 10;
            bits = c - 8;
        }
        gdc.anapal[c].p.b = (bits & 1) ? level : 0;
        gdc.anapal[c].p.r = (bits & 2) ? level : 0;
        gdc.anapal[c].p.g = (bits & 4) ? level : 0;
    }
    gdcs.palchange = 1;
}

// k: register copy component (0 green, 1 red, 2 blue); comp: anapal byte.
static void gdc_palwrite(UINT k, int comp, int degidx, UINT8 dat) {
    const UINT num = (UINT)gdc.palnum & 0xff;
    if (gdc.analog & (1 << GDCANALOG_256)) {
        // The fourth byte of an entry stays unused; the highest index is 48 + 255 * 4 + 2 = 1070.
        gdc.anareg[48 + num * 4 + k] = dat;
        gdcs.palchange = 1;
    } else if (gdc.analog & (1 << GDCANALOG_16)) {
        gdc.anareg[num * 3 + k] = dat;
        gdc_setanalogpal((int)(num & 15), comp, dat);
    } else {
        gdc_setdegpalpack(degidx, dat);
    }
}

void gdc_oa8(UINT port, UINT8 dat) {
    if (gdc.analog & ((1 << GDCANALOG_16) | (1 << GDCANALOG_256))) {
        gdc.palnum = dat;
    } else {
        gdc_setdegpalpack(3, dat);
    }
}

void gdc_oaa(UINT port, UINT8 dat) {
    gdc_palwrite(0, 1, 1, dat);
}

void gdc_oac(UINT port, UINT8 dat) {
    gdc_palwrite(1, 2, 2, dat);
}

void gdc_oae(UINT port, UINT8 dat) {
    gdc_palwrite(2, 0, 0, dat);
}

#if defined(VQ7_IA32)
static UINT8 gdc_palread(UINT k, int degidx) {
    const UINT num = (UINT)gdc.palnum & 0xff;
    if (gdc.analog & (1 << GDCANALOG_256)) {
        return gdc.anareg[48 + num * 4 + k];
    }
    if (gdc.analog & (1 << GDCANALOG_16)) {
        return gdc.anareg[num * 3 + k];
    }
    return gdc.degpal[degidx];
}

UINT8 gdc_ia8(UINT port) {
    if (gdc.analog & ((1 << GDCANALOG_16) | (1 << GDCANALOG_256))) {
        return (UINT8)gdc.palnum;
    }
    return gdc.degpal[3];
}

UINT8 gdc_iaa(UINT port) {
    return gdc_palread(0, 1);
}

UINT8 gdc_iac(UINT port) {
    return gdc_palread(1, 2);
}

UINT8 gdc_iae(UINT port) {
    return gdc_palread(2, 0);
}
#endif
