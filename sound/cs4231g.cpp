// CS4231 codec: playback of the ring with linear interpolation, rate
// conversion and the DAC attenuation.
#include <algorithm>
#include <cmath>

#include "pccore.h"
#include "sound/cs4231.h"

namespace {

// Mixes the codec's ring into the output stream. cs4231_getpcm refreshes the cached gains, then
// picks a routine by the data format; that routine resamples with the 12-bit step set by the
// register code, adds to the caller's buffer and removes the used frames from the ring. The sample
// readers hide the byte layout from the shared template. The ring, its positions and the fraction
// pos12 are shared with the register and DMA code.
constexpr UINT RINGMASK = CS4231_BUFFERS - 1;

// G.711 expansion to 16 bits.
constexpr SINT16 ulaw(UINT8 u) {
    // The code is stored inverted. Worked ends: 0xff gives 0 and 0x00 gives 132 - 32256 = -32124.
    u = (UINT8)~u;
    int t = ((u & 0x0f) << 3) + 0x84;
    t <<= (u & 0x70) >> 4;
    return (SINT16)((u & 0x80) ? (0x84 - t) : (t - 0x84));
}

constexpr SINT16 alaw(UINT8 a) {
    a ^= 0x55;
    int t = (a & 0x0f) << 4;
    const int seg = (a & 0x70) >> 4;
    // Segment 0 is linear and gets only the half-step 8; higher segments add the implicit leading
    // bit before shifting. 0xd5 gives 8 and 0xaa gives (240 + 264) << 6 = 32256.
    if (seg == 0) {
        t += 8;
    } else {
        t = (t + 0x108) << (seg - 1);
    }
    return (SINT16)((a & 0x80) ? t : -t);
}

// The constexpr constructor fills both tables at compile time, so playback only does lookups.
struct LAWTABLES {
    SINT16 u[256];
    SINT16 a[256];
    constexpr LAWTABLES() : u(), a() {
        for (int i = 0; i < 256; i++) {
            u[i] = ulaw((UINT8)i);
            a[i] = alaw((UINT8)i);
        }
    }
};
constexpr LAWTABLES laws;

// Masking each byte lets a frame, or the neighbour used for interpolation, run across the ring's
// end.
inline UINT8 at(UINT pos) {
    return cs4231.buffer[pos & RINGMASK];
}

// Sample readers: the value of channel c (0 left, 1 right) of the frame at
// byte position pos.
struct PCM8 {
    static SINT32 get(UINT pos, int c) { return ((SINT32)at(pos + c) - 128) << 8; }
};
struct PCM16LE {
    static SINT32 get(UINT pos, int c) { return (SINT16)(at(pos + c * 2) | (at(pos + c * 2 + 1) << 8)); }
};
struct PCM16BE {
    static SINT32 get(UINT pos, int c) { return (SINT16)((at(pos + c * 2) << 8) | at(pos + c * 2 + 1)); }
};
struct ULAW {
    static SINT32 get(UINT pos, int c) { return laws.u[at(pos + c)]; }
};
struct ALAW {
    static SINT32 get(UINT pos, int c) { return laws.a[at(pos + c)]; }
};

inline SINT32 scale(SINT32 gain, SINT32 vol, SINT32 sample) {
    // The product needs 64 bits: 1024 * 100 * 32767 already exceeds the signed 32-bit range.
    return (SINT32)(((SINT64)gain * vol * sample) >> 15);
}

template <class R, UINT BPF, bool STEREO>
void format(SINT32* pcm, UINT count) {
    const UINT frames = cs4231.bufdatas / BPF;
    const SINT32 vol = (SINT32)(vq7cfg.vol_pcm * vq7cfg.vol_master / 100);
    const SINT32 gl = cs4231work.DACvolume_L;
    const SINT32 gr = cs4231work.DACvolume_R;
    UINT32 pos12 = cs4231.pos12;
    const UINT32 step = cs4231.step12;
    const UINT base = cs4231.bufpos;
    // The upper bits of pos12 are the frame index and the low 12 the weight of the next frame: a
    // step of 6144 visits frames 0, 1.5 and 3.
    UINT f = pos12 >> 12;
    while (count && f < frames) {
        const SINT32 w = (SINT32)(pos12 & 4095);
        const UINT p0 = base + f * BPF;
        const UINT p1 = p0 + BPF;
        const SINT32 l0 = R::get(p0, 0);
        const SINT32 l1 = R::get(p1, 0);
        const SINT32 l = l0 + (((l1 - l0) * w) >> 12);
        SINT32 r = l;
        if constexpr (STEREO) {
            const SINT32 r0 = R::get(p0, 1);
            const SINT32 r1 = R::get(p1, 1);
            r = r0 + (((r1 - r0) * w) >> 12);
        }
        // Samples are added, so other streams' output stays; mono puts the same value on both
        // sides.
        pcm[0] += scale(gl, vol, l);
        pcm[1] += scale(gr, vol, r);
        pcm += 2;
        count--;
        pos12 += step;
        f = pos12 >> 12;
    }
    // The last step may pass the end of the data, so no more than the frames present are removed.
    const UINT used = std::min(f, frames);
    cs4231.bufdatas -= used * BPF;
    cs4231.bufpos = (cs4231.bufpos + used * BPF) & RINGMASK;
    cs4231.pos12 = pos12 & 4095;
}

// ADPCM and the reserved formats are not decoded: their data is consumed
// at the frame rate in silence so that the DMA keeps running.
void consume(SINT32* pcm, UINT count) {
    (void)pcm;
    const UINT bpf = cs4231_playcountshift[cs4231.reg.datafmt >> 4];
    const UINT frames = cs4231.bufdatas / bpf;
    // A 64-bit end position keeps a large step times count from wrapping.
    const UINT64 end = (UINT64)cs4231.pos12 + (UINT64)cs4231.step12 * count;
    const UINT used = (UINT)std::min<UINT64>(end >> 12, frames);
    cs4231.bufdatas -= used * bpf;
    cs4231.bufpos = (cs4231.bufpos + used * bpf) & RINGMASK;
    cs4231.pos12 = (UINT32)(end & 4095);
}

typedef void (*FORMATFN)(SINT32* pcm, UINT count);

// Indexed by datafmt >> 4. Each frame size here has to match cs4231_playcountshift, which the DMA
// side uses for the same bytes.
constexpr FORMATFN cs4231fn[16] = {
    format<PCM8, 1, false>,    format<PCM8, 2, true>,    format<ULAW, 1, false>,   format<ULAW, 2, true>,
    format<PCM16LE, 2, false>, format<PCM16LE, 4, true>, format<ALAW, 1, false>,   format<ALAW, 2, true>,
    consume,                   consume,                  consume,                  consume,
    format<PCM16BE, 2, false>, format<PCM16BE, 4, true>, consume,                  consume,
};

SINT32 dacgain(UINT8 v) {
    // Bit 7 mutes. Otherwise each step is 1.5 dB down: 0 gives 1024 and 4 gives 513.
    if (v & 0x80) {
        return 0;
    }
    return (SINT32)(1024.0 * std::pow(10.0, -1.5 * (v & 63) / 20.0));
}

} // namespace

void cs4231_getpcm(void* hdl, SINT32* pcm, UINT count) {
    (void)hdl;
    const bool on = (cs4231.reg.iface & 1) != 0;
    if (count == 0 || (!on && cs4231work.bufdelaycounter <= 0)) {
        return;
    }
    // The power function runs only when the register differs from the one the cached gain came
    // from.
    if (cs4231work.DACvolumereg_L != cs4231.reg.dac_l) {
        cs4231work.DACvolumereg_L = cs4231.reg.dac_l;
        cs4231work.DACvolume_L = dacgain(cs4231.reg.dac_l);
    }
    if (cs4231work.DACvolumereg_R != cs4231.reg.dac_r) {
        cs4231work.DACvolumereg_R = cs4231.reg.dac_r;
        cs4231work.DACvolume_R = dacgain(cs4231.reg.dac_r);
    }
    cs4231fn[cs4231.reg.datafmt >> 4](pcm, count);
    // While enabled, the counter follows the bytes queued. After a stop it falls by one per call,
    // so the rest of the ring still plays until it is empty or the counter reaches 0.
    if (!on && cs4231.bufdatas) {
        cs4231work.bufdelaycounter--;
    } else {
        cs4231work.bufdelaycounter = (int)cs4231.bufdatas;
    }
}
