// OPL3 model, generation: operators, channels, rhythm, LFO, envelopes and the
// four outputs, one sample at a time.
#include "sound/ymf/ymf262_local.h"

using namespace ymf;

namespace {

// Each output sample takes one LFO step, calculates the channels into chanout, adds them into four
// sums through the pan masks and then moves the noise on. A channel's operators give their output
// before they take their envelope and phase steps. The phase increments are kept in
// inst->phase_inc and worked out again here when the vibrato step differs from vib_pm. Channels
// run singly, as four-operator pairs or, for 6 to 8, as rhythm, and each path fills its chanout
// entries before the mix reads them.
inline SINT32 operator_out(UINT32 am, const OPL3_SLOT* s, SINT32 pm) { return OPS::operator_out(am, s, pm); }

// The envelope and phase steps of channel n's operators.
inline void finish_ops(Instance* inst, const STEP& st, UINT n) {
    OPL3_CH* ch = &inst->chip.P_CH[n];
    finish_step(st, inst->phase_inc[n][0], &ch->SLOT[0]);
    finish_step(st, inst->phase_inc[n][1], &ch->SLOT[1]);
}

// A two-operator channel: its output, then its operators' envelope and phase.
inline void chan_calc(Instance* inst, const STEP& st, UINT n) {
    OPL3* c = &inst->chip;
    OPL3_CH* ch = &c->P_CH[n];
    c->chanout[n] = OPS::chan_out(st.am, ch);
    finish_ops(inst, st, n);
}

// A four-operator pair, its routing by (CON1 << 1) | CON2 worked out in locals.
inline void chan_calc_pair(Instance* inst, const STEP& st, UINT n) {
    OPL3* c = &inst->chip;
    const UINT32 am = st.am;
    OPL3_CH* p = &c->P_CH[n];
    OPL3_CH* q = &c->P_CH[n + 3];
    const SINT32 o1 = OPS::feedback_op(am, &p->SLOT[0]);
    SINT32 first = 0;
    SINT32 second = 0;
    // An output passed on as the next operator's last argument modulates it; a 0 there starts a
    // new chain. With CON1 = 1 and CON2 = 0 the value is 2: operator 1 sounds alone and 2, 3 and 4
    // form a chain.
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
    // Each half goes to its own channel's entry, so the mix applies that channel's pan masks to
    // it. In case 0 the first half is 0 and the voice leaves through channel n + 3 alone.
    c->chanout[n] = first;
    c->chanout[n + 3] = second;
    // the partner's own F-number still drives its operators' vibrato
    finish_ops(inst, st, n);
    finish_ops(inst, st, n + 3);
}

void chan_calc_rhythm(OPL3* c, const STEP& st, UINT noise) {
    const std::array<SINT32, 3> out = OPS::rhythm(st, &c->P_CH[6], &c->P_CH[7], &c->P_CH[8], noise);
    c->chanout[6] = out[0];
    c->chanout[7] = out[1];
    c->chanout[8] = out[2];
}

inline bool fourop(const OPL3* c, UINT ch) {
    return (c->OPL3_mode & 1) && c->P_CH[ch].extended;
}

} // namespace

void YMF262UpdateOne(Instance* inst, SINT16** buffers, int length) {
    OPL3* c = &inst->chip;
    const bool rhythmmode = (c->rhythm & 0x20) != 0;

    for (int i = 0; i < length; i++) {
        const STEP st = sample_step(c);
        // The increments of all 18 channels follow the vibrato step, so they are refreshed before
        // any channel of this sample uses them.
        if (st.lfo_pm != inst->vib_pm) {
            inst->vib_pm = st.lfo_pm;
            for (UINT n = 0; n < 18; n++) {
                const OPL3_CH* ch = &c->P_CH[n];
                const VIB v = vibrato(st, ch);
                inst->phase_inc[n][0] = phase_step(v, &ch->SLOT[0]);
                inst->phase_inc[n][1] = phase_step(v, &ch->SLOT[1]);
            }
        }
        // every channel's output is written once below
        for (UINT base = 0; base < 18; base += 9) {
            // Channel k pairs with k + 3: 0 to 2 with 3 to 5, then 9 to 11 with 12 to 14.
            for (UINT k = base; k < base + 3; k++) {
                if (fourop(c, k)) {
                    chan_calc_pair(inst, st, k);
                } else {
                    chan_calc(inst, st, k);
                    chan_calc(inst, st, k + 3);
                }
            }
            if (base == 0 && rhythmmode) {
                chan_calc_rhythm(c, st, c->noise_rng & 1);
            } else {
                chan_calc(inst, st, base + 6);
                chan_calc(inst, st, base + 7);
                chan_calc(inst, st, base + 8);
            }
        }
        // the modulation of the last two-operator channel, channel 17, as
        // the save image holds it
        const OPL3_SLOT& m = c->P_CH[17].SLOT[0];
        c->phase_modulation = m.CON ? 0 : m.op1_out[1];
        c->phase_modulation2 = 0;

        SINT32 out[4] = {0, 0, 0, 0};
        for (int ch = 0; ch < 18; ch++) {
            // Masking is done unsigned, so an all-ones mask keeps a negative output whole: -5 is
            // 0xfffffffb and comes back as -5, while a zero mask removes it.
            const UINT32 v = (UINT32)c->chanout[ch];
            out[0] += (SINT32)(v & c->pan[ch * 4]);
            out[1] += (SINT32)(v & c->pan[ch * 4 + 1]);
            out[2] += (SINT32)(v & c->pan[ch * 4 + 2]);
            out[3] += (SINT32)(v & c->pan[ch * 4 + 3]);
        }
        for (int b = 0; b < 4; b++) {
            buffers[b][i] = limit(out[b]);
        }
        // Moved on last, so the rhythm channels above use the bit from before this step.
        advance_noise(c);
    }
}
