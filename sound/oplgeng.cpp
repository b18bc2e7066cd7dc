// OPL generator: the internal-rate channel and rhythm computation and the
// resampler.
#include "sound/oplgen.h"
#include "sound/opngen.h"
#include "sound/opngen_slot.h"

namespace {

// A sustaining tone holds its level after the first decay, a decaying one
// goes on at its release rate.
inline void envstep(OPLCH* ch, OPLSLOT* slot, int s) {
    // The slot has no second decay rate of its own; an increment of 0 makes the counter stand
    // still.
    fmslot_envstep(ch, slot, s, [](const OPLSLOT* sl) { return (sl->mode & 0x20) ? 0 : sl->env_inc_release; });
}

// The slot's level index this sample, negative when inaudible.
inline SINT32 level(OPLCH* ch, OPLSLOT* slot, int s) {
    envstep(ch, slot, s);
    // A total level of 1016 with the counter at 0x4200000 reads curve entry 1056, which is 32, and
    // gives 984.
    return slot->totallevel2 - oplcfg.envcurve[slot->env_cnt >> 16];
}

inline SINT32 wave(const OPLSLOT* slot, UINT idx, SINT32 e) {
    // e must not be negative, which the callers check. The product stays below 2^29, and after the
    // shift a full-scale modulator moves a carrier by nearly four periods.
    return (slot->sintable[idx & 1023] * oplcfg.envtable[e]) >> 6;
}

inline UINT phase(const OPLSLOT* slot, SINT32 m) {
    // Dropping 11 bits leaves the table index. The unsigned sum may wrap freely because the index
    // is masked later.
    return ((UINT32)slot->freq_cnt + (UINT32)m) >> 11;
}

inline void advance(OPLSLOT* slot) {
    slot->freq_cnt = (SINT32)((UINT32)slot->freq_cnt + (UINT32)slot->freq_inc);
}

// The modulator with its self-feedback; keeps op1fb when it is inaudible.
inline void modulator(OPLCH* ch) {
    OPLSLOT* slot = ch->slot;
    // This also advances the envelope, so it has to run once per sample even when the slot turns
    // out silent.
    const SINT32 e = level(ch, slot, 0);
    if (e < 0) {
        return;
    }
    if (!ch->feedback) {
        *ch->connect1 += wave(slot, phase(slot, 0), e);
        return;
    }
    const SINT32 prev = ch->op1fb;
    // The previous output bends the phase, and the mean of the last two outputs is passed on.
    const SINT32 cur = wave(slot, phase(slot, prev >> ch->feedback), e);
    ch->op1fb = cur;
    *ch->connect1 += (cur + prev) >> 1;
}

inline void carrier(OPLCH* ch, SINT32 m) {
    OPLSLOT* slot = ch->slot + 1;
    const SINT32 e = level(ch, slot, 1);
    if (e >= 0) {
        *ch->connect2 += wave(slot, phase(slot, m), e);
    }
}

inline void calcchannel(OPLGEN oplgen, OPLCH* ch) {
    advance(ch->slot);
    advance(ch->slot + 1);
    // Shared by all channels, so it is cleared for each one. It stays 0 when the modulator is
    // routed to the output, leaving the carrier unmodulated.
    oplgen->feedback2 = 0;
    modulator(ch);
    carrier(ch, oplgen->feedback2);
}

// A rhythm voice: its own envelope and a wave read at a fixed index.
inline void voice(OPLCH* ch, int s, UINT idx, SINT32* out) {
    OPLSLOT* slot = ch->slot + s;
    const SINT32 e = level(ch, slot, s);
    if (e >= 0) {
        *out += wave(slot, idx, e);
    }
}

UINT calcrhythm(OPLGEN oplgen) {
    UINT n = 0;
    // Feedback taps of the noise register, applied before the shift: bit 23 set here becomes the
    // new top bit 22.
    if (oplgen->noise & 1) {
        oplgen->noise ^= 0x800302;
    }
    oplgen->noise >>= 1;
    const UINT nz = (oplgen->noise & 1) ? 256 : 0;

    OPLCH* bd = oplgen->oplch + 6;
    if (bd->playing & 2) {
        n++;
        if (bd->algorithm == 0) {
            calcchannel(oplgen, bd);
        } else {
            // The modulator is not heard in this mode, so only its phase moves on.
            advance(bd->slot);
            advance(bd->slot + 1);
            carrier(bd, 0);
        }
    }

    OPLCH* c7 = oplgen->oplch + 7;
    OPLCH* c8 = oplgen->oplch + 8;
    // All four phases advance even for silent voices, because p and q shape the sound of others.
    advance(c7->slot);
    advance(c7->slot + 1);
    advance(c8->slot);
    advance(c8->slot + 1);
    const UINT p = phase(c7->slot, 0) & 1023;
    const UINT q = phase(c8->slot + 1, 0) & 1023;
    // One bit from the two phases picks between wave positions: p = 4 gives 1, while p = 0 with q
    // = 0 gives 0.
    const UINT h = ((((p >> 2) ^ (p >> 7)) | (p >> 3)) | ((q >> 3) ^ (q >> 5))) & 1;

    if (c7->playing & 1) {
        n++;
        // Voices on a first slot also use connect2, which always leads to outdc; connect1 may lead
        // to feedback2.
        voice(c7, 0, (h ? 716 : 51) + nz, c7->connect2);
    }
    if (c7->playing & 2) {
        n++;
        voice(c7, 1, ((p & 0x100) ? 512 : 256) + nz, c7->connect2);
    }
    if (c8->playing & 1) {
        n++;
        voice(c8, 0, phase(c8->slot, 0), c8->connect2);
    }
    if (c8->playing & 2) {
        n++;
        voice(c8, 1, h ? 768 : 256, c8->connect2);
    }
    return n;
}

// One internal sample into outdc.
inline void calcsample(OPLGEN oplgen) {
    oplgen->outdc = 0;
    UINT n = 0;
    // In rhythm mode the last three channels are left to calcrhythm, so they are not computed
    // twice.
    const UINT fm = (oplgen->rhythm & 0x20) ? 6 : OPLCH_MAX;
    for (UINT i = 0; i < fm; i++) {
        OPLCH* ch = oplgen->oplch + i;
        if (ch->playing) {
            calcchannel(oplgen, ch);
            n++;
        }
    }
    if (fm != OPLCH_MAX) {
        n += calcrhythm(oplgen);
    }
    oplgen->outdc >>= 5;
    // A count of 0 lets the next oplgen_getpcm call return without work.
    oplgen->playing = n;
}

} // namespace

void oplgen_getpcm(void* hdl, SINT32* pcm, UINT count) {
    OPLGEN oplgen = static_cast<OPLGEN>(hdl);
    const SINT32 calc1024 = oplgen->calc1024;
    // A calc1024 of 0 would keep the inner loop from ever ending. Returning leaves the buffer as
    // it is, since output is added to it.
    if (count == 0 || oplgen->playing == 0 || calc1024 <= 0) {
        return;
    }
    const SINT32 fmvol = oplcfg.fmvol;
    do {
        SINT32 s;
        // The last internal sample still covers a whole output sample, so no new one is computed.
        if (oplgen->calcremain >= FMDIV_ENT) {
            s = oplgen->outdc << FMDIV_BITS;
            oplgen->calcremain -= FMDIV_ENT;
        } else {
            // Begins with the unused part of the last internal sample. With calc1024 = 908 and
            // nothing left over, the weights are 908 and 116, and 792 remain for the next output.
            s = oplgen->outdc * oplgen->calcremain;
            SINT32 space = FMDIV_ENT - oplgen->calcremain;
            for (;;) {
                calcsample(oplgen);
                if (space > calc1024) {
                    s += oplgen->outdc * calc1024;
                    space -= calc1024;
                } else {
                    s += oplgen->outdc * space;
                    oplgen->calcremain = calc1024 - space;
                    break;
                }
            }
        }
        // The weights sum to 1024, so the shifts come to outdc x fmvol / 4096 overall.
        const SINT32 v = ((s >> 8) * fmvol) >> 14;
        pcm[0] += v;
        pcm[1] += v;
        pcm += 2;
    } while (--count);
}
