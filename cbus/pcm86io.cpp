// 86-PCM ports A460h-A46Eh: identification and OPNA mode, volume, FIFO status,
// control, DAC format and data; and the Wave Star's codec switch on them.
#include "cbus/cs4231io.h"
#include "cbus/pcm86io.h"
#include "io/iocore.h"
#include "pccore.h"
#include "sound/fmboard.h"
#include "sound/pcm86_local.h"
#include "sound/sound.h"

namespace {

// Implements the guest side of the 86-PCM: control writes change g_pcm86 and reschedule its
// interrupt, data writes fill a ring buffer, and status reads first bring the buffer count up to
// the current clock. On the Wave Star, a byte sequence on A462h unlocks A464h, which moves most of
// these ports between the PCM and the codec. pcm86io_setopt has to run before pcm86io_bind there,
// because it saves the IRQs that the switch back to PCM restores.
constexpr UINT8 s_irqtable[8] = {0xff, 0xff, 0xff, 0xff, 3, 10, 13, 12};

constexpr UINT8 wavestar_a462_seq[5] = {0xa6, 0xd3, 0x69, 0xb4, 0x5a};
// Number of sequence bytes matched so far; 5 means A464h is unlocked.
UINT8 wavestar_a462_seq_index;
UINT8 wavestar_a464_value = 0xff;

bool iswavestar() { return g_nSoundID == SOUNDID_WAVESTAR; }

UINT64 nowclock64() { return (UINT64)sound_getclock() * 64; }

void pcm86_oa460(UINT port, UINT8 dat) {
    (void)port;
    g_pcm86.soundflags = (UINT8)((g_pcm86.soundflags & 0xfe) | (dat & 1));
    fmboard_extenable(dat & 1);
}

// Wave Star: FM, SSG and rhythm levels follow its 4-bit mixer value.
void wavestar_setvolume(UINT8 dat) {
    // The top entries of devvolume serve as Wave Star state: 255 the inverted mixer level, 254 the
    // codec switch, 253 and 252 the saved PCM and OPNA IRQs.
    cs4231.devvolume[255] = (UINT8)(~dat & 0x0f);
    fmboard_scaleopnvolume(cs4231.devvolume[255]);
}

void pcm86_oa466(UINT port, UINT8 dat) {
    (void)port;
    // The top three bits select the level being set, and 101 is the PCM. The low four bits are an
    // attenuation: A3h gives vol5 = 12. sound_sync runs while the old volume is still in place.
    if ((dat & 0xe0) == 0xa0) {
        sound_sync();
        g_pcm86.vol5 = (~dat) & 15;
        g_pcm86.volume = (SINT32)(pcm86cfg.vol * (UINT)g_pcm86.vol5);
    } else if (iswavestar() && dat < 0x20) {
        wavestar_setvolume(dat);
    }
}

void pcm86_oa468(UINT port, UINT8 dat) {
    (void)port;
    PCM86 pcm86 = &g_pcm86;
    sound_sync();
    // Bits that differ from the last control byte. The FIFO clear and playback start act only on a
    // 0 to 1 change, so writing the same value again does not repeat them.
    const UINT8 xchange = dat ^ pcm86->fifo;
    if ((xchange & 0x08) && (dat & 0x08)) {
        pcm86->readpos = 0;
        pcm86->wrtpos = 0;
        pcm86->realbuf = 0;
        pcm86->virbuf = 0;
        pcm86->lastclock = nowclock64();
    }
    // Writing bit 4 as 0 acknowledges the interrupt, whether or not the bit changed.
    if (!(dat & 0x10)) {
        pcm86->irqflag = 0;
    }
    if (xchange & 7) {
        pcm86->rescue = pcm86rescue[dat & 7] << (pcm86->stepbit & 7);
        pcm86_setpcmrate(dat);
    }
    pcm86->fifo = dat;
    if ((xchange & 0x80) && (dat & 0x80)) {
        // Playback starts counting from now; otherwise the time spent stopped would be drained
        // from the buffer at the next status read.
        pcm86->lastclock = nowclock64();
    }
    pcm86_setnextintr();
}

void pcm86_oa46a(UINT port, UINT8 dat) {
    (void)port;
    PCM86 pcm86 = &g_pcm86;
    sound_sync();
    // Control bit 5 decides what this port means: the interrupt threshold in units of 128 bytes
    // (00h is 128, 01h is 256) or the DAC format. FFh gives 7FFCh instead of 8000h.
    if (pcm86->fifo & 0x20) {
        pcm86->fifosize = (dat == 0xff) ? 0x7ffc : ((SINT32)dat + 1) << 7;
    } else {
        pcm86->dactrl = dat;
        pcm86_setstep(pcm86);
    }
    pcm86_setnextintr();
}

void pcm86_oa46c(UINT port, UINT8 dat) {
    (void)port;
    PCM86 pcm86 = &g_pcm86;
    // virbuf is the count the guest sees and stops at the logical size; realbuf counts the bytes
    // actually held and may go beyond it by the rescue margin.
    if (pcm86->virbuf < PCM86_LOGICALBUF) {
        pcm86->virbuf++;
    }
    pcm86->buffer[pcm86->wrtpos & PCM86_BUFMSK] = dat;
    pcm86->wrtpos = (pcm86->wrtpos + 1) & PCM86_BUFMSK;
    pcm86->realbuf++;
    // On overflow the oldest four bytes are dropped. Four is a whole number of frames in 8 or 16
    // bits, mono or stereo, so the reader stays aligned.
    if (pcm86->realbuf > pcm86->rescue + 0x7fff) {
        pcm86->realbuf -= 4;
        pcm86->readpos = (pcm86->readpos + 4) & PCM86_BUFMSK;
    }
    pcm86->reqirq = 1;
}

UINT8 pcm86_ia460(UINT port) {
    (void)port;
    return g_pcm86.soundflags;
}

UINT8 pcm86_ia462(UINT port) {
    (void)port;
    return iswavestar() ? 0xff : 0x00;
}

UINT8 pcm86_ia464(UINT port) {
    (void)port;
    if (!iswavestar()) {
        return 0x00;
    }
    // Once unlocked, the pending reply is returned once, and later reads alternate between 00h and
    // FFh.
    if (wavestar_a462_seq_index == 5) {
        const UINT8 ret = wavestar_a464_value;
        wavestar_a464_value = (ret == 0x00) ? 0xff : 0x00;
        return ret;
    }
    wavestar_a464_value = 0x00;
    return 0xff;
}

UINT8 pcm86_ia466(UINT port) {
    (void)port;
    PCM86 pcm86 = &g_pcm86;
    UINT64 past = pcm86_elapsed64(pcm86, sound_getclock());
    // Only whole steps are consumed and the remainder stays in past: with stepclock 100 and past
    // 250, lastclock moves by 200 and 50 is left. The first test keeps a zero stepclock out of the
    // division.
    if (pcm86->stepclock && past >= pcm86->stepclock) {
        const UINT64 n = past / pcm86->stepclock;
        pcm86->lastclock += n * pcm86->stepclock;
        past -= n * pcm86->stepclock;
        if (pcm86->fifo & 0x80) {
            const UINT64 drain = n << (pcm86->stepbit & 7);
            // The drain is capped before it becomes signed, so the difference fits virbuf. Below
            // zero, the mask keeps the partial frame: 6 bytes less 8 is -2, which a stepmask of 3
            // turns into 2.
            SINT64 v = (SINT64)pcm86->virbuf - (SINT64)((drain < 0x40000000) ? drain : 0x40000000);
            if (v < 0) {
                v &= pcm86->stepmask;
            }
            pcm86->virbuf = (SINT32)v;
        }
    }
    UINT8 ret = 0;
    if (pcm86->virbuf >= PCM86_LOGICALBUF) {
        ret = 0x80;
    } else if (pcm86->virbuf <= 0) {
        ret = 0x40;
    }
    // Bit 0 is set in the second half of each step, so it toggles at the sample rate.
    if (past * 2 >= pcm86->stepclock) {
        ret |= 0x01;
    }
    return ret;
}

UINT8 pcm86_ia468(UINT port) {
    (void)port;
    // Bit 4 reports the live interrupt request, not the value last written.
    UINT8 ret = g_pcm86.fifo & ~0x10;
    if (pcm86gen_intrq()) {
        ret |= 0x10;
    }
    return ret;
}

UINT8 pcm86_ia46a(UINT port) {
    (void)port;
    return g_pcm86.dactrl;
}

UINT8 pcm86_inpdummy(UINT port) {
    (void)port;
    return 0x00;
}

void updatewavestarports();

void pcm86_oa462(UINT port, UINT8 dat) {
    (void)port;
    if (wavestar_a462_seq_index < 5 && dat == wavestar_a462_seq[wavestar_a462_seq_index]) {
        wavestar_a462_seq_index++;
        if (wavestar_a462_seq_index == 5) {
            wavestar_a464_value = 0x0b;
        }
    } else {
        // A wrong byte restarts the match, counting as the first byte if it equals it. Another
        // write after unlocking also lands here and locks A464h again.
        wavestar_a462_seq_index = (dat == wavestar_a462_seq[0]) ? 1 : 0;
    }
}

void pcm86_oa464(UINT port, UINT8 dat) {
    (void)port;
    if (wavestar_a462_seq_index == 5) {
        if (dat == 0x04) {
            cs4231.devvolume[254] = 1;
            wavestar_a464_value = 0x0c;
        } else {
            cs4231.devvolume[254] = 0;
            wavestar_a464_value = 0x08;
        }
        updatewavestarports();
    }
    if (dat == 0x09) {
        wavestar_a464_value = 0xff;
    }
}

void updatewavestarports() {
    if (cs4231.devvolume[254]) {
        // Output handlers on A462h and A464h stay attached, so the guest can still switch back to
        // the PCM.
        iocore_detachout(0xa460);
        for (UINT port = 0xa466; port <= 0xa46c; port += 2) {
            iocore_attachout(port, cs4231io0_w8_wavestar);
        }
        iocore_detachinp(0xa460);
        for (UINT port = 0xa464; port <= 0xa46c; port += 2) {
            iocore_attachinp(port, cs4231io0_r8_wavestar);
        }
        g_pcm86.irq = 0xff;
        g_opna[0].s.irq = 0xff;
    } else {
        iocore_attachout(0xa460, pcm86_oa460);
        iocore_attachout(0xa466, pcm86_oa466);
        iocore_attachout(0xa468, pcm86_oa468);
        iocore_attachout(0xa46a, pcm86_oa46a);
        iocore_attachout(0xa46c, pcm86_oa46c);
        iocore_attachinp(0xa460, pcm86_ia460);
        iocore_attachinp(0xa464, pcm86_ia464);
        iocore_attachinp(0xa466, pcm86_ia466);
        iocore_attachinp(0xa468, pcm86_ia468);
        iocore_attachinp(0xa46a, pcm86_ia46a);
        iocore_attachinp(0xa46c, pcm86_inpdummy);
        g_pcm86.irq = cs4231.devvolume[253];
        g_opna[0].s.irq = cs4231.devvolume[252];
    }
}

} // namespace

void pcm86io_setopt(UINT8 cOpt) {
    // Bits 4-2 choose the IRQ: 14h gives index 5, IRQ 10. Indexes 0-3 give FFh, the value also
    // used while the codec owns the ports.
    g_pcm86.irq = s_irqtable[(cOpt >> 2) & 7];
    g_pcm86.soundflags = (UINT8)((~(cOpt >> 1)) & 0x70);
    if (iswavestar()) {
        g_pcm86.soundflags = 0x41;
        fmboard_extenable(1);
        cs4231.devvolume[253] = g_pcm86.irq;
        cs4231.devvolume[252] = g_opna[0].s.irq;
    }
}

void pcm86io_bind() {
    sound_streamregist(&g_pcm86, pcm86gen_getpcm);
    iocore_attachout(0xa460, pcm86_oa460);
    if (iswavestar()) {
        iocore_attachout(0xa462, pcm86_oa462);
        iocore_attachout(0xa464, pcm86_oa464);
    }
    iocore_attachout(0xa466, pcm86_oa466);
    iocore_attachout(0xa468, pcm86_oa468);
    iocore_attachout(0xa46a, pcm86_oa46a);
    iocore_attachout(0xa46c, pcm86_oa46c);
    iocore_attachinp(0xa460, pcm86_ia460);
    iocore_attachinp(0xa462, pcm86_ia462);
    iocore_attachinp(0xa464, pcm86_ia464);
    iocore_attachinp(0xa466, pcm86_ia466);
    iocore_attachinp(0xa468, pcm86_ia468);
    iocore_attachinp(0xa46a, pcm86_ia46a);
    iocore_attachinp(0xa46c, pcm86_inpdummy);
    iocore_attachinp(0xa46e, pcm86_inpdummy);
    if (iswavestar()) {
        wavestar_a462_seq_index = 0;
        wavestar_a464_value = 0xff;
        // devvolume[254] is not cleared here, so binding again restores whichever side was
        // selected.
        updatewavestarports();
    }
}

void pcm86io_unbind() {
    iocore_detachout(0xa460);
    if (iswavestar()) {
        iocore_detachout(0xa462);
        iocore_detachout(0xa464);
    }
    for (UINT port = 0xa466; port <= 0xa46c; port += 2) {
        iocore_detachout(port);
    }
    for (UINT port = 0xa460; port <= 0xa46e; port += 2) {
        iocore_detachinp(port);
    }
}
