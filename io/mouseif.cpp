// Bus-mouse interface. The frame's host movement is released to the guest
// in step with processor time, so polling within a frame sees smooth motion.
#include "io/mouseif.h"

#include <cstring>

#include "cpucore.h"
#include "keystat.h"
#include "pccore.h"
#include "io/iocore.h"
#include "io/pic.h"
#include "x/mousemng.h"

_MOUSEIF mouseif;
// Port A reads still to be clamped after a latch. It lies outside _MOUSEIF, so a saved state does
// not carry it and mouseif_restore clears it.
static int mouseif_limitcounter;

namespace {

inline SINT16 limit8(SINT16 v)
{
    return (v > 127) ? 127 : (v < -128 ? -128 : v);
}

// Port C bit 4 low lets the interrupts run. Each timing step doubles the period: rates 0 to 3 give
// 1, 2, 4 and 8 times intrclock.
void schedule(void)
{
    if (!(mouseif.upd8255.portc & 0x10) && !nevent_iswork(NEVENT_MOUSE)) {
        nevent_set(NEVENT_MOUSE, (SINT32)(mouseif.intrclock << mouseif.timing), mouseint,
                   NEVENT_ABSOLUTE);
    }
}

// Gives out s in the proportion steps / moveclock, but no more than *r still holds. With s = 100,
// moveclock = 1000 and steps = 250 it returns 25 and *r falls from 100 to 75. What rounding holds
// back stays in *r.
SINT16 release_axis(SINT16 s, SINT16 *r, UINT32 steps)
{
    if (mouseif.moveclock == 0) {
        return 0;
    }
    SINT32 d = 0;
    if (s > 0) {
        d = (SINT32)((UINT64)steps * (UINT32)s / mouseif.moveclock);
        if (d > *r) {
            d = *r;
        }
    } else if (s < 0) {
        d = -(SINT32)((UINT64)steps * (UINT32)(-s) / mouseif.moveclock);
        if (d < *r) {
            d = *r;
        }
    }
    *r = (SINT16)(*r - d);
    return (SINT16)d;
}

void calc_mousexy(void)
{
    const UINT32 elapsed = (UINT32)CPU_CLOCKCOUNT - mouseif.lastc;
    if (elapsed < 2000) {
        return;
    }
    mouseif.rapid ^= 0xa0;
    const UINT32 steps = elapsed / 1000;
    mouseif.x = (SINT16)(mouseif.x + release_axis(mouseif.sx, &mouseif.rx, steps));
    mouseif.y = (SINT16)(mouseif.y + release_axis(mouseif.sy, &mouseif.ry, steps));
    // Advancing by whole steps keeps the remainder: 2700 elapsed clocks release 2 steps and leave
    // 700 for the next call.
    mouseif.lastc += steps * 1000;
}

void setportc(UINT8 v)
{
    const UINT8 old = mouseif.upd8255.portc;
    if ((v & 0x80) && !(old & 0x80)) {
        // Movement up to this moment must be in x and y before they are latched and cleared. The
        // four clamped reads that follow cover two nibbles for each of two axes.
        calc_mousexy();
        mouseif.latch_x = limit8(mouseif.x);
        mouseif.latch_y = limit8(mouseif.y);
        mouseif.x = 0;
        mouseif.y = 0;
        mouseif_limitcounter = 4;
    }
    // Stored before schedule runs, because schedule tests the new bit 4.
    mouseif.upd8255.portc = v;
    if (((old ^ v) & 0x10) && !(v & 0x10)) {
        schedule();
    }
}

}  // namespace

void mouseif_changeclock(void)
{
    const UINT64 real = pccore_realclock64();
    mouseif.intrclock = (UINT32)(real / 120);
    // Counted in steps of 1000 clocks: a real clock of 56,400,000 gives 1000 steps. A clock below
    // 56,400 gives 0, which release_axis checks before it divides.
    mouseif.moveclock = (UINT32)(real / 56400);
}

void mouseif_reset(const VQ7CFG *cfg)
{
    (void)cfg;
    std::memset(&mouseif, 0, sizeof(mouseif));
    mouseif.upd8255.portc = 0xf0;
    mouseif.upd8255.mode = 0x93;
    mouseif.latch_x = -1;
    mouseif.latch_y = -1;
    mouseif_limitcounter = 0;
    mouseif_changeclock();
}

void mouseif_sync(void)
{
    // What the last frame left unreleased is added whole, before rx and ry take the new frame's
    // movement.
    mouseif.x = (SINT16)(mouseif.x + mouseif.rx);
    mouseif.y = (SINT16)(mouseif.y + mouseif.ry);
    mouseif.b = mousemng_getstat(&mouseif.sx, &mouseif.sy, TRUE);
    if (vq7cfg.KEY_MODE == 3) {
        mouseif.b &= keystat_getmouse(&mouseif.sx, &mouseif.sy);
    }
    mouseif.rx = mouseif.sx;
    mouseif.ry = mouseif.sy;
    mouseif.lastc = (UINT32)CPU_CLOCKCOUNT;
    schedule();
}

void mouseint(NEVENTITEM item)
{
    if (!(item->flag & NEVENT_SETEVENT)) {
        return;
    }
    if (!(mouseif.upd8255.portc & 0x10)) {
        pic_setirq(13);
        nevent_set(NEVENT_MOUSE, (SINT32)(mouseif.intrclock << mouseif.timing), mouseint,
                   NEVENT_RELATIVE);
    }
}

void mouseif_o7fd9(UINT port, UINT8 dat)
{
    (void)port;
    mouseif.upd8255.porta = dat;
}

void mouseif_o7fdb(UINT port, UINT8 dat)
{
    (void)port;
    mouseif.upd8255.portb = dat;
}

void mouseif_o7fdd(UINT port, UINT8 dat)
{
    (void)port;
    setportc(dat);
}

void mouseif_o7fdf(UINT port, UINT8 dat)
{
    (void)port;
    if (dat & 0x80) {
        mouseif.upd8255.mode = dat;
        setportc(0);
    } else {
        // Bits 1 to 3 choose the port C bit and bit 0 gives its value: 08h clears bit 4, which
        // starts the interrupts, and 0Fh sets bit 7, which latches the counts.
        const UINT8 bit = (UINT8)(1 << ((dat >> 1) & 7));
        setportc((dat & 1) ? (UINT8)(mouseif.upd8255.portc | bit)
                           : (UINT8)(mouseif.upd8255.portc & ~bit));
    }
}

void mouseif_obfdb(UINT port, UINT8 dat)
{
    (void)port;
    mouseif.timing = dat & 3;
}

UINT8 mouseif_i7fd9(UINT port)
{
    (void)port;
    if (!(mouseif.upd8255.mode & 0x10)) {
        return mouseif.upd8255.porta;
    }
    calc_mousexy();
    const UINT8 c = mouseif.upd8255.portc;
    SINT16 v;
    if (c & 0x80) {
        v = (c & 0x40) ? mouseif.latch_y : mouseif.latch_x;
    } else {
        v = (c & 0x40) ? mouseif.y : mouseif.x;
    }
    // The two nibbles carry only 8 bits, so a count of 300 (12Ch) is clamped to 7Fh instead of
    // showing as 2Ch.
    if (mouseif_limitcounter > 0) {
        mouseif_limitcounter--;
        v = limit8(v);
    }
    UINT8 b = mouseif.b;
    if (vq7cfg.MOUSERAPID) {
        b |= mouseif.rapid;
    }
    const UINT8 nibble = (c & 0x20) ? (UINT8)((v >> 4) & 0x0f) : (UINT8)(v & 0x0f);
    return (UINT8)((b & 0xf0) + 0x40 + nibble);
}

UINT8 mouseif_i7fdb(UINT port)
{
    (void)port;
    return (mouseif.upd8255.mode & 0x02) ? 0x40 : mouseif.upd8255.portb;
}

UINT8 mouseif_i7fdd(UINT port)
{
    (void)port;
    UINT8 p = mouseif.upd8255.portc;
    if (mouseif.upd8255.mode & 0x08) {
        p &= 0x1f;
    }
    if (mouseif.upd8255.mode & 0x01) {
        p &= 0xf0;
        // With dipsw[0] = 10h and dipsw[2] = 80h the low nibble becomes 2 + 4 + 8 = 0Eh.
        p |= (UINT8)((~pccore.dipsw[0] >> 4) & 0x03);
        p |= (UINT8)((pccore.dipsw[2] >> 5) & 0x04);
        p |= 0x08;
    }
    return p;
}

void mouseif_restore(void)
{
    mouseif.timing &= 3;
    mouseif.latch_x = limit8(mouseif.latch_x);
    mouseif.latch_y = limit8(mouseif.latch_y);
    mouseif_limitcounter = 0;
    mouseif_changeclock();
}

void mouseif_bind(void)
{
    iocore_attachout(0x7fd9, mouseif_o7fd9);
    iocore_attachout(0x7fdb, mouseif_o7fdb);
    iocore_attachout(0x7fdd, mouseif_o7fdd);
    iocore_attachout(0x7fdf, mouseif_o7fdf);
    iocore_attachout(0xbfdb, mouseif_obfdb);
    iocore_attachinp(0x7fd9, mouseif_i7fd9);
    iocore_attachinp(0x7fdb, mouseif_i7fdb);
    iocore_attachinp(0x7fdd, mouseif_i7fdd);
}
