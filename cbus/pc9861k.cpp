// PC-9861K: each channel polls its port object once per character time for
// one received byte; the mode byte only sets that interval.
#include "cbus/pc9861k.h"

#include <climits>
#include <initializer_list>

#include "io/iocore.h"
#include "io/pic.h"
#include "pccore.h"

// Emulates two serial channels whose port objects are opened on the first guest access, not at
// reset. Opening decodes the switches and starts the channel's event, which then reschedules
// itself and polls for one byte per interval, raising the channel's IRQ when the signal byte
// allows it. Guest reads return what the last poll left in the record. Reset sets the enable flag
// that bind tests, so it comes first; both close the port objects.
_PC9861K pc9861k;
COMMNG cm_pc9861ch1;
COMMNG cm_pc9861ch2;

namespace {

constexpr UINT32 pc9861k_speed[11] = {75, 150, 300, 600, 1200, 2400, 4800, 9600,
                                      19200, 38400, 76800};
constexpr UINT8 ch1_irq[4] = {3, 5, 6, 9};
constexpr _PC9861CH pc9861def = {0x05, 0xff, 0x07, 0x01, 0, 0, 2400, 0x400000, 0, 0, 0, 0};

struct CHANNEL {
    _PC9861CH& ch;
    COMMNG& cm;
    UINT create;
    NEVENTID event;
    NEVENTCB cb;
    UINT swindex;       // switch byte of the channel in pc9861sw
    UINT vectshift;     // bit pair of the interrupt select
};

// The entries hold references, so assigning c.cm or c.ch changes the global handles and the saved
// record themselves.
CHANNEL channels[2] = {
    {pc9861k.ch1, cm_pc9861ch1, COMCREATE_PC9861K1, NEVENT_PC9861CH1, pc9861ch1cb, 0, 0},
    {pc9861k.ch2, cm_pc9861ch2, COMCREATE_PC9861K2, NEVENT_PC9861CH2, pc9861ch2cb, 2, 2},
};

// Lengths come in half bits so that 1.5 stop bits stay an integer: 20 half bits at 9600 is
// realclock * 20 / 19200. The result is kept within 1 to INT32_MAX, as an event needs a positive
// signed time.
SINT32 interval(UINT64 halfbits, UINT32 speed) {
    const UINT64 clk = halfbits * pccore.realclock / (2 * (UINT64)speed);
    return (clk == 0) ? 1 : ((clk > (UINT64)INT32_MAX) ? INT32_MAX : (SINT32)clk);
}

void openchannel(CHANNEL& c) {
    c.cm = commng_create(c.create, FALSE);
    const UINT8 sw = vq7cfg.pc9861sw[c.swindex];
    c.ch.dip = sw;
    // Switch bits 5-2 are inverted into an index, and bit 1 lowers it by four table steps, a
    // factor of 16. For 20h, b is 7 and entry 8 gives 19200; for 22h, entry 4 gives 1200. Both
    // ends are clamped to the table.
    const UINT b = ((sw >> 2) & 0x0f) ^ 0x0f;
    if (sw & 0x02) {
        c.ch.speed = (b <= 3) ? 75 : pc9861k_speed[(b - 3 < 10) ? b - 3 : 10];
    } else {
        c.ch.speed = pc9861k_speed[(b + 1 < 10) ? b + 1 : 10];
    }
    const UINT8 sel = (UINT8)(vq7cfg.pc9861sw[1] >> c.vectshift);
    // Both channels take their interrupt select from switch byte 1, with the two bits swapped: a
    // select of 1 becomes vect 2, which is IRQ 6.
    c.ch.vect = (UINT8)(((sel & 1) << 1) | ((sel >> 1) & 1));
    c.ch.irq = ch1_irq[c.ch.vect];
    c.ch.clk = interval(20, c.ch.speed);
    nevent_set(c.event, c.ch.clk, c.cb, NEVENT_ABSOLUTE);
}

CHANNEL& open(UINT n) {
    CHANNEL& c = channels[n];
    if (c.cm == nullptr) {
        openchannel(c);
    }
    return c;
}

void poll(CHANNEL& c) {
    _PC9861CH& ch = c.ch;
    // A received byte replaces the previous one whether or not it was read. Bit 1 of result stays
    // set until a poll finds nothing; reading the data port does not clear it.
    if (c.cm && c.cm->read(c.cm, &ch.data)) {
        ch.result |= 0x02;
        // A pending transmit interrupt is taken first and cleared, so one poll raises the IRQ at
        // most once even if a byte has arrived too.
        if ((ch.signal & 0x04) && ch.send == 1) {
            ch.send = 0;
            pic_setirq(ch.irq);
        } else if (ch.signal & 0x01) {
            pic_setirq(ch.irq);
        }
    } else {
        ch.result &= ~0x02;
        if ((ch.signal & 0x04) && ch.send == 1) {
            ch.send = 0;
            pic_setirq(ch.irq);
        }
    }
}

void channelevent(UINT n, NEVENTITEM item) {
    CHANNEL& c = channels[n];
    if (item->flag & NEVENT_SETEVENT) {
        // The next event uses the current clk, so an interval changed by a mode byte takes effect
        // from here on.
        nevent_set(c.event, (c.ch.clk > 0) ? c.ch.clk : 1, c.cb, NEVENT_RELATIVE);
    }
    poll(c);
}

void modeinst(_PC9861CH& ch, UINT8 v) {
    UINT m = 20;
    if (v & 3) {
        const UINT p = (v & 0x10) ? 1 : 0;
        UINT s = 2;
        if ((v & 0xc0) == 0x80) {
            s = 3;
        } else if ((v & 0xc0) == 0xc0) {
            s = 4;
        }
        // Data, parity and stop bits are counted in half bits: 4Eh gives 2 * (5 + 3 + 0) + 2 = 18.
        // A mode with both low bits clear keeps 20.
        m = 2 * (5 + ((v >> 2) & 3) + p) + s;
    }
    ch.clk = interval(m, ch.speed);
}

void datawrite(CHANNEL& c, UINT port, UINT8 v) {
    _PC9861CH& ch = c.ch;
    if ((port & 3) == 1) {
        c.cm->write(c.cm, v);
        // With signal bit 2 set the transmit interrupt comes at once; otherwise send remembers it
        // until a poll finds the bit set.
        if (ch.signal & 0x04) {
            ch.send = 0;
            pic_setirq(ch.irq);
        } else {
            ch.send = 1;
        }
        return;
    }
    // Three or more 00h or 02h writes followed by 40h restart the sequence, so the next byte is
    // taken as the mode. These writes also pass through the switch below: after reset, 00 00 00
    // moves pos to 3, then 40h sets it back to 1.
    if (v == 0x00 || v == 0x02) {
        ch.dummyinst++;
    } else if (ch.dummyinst >= 3 && v == 0x40) {
        ch.dummyinst = 0;
        ch.pos = 1;
        return;
    } else {
        ch.dummyinst = 0;
    }
    switch (ch.pos) {
    case 0:
        ch.pos = 1;
        break;
    case 1:
        modeinst(ch, v);
        ch.pos = 2;
        break;
    case 2:
        ch.pos = 3;
        break;
    default:
        break;
    }
}

UINT8 dataread(CHANNEL& c, UINT port) {
    if ((port & 3) == 1) {
        return c.ch.data;
    }
    UINT8 ret = c.ch.result;
    if (!(c.cm->getstat(c.cm) & 0x20)) {
        ret |= 0x80;
    }
    return ret;
}

UINT8 signalread(CHANNEL& c) {
    return (UINT8)((c.cm->getstat(c.cm) | c.ch.vect) & 0xff);
}

void pc9861k_ob0(UINT, UINT8 dat) { open(0).ch.signal = dat; }
void pc9861k_ob2(UINT, UINT8 dat) { open(1).ch.signal = dat; }
void pc9861k_ob1(UINT port, UINT8 dat) { datawrite(open(0), port, dat); }
void pc9861k_ob9(UINT port, UINT8 dat) { datawrite(open(1), port, dat); }
UINT8 pc9861k_ib0(UINT) { return signalread(open(0)); }
UINT8 pc9861k_ib2(UINT) { return signalread(open(1)); }
UINT8 pc9861k_ib1(UINT port) { return dataread(open(0), port); }
UINT8 pc9861k_ib9(UINT port) { return dataread(open(1), port); }

struct PORTS {
    UINT port;
    IOOUT out;
    IOINP inp;
};
constexpr PORTS ports[] = {
    {0xb0, pc9861k_ob0, pc9861k_ib0}, {0xb1, pc9861k_ob1, pc9861k_ib1},
    {0xb3, pc9861k_ob1, pc9861k_ib1}, {0xb2, pc9861k_ob2, pc9861k_ib2},
    {0xb9, pc9861k_ob9, pc9861k_ib9}, {0xbb, pc9861k_ob9, pc9861k_ib9},
};

void destroyports() {
    for (CHANNEL& c : channels) {
        commng_destroy(c.cm);
        c.cm = nullptr;
    }
}

} // namespace

void pc9861ch1cb(NEVENTITEM item) { channelevent(0, item); }
void pc9861ch2cb(NEVENTITEM item) { channelevent(1, item); }

void pc9861k_initialize(void) {
    cm_pc9861ch1 = nullptr;
    cm_pc9861ch2 = nullptr;
}

void pc9861k_deinitialize(void) { destroyports(); }

void pc9861k_reset(const VQ7CFG* cfg) {
    destroyports();
    pc9861k.en = cfg->pc9861enable & 1;
    pc9861k.ch1 = pc9861def;
    pc9861k.ch2 = pc9861def;
}

void pc9861k_bind(void) {
    destroyports();
    if (!pc9861k.en) {
        return;
    }
    for (const PORTS& p : ports) {
        iocore_attachout(p.port, p.out);
        iocore_attachinp(p.port, p.inp);
    }
}

void pc9861k_midipanic(void) {
    for (CHANNEL& c : channels) {
        if (c.cm) {
            c.cm->msg(c.cm, COMMSG_MIDIRESET, 0);
        }
    }
}

bool pc9861k_validstate(const _PC9861K& rec) {
    for (const _PC9861CH* ch : {&rec.ch1, &rec.ch2}) {
        // Only exact table speeds pass, which also keeps zero out of the division in interval().
        bool known = false;
        for (UINT32 s : pc9861k_speed) {
            known |= (ch->speed == s);
        }
        if (!known || ch->clk <= 0 || ch->irq > 15 || ch->vect > 3) {
            return false;
        }
    }
    return true;
}
