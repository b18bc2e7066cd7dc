// SSG generator: eight sub-steps of tone, noise and envelope per output sample.
#include "sound/psggen.h"

namespace {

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
        psg->envvol = (psg->envvolcnt ^ psg->envmode) & 15;
        psg->envcnt = psg->envmax;
    } else if (psg->envmode & PSGENV_ONESHOT) {
        psg->envvol = (psg->envmode & PSGENV_LASTON) ? 15 : 0;
    } else {
        psg->envvolcnt = 15;
        if (!(psg->envmode & PSGENV_ONECYCLE)) {
            psg->envmode ^= PSGENV_INC;
        }
        psg->envvol = (15 ^ psg->envmode) & 15;
        psg->envcnt = psg->envmax;
    }
    psg->evol = psggencfg.volume[psg->envvol];
}

inline UINT noiseword(PSGNOISE* noise) {
    UINT word = 0;
    UINT32 count = noise->count;
    const UINT32 freq = noise->freq;
    UINT lfsr = noise->lfsr;
    for (UINT i = 0; i < (1 << PSGADDEDBIT); i++) {
        const UINT32 prev = count;
        count -= freq;
        if (count > prev) {
            lfsr = (lfsr >> 1) ^ ((lfsr & 1) * 0x12000);
        }
        word |= (lfsr & 1) << i;
    }
    noise->count = count;
    noise->lfsr = lfsr;
    return word;
}

} // namespace

void psggen_getpcm(void* hdl, SINT32* pcm, UINT count) {
    PSGGEN psg = static_cast<PSGGEN>(hdl);
    if ((psg->mixer & 0x3f) == 0) {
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
                const UINT32 freq = (UINT32)tone->freq;
                UINT32 e = (UINT32)tone->count;
                if (m & 0x08) {
                    for (UINT i = 0; i < 8; i++) {
                        e += freq;
                        s += ((SINT32)e >= 0 || ((noise >> i) & 1)) ? v : -v;
                    }
                } else {
                    for (UINT i = 0; i < 8; i++) {
                        e += freq;
                        s += ((SINT32)e >= 0) ? v : -v;
                    }
                }
                tone->count = (SINT32)e;
            } else if (m & 0x08) {
                for (UINT i = 0; i < 8; i++) {
                    s += ((noise >> i) & 1) ? v : -v;
                }
            } else if (tone->puchi) {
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
