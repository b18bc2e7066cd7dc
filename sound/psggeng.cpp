// SSG generator: eight sub-steps of tone, noise and envelope per output sample.
#include <bit>

#include "sound/psggen.h"

namespace {

// Adds one generator's stereo output to the mix buffer. For each sample psggen_getpcm first steps
// the envelope, then makes an 8-bit noise word, one bit per sub-step, and then sums the three
// channels, which read their volume through pvol. That order lets a channel on the envelope use
// the level just set. The channels share envelope and noise, so both are advanced outside the
// channel loop.
inline void envelope(PSGGEN psg) {
    if (psg->envcnt == 0) {
        return;
    }
    psg->envcnt--;
    if (psg->envcnt) {
        return;
    }
    psg->envvolcnt--;
    if (psg->envvolcnt >= 0) {
        // envvolcnt falls from 15 to 0; PSGENV_INC in envmode inverts it, so 15 becomes 0 and the
        // level rises.
        psg->envvol = (psg->envvolcnt ^ psg->envmode) & 15;
        psg->envcnt = psg->envmax;
    } else if (psg->envmode & PSGENV_ONESHOT) {
        // envcnt stays 0 here, so this level holds until register 13 is written again.
        psg->envvol = (psg->envmode & PSGENV_LASTON) ? 15 : 0;
    } else {
        psg->envvolcnt = 15;
        if (!(psg->envmode & PSGENV_ONECYCLE)) {
            // Flipping the direction makes a triangle: after falling to 0 the next pass starts at
            // 15 ^ 15 = 0 and rises.
            psg->envmode ^= PSGENV_INC;
        }
        psg->envvol = (15 ^ psg->envmode) & 15;
        psg->envcnt = psg->envmax;
    }
    psg->evol = psggencfg.volume[psg->envvol];
}

inline UINT noiseword(PSGNOISE* noise) {
    UINT32 count = noise->count;
    const UINT32 freq = noise->freq;
    UINT lfsr = noise->lfsr;
    if ((UINT64)freq * 8 <= count) {
        // no wrap in this sample: the register holds its bit
        noise->count = count - freq * 8;
        return (lfsr & 1) ? 0xff : 0x00;
    }
    UINT word = 0;
    for (UINT i = 0; i < (1 << PSGADDEDBIT); i++) {
        const UINT32 prev = count;
        count -= freq;
        // An unsigned subtraction that ends higher has wrapped, which clocks the shift register.
        if (count > prev) {
            lfsr = (lfsr >> 1) ^ ((lfsr & 1) * 0x12000);
        }
        word |= (lfsr & 1) << i;
    }
    noise->count = count;
    noise->lfsr = lfsr;
    return word;
}

// Sub-steps (of 8) in which the tone is low, advancing its counter; with
// NOISE only those whose noise bit is 0 as well.
template <bool NOISE>
inline UINT tonelow(PSGTONE* tone, UINT noise) {
    const UINT32 freq = (UINT32)tone->freq;
    const UINT32 e = (UINT32)tone->count;
    const UINT32 e1 = e + freq;
    const UINT32 e8 = e + freq * 8;
    tone->count = (SINT32)e8;
    // Below this limit the seven further steps cover less than half the counter range, so equal
    // top bits rule out a crossing and back.
    if (freq < 0x10000000 && !((e1 ^ e8) >> 31)) {
        // the counter does not cross a sign boundary within this sample
        if constexpr (NOISE) {
            return (e1 >> 31) ? (UINT)std::popcount(~noise & 0xffU) : 0;
        } else {
            return (e1 >> 31) * 8;
        }
    }
    UINT low = 0;
    UINT32 x = e;
    for (UINT i = 0; i < 8; i++) {
        x += freq;
        if constexpr (NOISE) {
            low += (x >> 31) & (~noise >> i) & 1;
        } else {
            // From 0x7ff00000 with freq 0x80000 the first step is high and the other seven low,
            // giving 7 and an output of -6v.
            low += x >> 31;
        }
    }
    return low;
}

} // namespace

void psggen_getpcm(void* hdl, SINT32* pcm, UINT count) {
    PSGGEN psg = static_cast<PSGGEN>(hdl);
    if ((psg->mixer & 0x3f) == 0) {
        // With tone and noise off on all channels, only puchicount more samples are made;
        // registers 7 to 10 refill it.
        if (count > psg->puchicount) {
            count = psg->puchicount;
        }
        psg->puchicount -= count;
    }
    const UINT mixer = psg->mixer;
    while (count--) {
        envelope(psg);
        const UINT noise = (mixer & 0x38) ? noiseword(&psg->noise) : 0;
        for (UINT c = 0; c < 3; c++) {
            PSGTONE* tone = psg->tone + c;
            const SINT32 v = *tone->pvol;
            if (v == 0) {
                continue;
            }
            const UINT m = mixer >> c;
            SINT32 s = 0;
            if (m & 0x01) {
                // +v in each high sub-step, -v in each low one
                const UINT low = (m & 0x08) ? tonelow<true>(tone, noise) : tonelow<false>(tone, noise);
                s = v * (SINT32)(8 - 2 * low);
            } else if (m & 0x08) {
                s = v * (2 * (SINT32)std::popcount(noise & 0xffU) - 8);
            } else if (tone->puchi) {
                // With tone and noise off, a volume write yields a short constant pulse of
                // puchidec samples.
                tone->puchi--;
                s = v * 8;
            }
            if (!(tone->pan & 1)) {
                pcm[0] += s;
            }
            if (!(tone->pan & 2)) {
                pcm[1] += s;
            }
        }
        pcm += 2;
    }
}
