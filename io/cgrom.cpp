// Character-generator ports: code, line and half selection, pattern read and
// user-character write, and the CG window mapping.
#include "io/cgrom.h"

#include "cpucore.h"
#include "font/font.h"
#include "io/crtc.h"
#include "io/gdc.h"
#include "io/iocore.h"

// Selects character patterns in font memory and gives access to them by port and through a window.
// Writes to the code and line ports store the selection and call cgwindow_set, which recomputes
// the window's two offsets. Pattern reads and writes build their own offset from the same cgrom
// fields, so both paths follow one selection. A code write also arms the font hook, which fires on
// the next read that reaches font memory.
_CGROM cgrom;
_CGWINDOW cgwindow;

static void cgwindow_set(void) {
    // Only bit 0 is decided anew here; bit 7, set by a pattern write, has to survive.
    cgwindow.writable &= ~1;
    if (grcg.chip < 2) {
        cgwindow.low = FONT_BLANK;
        cgwindow.high = FONT_BLANK;
        return;
    }
    const UINT32 code = cgrom.code & 0xffff;
    if (!(code & 0xff00)) {
        cgwindow.high = code * 16 + ((gdc.mode1 & 0x08) ? FONTADR_ANK16 : FONTADR_ANK8);
        cgwindow.low = FONT_BLANK;
        return;
    }
    // The mask drops bit 11, which selects the half, and with it bit 7 of the code: 0x2156 and
    // 0x21d6 both give 0x21560.
    const UINT32 base = (code * 16) & 0x7f7f0;
    const UINT32 lr = cgrom.lr & 0x800;
    const UINT k = code & 0x7f;
    if (k == 0x56 || k == 0x57) {
        cgwindow.high = base + lr;
        cgwindow.low = FONT_BLANK;
        cgwindow.writable |= 1;
    } else if (k >= 0x09 && k <= 0x0b) {
        cgwindow.high = lr ? FONT_BLANK : base;
        cgwindow.low = FONT_BLANK;
    } else if ((k >= 0x0c && k <= 0x0f) || (k >= 0x58 && k <= 0x5f)) {
        cgwindow.high = base + lr;
        cgwindow.low = FONT_BLANK;
    } else {
        cgwindow.low = base;
        cgwindow.high = base + 0x800;
    }
}

void cgrom_oa1(UINT port, UINT8 dat) {
    cgrom.code = (cgrom.code & 0x00ff) | ((UINT32)dat << 8);
    hf_codeul |= 1;
    hf_count = 0;
    cgwindow_set();
}

void cgrom_oa3(UINT port, UINT8 dat) {
    cgrom.code = (cgrom.code & 0xff00) | dat;
    hf_codeul |= 2;
    hf_count = 0;
    cgwindow_set();
}

void cgrom_oa5(UINT port, UINT8 dat) {
    cgrom.line = dat & 0x1f;
    cgrom.lr = (dat & 0x20) ? 0 : 0x800;
    cgwindow_set();
}

void cgrom_oa9(UINT port, UINT8 dat) {
    const UINT32 code = cgrom.code & 0xffff;
    // Bits 0 and 7 are left out, so low bytes 56h, 57h, D6h and D7h may be written and others are
    // ignored.
    if ((code & 0x7e) != (0x56 & 0x7e)) {
        return;
    }
    const UINT32 off = ((code * 16) & 0x7f7f0) + (cgrom.line & 0x0f) + (cgrom.lr & 0x800);
    mem[FONTMEMORY + off] = dat;
    cgwindow.writable |= 0x80;
}

UINT8 cgrom_ia9(UINT port) {
    const UINT32 code = cgrom.code & 0xffff;
    const UINT32 lr = cgrom.lr & 0x800;
    UINT32 off;
    if ((code & 0xff) >= 0x09 && (code & 0xff) <= 0x0b) {
        if (lr) {
            return 0;
        }
        off = ((code * 16) & 0x7f7f0) + (cgrom.line & 0x0f);
    } else if (code & 0xff00) {
        off = ((code * 16) & 0x7f7f0) + (cgrom.line & 0x0f) + lr;
    } else {
        if (cgrom.line & 0x10) {
            return 0;
        }
        off = FONTADR_ANK16 + code * 16 + (cgrom.line & 0x0f);
    }
    // Runs the hook once per code change, with the offset of the pattern's first line; further
    // lines of the same character skip it.
    if (hf_codeul && !hf_count) {
        hook_fontrom(off & ~0x0fu);
        hf_codeul = 0;
        hf_count++;
    }
    return mem[FONTMEMORY + off];
}

void cgrom_reset(const VQ7CFG *cfg) {
    cgwindow.low = FONT_BLANK;
    cgwindow.high = FONT_BLANK;
    cgwindow.writable = 0;
    cgwindow.padding[0] = cgwindow.padding[1] = cgwindow.padding[2] = 0;
}

void cgrom_bind(void) {
    static const IOOUT cgrom_o[8] = {cgrom_oa1, cgrom_oa3, cgrom_oa5, nullptr, cgrom_oa9, nullptr, nullptr, nullptr};
    static const IOINP cgrom_i[8] = {nullptr, nullptr, nullptr, nullptr, cgrom_ia9, nullptr, nullptr, nullptr};
    iocore_attachsysoutex(0x00a1, 0x0cf1, cgrom_o, 8);
    iocore_attachsysinpex(0x00a1, 0x0cf1, cgrom_i, 8);
}
