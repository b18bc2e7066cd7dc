// OPL3 model, generation: operators, channels, rhythm, LFO, envelopes and the
// four outputs, one sample at a time.
#include "sound/ymf/ymf262_local.h"

using namespace ymf;

namespace {

struct RUN {
    OPL3* c;
    SINT32* tg[TARGET_CHANOUT + 18];   // routing codes to this call's cells
    SINT32 sink;
};

inline UINT32 envelope(const OPL3* c, const OPL3_SLOT* s) {
    return (UINT32)s->volume + (UINT32)s->TLL + (c->LFO_AM & s->AMmask);
}

inline SINT32 lookup(UINT32 env, UINT32 wave) {
    const UINT32 p = (env << 4) + wave;
    return (p < (UINT32)TL_TAB_LEN) ? tables.tl_tab[p] : 0;
}

// A modulated operator: pm is in table steps.
inline SINT32 op_calc(UINT32 phase, UINT32 env, SINT32 pm, UINT32 wt) {
    const UINT32 idx = (((phase & ~0xffffu) + ((UINT32)pm << 16)) >> 16) & 0x3ff;
    return lookup(env, tables.sin_tab[wt + idx]);
}

// The feedback operator: its modulation is already scaled to the phase.
inline SINT32 op_calc1(UINT32 phase, UINT32 env, SINT32 pm, UINT32 wt) {
    const UINT32 idx = (((phase & ~0xffffu) + (UINT32)pm) >> 16) & 0x3ff;
    return lookup(env, tables.sin_tab[wt + idx]);
}

inline SINT32 feedback_op(const OPL3* c, OPL3_SLOT* s) {
    const UINT32 env = envelope(c, s);
    const SINT32 out = s->op1_out[0] + s->op1_out[1];
    s->op1_out[0] = s->op1_out[1];
    s->op1_out[1] = 0;
    if (env < ENV_QUIET) {
        const SINT32 pm = s->FB ? (SINT32)((UINT32)out << s->FB) : 0;
        s->op1_out[1] = op_calc1(s->Cnt, env, pm, s->wavetable);
    }
    return s->op1_out[1];
}

inline void chan_calc(RUN& r, OPL3_CH* ch) {
    OPL3* c = r.c;
    c->phase_modulation = 0;
    c->phase_modulation2 = 0;
    OPL3_SLOT* s = &ch->SLOT[0];
    *r.tg[s->connect] += feedback_op(c, s);
    s++;
    const UINT32 env = envelope(c, s);
    if (env < ENV_QUIET) {
        *r.tg[s->connect] += op_calc(s->Cnt, env, c->phase_modulation, s->wavetable);
    }
}

// Operators 3 and 4 of a four-operator channel.
inline void chan_calc_ext(RUN& r, OPL3_CH* ch) {
    OPL3* c = r.c;
    c->phase_modulation = 0;
    OPL3_SLOT* s = &ch->SLOT[0];
    UINT32 env = envelope(c, s);
    if (env < ENV_QUIET) {
        *r.tg[s->connect] += op_calc(s->Cnt, env, c->phase_modulation2, s->wavetable);
    }
    s++;
    env = envelope(c, s);
    if (env < ENV_QUIET) {
        *r.tg[s->connect] += op_calc(s->Cnt, env, c->phase_modulation, s->wavetable);
    }
}

void chan_calc_rhythm(OPL3* c, UINT noise) {
    OPL3_CH* c6 = &c->P_CH[6];
    OPL3_CH* c7 = &c->P_CH[7];
    OPL3_CH* c8 = &c->P_CH[8];

    // bass drum: operator 1 modulates only in FM connection
    OPL3_SLOT* s = &c6->SLOT[0];
    const SINT32 o1 = feedback_op(c, s);
    const SINT32 pm = s->CON ? 0 : o1;
    s++;
    UINT32 env = envelope(c, s);
    if (env < ENV_QUIET) {
        c->chanout[6] += op_calc(s->Cnt, env, pm, s->wavetable) * 2;
    }

    const UINT32 a = c7->SLOT[0].Cnt;
    const UINT32 b = c8->SLOT[1].Cnt;
    const UINT r1 = (((a >> 18) ^ (a >> 23)) | (a >> 19)) & 1;
    const UINT r2 = ((b >> 21) ^ (b >> 19)) & 1;

    // hi-hat
    s = &c7->SLOT[0];
    env = envelope(c, s);
    if (env < ENV_QUIET) {
        UINT32 phase = (r1 | r2) ? 0x234 : 0xd0;
        if (noise) {
            phase = (phase & 0x200) ? 0x2d0 : 0x34;
        }
        c->chanout[7] += op_calc(phase << 16, env, 0, s->wavetable) * 2;
    }
    // snare
    s = &c7->SLOT[1];
    env = envelope(c, s);
    if (env < ENV_QUIET) {
        UINT32 phase = ((a >> 24) & 1) ? 0x200 : 0x100;
        if (noise) {
            phase ^= 0x100;
        }
        c->chanout[7] += op_calc(phase << 16, env, 0, s->wavetable) * 2;
    }
    // tom
    s = &c8->SLOT[0];
    env = envelope(c, s);
    if (env < ENV_QUIET) {
        c->chanout[8] += op_calc(s->Cnt, env, 0, s->wavetable) * 2;
    }
    // top cymbal
    s = &c8->SLOT[1];
    env = envelope(c, s);
    if (env < ENV_QUIET) {
        const UINT32 phase = (r1 | r2) ? 0x300 : 0x100;
        c->chanout[8] += op_calc(phase << 16, env, 0, s->wavetable) * 2;
    }
}

inline bool fourop(const OPL3* c, UINT ch) {
    return (c->OPL3_mode & 1) && c->P_CH[ch].extended;
}

void advance_eg(OPL3* c) {
    c->eg_timer += c->eg_timer_add;
    while (c->eg_timer >= c->eg_timer_overflow) {
        c->eg_timer -= c->eg_timer_overflow;
        c->eg_cnt++;
        const UINT32 cnt = c->eg_cnt;
        for (auto& ch : c->P_CH) {
            for (auto& s : ch.SLOT) {
                switch (s.state) {
                case EG_ATT:
                    if (!(cnt & s.eg_m_ar)) {
                        s.volume += (~s.volume * eg_inc[s.eg_sel_ar + ((cnt >> s.eg_sh_ar) & 7)]) >> 3;
                        if (s.volume <= 0) {
                            s.volume = 0;
                            s.state = EG_DEC;
                        }
                    }
                    break;
                case EG_DEC:
                    if (!(cnt & s.eg_m_dr)) {
                        s.volume += eg_inc[s.eg_sel_dr + ((cnt >> s.eg_sh_dr) & 7)];
                        if ((UINT32)s.volume >= s.sl) {
                            s.state = EG_SUS;
                        }
                    }
                    break;
                case EG_SUS:
                    if (!s.eg_type && !(cnt & s.eg_m_rr)) {
                        s.volume += eg_inc[s.eg_sel_rr + ((cnt >> s.eg_sh_rr) & 7)];
                        if (s.volume >= MAX_ATT_INDEX) {
                            s.volume = MAX_ATT_INDEX;
                        }
                    }
                    break;
                case EG_REL:
                    if (!(cnt & s.eg_m_rr)) {
                        s.volume += eg_inc[s.eg_sel_rr + ((cnt >> s.eg_sh_rr) & 7)];
                        if (s.volume >= MAX_ATT_INDEX) {
                            s.volume = MAX_ATT_INDEX;
                            s.state = EG_OFF;
                        }
                    }
                    break;
                default:
                    break;
                }
            }
        }
    }
}

void advance_phase(OPL3* c) {
    for (auto& ch : c->P_CH) {
        const UINT32 bf = ch.block_fnum;
        for (auto& s : ch.SLOT) {
            if (s.vib) {
                const SINT32 o = lfo_pm_table[c->LFO_PM + 16 * ((bf >> 7) & 7)];
                if (o) {
                    const UINT32 v = bf + (UINT32)o;
                    const UINT block = (v >> 10) & 7;
                    s.Cnt += (c->fn_tab[v & 0x3ff] >> (7 - block)) * s.mul;
                    continue;
                }
            }
            s.Cnt += s.Incr;
        }
    }
}

void advance_noise(OPL3* c) {
    c->noise_p += c->noise_f;
    UINT i = c->noise_p >> 16;
    c->noise_p &= 0xffff;
    while (i--) {
        if (c->noise_rng & 1) {
            c->noise_rng ^= 0x800302;
        }
        c->noise_rng >>= 1;
    }
}

inline SINT16 limit(SINT32 v) {
    return (SINT16)((v > 32767) ? 32767 : (v < -32768) ? -32768 : v);
}

} // namespace

void YMF262UpdateOne(Instance* inst, SINT16** buffers, int length) {
    RUN r;
    r.c = &inst->chip;
    OPL3* c = r.c;
    r.sink = 0;
    r.tg[TARGET_NONE] = &r.sink;
    r.tg[TARGET_PM] = &c->phase_modulation;
    r.tg[TARGET_PM2] = &c->phase_modulation2;
    for (int i = 0; i < 18; i++) {
        r.tg[TARGET_CHANOUT + i] = &c->chanout[i];
    }
    const bool rhythmmode = (c->rhythm & 0x20) != 0;

    for (int i = 0; i < length; i++) {
        c->lfo_am_cnt += c->lfo_am_inc;
        if (c->lfo_am_cnt >= (210u << 24)) {
            c->lfo_am_cnt -= 210u << 24;
        }
        c->LFO_AM = lfo_am_table[c->lfo_am_cnt >> 24] >> (c->lfo_am_depth ? 0 : 2);
        c->lfo_pm_cnt += c->lfo_pm_inc;
        c->LFO_PM = (SINT32)(((c->lfo_pm_cnt >> 24) & 7) | c->lfo_pm_depth_range);

        for (auto& o : c->chanout) {
            o = 0;
        }
        for (UINT k = 0; k < 3; k++) {
            chan_calc(r, &c->P_CH[k]);
            if (fourop(c, k)) {
                chan_calc_ext(r, &c->P_CH[k + 3]);
            } else {
                chan_calc(r, &c->P_CH[k + 3]);
            }
        }
        if (rhythmmode) {
            chan_calc_rhythm(c, c->noise_rng & 1);
        } else {
            chan_calc(r, &c->P_CH[6]);
            chan_calc(r, &c->P_CH[7]);
            chan_calc(r, &c->P_CH[8]);
        }
        for (UINT k = 9; k < 12; k++) {
            chan_calc(r, &c->P_CH[k]);
            if (fourop(c, k)) {
                chan_calc_ext(r, &c->P_CH[k + 3]);
            } else {
                chan_calc(r, &c->P_CH[k + 3]);
            }
        }
        chan_calc(r, &c->P_CH[15]);
        chan_calc(r, &c->P_CH[16]);
        chan_calc(r, &c->P_CH[17]);

        SINT32 out[4] = {0, 0, 0, 0};
        for (int ch = 0; ch < 18; ch++) {
            const UINT32 v = (UINT32)c->chanout[ch];
            out[0] += (SINT32)(v & c->pan[ch * 4]);
            out[1] += (SINT32)(v & c->pan[ch * 4 + 1]);
            out[2] += (SINT32)(v & c->pan[ch * 4 + 2]);
            out[3] += (SINT32)(v & c->pan[ch * 4 + 3]);
        }
        for (int b = 0; b < 4; b++) {
            buffers[b][i] = limit(out[b]);
        }

        advance_eg(c);
        advance_phase(c);
        advance_noise(c);
    }
}
