// CT1741 DSP: a timed event pulls DMA bytes into the ring, the stream turns
// them into samples at the host rate; interrupts are acknowledged by the
// read-status ports. Recording is not implemented.
#include "cbus/ct1741io.h"

#include <climits>
#include <cstdio>
#include <cstring>

#include "cbus/boardsb16.h"
#include "cbus/mpu98ii.h"
#include "cbus/smpu98.h"
#include "io/dmac.h"
#include "io/iocore.h"
#include "io/pic.h"
#include "pccore.h"
#include "sound/sound.h"

#if defined(NDEBUG)
#define DSPTRACE(...) ((void)0)
#else
// Guest-driven: only in debug builds.
#define DSPTRACE(...) std::printf(__VA_ARGS__)
#endif

namespace {

// A generator adds count stereo frames onto pcm and takes the source bytes it used out of the
// ring.
typedef void (*DSPGEN)(SINT32* pcm, UINT count);

DSP_INFO& dsp() { return g_sb16.dsp_info; }
DMA_INFO& dma() { return g_sb16.dsp_info.dma; }
UINT8* mixer82() { return &g_sb16.mixreg[0x82]; }

constexpr UINT8 ct1741_cmd_len[256] = {
    // 00h-0Fh: 04h, 08h, 0Fh one byte; 05h, 0Eh two
    0, 0, 0, 0, 1, 2, 0, 0, 1, 0, 0, 0, 0, 0, 2, 1,
    // 10h-1Fh: 10h one; 14h-17h two
    1, 0, 0, 0, 2, 2, 2, 2, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0,
    1, 2, 2, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 2, 2, 2, 2, 0, 0, 0, 0, 0, 0, 0, 0,
    2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3,
    3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    1, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
};

// Sample-frame size by mode | stereo << 3.
constexpr UINT8 BUF_ALIGN[16] = {1, 1, 1, 1, 1, 2, 1, 1, 1, 1, 1, 2, 2, 4, 1, 1};

constexpr char copyright[] = "COPYRIGHT (C) CREATIVE TECHNOLOGY LTD, 1992.";
static_assert(sizeof(copyright) == 45);

UINT hostrate;          // the sound output rate
UINT8 lastread;         // the data port repeats it while the queue is empty
// Bytes that must still arrive before playback begins. DMAEXT_START sets it, ct1741_dma counts it
// down and ct1741_getpcm stays silent while it is positive, so the ring has a cushion when the
// first sample is played.
SINT32 playwaitcounter;
// Events in a row that brought no bytes while the channel was drained; ct1741_dma uses it to space
// out repeated interrupts and to decide when to give up or reload.
UINT zerocounter;

// Index into BUF_ALIGN and ct1741fn. 16-bit stereo gives 5 | 8 = 13, hence 4-byte frames and
// Spcm16s.
UINT modeindex() { return ((UINT)dma().mode | ((dma().stereo ? 1u : 0u) << 3)) & 15; }

// Null when the board has no channel in 0-3, so callers test the result before touching the
// channel.
DMACH dspchan() { return (g_sb16.dmach < 4) ? &dmac.dmach[g_sb16.dmach] : nullptr; }

// Tests the raw select byte stored by ct1741_set_dma_ch, not the channel number: bits 5-7 pick a
// 16-bit channel, as in 21h or 42h.
bool chan16() { return (dsp().dmach & 0xe0) != 0; }

void setline() {
    if (g_sb16.dmairq < 16) {
        pic_setirq(g_sb16.dmairq);
    }
}

void resetline() {
    if (g_sb16.dmairq < 16) {
        pic_resetirq(g_sb16.dmairq);
    }
}

// Sets the channel's terminal count bit in the controller status, which tells a polling guest that
// the block is finished.
void setterminal() {
    if (g_sb16.dmach < 4) {
        dmac.stat |= (UINT8)(1u << g_sb16.dmach);
    }
}

// Signals the end of a block. The flag tells the guest which status port acknowledges it: 01h is
// cleared by ct1741_read_rstatus, 02h by ct1741_read_rstatus16. It is set before the line is
// raised so that a handler finds the source already marked.
void blockirq() {
    *mixer82() |= dma().last16mode ? 0x02 : 0x01;
    setline();
}

// ---- replies ---------------------------------------------------------------------

void queuereply(UINT8 b) {
    DSPQUEUE& q = dsp().out;
    // A full queue drops the new byte rather than overwriting unread ones. The mask works because
    // the size, 64, is a power of two.
    if (q.used < 64) {
        q.data[(q.pos + q.used) & 63] = b;
        q.used++;
    }
    DSPTRACE("dsp data = %x,pos = %x\n", b, q.pos);
}

void reply(const UINT8* b, UINT n) {
    dsp().out.pos = 0;
    dsp().out.used = 0;
    for (UINT i = 0; i < n; i++) {
        queuereply(b[i]);
    }
}

void reply1(UINT8 b) { reply(&b, 1); }

// ---- the event period and the transfer --------------------------------------------

// Clocks between DMA events: about 96 samples at freq (192 below 22050 Hz
// host rate); 0 when it cannot be computed.
SINT32 period() {
    const UINT64 freq = dsp().freq;
    const UINT64 host = hostrate;
    if (freq == 0 || host == 0) {
        return 0;
    }
    // k / host is 96 at 44100 Hz and scales inversely with the host rate, so the event spacing
    // follows the pace at which the stream drains the ring.
    const UINT64 k = (host <= 22049) ? 8467200 : 4233600;
    // At freq = rate2 = 44100, a is the clocks for one sample and b is 96. At freq 22050, a
    // doubles its share and b falls to 48, which again makes 96 source samples. The divisions
    // truncate, so at a 44100 Hz host a freq below 460 gives b = 0 and a period of 0.
    const UINT64 a = ((pccore.realclock / freq) * dma().rate2) / freq;
    const UINT64 b = (freq * (k / host)) / 44100;
    const UINT64 p = a * b;
    return (p > (UINT64)INT32_MAX) ? INT32_MAX : (SINT32)p;
}

// A zero period, whether period() could not compute one or the caller wants a short poll, becomes
// 1 ms so that the event chain goes on.
void rearm(SINT32 clk) {
    if (clk > 0) {
        nevent_set(NEVENT_CT1741, clk, ct1741_dma, NEVENT_RELATIVE);
    } else {
        nevent_setbyms(NEVENT_CT1741, 1, ct1741_dma, NEVENT_RELATIVE);
    }
}

// Common start of a playback command. The caller sets total and autoinit first, because they are
// copied here into left and lastautoinit.
void dma_transfer(DMA_MODES mode, bool stereo) {
    DMA_INFO& d = dma();
    d.stereo = stereo ? 1 : 0;
    d.left = d.total;
    dsp().mode = DSP_MODE_DMA_MASKED;
    d.mode = mode;
    DSPTRACE("dma_transfer mode = %x\n", (UINT)mode);
    // Transfer units per sample in fixed point with 14 fraction bits: 4000h is 1, 1000h is a
    // quarter, 1555h about a third. 16-bit samples count as one unit in DSP_DMA_16 and as two in
    // the aliased mode.
    UINT32 mul;
    switch (mode) {
    case DSP_DMA_2:
        mul = 0x1000;
        break;
    case DSP_DMA_3:
        mul = 0x1555;
        break;
    case DSP_DMA_4:
        mul = 0x2000;
        break;
    case DSP_DMA_8:
    case DSP_DMA_16:
        mul = 0x4000;
        break;
    case DSP_DMA_16_ALIASED:
        mul = 0x8000;
        break;
    default:
        // DSP_DMA_NONE and unknown modes leave before the channel is made ready.
        return;
    }
    if (stereo) {
        mul <<= 1;
    }
    d.mul = mul;
    // For 8-bit stereo at 22050 Hz, mul is 8000h, rate becomes 44100 and min 132, the units of 3
    // ms. The product is formed in 64 bits so that a high freq can't overflow.
    d.rate = (UINT32)(((UINT64)dsp().freq * mul) >> 14);
    d.min = d.rate * 3 / 1000;
    // Kept apart from autoinit because commands D9h and DAh clear that flag while the status ports
    // still have to reload a block started as auto-init.
    d.lastautoinit = d.autoinit;
    DMACH ch = dspchan();
    if (ch) {
        // Ready is raised last, so that a start notice that follows finds the new mode in place;
        // ct1741dmafunc chooses its 16-bit handling by it.
        ch->ready = 1;
        dmac_check();
    }
}

// Rewinds the channel to its programmed start for the next auto-init round and restarts both byte
// counters, which are measured from that point.
void reloadchannel(DMACH ch) {
    ch->leng.w = ch->startcount;
    ch->adrs.d = ch->startaddr;
    dma().laststartcount = ch->startcount;
    dma().laststartaddr = ch->startaddr;
    dsp().smpcounter = 0;
    dsp().smpcounter2 = 0;
}

// A 16-bit channel counts in words: the low half of the address is doubled and wraps inside its 64
// KB page, while the page bits stay. 51000h becomes 52000h, and 59000h also becomes 52000h.
UINT32 addr16(UINT32 start) { return (start & 0xffff0000) | ((start << 1) & 0xffff); }

// ---- sample generators --------------------------------------------------------------

DSPGEN last_ct1741fn;

UINT8 ringbyte(UINT off) { return dma().buffer[(dma().bufpos + off) % DSP_BUFSIZE]; }

// Drops bytes from the front of the ring. The clamp keeps bufdatas, which is unsigned, from
// wrapping below zero.
void consume(UINT bytes) {
    DMA_INFO& d = dma();
    if (bytes > d.bufdatas) {
        bytes = d.bufdatas;
    }
    d.bufdatas -= bytes;
    d.bufpos = (d.bufpos + bytes) % DSP_BUFSIZE;
}

// Adds no sound but still has effects: it empties the ring and zeroes the channel's remaining
// count, which ct1741_dma takes as a drained block.
void nomake(SINT32* pcm, UINT count) {
    (void)pcm;
    (void)count;
    dma().bufdatas = 0;
    DMACH ch = dspchan();
    if (ch) {
        ch->leng.w = 0;
    }
}

// The gains of a sample pair at the host volume v.
void mix(SINT32* pcm, SINT64 sl, SINT64 sr) {
    const UINT32* e = g_sb16.mixregexp;
    // The samples arrive multiplied by the host volume. With both gains at 255, a sample of 1000
    // at volume 32 gives 32000 * 255 >> 13 = 996, so 32 is close to unity. 64-bit steps hold the
    // intermediate products.
    pcm[0] += (SINT32)(((SINT64)e[0x30] * ((sl * e[0x32]) / 255)) >> 13);
    pcm[1] += (SINT32)(((SINT64)e[0x31] * ((sr * e[0x33]) / 255)) >> 13);
}

// Plays frames of `size` bytes; `sample(off, right)` gives a channel value.
template <UINT SIZE, bool STEREO, class SAMPLE>
void playframes(SINT32* pcm, UINT count, SAMPLE sample) {
    const UINT host = hostrate;
    const UINT64 freq = dsp().freq;
    if (host == 0) {
        return;
    }
    const SINT64 v = (SINT64)vq7cfg.vol_pcm * vq7cfg.vol_master / 100;
    const UINT frames = dma().bufdatas / SIZE;
    for (UINT k = 0; k < count; k++) {
        // Picks the source frame at or before each output instant, without interpolation. At 22050
        // Hz into 44100 Hz, k = 0, 1, 2, 3 read frames 0, 0, 1, 1. The position starts from 0 in
        // each call, so no fraction is carried over.
        const UINT64 f = freq * k / host;
        if (f >= frames) {
            // The ring ran dry: the rest of pcm keeps what other streams mixed into it, and an
            // incomplete frame at the end of the ring is discarded too.
            consume(dma().bufdatas);
            return;
        }
        const UINT off = (UINT)f * SIZE;
        const SINT64 l = sample(off, false) * v;
        const SINT64 r = STEREO ? sample(off, true) * v : l;
        mix(pcm + k * 2, l, r);
    }
    if (count) {
        // Removes the frames before the last one read; that one stays and opens the next call.
        // With 512 outputs at half the host rate, 511 / 2 = 255 frames go.
        consume((UINT)(freq * (count - 1) / host) * SIZE);
    }
}

// Unsigned bytes are centred on 128 and scaled to the 16-bit range: 0 gives -32768, 128 gives 0,
// 255 gives 32512.
SINT64 u8sample(UINT off) { return ((SINT64)ringbyte(off) - 128) * 256; }

SINT64 s16sample(UINT off) {
    // Low byte first. Each byte is fetched through ringbyte, so a sample may straddle the end of
    // the ring; the cast restores the sign.
    return (SINT16)(ringbyte(off) | (ringbyte(off + 1) << 8));
}

void pcm8m(SINT32* pcm, UINT count) {
    playframes<1, false>(pcm, count, [](UINT off, bool) { return u8sample(off); });
}

void pcm8s(SINT32* pcm, UINT count) {
    playframes<2, true>(pcm, count, [](UINT off, bool r) { return u8sample(off + (r ? 1 : 0)); });
}

void Spcm16m(SINT32* pcm, UINT count) {
    playframes<2, false>(pcm, count, [](UINT off, bool) { return s16sample(off); });
}

void Spcm16s(SINT32* pcm, UINT count) {
    playframes<4, true>(pcm, count, [](UINT off, bool r) { return s16sample(off + (r ? 2 : 0)); });
}

void pcm8mPIO(SINT32* pcm, UINT count) {
    pcm8m(pcm, count);
    // Counterpart of directout: the guest is held off once more than 512 bytes are waiting and let
    // in again when playback has brought the ring below 512.
    if (dma().bufdatas < 512) {
        dsp().write_busy = 0;
    }
}

// Indexed by modeindex(), with the stereo entries in the second row. An entry of nomake means that
// the mode is silent and its bytes are thrown away.
constexpr DSPGEN ct1741fn[16] = {nomake, nomake, nomake, pcm8m,  pcm8m,   Spcm16m, nomake, nomake,
                                 nomake, nomake, nomake, pcm8s,  pcm8s,   Spcm16s, nomake, nomake};

void ct1741_getpcm(void* hdl, SINT32* pcm, UINT count) {
    (void)hdl;
    if (playwaitcounter > 0) {
        return;
    }
    // Index 0 is mono with no DMA mode, the case for direct output bytes and for the remainder of
    // a finished transfer; both go through the remembered generator.
    const UINT idx = modeindex();
    if (idx == 0) {
        if (dma().bufdatas) {
            last_ct1741fn(pcm, count);
        } else {
            nomake(pcm, count);
        }
        return;
    }
    last_ct1741fn = ct1741fn[idx];
    last_ct1741fn(pcm, count);
}

// ---- commands -----------------------------------------------------------------------

void directout(UINT8 b) {
    DMA_INFO& d = dma();
    dsp().mode = DSP_MODE_DAC;
    if (d.bufdatas < DSP_BUFSIZE) {
        d.buffer[(d.bufpos + d.bufdatas) % DSP_BUFSIZE] = b;
        d.bufdatas++;
        last_ct1741fn = pcm8mPIO;
    }
    if (d.bufdatas > 512) {
        dsp().write_busy = 1;
    }
}

void midiout(UINT8 b) {
    if (dsp().uartmode) {
        return;
    }
    // The MPU is put into UART mode before the write so that the byte goes out as plain MIDI data.
    // If both interfaces are enabled, mpu98 gets it.
    const UINT port = sb16_port(0x8000);
    if (mpu98.enable) {
        mpu98.mode = MPU_MODE_UART;
        mpu98ii_o0(port, b);
    } else if (smpu98.enable) {
        smpu98.mode = MPU_MODE_UART;
        smpu98_o0(port, b);
    }
}

void startsingle(DMA_MODES mode, UINT32 len) {
    dma().autoinit = 0;
    dma().total = len;
    dma_transfer(mode, false);
}

// Commands B0h-CFh take a mode byte and a length minus one, low byte first. C6h with 00h, FFh, 03h
// means 8-bit mono, auto-init from command bit 2, and 255 + 1 + 768 = 1024 samples.
void start16or8(UINT8 cmd, bool sixteen) {
    const UINT8* p = dsp().in.data;
    DMA_INFO& d = dma();
    d.sign = (p[0] >> 4) & 1;
    const bool stereo = (p[0] & 0x20) != 0;
    d.total = p[1] + 1 + 256u * p[2];
    d.autoinit = (cmd >> 2) & 1;
    if (sixteen) {
        *mixer82() |= 0x02;
        if (g_sb16.dmairq == SB16_NONE) {
            *mixer82() |= 0x03;
            dma_transfer(DSP_DMA_16_ALIASED, stereo);
        } else {
            dma_transfer(DSP_DMA_16, stereo);
        }
    } else {
        *mixer82() |= 0x01;
        dma_transfer(DSP_DMA_8, stereo);
    }
}

// Runs once the last parameter byte is in, or at once for a command without any. The parameters
// are read from the start of the input buffer.
void exec_command() {
    DSP_INFO& s = dsp();
    const UINT8 cmd = s.cmd;
    const UINT8* p = s.in.data;
    const UINT32 len = p[0] + 1 + 256u * p[1];
    switch (cmd) {
    case 0x04:
        reply1(0xff);
        break;
    case 0x0f:
        s.out.used = 1;
        break;
    case 0x10:
        directout(p[0]);
        break;
    case 0x14:
    case 0x91:
        startsingle(DSP_DMA_8, len);
        break;
    case 0x16:
    case 0x17:
        startsingle(DSP_DMA_2, len);
        break;
    case 0x74:
    case 0x75:
        startsingle(DSP_DMA_4, len);
        break;
    case 0x76:
    case 0x77:
        startsingle(DSP_DMA_3, len);
        break;
    case 0x1c:
    case 0x90:
        // The length is the total set earlier, for instance by command 48h.
        s.dma.autoinit = 1;
        dma_transfer(DSP_DMA_8, false);
        break;
    case 0x24:
        s.dma.total = len;
        s.dma.left = len;
        break;
    case 0x38:
        midiout(p[0]);
        break;
    case 0x3f:
        s.uartmode = 1;
        reply1(0xfe);
        break;
    case 0x40:
        // Time constant form. The divisor runs from 256 down to 1, so it can't be zero; D3h (211)
        // gives 1000000 / 45 = 22222 Hz.
        s.freq = 1000000 / (256 - p[0]);
        // A running auto-init transfer goes through dma_transfer again because rate and min are
        // derived from freq there.
        if (s.dma.mode != DSP_DMA_NONE && s.dma.autoinit) {
            dma_transfer(s.dma.mode, false);
        }
        break;
    case 0x41:
    case 0x42:
        // High byte first, unlike the lengths: 56h, 22h is 22050 Hz.
        s.freq = p[0] * 256u + p[1];
        break;
    case 0x48:
        s.dma.total = len;
        break;
    case 0xd0:
    case 0xd5:
        // ct1741_dma finds this mode at its next event, reports the block as ended and doesn't
        // schedule another.
        s.mode = DSP_MODE_DMA_PAUSE;
        s.dma.mode = DSP_DMA_NONE;
        break;
    case 0xd1:
        s.speaker = 0xff;
        break;
    case 0xd3:
        s.speaker = 0x00;
        break;
    case 0xd4:
    case 0xd6:
        if (s.mode == DSP_MODE_DMA_PAUSE) {
            s.mode = DSP_MODE_DMA;
        }
        break;
    case 0xd8:
        reply1(s.speaker);
        break;
    case 0xd9:
    case 0xda:
        s.dma.autoinit = 0;
        s.dma.mode = DSP_DMA_NONE;
        break;
    case 0xe0:
        reply1((UINT8)(p[0] ^ 0xff));
        break;
    case 0xe1: {
        // Major and minor version, which the guest reads as 4.12.
        const UINT8 ver[2] = {0x04, 0x0c};
        reply(ver, 2);
        break;
    }
    case 0xe3:
        reply(reinterpret_cast<const UINT8*>(copyright), sizeof(copyright));
        break;
    case 0xe4:
        s.test_register = p[0];
        break;
    case 0xe8:
        reply1(s.test_register);
        break;
    case 0xf2:
        setline();
        *mixer82() |= 0x01;
        reply1(0xaa);
        break;
    case 0xf3:
        setline();
        *mixer82() |= 0x02;
        reply1(0xaa);
        break;
    default:
        // The commands below C0h are the 16-bit group.
        if (cmd >= 0xb0 && cmd <= 0xcf) {
            start16or8(cmd, cmd < 0xc0);
        }
        break;
    }
    // A command of zero marks the port as idle, so the next byte written is taken as a new
    // command.
    s.cmd = 0;
    s.cmd_len = 0;
    s.in.pos = 0;
}

// ---- ports ----------------------------------------------------------------------

void dspreset() {
    DSP_INFO& s = dsp();
    s.mode = DSP_MODE_NONE;
    s.cmd_len = 0;
    s.in.pos = 0;
    s.write_busy = 0;
    s.uartmode = 0;
    s.freq = 22050;
    s.dmairq = g_sb16.dmairq;
    s.dmach = g_sb16.dmach;
}

void ct1741_write_reset(UINT, UINT8 dat) {
    DSPTRACE("write 26d2 %x\n", dat);
    // Bit 0 set holds the DSP in reset; a later write with it clear ends the reset and queues AAh,
    // the answer a detection routine waits for.
    if (dat & 1) {
        dspreset();
        dsp().state = DSP_STATUS_RESET;
        return;
    }
    reply1(0xaa);
    dsp().state = DSP_STATUS_NORMAL;
    // C6h has bit 0 clear, so it passes through the normal end of reset first; the queue is then
    // emptied again and that AAh is not seen.
    if (dat == 0xc6) {
        dspreset();
        dsp().out.pos = 0;
        dsp().out.used = 0;
        dsp().state = DSP_STATUS_SPECIAL;
    }
}

UINT8 ct1741_read_reset(UINT port) {
    DSPTRACE("%x\n", port);
    // Shared by two read ports: 2Dxxh returns 00h, while the reset port 26xxh returns FFh, since
    // 2600h & 0D00h is 0400h.
    return ((port & 0x0d00) == 0x0d00) ? 0x00 : 0xff;
}

void ct1741_write_data(UINT, UINT8 dat) {
    DSP_INFO& s = dsp();
    if (s.cmd == 0) {
        s.cmd = dat;
        s.cmd_o = dat;
        s.cmd_len = ct1741_cmd_len[dat];
        s.in.pos = 0;
        if (s.cmd_len == 0) {
            exec_command();
        }
        return;
    }
    // A restored state may have in.pos equal to 64, which ct1741_validstate accepts, so the store
    // is guarded.
    if (s.in.pos < sizeof(s.in.data)) {
        s.in.data[s.in.pos] = dat;
    }
    s.in.pos++;
    if (s.in.pos >= s.cmd_len) {
        exec_command();
    }
}

UINT8 ct1741_read_data(UINT) {
    DSPQUEUE& q = dsp().out;
    if (q.used) {
        lastread = q.data[q.pos & 63];
        q.pos = (q.pos + 1) & 63;
        q.used--;
    }
    DSPTRACE("read 2ad2 %x pos %d\n", lastread, (int)q.pos);
    return lastread;
}

UINT8 ct1741_read_wstatus(UINT) {
    DSPTRACE("read 2cd2 g_sb16.dsp_info.state = %x g_sb16.dsp_info.write_busy =%x\n",
             dsp().state, dsp().write_busy);
    // Bit 7 set tells the guest to wait before writing. In reset the port reads FFh, so it looks
    // busy as well.
    switch (dsp().state) {
    case DSP_STATUS_NORMAL:
        return dsp().write_busy ? 0x80 : 0x00;
    case DSP_STATUS_RESET:
        return 0xff;
    default:
        return 0x00;
    }
}

UINT8 ct1741_read_rstatus(UINT) {
    DSP_INFO& s = dsp();
    DSPTRACE("read 2ed2 g_sb16.dsp_info.out.used =%x mixer[82] = %x cmd = %x\n", s.out.used,
             *mixer82(), s.cmd_o);
    // After command F2h the first read reports no data and leaves the interrupt pending; the next
    // read acknowledges it.
    if (s.cmd_o == 0xf2) {
        s.cmd_o = 0;
        return 0x00;
    }
    if (*mixer82() & 0x01) {
        *mixer82() &= ~0x01;
        resetline();
        DMACH ch = dspchan();
        // An auto-init block is rewound when the guest acknowledges its interrupt, and only if the
        // channel has been drained; a block still in progress is left alone.
        if ((s.dma.lastautoinit || s.dma.autoinit) && ch && ch->leng.w == 0) {
            reloadchannel(ch);
        }
    }
    return s.out.used ? 0x80 : 0x00;
}

UINT8 ct1741_read_rstatus16(UINT) {
    DSP_INFO& s = dsp();
    // The value is FFh either way; the port is read for its side effect, the acknowledgement of a
    // 16-bit block.
    if (!(*mixer82() & 0x02)) {
        return 0xff;
    }
    *mixer82() &= ~0x02;
    resetline();
    DMACH ch = dspchan();
    if ((s.dma.lastautoinit || s.dma.autoinit) && ch && ch->leng.w == 0) {
        reloadchannel(ch);
        if (chan16() && s.dma.mode == DSP_DMA_16) {
            // reloadchannel has put back the word address, so it is converted to bytes again, and
            // the end address follows from it.
            ch->adrs.d = addr16(ch->startaddr);
            ch->lastaddr = ch->adrs.d + ch->startcount;
            // From here on blockirq flags the 16-bit source and ct1741_dma doubles the block
            // length.
            s.dma.last16mode = 1;
        }
    }
    return 0xff;
}

struct DSPPORT {
    UINT offset;    // PC-98 high byte; the IBM-PC address is 2xxh with the same low digit
    IOOUT out;
    IOINP inp;
};

// A null out handler marks a port that isn't attached for writing.
constexpr DSPPORT dspports[] = {
    {0x2600, ct1741_write_reset, ct1741_read_reset},
    {0x2a00, nullptr, ct1741_read_data},
    {0x2c00, ct1741_write_data, ct1741_read_wstatus},
    {0x2d00, nullptr, ct1741_read_reset},
    {0x2e00, nullptr, ct1741_read_rstatus},
    {0x2f00, nullptr, ct1741_read_rstatus16},
};

// 2A00h becomes 22Ah: the low digit of the high byte is kept on base 220h.
UINT atport(UINT offset) { return 0x220 | ((offset >> 8) & 0x0f); }

} // namespace

void ct1741_initialize(UINT rate) {
    hostrate = rate;
    dma().rate2 = rate;
}

void ct1741io_reset(void) {
    dspreset();
    dsp().state = DSP_STATUS_NORMAL;
    if (g_sb16.dmach < 4) {
        dmac_attach(DMADEV_CT1741, g_sb16.dmach);
    }
    dma().bufsize = DSP_BUFSIZE;
    // rate2 lies in the saved record, hostrate outside it; period() uses both, so they are brought
    // into line here.
    dma().rate2 = hostrate;
    if (last_ct1741fn == nullptr) {
        last_ct1741fn = nomake;
    }
}

void ct1741io_bind(void) {
    sound_streamregist(&dma(), ct1741_getpcm);
    // The same handlers serve both address forms, so either one reaches the same DSP state.
    for (const DSPPORT& p : dspports) {
        if (p.out) {
            iocore_attachout(sb16_port(p.offset), p.out);
        }
        iocore_attachinp(sb16_port(p.offset), p.inp);
        if (vq7cfg.sndsb16at) {
            if (p.out) {
                iocore_attachout(atport(p.offset), p.out);
            }
            iocore_attachinp(atport(p.offset), p.inp);
        }
    }
}

void ct1741io_unbind(void) {
    for (const DSPPORT& p : dspports) {
        iocore_detachout(sb16_port(p.offset));
        iocore_detachinp(sb16_port(p.offset));
        // The setting is read again here, so it must still have the value it had at bind time, or
        // the IBM-PC ports stay attached.
        if (vq7cfg.sndsb16at) {
            iocore_detachout(atport(p.offset));
            iocore_detachinp(atport(p.offset));
        }
    }
}

bool ct1741_validstate(const DSP_INFO& s) {
    // These values index the ring, the queues and the generator table. bufdatas may equal the ring
    // size, meaning full, but bufpos has to lie inside it.
    return s.dma.bufdatas <= DSP_BUFSIZE && s.dma.bufpos < DSP_BUFSIZE &&
           s.dma.mode <= DSP_DMA_16_ALIASED && s.mode <= DSP_MODE_DMA_MASKED &&
           s.in.pos <= sizeof(s.in.data) && s.out.pos < sizeof(s.out.data) &&
           s.out.used <= sizeof(s.out.data);
}

// One bit per line. Any other value keeps the present line, though the raw byte is recorded.
void ct1741_set_dma_irq(UINT8 value) {
    dsp().dmairq = value;
    switch (value) {
    case 0x01:
        g_sb16.dmairq = 3;
        break;
    case 0x02:
        g_sb16.dmairq = 10;
        break;
    case 0x04:
        g_sb16.dmairq = 12;
        break;
    case 0x08:
        g_sb16.dmairq = 5;
        break;
    default:
        break;
    }
}

UINT8 ct1741_get_dma_irq(void) {
    switch (g_sb16.dmairq) {
    case 3:
        return 0x01;
    case 5:
        return 0x08;
    case 10:
        return 0x02;
    case 12:
        return 0x04;
    default:
        return 0x00;
    }
}

void ct1741_set_dma_ch(UINT8 value) {
    dsp().dmach = value;
    // Bit 1 wins if both bits are set. With neither, the channel and its attachment stay as they
    // are, but the stored byte still changes what chan16() reports.
    if (value & 0x02) {
        g_sb16.dmach = 3;
    } else if (value & 0x01) {
        g_sb16.dmach = 0;
    } else {
        return;
    }
    dmac_attach(DMADEV_CT1741, g_sb16.dmach);
}

UINT8 ct1741_get_dma_ch(void) {
    switch (g_sb16.dmach) {
    case 0:
        // Both answers carry a low bit for the 8-bit channel and a high bit for the 16-bit one.
        return 0x21;
    case 3:
        return 0x42;
    default:
        return 0x00;
    }
}

UINT8 ct1741dmafunc(UINT8 action) {
    DMACH ch = dspchan();
    if (ch == nullptr) {
        return 0;
    }
    DSP_INFO& s = dsp();
    switch (action) {
    case DMAEXT_START:
        // Saved before the doubling below, so that DMAEXT_BREAK can hand them back.
        s.dma.laststartaddr = ch->startaddr;
        s.dma.laststartcount = ch->startcount;
        if (chan16() && (s.dma.mode == DSP_DMA_NONE || s.dma.mode == DSP_DMA_16)) {
            // The channel was programmed in words, while the event pulls bytes, hence the doubled
            // count and the converted address.
            ch->startcount = (UINT16)(ch->startcount * 2);
            ch->leng.w = ch->startcount;
            ch->adrs.d = addr16(ch->startaddr);
            ch->lastaddr = ch->adrs.d + ch->startcount;
        }
        *mixer82() &= ~0x03;
        resetline();
        s.dma.bufdatas = 0;
        s.dma.bufpos = 0;
        // The cushion grows with the byte rate: 16-bit stereo at 44100 Hz gives 44100 * 4 * 1024 /
        // 705600 = 256 bytes, 8-bit mono at 22050 Hz gives 32.
        playwaitcounter =
            (SINT32)(((UINT64)s.freq * BUF_ALIGN[modeindex()] * 1024) / 705600);
        s.write_busy = 0;
        s.smpcounter = 0;
        s.smpcounter2 = 0;
        rearm(period());
        // the DSP pulls its bytes itself: the pump must leave the channel alone
        return 0;
    case DMAEXT_BREAK:
        nevent_reset(NEVENT_CT1741);
        *mixer82() &= ~0x03;
        resetline();
        s.write_busy = 0;
        setterminal();
        if (s.dma.last16mode) {
            s.dma.last16mode = 0;
            ch->startaddr = s.dma.laststartaddr;
            ch->startcount = (UINT16)s.dma.laststartcount;
        }
        return 0;
    default:
        return 0;
    }
}

void ct1741_dma(NEVENTITEM item) {
    DMACH ch = dspchan();
    if (!(item->flag & NEVENT_SETEVENT) || ch == nullptr) {
        return;
    }
    sound_sync();
    DSP_INFO& s = dsp();
    DMA_INFO& d = s.dma;
    // Not playing: the guest is told that the block ended, and the return without rearm stops the
    // events until a new start.
    if (s.mode != DSP_MODE_DMA && s.mode != DSP_MODE_DMA_MASKED) {
        blockirq();
        s.write_busy = 0;
        s.smpcounter = 0;
        s.smpcounter2 = 0;
        setterminal();
        return;
    }
    s.write_busy = 1;
    UINT8 tmp[DSP_BUFSIZE];
    // Asking for no more than the free space keeps unplayed bytes from being overwritten.
    const UINT room = (d.bufdatas < DSP_BUFSIZE) ? DSP_BUFSIZE - d.bufdatas : 0;
    const UINT n = dmac_getdatas(ch, tmp, room);
    const UINT align = BUF_ALIGN[modeindex()];
    // Whole frames in the programmed count: 1023 bytes of 4-byte frames give 1020. Bytes past that
    // are pulled but not stored, which keeps left and right aligned after a reload.
    const SINT32 limit = (SINT32)((ch->startcount / align) * align);
    for (UINT k = 0; k < n; k++) {
        if (s.smpcounter2 < limit) {
            d.buffer[(d.bufpos + d.bufdatas) % DSP_BUFSIZE] = tmp[k];
            d.bufdatas++;
            s.smpcounter2++;
        }
    }
    if (n) {
        zerocounter = 0;
    }
    if (playwaitcounter > 0) {
        playwaitcounter = ((UINT)playwaitcounter > n) ? playwaitcounter - (SINT32)n : 0;
    }
    DSPTRACE("g_sb16.dsp_info.dma.mode = %x\n", (UINT)d.mode);
    s.smpcounter += (SINT32)n;
    // For a 16-bit transfer total counts samples, so it is doubled to compare with bytes.
    const SINT32 block = (SINT32)(d.last16mode ? 2 * d.total : d.total);
    if (s.smpcounter >= block) {
        // Subtracting keeps the overshoot for the next block: with a block of 1024 and 1100 bytes
        // counted, 76 carry over.
        s.smpcounter -= block;
        blockirq();
        s.write_busy = 0;
    }
    if (ch->leng.w && s.freq) {
        rearm(period());
        return;
    }
    s.write_busy = 0;
    // The channel is drained. The event that brought the last bytes lands here, and so does the
    // first empty one, because the counter is raised at the end of the function.
    if (zerocounter == 0) {
        blockirq();
        setterminal();
        rearm(period());
    } else if (zerocounter > 32 || (zerocounter % 4) == 2) {
        if (d.bufdatas < 256) {
            blockirq();
            setterminal();
        }
        // A single transfer is given up here: with no rearm the events end.
        if (zerocounter > 32 && !(d.lastautoinit || d.autoinit)) {
            s.smpcounter2 = 0;
        } else {
            if (zerocounter > 32) {
                // An auto-init transfer that was not acknowledged for so long is rewound here
                // instead of in the status port.
                ch->leng.w = ch->startcount;
                ch->adrs.d = ch->startaddr;
                s.smpcounter2 = 0;
            }
            rearm(0);
        }
    } else {
        rearm(0);
    }
    if (n == 0) {
        zerocounter++;
    }
}
