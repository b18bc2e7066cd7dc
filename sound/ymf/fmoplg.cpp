// OPL2/Y8950 model, generation: operators, channels, rhythm, LFO and
// envelopes into one mono output, plus the Y8950's delta-T unit.
#include "sound/ymf/fmopl_local.h"

using namespace fmopl;

namespace {

using ymf::STEP;

// The FM channels one after the other: output, then envelope and phase.
inline SINT32 chan_calc_all(FM_OPL* c, const STEP& st, int count) {
    SINT32 out = 0;
    for (int n = 0; n < count; n++) {
        OPL_CH* ch = &c->P_CH[n];
        out += OPS::chan_out(st.am, ch);
        ymf::finish_channel(st, ch);
    }
    return out;
}

void update(FM_OPL* c, SINT16* buffer, int length) {
    YM_DELTAT* const d = (c->type & OPL_TYPE_ADPCM) ? c->deltat : nullptr;
    for (int i = 0; i < length; i++) {
        const STEP st = ymf::sample_step(c);
        const bool rhythmmode = (c->rhythm & 0x20) != 0;
        SINT32 out = chan_calc_all(c, st, rhythmmode ? 6 : 9);
        if (rhythmmode) {
            const std::array<SINT32, 3> r = OPS::rhythm(st, &c->P_CH[6], &c->P_CH[7], &c->P_CH[8], c->noise_rng & 1);
            out += r[0] + r[1] + r[2];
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
        buffer[i] = ymf::limit(out);
        ymf::advance_noise(c);
    }
}

} // namespace

void YM3812UpdateOne(FM_OPL* chip, SINT16* buffer, int length) { update(chip, buffer, length); }
void Y8950UpdateOne(FM_OPL* chip, SINT16* buffer, int length) { update(chip, buffer, length); }
