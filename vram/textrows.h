// The text rows as the master GDC and the text CRTC lay them out, shared by
// the text plane maker and the attribute-coloured graphic maker: the display
// areas that supply the row addresses, which line of its row each raster line
// shows, where rows end and which raster lines the smooth scroll swallows.
#pragma once

#include "common/vq7types.h"
#include "io/crtc.h"
#include "io/gdc.h"
#include "vram/le.h"

// The master GDC's display areas (four, used cyclically).
struct TEXTAREA {
    int area;
    UINT addr;     // text address of the next row
    int lines;     // raster lines left in the area (0: the area never ends)
};

inline void textarea_load(TEXTAREA &t, int area) {
    const UINT8 *p = gdc.m.para + GDC_SCROLL + area * 4;
    t.area = area;
    t.addr = le16_load(p) & 0xfff;
    t.lines = (le16_load(p + 2) >> 4) & 0x3ff;
}

// After a raster line is output: true when the next area starts with the
// next line.
inline bool textarea_nextline(TEXTAREA &t) {
    if (--t.lines != 0) {
        return false;
    }
    textarea_load(t, (t.area + 1) & 3);
    return true;
}

struct CRTCROWS {
    int pl;       // line counter at the start of a row (below 0: blank lines first)
    int bl;       // a row ends when the counter reaches bl
    int ssl;      // smooth-scroll lines
    int u;        // the row count at which the scrolled region starts again
    int d;        // rows left before the scroll lines are taken (0: now, -1: never)
    int s;        // raster lines still to swallow
    int n;        // line counter within the row
    int rows;     // rows ended so far
    int delay;    // raster lines before the next row fetch counts its wait
    int wait;     // raster lines left of the current row's fetch
};

inline void crtcrows_init(CRTCROWS &r) {
    const int pl = crtc.reg.pl;
    if (pl < 16) {
        r.pl = pl;
        r.bl = crtc.reg.bl + 1 - pl;
        if (r.bl <= 0) {
            r.bl += 32;
        }
    } else {
        r.pl = pl - 32;
        r.bl = crtc.reg.bl + 1;
    }
    r.ssl = crtc.reg.ssl;
    if (crtc.reg.sur) {
        r.u = 32 - crtc.reg.sur;
        r.d = -1;
        r.s = 0;
    } else {
        r.u = 0;
        r.d = crtc.reg.sdr + 1;
        r.s = r.ssl;
    }
    r.n = r.pl;
    r.rows = 0;
    r.delay = 0;
    r.wait = 0;
}

// True when a new row is fetched on this raster line; its fetch then lasts
// lr further lines.
inline bool crtcrows_newrow(CRTCROWS &r, int lr) {
    if (r.delay) {
        r.delay--;
        return false;
    }
    if (r.wait) {
        r.wait--;
        return false;
    }
    r.wait = lr;
    return true;
}

// The line of the row that this raster line shows; rowend tells whether the
// row ends with it.
inline int crtcrows_line(CRTCROWS &r, bool &rowend) {
    rowend = false;
    if (r.d == 0) {
        if (r.n < r.pl + r.ssl) {
            return r.n++;
        }
        // the scroll lines are used up: the fetch waits for them
        r.d = -1;
        r.delay = r.ssl;
        r.n = r.pl + 1;
        rowend = r.bl <= r.n;
        return r.pl;
    }
    const int line = r.n++;
    rowend = r.bl <= r.n;
    return line;
}

// True when the smooth scroll swallows this raster line.
inline bool crtcrows_swallow(CRTCROWS &r) {
    if (!r.s) {
        return false;
    }
    r.s--;
    return true;
}

inline void crtcrows_rowend(CRTCROWS &r) {
    if (++r.rows == r.u) {
        r.d = crtc.reg.sdr + 1;
        r.s = r.ssl;
    } else {
        r.d--;
    }
    r.n = r.pl;
}
