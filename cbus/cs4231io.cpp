// CS4231 codec ports, the -118 family's relocatable port table and the
// control pair at 480h.
#include "cbus/cs4231io.h"
#include "io/dmac.h"
#include "io/iocore.h"
#include "io/pic.h"
#include "pccore.h"
#include "sound/cs4231.h"
#include "sound/fmboard.h"
#include "sound/sound.h"

namespace {

// Emulates the codec's direct registers and the ports that configure it. Reset derives line,
// channel and port table from the sound ID and settings, and bind then attaches the stream, DMA
// channel and control ports. The io0 and io5 handlers compare the guest's port with the table,
// which the guest can rewrite through C24h, C2Bh and C2Dh, and pass codec accesses to codec_w8 and
// codec_r8. The WaveStar has its own handlers at fixed addresses.
constexpr UINT8 cs4231irq[8] = {0xff, 3, 5, 10, 12, 0xff, 0xff, 0xff};
// Indexed by the low three bits of the configuration byte. Codes 5 to 7 name the same channels as
// 1 to 3, with bit 2 asking for a second channel; FFh means none.
constexpr UINT8 cs4231dma[8] = {0xff, 0, 1, 3, 0xff, 0, 1, 3};

// Selects the byte of sa3data that 481h returns; being 8 bits wide, it cannot run past the 256
// entries.
UINT8 sa3_control;
UINT8 sa3data[256];
// Number of reads of register 11 that will still report calibration in progress.
int acicounter;

bool ismatex(SOUNDID id) {
    return id == SOUNDID_MATE_X_PCM || id == SOUNDID_PC_9801_86_WSS ||
           id == SOUNDID_PC_9801_86_WSS_SB16 || id == SOUNDID_WSS_SB16;
}

// Inverse of cs4231irq. An unsupported line gives 0, which the table turns into FFh, none.
UINT8 irqcode(UINT irq) {
    switch (irq) {
    case 3: return 1;
    case 5: return 2;
    case 10: return 3;
    case 12: return 4;
    default: return 0;
    }
}

UINT8 dmacode(UINT dma) {
    switch (dma) {
    case 0: return 1;
    case 1: return 2;
    case 3: return 3;
    default: return 0;
    }
}

// Views the register structure as bytes, so its field order must stay that of the codec's register
// numbers.
UINT8* regptr() { return reinterpret_cast<UINT8*>(&cs4231.reg); }

void codec_w8(UINT offset, UINT8 dat) {
    switch (offset) {
    case 0:
        cs4231.adrs = dat & 0xbf;
        // Bits 5-3 choose the line and bits 2-0 the channel: 23h gives code 4, IRQ 12, and code 3,
        // DMA 3.
        cs4231.dmairq = cs4231irq[(dat >> 3) & 7];
        cs4231.dmach = cs4231dma[dat & 7];
        // Dropped first, so the codec does not stay on its old channel when the new code selects
        // another or none.
        dmac_detach(DMADEV_CS4231);
        if (cs4231.dmach != 0xff) {
            if (dat & 0x04) {
                // The second channel is 1 when the codec is on 0, and 0 otherwise; it is given to
                // no device.
                dmac_attach(DMADEV_NONE, (cs4231.dmach == 0) ? 1 : 0);
            }
            dmac_attach(DMADEV_CS4231, cs4231.dmach);
        }
        break;

    case 4:
        // Tests the old index: only an access made while mode change (bit 6) was off gets here. If
        // the new value turns it on and a calibration bit is set in iface, one busy reading is
        // armed.
        if (!(cs4231.index & 0x40)) {
            if ((dat & 0x40) && (cs4231.reg.iface & 0x18)) {
                acicounter = 1;
            }
            cs4231.intflag |= 0x22;
        }
        // Bits 7 and 5 are dropped. Bit 6 is kept for the test above, though codec_r8 hides it
        // from the guest.
        cs4231.index = dat & 0x5f;
        break;

    case 5:
        cs4231_control(cs4231.index & 0x1f, dat);
        break;

    case 6:
        // Any value written acknowledges the interrupt. The line is released before bit 0 is
        // cleared, because this test depends on that bit.
        if ((cs4231.intflag & 1) && cs4231.dmairq != 0xff) {
            pic_resetirq(cs4231.dmairq);
        }
        cs4231.intflag &= ~1;
        cs4231.reg.featurestatus &= ~0x70;
        break;

    case 7:
        cs4231_datasend(dat);
        break;

    default:
        break;
    }
}

UINT8 codec_r8(UINT offset) {
    switch (offset) {
    case 0:
        return cs4231.adrs;
    case 3:
        return 0x04;
    case 4:
        return cs4231.index & 0x1f;
    case 5: {
        const UINT idx = cs4231.index & 0x1f;
        if (idx == 13) {
            return 0x00;
        }
        if (idx == 11) {
            // After one arming, the first read shows 20h set and the next shows it clear, so a
            // guest waiting for calibration sees it start and end.
            if (acicounter > 0) {
                acicounter--;
                cs4231.reg.errorstatus |= 0x20;
            } else {
                cs4231.reg.errorstatus &= ~0x20;
            }
        }
        return regptr()[idx];
    }
    case 6:
        // An underrun recorded in register 11 is copied to the sample error bit of the status;
        // this read does not clear it again.
        if (cs4231.reg.errorstatus & 0x40) {
            cs4231.intflag |= 0x10;
        }
        return cs4231.intflag;
    case 7:
        return 0x80;
    default:
        return 0x00;
    }
}

// The volume indexes that have storage; writes to others are dropped.
bool extvolume(UINT idx) {
    return idx == 0x02 || idx == 0x03 || (idx >= 0x30 && idx <= 0x36);
}

void csctrl_oc24(UINT port, UINT8 dat) {
    (void)port;
    // The low four bits pick a port table entry; bits 6 and 5 must both be set before C2Bh and
    // C2Dh may change it.
    cs4231.portctrl = dat;
}

UINT8 csctrl_ic24(UINT port) {
    (void)port;
    return cs4231.portctrl | 0xe0;
}

void csctrl_oc2b(UINT port, UINT8 dat) {
    (void)port;
    if ((cs4231.portctrl & 0x60) == 0x60) {
        // Each half takes effect at once. With control 65h, 4Ah written here and 0Fh at C2Dh make
        // entry 5 equal to 0F4Ah.
        UINT16& p = cs4231.port[cs4231.portctrl & 15];
        p = (UINT16)((p & 0xff00) | dat);
    }
}

UINT8 csctrl_ic2b(UINT port) {
    (void)port;
    // Reading needs only the entry number, not the two enable bits.
    return (UINT8)cs4231.port[cs4231.portctrl & 15];
}

void csctrl_oc2d(UINT port, UINT8 dat) {
    (void)port;
    if ((cs4231.portctrl & 0x60) == 0x60) {
        UINT16& p = cs4231.port[cs4231.portctrl & 15];
        p = (UINT16)((p & 0x00ff) | (dat << 8));
    }
}

UINT8 csctrl_ic2d(UINT port) {
    (void)port;
    return (UINT8)(cs4231.port[cs4231.portctrl & 15] >> 8);
}

void csctrl_o480(UINT port, UINT8 dat) {
    (void)port;
    sa3_control = dat;
}

UINT8 csctrl_i480(UINT port) {
    (void)port;
    return sa3_control;
}

UINT8 csctrl_i481(UINT port) {
    (void)port;
    return sa3data[sa3_control];
}

UINT8 csctrl_iac6d(UINT port) {
    (void)port;
    return 0x54;
}

UINT8 csctrl_iac6e(UINT port) {
    (void)port;
    return 0x00;
}

} // namespace

void cs4231io_reset() {
    const SOUNDID id = g_nSoundID;
    cs4231.enable = 1;
    if (id == SOUNDID_WAVESTAR) {
        cs4231.adrs = 0x23;
        cs4231.dmairq = 12;
        cs4231.dmach = 3;
    } else {
        UINT irq;
        UINT dma;
        UINT8 icode;
        if (ismatex(id)) {
            irq = vq7cfg.sndwssirq;
            dma = vq7cfg.sndwssdma;
            icode = irqcode(irq);
        } else if (id == SOUNDID_PC_9801_86_118 || id == SOUNDID_PC_9801_86_118_SB16) {
            irq = vq7cfg.snd118irqp;
            dma = vq7cfg.snd118dma;
            // The -86 board's line by option bits 3-2, matching the bits board86_irqbyte uses.
            static constexpr UINT8 irq86[4] = {3, 10, 13, 12};
            const UINT shared = irq86[(vq7cfg.snd86opt >> 2) & 3];
            if (irq == shared) {
                // On a clash the codec moves to IRQ 3, or to IRQ 12 when the -86 already has 3.
                // With both set to 12, code 1 is chosen and the codec gets IRQ 3.
                icode = (shared == 3) ? 4 : 1;
            } else {
                icode = irqcode(irq);
            }
        } else {
            irq = vq7cfg.snd118irqp;
            dma = vq7cfg.snd118dma;
            icode = irqcode(irq);
        }
        const UINT8 dcode = dmacode(dma);
        // Builds the byte a guest would have written: IRQ 5 and DMA 1 give codes 2 and 2, so 12h.
        cs4231.adrs = (UINT8)((icode << 3) | dcode);
        // Looked up from the codes and not copied from the settings, so a moved or unsupported
        // line ends up as the guest will read it.
        cs4231.dmairq = cs4231irq[icode];
        cs4231.dmach = cs4231dma[dcode];
    }

    const bool b460 = id == SOUNDID_PC_9801_86_WSS_SB16 || id == SOUNDID_PC_9801_86_118_SB16 ||
                      id == SOUNDID_PC_9801_86_WSS || id == SOUNDID_PC_9801_86_118;
    // Entry 0 is the base of the codec's eight ports and entry 5 the index port of the extended
    // volumes; the io0 and io5 handlers read them on every access.
    cs4231.port[0] = 0x0f40;
    cs4231.port[1] = b460 ? 0xb460 : 0xa460;
    cs4231.port[2] = 0x0f48;
    cs4231.port[4] = vq7cfg.snd118io;
    cs4231.port[5] = 0x0f4a;
    cs4231.port[6] = 0x548e;
    cs4231.port[8] = 0x1480;
    cs4231.port[9] = 0x1488;
    cs4231.port[10] = 0x148c;
    cs4231.port[11] = 0x0480;
    cs4231.port[14] = 0x148e;
    cs4231.port[15] = 0xa460;

    cs4231.reg.aux1_l = 0x88;
    cs4231.reg.aux1_r = 0x88;
    cs4231.reg.aux2_l = 0x88;
    cs4231.reg.aux2_r = 0x88;
    cs4231.reg.line_l = 0x88;
    cs4231.reg.line_r = 0x88;
    cs4231.reg.reserved1 = 0x80;
    cs4231.reg.reserved2 = 0x80;
    cs4231.reg.monoinput = 0xc0;
    cs4231.reg.reserved3 = 0x80;
    cs4231.reg.featurefunc[0] = 0x80;
    cs4231.reg.reserved4 = 0x80;
    cs4231.reg.mode_id = 0xca;
    // Has a calibration bit set, so the guest's first mode change already arms the busy reading.
    cs4231.reg.iface = 0x08;
    const bool v118 = id == SOUNDID_PC_9801_118 || id == SOUNDID_PC_9801_118_SB16 ||
                      id == SOUNDID_PC_9801_86_118_SB16 || id == SOUNDID_PC_9801_86_118;
    cs4231.reg.chipid = v118 ? 0xa2 : 0x80;
    cs4231.intflag = 0xcc;

    sa3data[7] = 0x07;
    sa3data[8] = 0x07;
}

void cs4231io_bind() {
    sound_streamregist(&cs4231, cs4231_getpcm);
    // The WaveStar's codec ports are fixed, so it gets no access to the port table.
    if (g_nSoundID != SOUNDID_WAVESTAR) {
        iocore_attachout(0xc24, csctrl_oc24);
        iocore_attachout(0xc2b, csctrl_oc2b);
        iocore_attachout(0xc2d, csctrl_oc2d);
        iocore_attachinp(0xc24, csctrl_ic24);
        iocore_attachinp(0xc2b, csctrl_ic2b);
        iocore_attachinp(0xc2d, csctrl_ic2d);
    }
    // Uses the channel chosen by reset, which therefore has to run first.
    if (cs4231.dmach != 0xff) {
        dmac_attach(DMADEV_CS4231, cs4231.dmach);
    }
    if (!ismatex(g_nSoundID)) {
        iocore_attachout(0x480, csctrl_o480);
        iocore_attachinp(0x480, csctrl_i480);
        iocore_attachinp(0x481, csctrl_i481);
        iocore_attachinp(0xac6d, csctrl_iac6d);
        iocore_attachinp(0xac6e, csctrl_iac6e);
    }
}

void cs4231io_unbind() {
    iocore_detachout(0xc24);
    iocore_detachout(0xc2b);
    iocore_detachout(0xc2d);
    iocore_detachinp(0xc24);
    iocore_detachinp(0xc2b);
    iocore_detachinp(0xc2d);
    if (cs4231.dmach != 0xff) {
        dmac_detach(DMADEV_CS4231);
    }
    if (!ismatex(g_nSoundID)) {
        iocore_detachout(0x480);
        iocore_detachinp(0x480);
        iocore_detachinp(0x481);
        iocore_detachinp(0xac6d);
        iocore_detachinp(0xac6e);
    }
}

void cs4231io0_w8(UINT port, UINT8 value) {
    // Ports below the base wrap to large values, so one comparison covers both ends: 0F3Fh against
    // 0F40h gives FFFFh.
    const UINT offset = (port - cs4231.port[0]) & 0xffff;
    if (offset < 8) {
        codec_w8(offset, value);
    }
}

UINT8 cs4231io0_r8(UINT port) {
    const UINT offset = (port - cs4231.port[0]) & 0xffff;
    return (offset < 8) ? codec_r8(offset) : 0x00;
}

void cs4231io5_w8(UINT port, UINT8 value) {
    // The first port latches an index and the one after it carries the data.
    if (port == cs4231.port[5]) {
        cs4231.extindex = value;
    } else if (port == (UINT)cs4231.port[5] + 1) {
        if (extvolume(cs4231.extindex)) {
            cs4231.devvolume[cs4231.extindex] = value;
        }
    }
}

UINT8 cs4231io5_r8(UINT port) {
    if (port == cs4231.port[5]) {
        return cs4231.extindex;
    }
    if (port == (UINT)cs4231.port[5] + 1) {
        if (extvolume(cs4231.extindex)) {
            return cs4231.devvolume[cs4231.extindex];
        }
        // Indexes without storage read FFh, except 01h, which reads 00h.
        return (cs4231.extindex == 0x01) ? 0x00 : 0xff;
    }
    return 0xff;
}

void cs4231io0_w8_wavestar(UINT port, UINT8 value) {
    if (port >= 0xa460 && port <= 0xa46e) {
        // Two addresses share each register: A466h gives 4, the index, and A468h gives 5, the
        // data. Register 0 is out of reach, so line and channel stay as reset set them; A46Eh
        // gives 8, which codec_w8 ignores.
        codec_w8(1 + (port - 0xa460) / 2, value);
    }
}

UINT8 cs4231io0_r8_wavestar(UINT port) {
    if (port >= 0xa460 && port <= 0xa46e) {
        return codec_r8(1 + (port - 0xa460) / 2);
    }
    return 0x00;
}
