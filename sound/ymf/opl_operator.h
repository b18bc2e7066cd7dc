// Operator logic of the OPL family, shared by the OPL2/Y8950 and OPL3
// models: envelope rates, key on and off, register decoding, status flags,
// envelope steps, operator outputs, rhythm and noise. Each model keeps its own slot, channel and chip records
// (the OPL3 record is file format) and its own level table, whose length sets
// the level at which an operator falls silent.
#pragma once

#include <array>

#include "common/vq7types.h"

namespace ymf {

constexpr int MAX_ATT_INDEX = 511;

enum { EG_OFF = 0, EG_REL = 1, EG_SUS = 2, EG_DEC = 3, EG_ATT = 4 };

extern const UINT8 mul_tab[16];
extern const UINT8 ksl_tab[128];
extern const UINT32 sl_tab[16];
extern const UINT8 eg_inc[15 * 8];
extern const SINT8 lfo_pm_table[128];
extern const SINT8 slot_array[32];

// Envelope row offset into eg_inc and counter shift by rate + ksr.
constexpr std::array<UINT8, 96> make_rate_select() {
    std::array<UINT8, 96> t{};
    for (int i = 0; i < 96; i++) {
        if (i < 16) {
            t[i] = 14 * 8;
        } else if (i < 64) {
            t[i] = (UINT8)(((i - 16) & 3) * 8);
        } else if (i < 76) {
            t[i] = (UINT8)((i - 64) * 8);
        } else {
            t[i] = 12 * 8;
        }
    }
    return t;
}

constexpr std::array<UINT8, 96> make_rate_shift() {
    std::array<UINT8, 96> t{};
    for (int i = 16; i < 64; i++) {
        t[i] = (UINT8)(12 - (i - 16) / 4);
    }
    return t;
}

// The tremolo triangle, 0 to 26 and back.
constexpr std::array<UINT8, 210> make_lfo_am() {
    std::array<UINT8, 210> t{};
    int n = 7;
    for (int v = 1; v <= 25; v++) {
        for (int i = 0; i < 4; i++) {
            t[n++] = (UINT8)v;
        }
    }
    for (int i = 0; i < 3; i++) {
        t[n++] = 26;
    }
    for (int v = 25; v >= 1; v--) {
        for (int i = 0; i < 4; i++) {
            t[n++] = (UINT8)v;
        }
    }
    return t;
}

inline constexpr std::array<UINT8, 96> eg_rate_select = make_rate_select();
inline constexpr std::array<UINT8, 96> eg_rate_shift = make_rate_shift();
inline constexpr std::array<UINT8, 210> lfo_am_table = make_lfo_am();

// Level table with `rows` shifted copies of 256 entries (positive, negative
// alternating); the OPL3 stores negatives as ones' complement, the OPL2 as
// two's complement.
void build_levels(SINT16* tl, int rows, bool onescomplement);
// The first four waveforms; `silent` is the level-table index of silence.
void build_waves(UINT16* sn, UINT16 silent);

// ---- register side ------------------------------------------------------------------------

template <typename S>
void calc_rates(S* s) {
    const UINT a = s->ar + s->ksr;
    if (a < 76) {
        s->eg_sh_ar = eg_rate_shift[a];
        s->eg_m_ar = (1u << s->eg_sh_ar) - 1;
        s->eg_sel_ar = eg_rate_select[a];
    } else {
        s->eg_sh_ar = 0;
        s->eg_m_ar = 0;
        s->eg_sel_ar = 13 * 8;
    }
    const UINT d = s->dr + s->ksr;
    s->eg_sh_dr = eg_rate_shift[d];
    s->eg_m_dr = (1u << s->eg_sh_dr) - 1;
    s->eg_sel_dr = eg_rate_select[d];
    const UINT r = s->rr + s->ksr;
    s->eg_sh_rr = eg_rate_shift[r];
    s->eg_m_rr = (1u << s->eg_sh_rr) - 1;
    s->eg_sel_rr = eg_rate_select[r];
}

// Increment, key-scale rate and level of one operator from the channel whose
// frequency it follows.
template <typename CH, typename S>
void calc_slot(const CH* own, S* s) {
    s->Incr = own->fc * s->mul;
    const UINT8 ksr = (UINT8)(own->kcode >> s->KSR);
    if (s->ksr != ksr) {
        s->ksr = ksr;
        calc_rates(s);
    }
    s->TLL = (SINT32)(s->TL + (own->ksl_base >> s->ksl));
}

template <typename S>
void keyon(S* s, UINT32 bit) {
    if (!s->key) {
        s->Cnt = 0;
        s->state = EG_ATT;
    }
    s->key |= bit;
}

template <typename S>
void keyoff(S* s, UINT32 bit) {
    if (s->key) {
        s->key &= ~bit;
        if (!s->key && s->state > EG_REL) {
            s->state = EG_REL;
        }
    }
}

template <typename CH>
void chan_key(CH* ch, bool on) {
    for (auto& s : ch->SLOT) {
        if (on) {
            keyon(&s, 1);
        } else {
            keyoff(&s, 1);
        }
    }
}

// Registers 20h, 40h, 60h and 80h of one operator (E0h is each model's).
template <typename CH, typename S>
void slot_write(const CH* own, S* s, UINT r, UINT8 v) {
    switch (r & 0xe0) {
    case 0x20:
        s->mul = mul_tab[v & 0x0f];
        s->KSR = (v & 0x10) ? 0 : 2;
        s->eg_type = (v & 0x20) ? 1 : 0;
        s->vib = (v & 0x40) ? 1 : 0;
        s->AMmask = (v & 0x80) ? ~0u : 0;
        calc_slot(own, s);
        break;
    case 0x40:
        s->ksl = (UINT8)((v >> 6) ? 3 - (v >> 6) : 31);
        s->TL = (UINT32)(v & 0x3f) << 2;
        s->TLL = (SINT32)(s->TL + (own->ksl_base >> s->ksl));
        break;
    case 0x60:
        s->ar = (v >> 4) ? 16 + ((UINT32)(v >> 4) << 2) : 0;
        s->dr = (v & 0x0f) ? 16 + ((UINT32)(v & 0x0f) << 2) : 0;
        calc_rates(s);
        break;
    case 0x80:
        s->sl = sl_tab[v >> 4];
        s->rr = (v & 0x0f) ? 16 + ((UINT32)(v & 0x0f) << 2) : 0;
        calc_rates(s);
        break;
    default:
        break;
    }
}

// The new block and F-number of A0h or B0h-B8h.
template <typename CH>
UINT32 freq_value(const CH* p, UINT r, UINT8 v) {
    if ((r & 0xf0) == 0xa0) {
        return (p->block_fnum & 0x1f00) | v;
    }
    return ((UINT32)(v & 0x1f) << 8) | (p->block_fnum & 0xff);
}

// Frequency, level-scaling base and key code of a channel; `nts` is
// register 08h (bit 6 picks the F-number bit of the key code).
template <typename CH>
void freq_set(CH* p, const UINT32* fn_tab, UINT32 bf, UINT8 nts) {
    p->block_fnum = bf;
    const UINT block = (bf >> 10) & 7;
    p->ksl_base = ksl_tab[bf >> 6];
    p->fc = fn_tab[bf & 0x3ff] >> (7 - block);
    p->kcode = (UINT8)((block << 1) | ((nts & 0x40) ? (bf >> 8) & 1 : (bf >> 9) & 1));
}

// Register BDh: LFO depths and the rhythm keys of channels 6-8.
template <typename C>
void rhythm_write(C* c, UINT8 v) {
    c->lfo_am_depth = (v >> 7) & 1;
    c->lfo_pm_depth_range = (v & 0x40) ? 8 : 0;
    c->rhythm = v & 0x3f;
    auto& c6 = c->P_CH[6];
    auto& c7 = c->P_CH[7];
    auto& c8 = c->P_CH[8];
    // bit 0 hi-hat, 1 top cymbal, 2 tom, 3 snare, 4 bass drum (both operators)
    decltype(&c6.SLOT[0]) const drums[6] = {&c7.SLOT[0], &c8.SLOT[1], &c8.SLOT[0],
                                            &c7.SLOT[1], &c6.SLOT[0], &c6.SLOT[1]};
    for (int b = 0; b < 6; b++) {
        if ((v & 0x20) && (v & (1 << (b < 4 ? b : 4)))) {
            keyon(drums[b], 2);
        } else {
            keyoff(drums[b], 2);
        }
    }
}

// Rates from the chip's clock and output rate (freqbase = clock / divider / rate).
template <typename C>
void rates_set(C* c) {
    for (int i = 0; i < 1024; i++) {
        c->fn_tab[i] = (UINT32)((double)i * 64 * c->freqbase * 64);
    }
    c->lfo_am_inc = (UINT32)(c->freqbase * (1 << 18));
    c->lfo_pm_inc = (UINT32)(c->freqbase * (1 << 14));
    c->noise_f = (UINT32)(c->freqbase * (1 << 16));
    c->eg_timer_add = (UINT32)(c->freqbase * (1 << 16));
    c->eg_timer_overflow = 1 << 16;
}

// ---- status -------------------------------------------------------------------------------

// The first flag raises bit 7 and the interrupt, the last one cleared drops
// them; h holds the interrupt handler (the chip itself or its instance).
template <typename C, typename H>
void status_set(C* c, const H* h, UINT8 flag) {
    c->status |= (UINT8)(flag & c->statusmask);
    if (!(c->status & 0x80) && (c->status & 0x7f)) {
        c->status |= 0x80;
        if (h->irq_handler) {
            h->irq_handler(h->irq_param, 1);
        }
    }
}

template <typename C, typename H>
void status_reset(C* c, const H* h, UINT8 flag) {
    c->status &= (UINT8)~flag;
    if ((c->status & 0x80) && !(c->status & 0x7f)) {
        c->status &= 0x7f;
        if (h->irq_handler) {
            h->irq_handler(h->irq_param, 0);
        }
    }
}

template <typename C, typename H>
void statusmask_set(C* c, const H* h, UINT8 flag) {
    c->statusmask = flag;
    status_set(c, h, 0);
    status_reset(c, h, 0);
}

// ---- generation ----------------------------------------------------------------------------

// What every operator needs for one sample: the tremolo level, and for the
// envelope and phase steps that follow its output, the envelope ticks due.
struct STEP {
    UINT32 am;
    UINT32 cnt0;    // envelope counter before this sample
    UINT ticks;     // envelope ticks in this sample
    SINT32 lfo_pm;
    const UINT32* fn_tab;
};

// Advances the LFO and the envelope timer by one sample.
template <typename C>
STEP sample_step(C* c) {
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
    return st;
}

// The vibrato step of a channel's operators this sample, 0 when none.
struct VIB {
    SINT32 o;
    UINT32 fc;
};

template <typename CH>
[[gnu::always_inline]] inline VIB vibrato(const STEP& st, const CH* ch) {
    if (!(ch->SLOT[0].vib | ch->SLOT[1].vib)) {
        return VIB{0, 0};
    }
    const UINT32 bf = ch->block_fnum;
    VIB v{lfo_pm_table[st.lfo_pm + 16 * ((bf >> 7) & 7)], 0};
    if (v.o) {
        const UINT32 n = bf + (UINT32)v.o;
        v.fc = st.fn_tab[n & 0x3ff] >> (7 - ((n >> 10) & 7));
    }
    return v;
}

template <typename S>
void egstep(S* s, UINT32 cnt) {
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
// The phase step of an operator this sample.
template <typename S>
inline UINT32 phase_step(const VIB& v, const S* s) {
    return (v.o && s->vib) ? v.fc * s->mul : s->Incr;
}

template <typename S>
[[gnu::always_inline]] inline void finish_step(const STEP& st, UINT32 inc, S* s) {
    // off, or holding the sustain level: no envelope step to take
    if (st.ticks && s->state != EG_OFF && (s->state != EG_SUS || !s->eg_type)) {
        for (UINT t = 1; t <= st.ticks; t++) {
            egstep(s, st.cnt0 + t);
        }
    }
    s->Cnt += inc;
}

template <typename S>
[[gnu::always_inline]] inline void finish(const STEP& st, const VIB& v, S* s) {
    finish_step(st, phase_step(v, s), s);
}

template <typename CH>
[[gnu::always_inline]] inline void finish_channel(const STEP& st, CH* ch) {
    const VIB v = vibrato(st, ch);
    finish(st, v, &ch->SLOT[0]);
    finish(st, v, &ch->SLOT[1]);
}

template <typename C>
void advance_noise(C* c) {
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

// Operator outputs over one model's tables; QUIET is the envelope level from
// which an operator is silent (the level table's length / 16). The level
// table is zero-padded up to the largest index an audible operator forms.
template <const auto& TABLES, UINT QUIET>
struct Ops {
    template <typename S>
    [[gnu::always_inline]] static UINT32 envelope(UINT32 am, const S* s) {
        return (UINT32)s->volume + (UINT32)s->TLL + (am & s->AMmask);
    }

    [[gnu::always_inline]] static SINT32 lookup(UINT32 env, UINT32 wave) { return TABLES.tl_tab[(env << 4) + wave]; }

    // A modulated operator: pm is in table steps.
    [[gnu::always_inline]] static SINT32 op_calc(UINT32 phase, UINT32 env, SINT32 pm, UINT32 wt) {
        const UINT32 idx = (((phase & ~0xffffu) + ((UINT32)pm << 16)) >> 16) & 0x3ff;
        return lookup(env, TABLES.sin_tab[wt + idx]);
    }

    // The feedback operator: its modulation is already scaled to the phase.
    [[gnu::always_inline]] static SINT32 op_calc1(UINT32 phase, UINT32 env, SINT32 pm, UINT32 wt) {
        const UINT32 idx = (((phase & ~0xffffu) + (UINT32)pm) >> 16) & 0x3ff;
        return lookup(env, TABLES.sin_tab[wt + idx]);
    }

    template <typename S>
    [[gnu::always_inline]] static SINT32 operator_out(UINT32 am, const S* s, SINT32 pm) {
        const UINT32 env = envelope(am, s);
        return (env < QUIET) ? op_calc(s->Cnt, env, pm, s->wavetable) : 0;
    }

    template <typename S>
    [[gnu::always_inline]] static SINT32 feedback_op(UINT32 am, S* s) {
        const UINT32 env = envelope(am, s);
        const SINT32 out = s->op1_out[0] + s->op1_out[1];
        s->op1_out[0] = s->op1_out[1];
        s->op1_out[1] = 0;
        if (env < QUIET) {
            const SINT32 pm = s->FB ? (SINT32)((UINT32)out << s->FB) : 0;
            s->op1_out[1] = op_calc1(s->Cnt, env, pm, s->wavetable);
        }
        return s->op1_out[1];
    }

    // A two-operator channel's output.
    template <typename CH>
    [[gnu::always_inline]] static SINT32 chan_out(UINT32 am, CH* ch) {
        const SINT32 o1 = feedback_op(am, &ch->SLOT[0]);
        return ch->SLOT[0].CON ? o1 + operator_out(am, &ch->SLOT[1], 0)
                               : operator_out(am, &ch->SLOT[1], o1);
    }

    // Channels 6-8 as bass drum, hi-hat, snare, tom and top cymbal: the
    // three channels' outputs, each drum doubled; then their envelopes and
    // phases step.
    template <typename CH>
    static std::array<SINT32, 3> rhythm(const STEP& st, CH* c6, CH* c7, CH* c8, UINT noise) {
        const UINT32 am = st.am;
        std::array<SINT32, 3> out{0, 0, 0};

        // bass drum: operator 1 modulates only in FM connection
        auto* s = &c6->SLOT[0];
        const SINT32 o1 = feedback_op(am, s);
        const SINT32 pm = s->CON ? 0 : o1;
        s++;
        UINT32 env = envelope(am, s);
        if (env < QUIET) {
            out[0] += op_calc(s->Cnt, env, pm, s->wavetable) * 2;
        }

        const UINT32 a = c7->SLOT[0].Cnt;
        const UINT32 b = c8->SLOT[1].Cnt;
        const UINT r1 = (((a >> 18) ^ (a >> 23)) | (a >> 19)) & 1;
        const UINT r2 = ((b >> 21) ^ (b >> 19)) & 1;

        // hi-hat
        s = &c7->SLOT[0];
        env = envelope(am, s);
        if (env < QUIET) {
            UINT32 phase = (r1 | r2) ? 0x234 : 0xd0;
            if (noise) {
                phase = (phase & 0x200) ? 0x2d0 : 0x34;
            }
            out[1] += op_calc(phase << 16, env, 0, s->wavetable) * 2;
        }
        // snare
        s = &c7->SLOT[1];
        env = envelope(am, s);
        if (env < QUIET) {
            UINT32 phase = ((a >> 24) & 1) ? 0x200 : 0x100;
            if (noise) {
                phase ^= 0x100;
            }
            out[1] += op_calc(phase << 16, env, 0, s->wavetable) * 2;
        }
        // tom
        s = &c8->SLOT[0];
        env = envelope(am, s);
        if (env < QUIET) {
            out[2] += op_calc(s->Cnt, env, 0, s->wavetable) * 2;
        }
        // top cymbal
        s = &c8->SLOT[1];
        env = envelope(am, s);
        if (env < QUIET) {
            const UINT32 phase = (r1 | r2) ? 0x300 : 0x100;
            out[2] += op_calc(phase << 16, env, 0, s->wavetable) * 2;
        }
        finish_channel(st, c6);
        finish_channel(st, c7);
        finish_channel(st, c8);
        return out;
    }
};

} // namespace ymf
