// GINIT, GSCREEN, GVIEW, GCOLOR1, GCOLOR2: modes, pages, view and palettes.
#include <cstring>

#include "bios/bios18.h"
#include "cpucore.h"
#include "io/gdc.h"
#include "io/iocore.h"
#include "lio/lio.h"
#include "lio/liodef.h"
#include "vram/vram.h"

namespace {

// BIOS flag byte: bit 6 the 400-line modes, bit 0 analog palette, bit 2 16 colours.
constexpr UINT32 BIOS_FLAG = 0x054C;

}  // namespace

// Brings hardware and work area to one known state: port 0x6a and palmode both say digital colors,
// and the view spans 640 by 400 dots. Fields not set after the memset, such as the pages, stay 0.
// The two write calls come last so that the guest sees the finished values.
UINT8 lio_ginit(GLIO lio)
{
    vramop.operate &= ~(1u << VOPBIT_ACCESS);
    memm_vram(vramop.operate);
    bios0x18_42(0x80);
    bios0x18_40();
    iocore_out8(0x6a, 0x00);
    gdc_paletteinit();
    LIOWORK &k = lio->work;
    std::memset(&k, 0, sizeof(k));
    k.plane = 1;
    k.fgcolor = 7;
    for (UINT8 i = 0; i < 8; i++) {
        k.color[i] = i;
    }
    k.viewx2 = 639;
    k.viewy2 = 399;
    lio->palmode = 0;
    lio_writework(lio);
    lio_writepalmode(lio);
    return LIO_SUCCESS;
}

// Builds the new state in the copy k and stores it at the end, so a refused mode, page or plane
// leaves the work area as it was. A parameter of 0xff keeps the present setting.
UINT8 lio_gscreen(GLIO lio)
{
    UINT8 dat[4];
    lio_readblock(dat, sizeof(dat));
    const UINT8 dmode = dat[0], dsw = dat[1], dact = dat[2], ddisp = dat[3];
    LIOWORK k = lio->work;
    const UINT c = (lio->palmode == 2) ? 4 : 3;

    const UINT8 mode = (dmode == 0xff) ? k.scrnmode : dmode;
    if ((mode > 1 && !(mem[BIOS_FLAG] & 0x40)) || mode > 3) {
        return LIO_ILLEGALFUNC;
    }
    if (dsw != 0xff) {
        if (dsw & 2) {
            bios0x18_41();
        } else {
            bios0x18_40();
        }
    }

    bool dispfixed = false;  // page and plane kept from the work area
    const bool changed = (mode != k.scrnmode);
    // Keeping the drawing page makes sense only within one mode: after a mode change the position
    // and page go back to 0, and so do the display settings if they were to be kept too.
    if (dact == 0xff) {
        if (changed) {
            k.pos = 0;
            k.access = 0;
            if (ddisp == 0xff) {
                k.plane = 1;
                k.disp = 0;
                dispfixed = true;
            }
        } else if (ddisp == 0xff) {
            dispfixed = true;
        }
    } else {
        UINT page, pos;
        // dact numbers the drawing areas across both pages. In mode 1 with 3 planes a page has 6,
        // so 7 means page 1, position 1; in mode 2 it has 3, so 5 means page 1, position 2.
        switch (mode) {
        case 0:
            page = dact >> 1;
            pos = dact & 1;
            break;
        case 1: {
            const UINT k6 = (lio->palmode == 2) ? 8 : 6;
            page = dact / k6;
            pos = dact % k6;
            break;
        }
        case 2:
            page = dact / c;
            pos = dact % c;
            break;
        default:
            page = dact;
            pos = 0;
            break;
        }
        if (page > 1) {
            return LIO_ILLEGALFUNC;
        }
        k.access = (UINT8)page;
        k.pos = (UINT8)pos;
        if (ddisp == 0xff) {
            dispfixed = true;
            if (changed) {
                k.plane = 1;
                k.disp = 0;
            }
        }
    }

    if (!dispfixed) {
        // The page sits above the plane bits, whose number depends on the palette mode: with 3
        // planes ddisp 0x18 splits into page 1 and plane value 8, which passes the limit test as a
        // special case.
        const UINT page = (lio->palmode == 2) ? (ddisp >> 5) : (ddisp >> 4);
        if (page > 1) {
            return LIO_ILLEGALFUNC;
        }
        k.disp = (UINT8)page;
        const UINT plane = ddisp & ((2u << c) - 1);
        UINT limit;
        switch (mode) {
        case 0:
            limit = 2;
            break;
        case 1:
            limit = 1u << (c + 1);
            break;
        case 2:
            limit = 1u << c;
            break;
        default:
            limit = 1;
            break;
        }
        if (plane > limit && plane != ((lio->palmode == 2) ? 16u : 8u)) {
            return LIO_ILLEGALFUNC;
        }
        k.plane = (UINT8)plane;
    }

    k.scrnmode = mode;
    UINT8 code;
    switch (mode) {
    case 0:
        code = k.pos ? 0x40 : 0x80;
        break;
    case 1:
        // The first c positions belong to one half of the page and the rest to the other.
        code = (k.pos < c) ? 0xa0 : 0x60;
        break;
    case 2:
        code = 0xe0;
        break;
    default:
        code = 0xc0;
        break;
    }
    // bit 4: the displayed page
    bios0x18_42((UINT8)((((k.disp & 1) << 4) | code) & 0xf0));
    iocore_out8(0xa6, k.access);
    lio->work = k;
    lio_writework(lio);
    return LIO_SUCCESS;
}

// Each second corner must be greater than the first, so a view one dot wide or high is refused.
// Nothing is clipped to the screen here.
UINT8 lio_gview(GLIO lio)
{
    UINT8 dat[10];
    lio_readblock(dat, sizeof(dat));
    const SINT16 x1 = lio_s16(dat), y1 = lio_s16(dat + 2);
    const SINT16 x2 = lio_s16(dat + 4), y2 = lio_s16(dat + 6);
    if (y1 >= y2 || x1 >= x2) {
        return LIO_ILLEGALFUNC;
    }
    lio->work.viewx1 = x1;
    lio->work.viewy1 = y1;
    lio->work.viewx2 = x2;
    lio->work.viewy2 = y2;
    lio_writework(lio);
    return LIO_SUCCESS;
}

UINT8 lio_gcolor1(GLIO lio)
{
    UINT8 dat[5];
    lio_readblock(dat, sizeof(dat));
    const UINT8 bgcolor = dat[1], fgcolor = dat[3], palmode = dat[4];
    if (bgcolor != 0xff) {
        lio->work.bgcolor = bgcolor;
    }
    if (fgcolor != 0xff) {
        lio->work.fgcolor = fgcolor;
    }
    if (palmode != 0xff) {
        // Without the analog palette the request is not an error: palmode just falls back to 0.
        // With it, the 16-color bit is needed too, and the port and lio->palmode change together.
        if (mem[BIOS_FLAG] & 0x01) {
            if (!(mem[BIOS_FLAG] & 0x04)) {
                return LIO_ILLEGALFUNC;
            }
            iocore_out8(0x6a, palmode ? 0x01 : 0x00);
            lio->palmode = palmode;
        } else {
            lio->palmode = 0;
        }
    }
    lio_writework(lio);
    lio_writepalmode(lio);
    return LIO_SUCCESS;
}

// Digital mode keeps the color in the work area as well as in the palette. Analog mode sets three
// 4-bit levels: color1 0xF3 and color2 0x07 give red 15, blue 3 and green 7.
UINT8 lio_gcolor2(GLIO lio)
{
    UINT8 dat[3];
    lio_readblock(dat, sizeof(dat));
    const UINT8 pal = dat[0], color1 = dat[1], color2 = dat[2];
    if (pal > ((lio->palmode == 2) ? 15 : 7)) {
        return LIO_ILLEGALFUNC;
    }
    if (lio->palmode == 0) {
        lio->work.color[pal] = color1 & 7;
        gdc_setdegitalpal(pal, color1 & 7);
    } else {
        // components: 0 blue, 1 green, 2 red
        gdc_setanalogpal(pal, 0, color1 & 0x0f);
        gdc_setanalogpal(pal, 2, color1 >> 4);
        gdc_setanalogpal(pal, 1, color2 & 0x0f);
    }
    lio_writework(lio);
    return LIO_SUCCESS;
}
