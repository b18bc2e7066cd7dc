// DMA controller and its transfer pump.
#include "io/dmac.h"

#include <cstring>

#include "cpucore.h"
#include "cpumem.h"
#include "io/fdc.h"
#include "io/iocore.h"
#include "sound/cs4231.h"
#include "cbus/ct1741io.h"

_DMAC dmac;

void dma_dummyout(UINT8 data)
{
    (void)data;
}

UINT8 dma_dummyin(void)
{
    // An open channel reads as all ones.
    return 0xff;
}

UINT8 dma_dummyproc(UINT8 action)
{
    (void)action;
    return 0;
}

namespace {

UINT8 dma_cs4231(UINT8 action)
{
    return cs4231dmafunc(action) ? 1 : 0;
}

const DMAPROC dmaproc[DMADEV_KINDS] = {
    {dma_dummyout, dma_dummyin, dma_dummyproc},  // none
    {fdc_datawrite, fdc_dataread, fdc_dmafunc},  // 2HD
    {fdc_datawrite, fdc_dataread, fdc_dmafunc},  // 2DD
    {dma_dummyout, dma_dummyin, dma_dummyproc},  // SASI
    {dma_dummyout, dma_dummyin, dma_dummyproc},  // SCSI
    {dma_dummyout, dma_dummyin, dma_cs4231},     // CS4231
    {dma_dummyout, dma_dummyin, ct1741dmafunc},  // CT1741
};

// The attachment count is part of a saved state: never trust it past the table.
inline UINT device_count(void)
{
    return (dmac.devices < (UINT)DMAC_MAXDEVICES) ? dmac.devices : (UINT)DMAC_MAXDEVICES;
}

// If several attached devices name the same channel, the last entry in the table wins. A channel
// without a device, or with an unknown kind, gets the dummy procedures, so proc can be called
// without a null check.
void setproc(UINT ch)
{
    UINT kind = DMADEV_NONE;
    const UINT n = device_count();
    for (UINT i = 0; i < n; i++) {
        if (dmac.device[i].channel == ch) {
            kind = dmac.device[i].device;
        }
    }
    if (kind >= DMADEV_KINDS) {
        kind = DMADEV_NONE;
    }
    dmac.dmach[ch].proc = dmaproc[kind];
}

bool remove_device(UINT8 device)
{
    const UINT n = device_count();
    for (UINT i = 0; i < n; i++) {
        if (dmac.device[i].device == device) {
            // Closes the gap and keeps the order of the rest, which setproc relies on to pick the
            // latest attachment.
            std::memmove(&dmac.device[i], &dmac.device[i + 1], (n - i - 1) * sizeof(DMADEV));
            dmac.devices = n - 1;
            return true;
        }
    }
    dmac.devices = n;
    return false;
}

inline _DMACH *channel_of(UINT port)
{
    return &dmac.dmach[(port >> 2) & 3];
}

}  // namespace

// ---- attachments -----------------------------------------------------------------

void dmac_procset(void)
{
    for (UINT ch = 0; ch < 4; ch++) {
        setproc(ch);
    }
}

void dmac_attach(UINT8 device, UINT8 channel)
{
    // Removing first keeps one entry per device and moves it to the end of the table, so a new
    // attachment takes the channel over from an older one. When the table is full the device is
    // not added.
    remove_device(device);
    if (dmac.devices < DMAC_MAXDEVICES) {
        dmac.device[dmac.devices].device = device;
        dmac.device[dmac.devices].channel = channel;
        dmac.devices++;
    }
    dmac_procset();
}

void dmac_detach(UINT8 device)
{
    remove_device(device);
    dmac_procset();
}

// Starts or stops channels after a change of mask or ready, so callers change those first. A bit
// in work means the device has been told to start; the bit in working is set only if it accepted.
// A device that refuses is not asked again until its channel has been masked or not ready at some
// check.
void dmac_check(void)
{
    bool changed = false;
    for (UINT ch = 0; ch < 4; ch++) {
        _DMACH *d = &dmac.dmach[ch];
        const UINT8 bit = (UINT8)(1 << ch);
        if ((dmac.mask & bit) || !d->ready) {
            if (dmac.work & bit) {
                dmac.work &= ~bit;
                dmac.working &= ~bit;
                d->proc.extproc(DMAEXT_BREAK);
                changed = true;
            }
        } else if (!(dmac.work & bit)) {
            dmac.work |= bit;
            if (d->proc.extproc(DMAEXT_START)) {
                // A new transfer clears the terminal count left by the last one.
                dmac.stat &= ~bit;
                dmac.working |= bit;
                changed = true;
            }
        }
    }
    if (changed) {
        nevent_forceexit();
    }
}

// Lets a device take a block at once instead of byte by byte through the pump. Here leng is the
// plain number of bytes left, so zero means nothing to fetch. The return value may be less than
// size; DMAEXT_END is sent when the count reaches zero.
UINT dmac_getdatas(DMACH ch, UINT8 *buf, UINT size)
{
    UINT n = ch->leng.w;
    if (n == 0) {
        return 0;
    }
    if (n > size) {
        n = size;
    }
    const bool dec = (ch->mode & DMA_MODE_DEC) != 0;
    for (UINT i = 0; i < n; i++) {
        buf[i] = memp_read8(ch->adrs.d);
        ch->adrs.d += dec ? (UINT32)-1 : 1;
    }
    ch->leng.w = (UINT16)(ch->leng.w - n);
    if (ch->leng.w == 0) {
        ch->proc.extproc(DMAEXT_END);
    }
    return n;
}

// ---- pump ------------------------------------------------------------------------

namespace {

// Moves one byte for each working channel, channel 0 first.
template <bool V30>
void dma_step(void)
{
    for (UINT ch = 0; ch < 4; ch++) {
        const UINT8 bit = (UINT8)(1 << ch);
        if (!(dmac.working & bit)) {
            continue;
        }
        _DMACH *d = &dmac.dmach[ch];
        // A count of n moves n + 1 bytes, so zero means this is the last one. DMAEXT_END goes out
        // before that byte moves: fdc_dmafunc sets fdc.tc, and the floppy code then sees terminal
        // count while handling the final byte. The work bit stays set, so the channel does not
        // start again by itself.
        if (d->leng.w == 0) {
            dmac.working &= ~bit;
            dmac.stat |= bit;
            d->proc.extproc(DMAEXT_END);
        }
        // After the last byte the count wraps from 0 to FFFFh.
        d->leng.w--;
        switch (d->mode & DMA_MODE_MASK) {
            case DMA_MODE_VERIFY:
                (void)d->proc.inproc();
                break;
            case DMA_MODE_WRITE:
                memp_write8(d->adrs.d, d->proc.inproc());
                break;
            // Mode 0Ch is handled like a read from memory.
            default:
                d->proc.outproc(memp_read8(d->adrs.d));
                break;
        }
        const UINT32 step = (d->mode & DMA_MODE_DEC) ? (UINT32)-1 : 1;
        if (V30) {
            // Only the low 16 bits step: 1FFFFh is followed by 10000h here, but by 20000h in the
            // other form.
            d->adrs.d = (d->adrs.d & 0xffff0000) | ((d->adrs.d + step) & 0xffff);
        } else {
            d->adrs.d += step;
        }
    }
}

}  // namespace

void dmax86(void)
{
    if (dmac.working) {
        dma_step<false>();
    }
}

void dmav30(void)
{
    if (dmac.working) {
        dma_step<true>();
    }
}

// ---- ports -----------------------------------------------------------------------

void dmac_o01(UINT port, UINT8 dat)
{
    _DMACH *d = channel_of(port);
    // One flip-flop serves the address and count ports of all channels, for reads as well as
    // writes. Port 19h clears it so that the low byte comes first: 34h then 12h gives 1234h.
    const int lh = dmac.lh & 1;
    d->adrs.b[lh] = dat;
    d->adrsorg = (UINT16)(lh ? ((d->adrsorg & 0x00ff) | (dat << 8)) : ((d->adrsorg & 0xff00) | dat));
    dmac.lh = lh ^ 1;
    d->startaddr = d->adrs.d;
}

void dmac_o03(UINT port, UINT8 dat)
{
    const UINT ch = (port >> 2) & 3;
    _DMACH *d = &dmac.dmach[ch];
    const int lh = dmac.lh & 1;
    d->leng.b[lh] = dat;
    d->lengorg = (UINT16)(lh ? ((d->lengorg & 0x00ff) | (dat << 8)) : ((d->lengorg & 0xff00) | dat));
    dmac.lh = lh ^ 1;
    // Loading a count drops the channel's terminal-count flag.
    dmac.stat &= ~(UINT8)(1 << ch);
    d->startcount = d->leng.w;
    // The count is one less than the length, so this is the address of the last byte: start 1000h
    // and count 3FFh give 13FFh. The address must already be loaded.
    d->lastaddr = d->startaddr + d->leng.w;
}

void dmac_o13(UINT port, UINT8 dat)
{
    (void)port;
    dmac.dmach[dat & 3].sreq = dat;
    dmac_check();
}

void dmac_o15(UINT port, UINT8 dat)
{
    (void)port;
    const UINT8 bit = (UINT8)(1 << (dat & 3));
    // Bit 2 chooses set or clear and bits 0 and 1 the channel, so 06h masks channel 2 and 02h
    // unmasks it.
    if (dat & 4) {
        dmac.mask |= bit;
    } else {
        dmac.mask &= ~bit;
    }
    dmac_check();
}

void dmac_o17(UINT port, UINT8 dat)
{
    (void)port;
    dmac.dmach[dat & 3].mode = dat;
}

void dmac_o19(UINT port, UINT8 dat)
{
    (void)port;
    (void)dat;
    dmac.lh = 0;
}

void dmac_o1b(UINT port, UINT8 dat)
{
    (void)port;
    (void)dat;
    dmac.mask = 0x0f;
    for (UINT ch = 0; ch < 4; ch++) {
        dmac.dmach[ch].adrs.d = 0;
        dmac.dmach[ch].leng.w = 0;
    }
}

void dmac_o1d(UINT port, UINT8 dat)
{
    (void)port;
    (void)dat;
    dmac.mask = 0;
    dmac_check();
}

void dmac_o1f(UINT port, UINT8 dat)
{
    (void)port;
    // Replaces the mask of all channels at once, which can start some and stop others in the
    // following check.
    dmac.mask = dat;
    dmac_check();
}

void dmac_o21(UINT port, UINT8 dat)
{
    // The bank ports are not in channel order: 21h, 23h, 25h and 27h serve channels 1, 2, 3 and 0.
    _DMACH *d = &dmac.dmach[((port >> 1) + 1) & 3];
    d->adrs.b[2] = dat;
    // Clears the top address byte, so a bank byte for E05h to E0Bh has to be written after this
    // one.
    d->adrs.b[3] = 0;
    d->startaddr = d->adrs.d;
    d->lastaddr |= (UINT32)dat << 16;
}

void dmac_o29(UINT port, UINT8 dat)
{
    (void)port;
    dmac.dmach[dat & 3].bound = (UINT8)((dat >> 2) & 3);
}

void dmac_oe05(UINT port, UINT8 dat)
{
    // E05h to E0Bh serve channels 0 to 3 in order.
    _DMACH *d = &dmac.dmach[((port >> 1) - 0x702) & 3];
    d->adrs.b[3] = dat;
    const UINT32 high = ((UINT32)dat << 24) & 0x7f000000;
    d->startaddr = (d->adrs.d & 0x00ffffff) | high;
    d->lastaddr |= high;
}

UINT8 dmac_i01(UINT port)
{
    const _DMACH *d = channel_of(port);
    const int lh = dmac.lh & 1;
    // Reads return the live address and flip the same flip-flop as writes, so a word must be read
    // as a pair.
    dmac.lh = lh ^ 1;
    return d->adrs.b[lh];
}

UINT8 dmac_i03(UINT port)
{
    const _DMACH *d = channel_of(port);
    const int lh = dmac.lh & 1;
    dmac.lh = lh ^ 1;
    return d->leng.b[lh];
}

UINT8 dmac_i11(UINT port)
{
    (void)port;
    const UINT8 ret = dmac.stat;
    // Reading the status clears the terminal-count flags of the four channels, so a reader sees
    // each of them once.
    dmac.stat &= 0xf0;
    return ret;
}

// ---- reset and binding -------------------------------------------------------------

void dmac_reset(const VQ7CFG *cfg)
{
    (void)cfg;
    // This also empties the attachment table, so devices must attach after it, as fdc_reset does.
    std::memset(&dmac, 0, sizeof(dmac));
    dmac.mask = 0x0f;
    for (auto &d : dmac.dmach) {
        // The cleared procedure pointers are null and must be replaced before dmac_check or the
        // pump can use them.
        d.proc = dmaproc[DMADEV_NONE];
    }
}

void dmac_bind(void)
{
    static const IOOUT outs01[16] = {dmac_o01, dmac_o03, dmac_o01, dmac_o03, dmac_o01, dmac_o03,
                                     dmac_o01, dmac_o03, nullptr,  dmac_o13, dmac_o15, dmac_o17,
                                     dmac_o19, dmac_o1b, dmac_o1d, dmac_o1f};
    static const IOINP inps01[16] = {dmac_i01, dmac_i03, dmac_i01, dmac_i03, dmac_i01, dmac_i03,
                                     dmac_i01, dmac_i03, dmac_i11, nullptr,  nullptr,  nullptr,
                                     nullptr,  nullptr,  nullptr,  nullptr};
    static const IOOUT outs21[8] = {dmac_o21, dmac_o21, dmac_o21, dmac_o21,
                                    dmac_o29, nullptr,  nullptr,  nullptr};
    iocore_attachsysoutex(0x01, 0xe1, outs01, 16);
    iocore_attachsysinpex(0x01, 0xe1, inps01, 16);
    iocore_attachsysoutex(0x21, 0xf1, outs21, 8);
    for (UINT port = 0x0e05; port <= 0x0e0b; port += 2) {
        iocore_attachout(port, dmac_oe05);
    }
}
