// Interrupt controller pair.
#include "io/pic.h"

#include <cstring>

#include "cpucore.h"
#include "pccore.h"
#include "io/gdc.h"
#include "io/iocore.h"
#include "io/pit.h"

// Collects interrupt requests for two cascaded controllers and hands the winning one to the CPU.
// pic_setirq latches a request in irr; pic_irq, when the CPU accepts interrupts, weighs it against
// masks, priority and levels in service, moves it to isr and raises its vector. The level stays in
// service until an end-of-interrupt command through pic_o00 clears it. Port writes that may let a
// waiting request through call nevent_forceexit.
_PIC pic;

namespace {

// The master's third ICW, 80h, marks input 7 as the cascade and the slave's, 07h, names that same
// input; pic_irq relies on the two agreeing. Mask 7Dh leaves master inputs 1 and 7 open.
const _PICITEM def_master = {{0x11, 0x08, 0x80, 0x1d}, 0x7d, 0, 0, 0, 0, 0, {0, 0}};
const _PICITEM def_slave = {{0x11, 0x10, 0x07, 0x09}, 0x71, 0, 0, 0, 0, 0, {0, 0}};

// The first set bit of req counting cyclically from bit pry.
UINT first_level(UINT8 req, UINT8 pry)
{
    // Priority wraps around: with pry 3 and req 05h the scan runs 3 to 7, then 0, so level 0 wins
    // over level 2.
    for (UINT i = 0; i < 8; i++) {
        const UINT level = (pry + i) & 7;
        if (req & (1 << level)) {
            return level;
        }
    }
    return 8;
}

}  // namespace

void pic_initialize(void)
{
}

void pic_deinitialize(void)
{
}

// Runs when the grace time set by pic_setirq ends. The timer request is dropped only if it is
// still masked; one unmasked meanwhile stays pending.
void picmask(NEVENTITEM item)
{
    if (!(item->flag & NEVENT_SETEVENT)) {
        return;
    }
    _PICITEM *m = &pic.pi[0];
    if (m->imr & PIC_SYSTEMTIMER) {
        m->irr &= ~PIC_SYSTEMTIMER;
    }
}

void pic_irq(void)
{
    if (!CPU_isEI) {
        return;
    }
    _PICITEM *m = &pic.pi[0];
    _PICITEM *s = &pic.pi[1];
    const UINT8 sreq = s->irr & ~s->imr;
    UINT8 mreq = m->irr;
    if (sreq) {
        mreq |= (UINT8)(1 << (s->icw[2] & 7));
    }
    mreq &= ~m->imr;
    if (mreq == 0) {
        return;
    }
    // Unless special mask mode is on, levels in service compete too. With level 0 in service and
    // level 1 requested, level 0 wins and the isr test below returns without an interrupt.
    if (!(m->ocw3 & 0x20)) {
        mreq |= m->isr;
    }
    const UINT level = first_level(mreq, m->pry);
    const UINT8 bit = (UINT8)(1 << level);
    // The cascade level skips the master's in-service test, so a higher slave level can interrupt
    // a lower slave level; the slave's own isr decides.
    if (m->icw[2] & bit) {
        if (sreq == 0) {
            return;
        }
        UINT8 sr = sreq;
        if (!(s->ocw3 & 0x20)) {
            sr |= s->isr;
        }
        const UINT slevel = first_level(sr, s->pry);
        const UINT8 sbit = (UINT8)(1 << slevel);
        if (s->isr & sbit) {
            return;
        }
        s->isr |= sbit;
        s->irr &= ~sbit;
        m->irr &= ~bit;
        m->isr |= bit;
        CPU_INTERRUPT((s->icw[1] & 0xf8) | slevel);
        return;
    }
    if (m->isr & bit) {
        return;
    }
    m->isr |= bit;
    m->irr &= ~bit;
    // The request has been delivered, so the event that would withdraw it is cancelled.
    if (level == 0) {
        nevent_reset(NEVENT_PICMASK);
    }
    CPU_INTERRUPT((m->icw[1] & 0xf8) | level);
}

void pic_setirq(UINT8 irq)
{
    const UINT8 bit = (UINT8)(1 << (irq & 7));
    if (!(irq & 8)) {
        _PICITEM *m = &pic.pi[0];
        m->irr |= bit;
        if (bit == PIC_SYSTEMTIMER) {
            // a masked periodic timer keeps its request only a quarter period
            if ((m->imr & PIC_SYSTEMTIMER) && (pit.ch[0].ctrl & 0x0c) == 0x04) {
                const UINT count = pit.ch[0].value;
                SINT32 clk;
                // Counts up to 8 run as 65536 in the timer, and a quarter of that is 16384, hence
                // the shift by 14.
                if (count > 8) {
                    clk = (SINT32)((count * pccore.multiple) >> 2);
                } else {
                    clk = (SINT32)(pccore.multiple << 14);
                }
                nevent_set(NEVENT_PICMASK, clk, picmask, NEVENT_ABSOLUTE);
            }
        } else if (bit == PIC_CRTV) {
            // A vertical sync arriving while the previous one is in service is not queued in irr
            // but noted in gdc.vsyncint.
            if (m->isr & PIC_CRTV) {
                m->irr &= ~PIC_CRTV;
                gdc.vsyncint = 1;
            }
        }
    } else {
        pic.pi[1].irr |= bit;
    }
}

void pic_resetirq(UINT8 irq)
{
    pic.pi[(irq >> 3) & 1].irr &= ~(UINT8)(1 << (irq & 7));
}

// ---- ports -------------------------------------------------------------------

void pic_o00(UINT port, UINT8 dat)
{
    _PICITEM *p = &pic.pi[(port >> 3) & 1];
    p->writeicw = 0;
    if (dat & 0x10) {
        p->icw[0] = dat;
        p->imr = 0;
        p->irr = 0;
        p->ocw3 = 0;
        p->pry = 0;
        p->writeicw = 1;
    } else if (dat & 0x08) {
        if (!(dat & 0x02)) {
            p->ocw3 = (UINT8)(((dat | p->ocw3) & 0x01) | (p->ocw3 & 0x20));
        } else if (!(dat & 0x40)) {
            p->ocw3 = (UINT8)((dat & ~0x20) | (p->ocw3 & 0x20));
        } else {
            p->ocw3 = dat;
        }
    } else {
        UINT level;
        if (dat & 0x40) {
            level = dat & 7;
        } else {
            // Without this test first_level would return 8, and a rotating command would set pry
            // to 1.
            if (p->isr == 0) {
                return;
            }
            level = first_level(p->isr, p->pry);
        }
        // The level just served becomes the lowest priority, so the one after it leads; after
        // level 7 that is level 0.
        if (dat & 0x80) {
            p->pry = (UINT8)((level + 1) & 7);
        }
        if (dat & 0x20) {
            p->isr &= ~(UINT8)(1 << level);
        }
        nevent_forceexit();
    }
}

void pic_o02(UINT port, UINT8 dat)
{
    _PICITEM *p = &pic.pi[(port >> 3) & 1];
    if (p->writeicw != 0) {
        // the step is held in a saved record; never index past ICW4
        const UINT step = p->writeicw;
        if (step < NELEMENTS(p->icw)) {
            p->icw[step] = dat;
        }
        UINT next = step + 1;
        // Bit 0 of ICW1 announces an ICW4. With 11h the steps run 1, 2, 3 and then back to 0,
        // where writes set the mask again.
        const UINT last = (p->icw[0] & 0x01) ? 3 : 2;
        if (next > last || next >= NELEMENTS(p->icw)) {
            next = 0;
        }
        p->writeicw = (UINT8)next;
        nevent_forceexit();
        return;
    }
    // Holds the inputs that go from masked to open: changing 7Dh to 7Ch gives 01h. Only a request
    // already waiting on one of them needs the early exit.
    const UINT8 opened = p->imr & ~dat;
    p->imr = dat;
    if (CPU_isEI && (opened & p->irr)) {
        nevent_forceexit();
    }
}

UINT8 pic_i00(UINT port)
{
    const _PICITEM *p = &pic.pi[(port >> 3) & 1];
    return (p->ocw3 & 0x01) ? p->isr : p->irr;
}

UINT8 pic_i02(UINT port)
{
    return pic.pi[(port >> 3) & 1].imr;
}

void pic_reset(const VQ7CFG *cfg)
{
    (void)cfg;
    std::memset(&pic, 0, sizeof(pic));
    pic.pi[0] = def_master;
    pic.pi[1] = def_slave;
}

void pic_bind(void)
{
    static const IOOUT outs[4] = {pic_o00, pic_o02, nullptr, nullptr};
    static const IOINP inps[4] = {pic_i00, pic_i02, nullptr, nullptr};
    iocore_attachsysoutex(0x00, 0xf1, outs, 4);
    iocore_attachsysinpex(0x00, 0xf1, inps, 4);
}
