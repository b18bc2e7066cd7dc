// OPL2/Y8950 model, generation: operators, channels, rhythm, LFO and
// envelopes into one mono output, plus the Y8950's delta-T unit.
#include "sound/ymf/fmopl_local.h"

using namespace fmopl;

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

inline UINT32 vibrato_fc(const STEP& st, const OPL_CH* ch, SINT32* o) {
    const UINT32 bf = ch->block_fnum;
    *o = ymf::lfo_pm_table[st.lfo_pm + 16 * ((bf >> 7) & 7)];
    if (!*o) {
        return 0;
    }
    const UINT32 n = bf + (UINT32)*o;
    return st.fn_tab[n & 0x3ff] >> (7 - ((n >> 10) & 7));
}

void egstep(OPL_SLOT* s, UINT32 cnt) {
    using ymf::eg_inc;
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

// The envelope ticks and phase step of a channel's operators, after their
// outputs: no other operator reads them within the sample.
inline void finish(const STEP& st, OPL_CH* ch) {
    SINT32 o;
    const UINT32 fc = vibrato_fc(st, ch, &o);
    for (OPL_SLOT& s : ch->SLOT) {
        if (s.state != EG_OFF) {
            for (UINT t = 1; t <= st.ticks; t++) {
                egstep(&s, st.cnt0 + t);
            }
        }
        s.Cnt += (o && s.vib) ? fc * s.mul : s.Incr;
    }
}

inline UINT32 envelope(UINT32 am, const OPL_SLOT* s) {
    return (UINT32)s->volume + (UINT32)s->TLL + (am & s->AMmask);
}

// env is below ENV_QUIET and wave at most TL_TAB_LEN: within the padding.
inline SINT32 lookup(UINT32 env, UINT32 wave) {
    return tables.tl_tab[(env << 4) + wave];
}

inline SINT32 op_calc(UINT32 phase, UINT32 env, SINT32 pm, UINT32 wt) {
    const UINT32 idx = (((phase & ~0xffffu) + ((UINT32)pm << 16)) >> 16) & 0x3ff;
    return lookup(env, tables.sin_tab[wt + idx]);
}

// The feedback operator: its modulation is already scaled to the phase.
inline SINT32 op_calc1(UINT32 phase, UINT32 env, SINT32 pm, UINT32 wt) {
    const UINT32 idx = (((phase & ~0xffffu) + (UINT32)pm) >> 16) & 0x3ff;
    return lookup(env, tables.sin_tab[wt + idx]);
}

inline SINT32 operator_out(UINT32 am, const OPL_SLOT* s, SINT32 pm) {
    const UINT32 env = envelope(am, s);
    return (env < ENV_QUIET) ? op_calc(s->Cnt, env, pm, s->wavetable) : 0;
}

inline SINT32 feedback_op(UINT32 am, OPL_SLOT* s) {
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

// The FM channels one after the other: output, then envelope and phase.
inline SINT32 chan_calc_all(FM_OPL* c, const STEP& st, int count) {
    SINT32 out = 0;
    for (int n = 0; n < count; n++) {
        OPL_CH* ch = &c->P_CH[n];
        const SINT32 o1 = feedback_op(st.am, &ch->SLOT[0]);
        out += ch->SLOT[0].CON ? o1 + operator_out(st.am, &ch->SLOT[1], 0)
                               : operator_out(st.am, &ch->SLOT[1], o1);
        finish(st, ch);
    }
    return out;
}

// Channels 6-8 as bass drum, hi-hat, snare, tom and top cymbal; each result
// doubled.
SINT32 chan_calc_rhythm(FM_OPL* c, const STEP& st, UINT noise) {
    const UINT32 am = st.am;
    OPL_CH* c6 = &c->P_CH[6];
    OPL_CH* c7 = &c->P_CH[7];
    OPL_CH* c8 = &c->P_CH[8];
    SINT32 out = 0;

    // bass drum: operator 1 modulates only in FM connection
    OPL_SLOT* s = &c6->SLOT[0];
    const SINT32 o1 = feedback_op(am, s);
    const SINT32 pm = s->CON ? 0 : o1;
    s++;
    UINT32 env = envelope(am, s);
    if (env < ENV_QUIET) {
        out += op_calc(s->Cnt, env, pm, s->wavetable) * 2;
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
        out += op_calc(phase << 16, env, 0, s->wavetable) * 2;
    }
    // snare
    s = &c7->SLOT[1];
    env = envelope(am, s);
    if (env < ENV_QUIET) {
        UINT32 phase = ((a >> 24) & 1) ? 0x200 : 0x100;
        if (noise) {
            phase ^= 0x100;
        }
        out += op_calc(phase << 16, env, 0, s->wavetable) * 2;
    }
    // tom
    s = &c8->SLOT[0];
    env = envelope(am, s);
    if (env < ENV_QUIET) {
        out += op_calc(s->Cnt, env, 0, s->wavetable) * 2;
    }
    // top cymbal
    s = &c8->SLOT[1];
    env = envelope(am, s);
    if (env < ENV_QUIET) {
        const UINT32 phase = (r1 | r2) ? 0x300 : 0x100;
        out += op_calc(phase << 16, env, 0, s->wavetable) * 2;
    }
    finish(st, c6);
    finish(st, c7);
    finish(st, c8);
    return out;
}

void advance_noise(FM_OPL* c) {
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

void update(FM_OPL* c, SINT16* buffer, int length) {
    YM_DELTAT* const d = (c->type & OPL_TYPE_ADPCM) ? c->deltat : nullptr;
    for (int i = 0; i < length; i++) {
        c->lfo_am_cnt += c->lfo_am_inc;
        if (c->lfo_am_cnt >= (210u << 24)) {
            c->lfo_am_cnt -= 210u << 24;
        }
        c->LFO_AM = ymf::lfo_am_table[c->lfo_am_cnt >> 24] >> (c->lfo_am_depth ? 0 : 2);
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

        const bool rhythmmode = (c->rhythm & 0x20) != 0;
        SINT32 out = chan_calc_all(c, st, rhythmmode ? 6 : 9);
        if (rhythmmode) {
            out += chan_calc_rhythm(c, st, c->noise_rng & 1);
        }
        if (d) {
            for (auto& o : c->deltat_out) {
                o = 0;
            }
            if (d->portstate & 0x80) {
                YM_DELTAT_ADPCM_CALC(d);
            }
            // from the unit's 24-bit output range to the 16-bit mix
            out += c->deltat_out[0] >> 8;
        }
        buffer[i] = limit(out);
        advance_noise(c);
    }
}

} // namespace

void YM3812UpdateOne(FM_OPL* chip, SINT16* buffer, int length) { update(chip, buffer, length); }
void Y8950UpdateOne(FM_OPL* chip, SINT16* buffer, int length) { update(chip, buffer, length); }
