// Resampling of a voice's layer (plain, loop, ping-pong, each with vibrato)
// and mixing into the stereo work buffer (fixed gains, envelope, fade-out).
#include <algorithm>

#include "sound/morvelle/midictrl.h"

namespace {

// A position counts in 1/4096 sample: the upper bits pick the sample, the low 12 bits the
// fraction. Position 6144 gives i = 1 and f = 2048, halfway between s[1] and s[2]. As s[i + 1] is
// read, the position must lie below the layer's size.
inline _SAMPLE interp(const _SAMPLE* s, int pos) {
    const int i = pos >> 12;
    const int f = pos & 4095;
    return (_SAMPLE)(s[i] + ((f * (s[i + 1] - s[i])) >> 12));
}

// Returns the end of what was written. An end before dstterm means the sample ran out and the
// voice was freed; resample_vib and preparepcm both rely on this.
SAMPLE resample_normal(VOICE v, SAMPLE dst, SAMPLE dstterm) {
    const INSTLAYER l = v->sample;
    int pos = v->samppos;
    const int step = v->sampstep;
    while (dst < dstterm) {
        // s[i + 1] exists for every position below the size
        if (pos < 0 || pos >= l->datasize) {
            v->phase = VOICE_FREE;
            break;
        }
        *dst++ = interp(l->data, pos);
        pos += step;
    }
    v->samppos = pos;
    return dst;
}

SAMPLE resample_loop(VOICE v, SAMPLE dst, SAMPLE dstterm) {
    const INSTLAYER l = v->sample;
    const int len = l->loopend - l->loopstart;
    int pos = v->samppos;
    const int step = v->sampstep;
    while (dst < dstterm) {
        // Repeated subtraction, since one step may be longer than the loop. The loop length must
        // be positive, or this would not end.
        while (pos >= l->loopend) {
            pos -= len;
        }
        if (pos < 0) {
            pos = l->loopstart;
        }
        *dst++ = interp(l->data, pos);
        pos += step;
    }
    v->samppos = pos;
    return dst;
}

SAMPLE resample_round(VOICE v, SAMPLE dst, SAMPLE dstterm) {
    const INSTLAYER l = v->sample;
    int pos = v->samppos;
    int step = v->sampstep;
    while (dst < dstterm) {
        *dst++ = interp(l->data, pos);
        pos += step;
        // The direction is tested with the bound, so a voice starting below loopstart plays up
        // into the loop without turning. The overshoot is folded back: with loopend 40960,
        // position 42000 becomes 39920.
        if (step > 0 && pos >= l->loopend) {
            pos = 2 * l->loopend - pos;
            step = -step;
        } else if (step < 0 && pos < l->loopstart) {
            pos = 2 * l->loopstart - pos;
            step = -step;
        }
        // a step longer than the loop stays inside it
        pos = std::clamp(pos, 0, l->loopend - 1);
    }
    v->samppos = pos;
    // The sign of the step is the playing direction, so it has to survive until the next call.
    v->sampstep = step;
    return dst;
}

void vibrate_update(VOICE v) {
    VOICEVIB& vb = v->vibrate;
    int depth = v->sample->vibrate_depth << 6;
    if (vb.sweepstep) {
        // The sweep fades the vibrato in: at sweepcount 32768 half the depth applies. Once 65536
        // is reached the step becomes 0 and later calls skip the scaling.
        vb.sweepcount = std::min(vb.sweepcount + vb.sweepstep, 65536);
        if (vb.sweepcount >= 65536) {
            vb.sweepstep = 0;
        }
        depth = (int)((int64_t)depth * vb.sweepcount >> 16);
    }
    const int d = depth * miditbl.vibsin12[vb.phase & 63];
    vb.phase = (vb.phase + 1) & 63;
    // The bits of d from 25 up are whole semitones around table entry 24, the six below are 64ths.
    // The shift rounds down, so d = -1 gives entry 23 with fraction 63. The factor 4096 converts
    // to position units.
    const float step = miditbl.bendhtbl[(d >> 25) + 24] * v->freqnow * miditbl.bendltbl[(d >> 19) & 63] * 4096.0f;
    // Limited while still a float, because converting an out-of-range float to int is undefined.
    const int s = (int)std::clamp(step, 0.0f, 16777216.0f);
    // Keeps the direction that resample_round stored in the sign.
    v->sampstep = v->sampstep < 0 ? -s : s;
}

template <RESPROC BASE>
SAMPLE resample_vib(VOICE v, SAMPLE dst, SAMPLE dstterm) {
    const int rate = std::max(v->vibrate.rate, 1);
    while (dst < dstterm) {
        // The count carries over between calls. With rate 100, a block of 250 samples is made as
        // 100, 100 and 50, and the next call finishes the remaining 50 before the pitch changes
        // again.
        if (v->vibrate.count >= rate || v->vibrate.count <= 0) {
            vibrate_update(v);
            v->vibrate.count = 0;
        }
        SAMPLE chunk = std::min(dstterm, dst + (rate - v->vibrate.count));
        SAMPLE e = BASE(v, dst, chunk);
        v->vibrate.count += (int)(e - dst);
        // The sample has ended. Going on would loop forever, as BASE would write nothing more.
        if (e < chunk) {
            return e;
        }
        dst = e;
    }
    return dst;
}

// ---- mixers

enum { MIXL = 1, MIXR = 2 };

// Many loud voices may exceed 32 bits: the sum wraps instead of overflowing.
inline void add(SINT32& d, int v) {
    d = (SINT32)((UINT32)d + (UINT32)v);
}

template <int SIDES, bool PANNED>
inline void mixconst(VOICE v, SINT32* dst, const _SAMPLE* src, const _SAMPLE* term) {
    const int gl = v->envleft;
    // Without panning both sides take envleft, and envright is not read.
    const int gr = PANNED ? v->envright : v->envleft;
    for (; src < term; src++, dst += 2) {
        const int s = *src;
        if (SIDES & MIXL) {
            add(dst[0], s * gl);
        }
        if (SIDES & MIXR) {
            add(dst[1], s * gr);
        }
    }
}

template <int SIDES, bool PANNED>
void mixnor(VOICE v, SINT32* dst, const _SAMPLE* src, const _SAMPLE* term) {
    mixconst<SIDES, PANNED>(v, dst, src, term);
}

template <int SIDES, bool PANNED>
void mixenv(VOICE v, SINT32* dst, const _SAMPLE* src, const _SAMPLE* term) {
    while (src < term) {
        if (v->envcount <= 0) {
            v->envcount = ENV_RATE;
            // A nonzero result ends the mixing here and leaves the rest of the block without this
            // voice. Otherwise mixconst reads the gains afresh, so envelope changes take effect
            // between runs.
            if (envelope_update(v)) {
                return;
            }
        }
        const int n = (int)std::min<ptrdiff_t>(term - src, v->envcount);
        mixconst<SIDES, PANNED>(v, dst, src, src + n);
        v->envcount -= n;
        src += n;
        dst += n * 2;
    }
}

template <int SIDES, bool PANNED>
void mixrel(VOICE v, SINT32* dst, const _SAMPLE* src, const _SAMPLE* term) {
    const int n = (int)(term - src);
    // Also keeps the divisions below from dividing by zero.
    if (n <= 0) {
        return;
    }
    int gl = v->envleft << 6;
    int gr = (PANNED ? v->envright : v->envleft) << 6;
    // Gains carry 6 fractional bits. Envleft 100 over 20 samples gives 6400 and a slope of 320:
    // the first sample is mixed at 95, the last at 0. The minimum of 1 lets tiny gains fall too.
    const int sl = std::max(1, gl / n);
    const int sr = std::max(1, gr / n);
    for (; src < term; src++, dst += 2) {
        gl -= sl;
        gr -= sr;
        const int s = *src;
        // With the minimum slope the gain can pass below zero, which would mix the sample
        // inverted.
        if ((SIDES & MIXL) && gl > 0) {
            add(dst[0], s * (gl >> 6));
        }
        if ((SIDES & MIXR) && gr > 0) {
            add(dst[1], s * (gr >> 6));
        }
    }
}

} // namespace

// The vibrato variant of a resampler stands three entries after the plain one.
const RESPROC resproc[6] = {resample_normal, resample_loop, resample_round, resample_vib<resample_normal>,
                            resample_vib<resample_loop>, resample_vib<resample_round>};

// by mix mode: panned, left, right, centre
const MIXPROC mixproc[12] = {
    mixnor<MIXL | MIXR, true>, mixnor<MIXL, false>, mixnor<MIXR, false>, mixnor<MIXL | MIXR, false>,
    mixenv<MIXL | MIXR, true>, mixenv<MIXL, false>, mixenv<MIXR, false>, mixenv<MIXL | MIXR, false>,
    mixrel<MIXL | MIXR, true>, mixrel<MIXL, false>, mixrel<MIXR, false>, mixrel<MIXL | MIXR, false>,
};
