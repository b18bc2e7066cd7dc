// FM generator: the internal-rate channel computation and the resampler.
#include "sound/opngen.h"
#include "sound/opngen_slot.h"

namespace {

inline void envstep(OPNCH* ch, OPNSLOT* slot, int s) {
    fmslot_envstep(ch, slot, s, [](const OPNSLOT* sl) { return sl->env_inc_decay2; });
}

inline SINT32 opout(const OPNSLOT* slot, SINT32 e, SINT32 m) {
    const UINT idx = (((UINT32)slot->freq_cnt + (UINT32)m) >> 11) & 1023;
    return (opncfg.sintable[idx] * opncfg.envtable[e]) >> 6;
}

// Advances one slot and returns its output for the modulation input m
// (0 when its level is below audibility this sample).
inline SINT32 slotout(OPNCH* ch, OPNSLOT* slot, int s, SINT32 m) {
    slot->freq_cnt = (SINT32)((UINT32)slot->freq_cnt + (UINT32)slot->freq_inc);
    envstep(ch, slot, s);
    const SINT32 e = slot->totallevel - opncfg.envcurve[slot->env_cnt >> 16];
    return (e >= 0) ? opout(slot, e, m) : 0;
}

// Slot 1 with its self-feedback; keeps op1fb when it is inaudible.
inline SINT32 slot1out(OPNCH* ch) {
    OPNSLOT* slot = ch->slot;
    slot->freq_cnt = (SINT32)((UINT32)slot->freq_cnt + (UINT32)slot->freq_inc);
    envstep(ch, slot, 0);
    const SINT32 e = slot->totallevel - opncfg.envcurve[slot->env_cnt >> 16];
    if (e < 0) {
        return 0;
    }
    if (!ch->feedback) {
        return opout(slot, e, 0);
    }
    const SINT32 prev = ch->op1fb;
    const SINT32 cur = opout(slot, e, prev >> ch->feedback);
    ch->op1fb = cur;
    return (cur + prev) >> 1;
}

// One internal sample of one channel: the output of its carriers. The
// connections are those that set_algorithm records in connect1..connect4.
template <int ALG>
inline SINT32 calcratechannel(OPNCH* ch) {
    OPNSLOT* const sl = ch->slot;
    const SINT32 o1 = slot1out(ch);
    if constexpr (ALG == 0) {
        const SINT32 o2 = slotout(ch, sl + 1, 1, o1);
        const SINT32 o3 = slotout(ch, sl + 2, 2, o2);
        return slotout(ch, sl + 3, 3, o3);
    } else if constexpr (ALG == 1) {
        const SINT32 o2 = slotout(ch, sl + 1, 1, 0);
        const SINT32 o3 = slotout(ch, sl + 2, 2, o1 + o2);
        return slotout(ch, sl + 3, 3, o3);
    } else if constexpr (ALG == 2) {
        const SINT32 o2 = slotout(ch, sl + 1, 1, 0);
        const SINT32 o3 = slotout(ch, sl + 2, 2, o2);
        return slotout(ch, sl + 3, 3, o1 + o3);
    } else if constexpr (ALG == 3) {
        const SINT32 o2 = slotout(ch, sl + 1, 1, o1);
        const SINT32 o3 = slotout(ch, sl + 2, 2, 0);
        return slotout(ch, sl + 3, 3, o2 + o3);
    } else if constexpr (ALG == 4) {
        const SINT32 o2 = slotout(ch, sl + 1, 1, o1);
        const SINT32 o3 = slotout(ch, sl + 2, 2, 0);
        return o2 + slotout(ch, sl + 3, 3, o3);
    } else if constexpr (ALG == 5) {
        const SINT32 o2 = slotout(ch, sl + 1, 1, o1);
        const SINT32 o3 = slotout(ch, sl + 2, 2, o1);
        return o2 + o3 + slotout(ch, sl + 3, 3, o1);
    } else if constexpr (ALG == 6) {
        const SINT32 o2 = slotout(ch, sl + 1, 1, o1);
        const SINT32 o3 = slotout(ch, sl + 2, 2, 0);
        return o2 + o3 + slotout(ch, sl + 3, 3, 0);
    } else {
        const SINT32 o2 = slotout(ch, sl + 1, 1, 0);
        const SINT32 o3 = slotout(ch, sl + 2, 2, 0);
        return o1 + o2 + o3 + slotout(ch, sl + 3, 3, 0);
    }
}

// n internal samples of one channel added into out; true when the channel
// still sounded at the last of them. A channel whose carriers fell silent
// stays silent until the next key on, which cannot happen inside a fill.
template <int ALG>
bool calcblock(OPNCH* ch, SINT32* __restrict out, UINT n) {
    for (UINT k = 0; k < n; k++) {
        if (!(ch->playing & ch->outslot)) {
            return false;
        }
        out[k] += calcratechannel<ALG>(ch);
    }
    return true;
}

using CALCBLOCK = bool (*)(OPNCH*, SINT32*, UINT);
constexpr CALCBLOCK calcblocks[8] = {calcblock<0>, calcblock<1>, calcblock<2>, calcblock<3>,
                                     calcblock<4>, calcblock<5>, calcblock<6>, calcblock<7>};

constexpr UINT BLOCK = 128;

// Internal samples computed ahead of the resampler: exactly those it consumes.
struct Block {
    SINT32 l[BLOCK];
    SINT32 c[BLOCK];
    SINT32 r[BLOCK];
};

// Computes n internal samples of every sounding channel; leaves the combined
// left and right values ((side + centre) >> 4) in b.l and b.r.
template <bool VR>
void calcinternal(OPNGEN opngen, Block& b, UINT n) {
    for (UINT k = 0; k < n; k++) {
        b.l[k] = 0;
        b.c[k] = 0;
        b.r[k] = 0;
    }
    UINT playing = 0;
    const UINT chs = opngen->playchannels < (UINT)OPNCH_MAX ? opngen->playchannels : (UINT)OPNCH_MAX;
    OPNCH* ch = opngen->opnch;
    for (UINT i = 0; i < chs; i++, ch++) {
        if (!(ch->playing & ch->outslot)) {
            continue;
        }
        SINT32* out = b.c;
        if (ch->connect4 == &opngen->outdl) {
            out = b.l;
        } else if (ch->connect4 == &opngen->outdr) {
            out = b.r;
        }
        if (calcblocks[ch->algorithm & 7](ch, out, n)) {
            playing++;
        }
    }
    opngen->playing = playing;

    const bool vr = VR && opncfg.vr_en;
    for (UINT k = 0; k < n; k++) {
        SINT32 l = b.l[k];
        SINT32 r = b.r[k];
        if (vr) {
            const SINT64 l64 = l;
            const SINT64 r64 = r;
            l = (SINT32)(l64 + ((opncfg.vr_l * l64) >> 7) + ((opncfg.vr_r * r64) >> 5));
            r = (SINT32)(r64 + ((opncfg.vr_r * r64) >> 7) + ((opncfg.vr_l * l64) >> 5));
        }
        b.l[k] = (l + b.c[k]) >> FMVOL_SFTBIT;
        b.r[k] = (r + b.c[k]) >> FMVOL_SFTBIT;
    }
}

// Internal samples the next output sample needs at the resampler position cr.
inline UINT needed(SINT32& cr, SINT32 calc1024) {
    if (cr >= FMDIV_ENT) {
        cr -= FMDIV_ENT;
        return 0;
    }
    SINT32 space = FMDIV_ENT - cr;
    UINT k = 1;
    while (space > calc1024) {
        space -= calc1024;
        k++;
    }
    cr = calc1024 - space;
    return k;
}

template <bool VR>
void getpcm(OPNGEN opngen, SINT32* pcm, UINT count) {
    const SINT32 calc1024 = opncfg.calc1024;
    if (count == 0 || opngen->playing == 0 || calc1024 <= 0) {
        return;
    }
    const SINT64 fmvol = opncfg.fmvol;
    Block b;
    SINT32 calcremain = opngen->calcremain;
    while (count) {
        // the outputs whose internal samples fit into one block
        UINT nout = 0;
        UINT nint = 0;
        SINT32 cr = calcremain;
        while (nout < count) {
            SINT32 next = cr;
            const UINT k = needed(next, calc1024);
            if (nint + k > BLOCK) {
                break;
            }
            nint += k;
            cr = next;
            nout++;
        }
        if (nint) {
            calcinternal<VR>(opngen, b, nint);
        }

        UINT j = 0;
        SINT32 outdl = opngen->outdl;
        SINT32 outdr = opngen->outdr;
        for (UINT i = 0; i < nout; i++) {
            SINT64 l;
            SINT64 r;
            if (calcremain >= FMDIV_ENT) {
                l = (SINT64)outdl << FMDIV_BITS;
                r = (SINT64)outdr << FMDIV_BITS;
                calcremain -= FMDIV_ENT;
            } else {
                l = (SINT64)outdl * calcremain;
                r = (SINT64)outdr * calcremain;
                SINT32 space = FMDIV_ENT - calcremain;
                while (true) {
                    outdl = b.l[j];
                    outdr = b.r[j];
                    j++;
                    if (space > calc1024) {
                        l += (SINT64)outdl * calc1024;
                        r += (SINT64)outdr * calc1024;
                        space -= calc1024;
                    } else {
                        l += (SINT64)outdl * space;
                        r += (SINT64)outdr * space;
                        calcremain = calc1024 - space;
                        break;
                    }
                }
            }
            pcm[0] += (SINT32)(((l >> 8) * fmvol) >> 14);
            pcm[1] += (SINT32)(((r >> 8) * fmvol) >> 14);
            pcm += 2;
        }
        opngen->outdl = outdl;
        opngen->outdr = outdr;
        count -= nout;
    }
    opngen->calcremain = calcremain;
}

} // namespace

void opngen_getpcm(void* hdl, SINT32* pcm, UINT count) {
    getpcm<false>(static_cast<OPNGEN>(hdl), pcm, count);
}

void opngen_getpcmvr(void* hdl, SINT32* pcm, UINT count) {
    getpcm<true>(static_cast<OPNGEN>(hdl), pcm, count);
}
