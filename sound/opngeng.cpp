// FM generator: the internal-rate channel computation and the resampler.
#include "sound/opngen.h"

namespace {

inline void envstep(OPNCH* ch, OPNSLOT* slot, int s) {
    slot->env_cnt += slot->env_inc;
    if (slot->env_cnt < slot->env_end) {
        return;
    }
    switch (slot->env_mode) {
    case EM_ATTACK:
        slot->env_mode = EM_DECAY1;
        slot->env_cnt = ENV_DECAY_START;
        slot->env_end = slot->decaylevel;
        slot->env_inc = slot->env_inc_decay1;
        break;

    case EM_DECAY1:
        slot->env_mode = EM_DECAY2;
        slot->env_cnt = slot->decaylevel;
        slot->env_end = ENV_OFF;
        slot->env_inc = slot->env_inc_decay2;
        break;

    case EM_RELEASE:
        slot->env_mode = EM_OFF;
        [[fallthrough]];
    case EM_DECAY2:
        slot->env_cnt = ENV_OFF;
        slot->env_end = ENV_OFF + 1;
        slot->env_inc = 0;
        ch->playing &= (UINT8)~(1 << s);
        break;

    default:
        break;
    }
}

inline SINT32 opout(const OPNSLOT* slot, SINT32 e, SINT32 m) {
    const UINT idx = (((UINT32)slot->freq_cnt + (UINT32)m) >> 11) & 1023;
    return (opncfg.sintable[idx] * opncfg.envtable[e]) >> 6;
}

inline void calcratechannel(OPNGEN opngen, OPNCH* ch) {
    opngen->feedback2 = 0;
    opngen->feedback3 = 0;
    opngen->feedback4 = 0;

    // slot 1 with its self-feedback
    OPNSLOT* slot = ch->slot;
    slot->freq_cnt = (SINT32)((UINT32)slot->freq_cnt + (UINT32)slot->freq_inc);
    envstep(ch, slot, 0);
    SINT32 e = slot->totallevel - opncfg.envcurve[slot->env_cnt >> 16];
    if (e >= 0) {
        SINT32 v;
        if (ch->feedback) {
            const SINT32 prev = ch->op1fb;
            const SINT32 cur = opout(slot, e, prev >> ch->feedback);
            ch->op1fb = cur;
            v = (cur + prev) >> 1;
        } else {
            v = opout(slot, e, 0);
        }
        if (ch->connect1) {
            *ch->connect1 += v;
        } else {
            opngen->feedback2 = v;
            opngen->feedback3 = v;
            opngen->feedback4 = v;
        }
    }

    // slot 2
    slot = ch->slot + 1;
    slot->freq_cnt = (SINT32)((UINT32)slot->freq_cnt + (UINT32)slot->freq_inc);
    envstep(ch, slot, 1);
    e = slot->totallevel - opncfg.envcurve[slot->env_cnt >> 16];
    if (e >= 0) {
        *ch->connect2 += opout(slot, e, opngen->feedback2);
    }

    // slot 3
    slot = ch->slot + 2;
    slot->freq_cnt = (SINT32)((UINT32)slot->freq_cnt + (UINT32)slot->freq_inc);
    envstep(ch, slot, 2);
    e = slot->totallevel - opncfg.envcurve[slot->env_cnt >> 16];
    if (e >= 0) {
        *ch->connect3 += opout(slot, e, opngen->feedback3);
    }

    // slot 4
    slot = ch->slot + 3;
    slot->freq_cnt = (SINT32)((UINT32)slot->freq_cnt + (UINT32)slot->freq_inc);
    envstep(ch, slot, 3);
    e = slot->totallevel - opncfg.envcurve[slot->env_cnt >> 16];
    if (e >= 0) {
        *ch->connect4 += opout(slot, e, opngen->feedback4);
    }
}

// One internal sample of every sounding channel into outdl/outdc/outdr.
inline void calcinternal(OPNGEN opngen) {
    opngen->outdl = 0;
    opngen->outdc = 0;
    opngen->outdr = 0;
    UINT playing = 0;
    const UINT chs = opngen->playchannels < (UINT)OPNCH_MAX ? opngen->playchannels : (UINT)OPNCH_MAX;
    OPNCH* ch = opngen->opnch;
    for (UINT i = 0; i < chs; i++, ch++) {
        if (ch->playing & ch->outslot) {
            calcratechannel(opngen, ch);
            playing++;
        }
    }
    opngen->playing = playing;
}

inline void applyvr(OPNGEN opngen) {
    const SINT64 l = opngen->outdl;
    const SINT64 r = opngen->outdr;
    opngen->outdl = (SINT32)(l + ((opncfg.vr_l * l) >> 7) + ((opncfg.vr_r * r) >> 5));
    opngen->outdr = (SINT32)(r + ((opncfg.vr_r * r) >> 7) + ((opncfg.vr_l * l) >> 5));
}

template <bool VR>
void getpcm(OPNGEN opngen, SINT32* pcm, UINT count) {
    if (count == 0 || opngen->playing == 0) {
        return;
    }
    const SINT32 calc1024 = opncfg.calc1024;
    const SINT64 fmvol = opncfg.fmvol;
    const bool vr = VR && opncfg.vr_en;
    SINT32 calcremain = opngen->calcremain;
    do {
        SINT64 l;
        SINT64 r;
        if (calcremain >= FMDIV_ENT) {
            l = (SINT64)opngen->outdl << FMDIV_BITS;
            r = (SINT64)opngen->outdr << FMDIV_BITS;
            calcremain -= FMDIV_ENT;
        } else {
            l = (SINT64)opngen->outdl * calcremain;
            r = (SINT64)opngen->outdr * calcremain;
            SINT32 space = FMDIV_ENT - calcremain;
            while (true) {
                calcinternal(opngen);
                if (vr) {
                    applyvr(opngen);
                }
                opngen->outdl = (opngen->outdl + opngen->outdc) >> FMVOL_SFTBIT;
                opngen->outdr = (opngen->outdr + opngen->outdc) >> FMVOL_SFTBIT;
                if (space > calc1024) {
                    l += (SINT64)opngen->outdl * calc1024;
                    r += (SINT64)opngen->outdr * calc1024;
                    space -= calc1024;
                } else {
                    l += (SINT64)opngen->outdl * space;
                    r += (SINT64)opngen->outdr * space;
                    calcremain = calc1024 - space;
                    break;
                }
            }
        }
        pcm[0] += (SINT32)(((l >> 8) * fmvol) >> 14);
        pcm[1] += (SINT32)(((r >> 8) * fmvol) >> 14);
        pcm += 2;
    } while (--count);
    opngen->calcremain = calcremain;
}

} // namespace

void opngen_getpcm(void* hdl, SINT32* pcm, UINT count) {
    getpcm<false>(static_cast<OPNGEN>(hdl), pcm, count);
}

void opngen_getpcmvr(void* hdl, SINT32* pcm, UINT count) {
    getpcm<true>(static_cast<OPNGEN>(hdl), pcm, count);
}
