// CS4231 codec: indexed registers, programmed-I/O data, and the DMA transfer
// into the playback ring driven by a timer event with the playback-count
// interrupt.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "io/dmac.h"
#include "io/pic.h"
#include "cpumem.h"
#include "pccore.h"
#include "sound/cs4231.h"
#include "sound/fmboard.h"
#include "sound/sound.h"

// Feeds the codec's playback ring and keeps its registers. Bytes written by the CPU and bytes
// pulled from a DMA channel both land in one 2048-byte ring, which the playback code drains. A DMA
// start makes cs4231dmafunc arm a timer event; cs4231_dma then syncs the sound stream, tops up the
// ring through dmac_getdata_ and re-arms itself with an adjusted period. totalsample counts the
// transferred bytes towards the playback-count interrupt. DMA runs only after cs4231_initialize
// has supplied a nonzero output rate.
CS4231CFG cs4231cfg;
CS4231WORK cs4231work;

// The stereo companded formats take two bytes per frame.
const UINT8 cs4231_playcountshift[16] = {1, 2, 1, 2, 2, 4, 1, 2, 1, 1, 1, 1, 2, 4, 1, 1};

namespace {

constexpr UINT32 cs4231xtal64[2] = {384000, 264600};
constexpr UINT32 cs4231cnt64[8] = {48, 24, 14, 12, 7, 6, 8, 40};
constexpr UINT RINGMASK = CS4231_BUFFERS - 1;

// The table holds no zero, so the result can be used as a divisor.
inline UINT bpf() {
    return cs4231_playcountshift[cs4231.reg.datafmt >> 4];
}

// The reset value 0xff selects no channel, so callers have to handle null.
inline DMACH channel() {
    return (cs4231.dmach < 4) ? &dmac.dmach[cs4231.dmach] : nullptr;
}

// The Wave Star's mixer level scales the FM, SSG and rhythm volumes.
void wavestarvolume(UINT8 value) {
    // The level runs opposite to the register: 0 gives 15, and 15 or more gives 0. It is kept in
    // the record because fmboard_updatevolume reads it again.
    cs4231.devvolume[255] = (UINT8)((value < 15) ? 15 - value : 0);
    fmboard_scaleopnvolume(cs4231.devvolume[255]);
}

void irqraise() {
    cs4231.intflag |= 1;
    cs4231.reg.featurestatus |= 0x10;
    pic_setirq(cs4231.dmairq);
}

// Moves up to `size` bytes from the channel into the ring at `offset`,
// stopping at the playback count.
UINT dmac_getdata_(DMACH ch, UINT8* ring, UINT offset, UINT size) {
    const UINT frame = bpf();
    // The register count is in frames, high byte first, while totalsample is in bytes: registers 4
    // and 0 with 4-byte frames give 4 * 1024 = 4096 bytes.
    const UINT playcount = frame * ((UINT)cs4231.reg.playcount[0] * 256 + cs4231.reg.playcount[1]);
    const bool down = (ch->mode & DMA_MODE_DEC) != 0;
    UINT moved = 0;
    while (size && ch->leng.w) {
        UINT leng = std::min<UINT>(ch->leng.w, size);
        const UINT total = (UINT)std::max<SINT32>(cs4231.totalsample, 0);
        const UINT left = (playcount > total) ? playcount - total : 0;
        leng = std::min(leng, left);
        for (UINT i = 0; i < leng; i++) {
            ring[(offset + moved + i) & RINGMASK] = memp_read8(ch->adrs.d);
            if (down) {
                ch->adrs.d = (ch->adrs.d == ch->startaddr) ? ch->lastaddr : ch->adrs.d - 1;
            } else {
                ch->adrs.d = (ch->adrs.d >= ch->lastaddr) ? ch->startaddr : ch->adrs.d + 1;
            }
        }
        // For 4-byte frames, each 65536 bytes moved advances an incrementing source by 4 extra
        // bytes, unless w31play is set. The first 16 such skips only count up; the 17th and every
        // 16th after it also add 4 to totalsample.
        if (frame == 4) {
            cs4231work.playcount_adjustcounter += leng;
            while (cs4231work.playcount_adjustcounter >= 65536) {
                cs4231work.playcount_adjustcounter -= 65536;
                if (!down && !cs4231work.w31play) {
                    for (int k = 0; k < 4; k++) {
                        ch->adrs.d = (ch->adrs.d >= ch->lastaddr) ? ch->startaddr : ch->adrs.d + 1;
                    }
                    if (cs4231work.playcount_adjustcounter2 + 1 > 16) {
                        cs4231work.playcount_adjustcounter2 -= 15;
                        cs4231.totalsample += 4;
                    } else {
                        cs4231work.playcount_adjustcounter2++;
                    }
                }
            }
        }
        ch->leng.w = (UINT16)(ch->leng.w - leng);
        // At terminal count the length is reloaded and the loop goes on, so one call can span the
        // end of the DMA block.
        if (ch->leng.w == 0) {
            ch->leng.w = ch->startcount;
            ch->proc.extproc(DMAEXT_END);
        }
        moved += leng;
        size -= leng;
        cs4231.totalsample += (SINT32)leng;
        if (cs4231.totalsample >= (SINT32)playcount) {
            // Subtracting instead of clearing carries an overshoot into the next period.
            cs4231.totalsample -= (SINT32)playcount;
            if ((cs4231.reg.pinctrl & 2) && cs4231.dmairq != 0xff) {
                // State 2, set by the 0x04, 0x05 write pair on index 9, swallows one interrupt;
                // clearing it lets the next one through.
                if (cs4231work.calpenflag != 2) {
                    irqraise();
                }
                cs4231work.calpenflag = 0;
            }
            break;
        }
    }
    return moved;
}

inline SINT32 eventclocks(int samples) {
    // Callers check the rate first, since it is the divisor here. The clamp keeps the result
    // within the signed event time.
    const UINT64 clocks = (UINT64)samples * (pccore_realclock64() / cs4231cfg.rate);
    return (SINT32)std::min<UINT64>(clocks, INT32_MAX);
}

} // namespace

void cs4231_initialize(UINT rate) {
    cs4231cfg.rate = rate;
}

void cs4231_reset() {
    std::memset(&cs4231, 0, sizeof(cs4231));
    cs4231.bufsize = CS4231_BUFFERS;
    cs4231.dmairq = 0xff;
    cs4231.dmach = 0xff;
    for (auto& p : cs4231.port) {
        p = 0xffff;
    }
    std::memset(&cs4231work, 0, sizeof(cs4231work));
    // No register byte equals -1, so the next playback call computes both gains.
    cs4231work.DACvolumereg_L = -1;
    cs4231work.DACvolumereg_R = -1;
    cs4231work.playcountsmp_Ictl = 128;
}

void cs4231_update() {}

void cs4231_setvol(UINT vol) {
    (void)vol;
}

void cs4231_control(UINT idx, UINT8 dat) {
    // The mask keeps the index inside the 32-byte register record, which is addressed as an array
    // below.
    idx &= 31;
    UINT8* reg = reinterpret_cast<UINT8*>(&cs4231.reg);
    switch (idx) {
    case 2:
        if (g_nSoundID == SOUNDID_WAVESTAR) {
            wavestarvolume(dat);
            reg[idx] = std::min<UINT8>(dat, 15);
        } else {
            reg[idx] = dat;
        }
        return;
    case 11:
    case 25:
        return;
    case 12:
        // Only bit 6 is writable; the other bits read back as the fixed 0x8a.
        reg[idx] = (UINT8)((dat & 0x40) | 0x8a);
        return;
    case 24: {
        const UINT8 old = cs4231.reg.featurestatus;
        // Writing 0 to a bit in 4-7 clears it, while bits 0-3 are kept. The interrupt line drops
        // only when the last of bits 4-6 goes: status 0x10 written with 0 becomes 0.
        const UINT8 now = (UINT8)(old & (dat | 0x0f));
        cs4231.reg.featurestatus = now;
        if ((old & 0x70) != (now & 0x70) && !(now & 0x70)) {
            pic_resetirq(cs4231.dmairq);
            cs4231.intflag &= ~1;
        }
        return;
    }
    default:
        break;
    }
    const UINT8 old = reg[idx];
    reg[idx] = dat;
    if (idx == 8) {
        // Queued bytes can't be read in another format, so they are dropped. Both positions move
        // up to the same multiple of 4, for example 5 to 8 or 2045 round to 0.
        if ((old ^ dat) & 0xf0) {
            cs4231.bufdatas = 0;
            cs4231.bufwpos = ((cs4231.bufwpos + 3) & ~3u) & RINGMASK;
            cs4231.bufpos = cs4231.bufwpos;
        }
        const UINT rate = cs4231cfg.rate;
        // The step is source frames per output sample in 12-bit fixed point. Low bits 0x0b select
        // 264600 / 6 = 44100, which at a 44100 output rate gives 4096, exactly one frame.
        cs4231.step12 = rate ? (cs4231xtal64[dat & 1] / cs4231cnt64[(dat >> 1) & 7]) * 4096 / rate : 0;
    } else if (idx == 9) {
        if ((old ^ dat) & 1) {
            if (DMACH ch = channel()) {
                // The ready flag has to be set before dmac_check looks at the channels.
                ch->ready = dat & 1;
                dmac_check();
            }
            if (!(dat & 1)) {
                cs4231.pos12 = 0;
            }
        }
        // Only 0x04 directly followed by 0x05 on this index turns w31play on; any other write here
        // turns it off.
        if (dat == 0x05) {
            if (cs4231work.calpenflag == 1) {
                cs4231work.calpenflag = 2;
                cs4231work.w31play = 1;
            } else {
                cs4231work.calpenflag = 0;
                cs4231work.w31play = 0;
            }
        } else {
            cs4231work.calpenflag = (dat == 0x04) ? 1 : 0;
            cs4231work.w31play = 0;
        }
    }
}

void cs4231_datasend(UINT8 dat) {
    if (!(cs4231.reg.iface & 0x40)) {
        return;
    }
    // A full ring first gets a chance to drain through the stream; if it is still full, the byte
    // is dropped.
    if (cs4231.bufdatas >= CS4231_BUFFERS) {
        sound_sync();
        if (cs4231.bufdatas >= CS4231_BUFFERS) {
            return;
        }
    }
    cs4231.buffer[cs4231.bufwpos & RINGMASK] = dat;
    cs4231.bufwpos = (cs4231.bufwpos + 1) & RINGMASK;
    cs4231.bufdatas++;
}

UINT8 cs4231dmafunc(UINT8 func) {
    switch (func) {
    case DMAEXT_START:
        if (cs4231cfg.rate) {
            cs4231.totalsample = 0;
            if (DMACH ch = channel()) {
                // Each start rewinds the source address and the byte count, so a transfer does not
                // resume where the last one broke off.
                ch->adrs.d = ch->startaddr;
            }
            cs4231work.playcountsmp_Ictl = 128;
            nevent_set(NEVENT_CS4231, eventclocks(128), cs4231_dma, NEVENT_ABSOLUTE);
        }
        break;
    case DMAEXT_BREAK:
        nevent_reset(NEVENT_CS4231);
        break;
    default:
        break;
    }
    // the codec pulls its data from the event, never through the pump
    return 0;
}

void cs4231_dma(NEVENTITEM item) {
    DMACH ch = channel();
    // Returning here leaves the event unarmed, so transfers stay stopped until the next DMA start.
    if (!(item->flag & NEVENT_SETEVENT) || !ch || !cs4231cfg.rate) {
        return;
    }
    // Playback has to catch up first, or bufdatas would still count bytes that are already due to
    // be played.
    sound_sync();
    const UINT frame = bpf();
    UINT r = 0;
    const bool held = cs4231work.w31play && (cs4231.reg.featurestatus & 0x70);
    // The fill limit shrinks with the frame size: 2044 bytes for 4-byte frames, 1020 for 2 and 508
    // for 1. Being below it also keeps the subtraction in want from wrapping.
    const UINT full = CS4231_BUFFERS * frame / 4 - 4;
    if (!held && cs4231.bufdatas < full) {
        const UINT want = std::min<UINT>({CS4231_BUFFERS - cs4231.bufdatas - 4, 512, ch->startcount});
        r = dmac_getdata_(ch, cs4231.buffer, cs4231.bufwpos, want);
        cs4231.bufwpos = (cs4231.bufwpos + r) & RINGMASK;
        cs4231.bufdatas += r;
    }
    // The period steers towards 128 bytes per event. With 4-byte frames, r = 512 shortens 128 to
    // 80, and r = 0 lengthens it to 144.
    int ictl = cs4231work.playcountsmp_Ictl + (128 - (int)r) / (int)frame / 2;
    cs4231work.playcountsmp_Ictl = std::clamp(ictl, 1, 512);
    nevent_set(NEVENT_CS4231, eventclocks(cs4231work.playcountsmp_Ictl), cs4231_dma, NEVENT_RELATIVE);
}
