// OPL3 model, generation: operators, channels, rhythm, LFO, envelopes and the
// four outputs, one sample at a time.
#include "sound/ymf/ymf262_local.h"

using namespace ymf;

namespace {

// What every operator needs for one sample: the tremolo level, and for the
// envelope and phase steps that follow its output, the envelope ticks due.
struct STEP {
    UINT32 am;
    UINT32 cnt0;    // envelope counter before this sample
    UINT ticks;     // envelope ticks in this sample
    SINT32 lfo_pm;
    const UINT32* fn_tab;
};

// The vibrato step of a channel's operators this sample, 0 when none.
struct VIB {
    SINT32 o;
    UINT32 fc;
};

inline VIB vibrato(const STEP& st, const OPL3_CH* ch) {
    const UINT32 bf = ch->block_fnum;
    VIB v{lfo_pm_table[st.lfo_pm + 16 * ((bf >> 7) & 7)], 0};
    if (v.o) {
        const UINT32 n = bf + (UINT32)v.o;
        v.fc = st.fn_tab[n & 0x3ff] >> (7 - ((n >> 10) & 7));
    }
    return v;
}

void egstep(OPL3_SLOT* s, UINT32 cnt) {
    switch (s->state) {
    case EG_ATT:
        if (!(cnt & s->eg_m_ar)) {
            s->volume += (~s->volume * eg_inc[s->eg_sel_ar + ((cnt >> s->eg_sh_ar) & 7)]) >> 3;
            if (s->volume <= 0) {
                s->volume = 0;
                s->state = EG_DEC;
            }
        }
        break;
    case EG_DEC:
        if (!(cnt & s->eg_m_dr)) {
            s->volume += eg_inc[s->eg_sel_dr + ((cnt >> s->eg_sh_dr) & 7)];
            if ((UINT32)s->volume >= s->sl) {
                s->state = EG_SUS;
            }
        }
        break;
    case EG_SUS:
        if (!s->eg_type && !(cnt & s->eg_m_rr)) {
            s->volume += eg_inc[s->eg_sel_rr + ((cnt >> s->eg_sh_rr) & 7)];
            if (s->volume >= MAX_ATT_INDEX) {
                s->volume = MAX_ATT_INDEX;
            }
        }
        break;
    case EG_REL:
        if (!(cnt & s->eg_m_rr)) {
            s->volume += eg_inc[s->eg_sel_rr + ((cnt >> s->eg_sh_rr) & 7)];
            if (s->volume >= MAX_ATT_INDEX) {
                s->volume = MAX_ATT_INDEX;
                s->state = EG_OFF;
            }
        }
        break;
    default:
        break;
    }
}

// After an operator's output: its envelope ticks, then its phase step. No
// other operator reads these within the sample, so doing them here is the
// same as doing them after all outputs.
inline void finish(const STEP& st, const VIB& v, OPL3_SLOT* s) {
    for (UINT t = 1; t <= st.ticks; t++) {
        egstep(s, st.cnt0 + t);
    }
    s->Cnt += (v.o && s->vib) ? v.fc * s->mul : s->Incr;
}

inline UINT32 envelope(UINT32 am, const OPL3_SLOT* s) {
    return (UINT32)s->volume + (UINT32)s->TLL + (am & s->AMmask);
}

// env is below ENV_QUIET and wave at most TL_TAB_LEN: within the padding.
inline SINT32 lookup(UINT32 env, UINT32 wave) {
    return tables.tl_tab[(env << 4) + wave];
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

inline SINT32 operator_out(UINT32 am, const OPL3_SLOT* s, SINT32 pm) {
    const UINT32 env = envelope(am, s);
    return (env < ENV_QUIET) ? op_calc(s->Cnt, env, pm, s->wavetable) : 0;
}

inline SINT32 feedback_op(UINT32 am, OPL3_SLOT* s) {
    const UINT32 env = envelope(am, s);
    const SINT32 out = s->op1_out[0] + s->op1_out[1];
    s->op1_out[0] = s->op1_out[1];
    s->op1_out[1] = 0;
    if (env < ENV_QUIET) {
        const SINT32 pm = s->FB ? (SINT32)((UINT32)out << s->FB) : 0;
        s->op1_out[1] = op_calc1(s->Cnt, env, pm, s->wavetable);
    }
    return s->op1_out[1];
}

// The routing that the connection codes describe, worked out in locals:
// a two-operator channel, or a four-operator pair by (CON1 << 1) | CON2.
inline void chan_calc(OPL3* c, const STEP& st, UINT n) {
    const UINT32 am = st.am;
    OPL3_CH* ch = &c->P_CH[n];
    const SINT32 o1 = feedback_op(am, &ch->SLOT[0]);
    const SINT32 pm = ch->SLOT[0].CON ? 0 : o1;
    const SINT32 o2 = operator_out(am, &ch->SLOT[1], pm);
    c->chanout[n] += (ch->SLOT[0].CON ? o1 : 0) + o2;
    c->phase_modulation = pm;
    c->phase_modulation2 = 0;
    const VIB v = vibrato(st, ch);
    finish(st, v, &ch->SLOT[0]);
    finish(st, v, &ch->SLOT[1]);
}

inline void chan_calc_pair(OPL3* c, const STEP& st, UINT n) {
    const UINT32 am = st.am;
    OPL3_CH* p = &c->P_CH[n];
    OPL3_CH* q = &c->P_CH[n + 3];
    const SINT32 o1 = feedback_op(am, &p->SLOT[0]);
    SINT32 first = 0;
    SINT32 second = 0;
    switch ((p->SLOT[0].CON << 1) | q->SLOT[0].CON) {
    case 0: {
        const SINT32 o2 = operator_out(am, &p->SLOT[1], o1);
        const SINT32 o3 = operator_out(am, &q->SLOT[0], o2);
        second = operator_out(am, &q->SLOT[1], o3);
        break;
    }
    case 1: {
        first = operator_out(am, &p->SLOT[1], o1);
        const SINT32 o3 = operator_out(am, &q->SLOT[0], 0);
        second = operator_out(am, &q->SLOT[1], o3);
        break;
    }
    case 2: {
        first = o1;
        const SINT32 o2 = operator_out(am, &p->SLOT[1], 0);
        const SINT32 o3 = operator_out(am, &q->SLOT[0], o2);
        second = operator_out(am, &q->SLOT[1], o3);
        break;
    }
    default: {
        first = o1;
        const SINT32 o2 = operator_out(am, &p->SLOT[1], 0);
        second = operator_out(am, &q->SLOT[0], o2) + operator_out(am, &q->SLOT[1], 0);
        break;
    }
    }
    c->chanout[n] += first;
    c->chanout[n + 3] += second;
    // the partner's own F-number still drives its operators' vibrato
    const VIB vp = vibrato(st, p);
    const VIB vq = vibrato(st, q);
    finish(st, vp, &p->SLOT[0]);
    finish(st, vp, &p->SLOT[1]);
    finish(st, vq, &q->SLOT[0]);
    finish(st, vq, &q->SLOT[1]);
}

void chan_calc_rhythm(OPL3* c, const STEP& st, UINT noise) {
    const UINT32 am = st.am;
    OPL3_CH* c6 = &c->P_CH[6];
    OPL3_CH* c7 = &c->P_CH[7];
    OPL3_CH* c8 = &c->P_CH[8];

    // bass drum: operator 1 modulates only in FM connection
    OPL3_SLOT* s = &c6->SLOT[0];
    const SINT32 o1 = feedback_op(am, s);
    const SINT32 pm = s->CON ? 0 : o1;
    s++;
    UINT32 env = envelope(am, s);
    if (env < ENV_QUIET) {
        c->chanout[6] += op_calc(s->Cnt, env, pm, s->wavetable) * 2;
    }

    const UINT32 a = c7->SLOT[0].Cnt;
    const UINT32 b = c8->SLOT[1].Cnt;
    const UINT r1 = (((a >> 18) ^ (a >> 23)) | (a >> 19)) & 1;
    const UINT r2 = ((b >> 21) ^ (b >> 19)) & 1;

    // hi-hat
    s = &c7->SLOT[0];
    env = envelope(am, s);
    if (env < ENV_QUIET) {
        UINT32 phase = (r1 | r2) ? 0x234 : 0xd0;
        if (noise) {
            phase = (phase & 0x200) ? 0x2d0 : 0x34;
        }
        c->chanout[7] += op_calc(phase << 16, env, 0, s->wavetable) * 2;
    }
    // snare
    s = &c7->SLOT[1];
    env = envelope(am, s);
    if (env < ENV_QUIET) {
        UINT32 phase = ((a >> 24) & 1) ? 0x200 : 0x100;
        if (noise) {
            phase ^= 0x100;
        }
        c->chanout[7] += op_calc(phase << 16, env, 0, s->wavetable) * 2;
    }
    // tom
    s = &c8->SLOT[0];
    env = envelope(am, s);
    if (env < ENV_QUIET) {
        c->chanout[8] += op_calc(s->Cnt, env, 0, s->wavetable) * 2;
    }
    // top cymbal
    s = &c8->SLOT[1];
    env = envelope(am, s);
    if (env < ENV_QUIET) {
        const UINT32 phase = (r1 | r2) ? 0x300 : 0x100;
        c->chanout[8] += op_calc(phase << 16, env, 0, s->wavetable) * 2;
    }
    for (OPL3_CH* ch : {c6, c7, c8}) {
        const VIB v = vibrato(st, ch);
        finish(st, v, &ch->SLOT[0]);
        finish(st, v, &ch->SLOT[1]);
    }
}

inline bool fourop(const OPL3* c, UINT ch) {
    return (c->OPL3_mode & 1) && c->P_CH[ch].extended;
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
    OPL3* c = &inst->chip;
    const bool rhythmmode = (c->rhythm & 0x20) != 0;

    for (int i = 0; i < length; i++) {
        c->lfo_am_cnt += c->lfo_am_inc;
        if (c->lfo_am_cnt >= (210u << 24)) {
            c->lfo_am_cnt -= 210u << 24;
        }
        c->LFO_AM = lfo_am_table[c->lfo_am_cnt >> 24] >> (c->lfo_am_depth ? 0 : 2);
        c->lfo_pm_cnt += c->lfo_pm_inc;
        c->LFO_PM = (SINT32)(((c->lfo_pm_cnt >> 24) & 7) | c->lfo_pm_depth_range);

        STEP st;
        st.am = c->LFO_AM;
        st.lfo_pm = c->LFO_PM;
        st.fn_tab = c->fn_tab;
        st.cnt0 = c->eg_cnt;
        st.ticks = 0;
        c->eg_timer += c->eg_timer_add;
        while (c->eg_timer >= c->eg_timer_overflow) {
            c->eg_timer -= c->eg_timer_overflow;
            st.ticks++;
        }
        c->eg_cnt += st.ticks;

        for (auto& o : c->chanout) {
            o = 0;
        }
        for (UINT base = 0; base < 18; base += 9) {
            for (UINT k = base; k < base + 3; k++) {
                if (fourop(c, k)) {
                    chan_calc_pair(c, st, k);
                } else {
                    chan_calc(c, st, k);
                    chan_calc(c, st, k + 3);
                }
            }
            if (base == 0 && rhythmmode) {
                chan_calc_rhythm(c, st, c->noise_rng & 1);
            } else {
                chan_calc(c, st, base + 6);
                chan_calc(c, st, base + 7);
                chan_calc(c, st, base + 8);
            }
        }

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
        advance_noise(c);
    }
}
