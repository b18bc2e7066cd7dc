// Speak Board: one full OPNA (VR output) on four ports; Spark Board: the
// same plus a YM3438 400h above it.
#include "cbus/boardspb.h"
#include "cbus/opnport.h"
#include "sound/fmtimer.h"
#include "sound/soundrom.h"

namespace {

// Remembers which OPNA record the Speak Board was reset on, so that bind and unbind act on the
// same one. Both boards share setupspb and keep their port base in the OPNA record. The Spark
// Board ignores this index: it uses record 0 for the OPNA and record 1 for the YM3438.
int opna_idx;

void setupspb(POPNA opna, UINT8 opt, UINT32 stereo, NEVENTID ta, NEVENTID tb) {
    opna_reset(opna, 0xff);
    opna->s.extend = 1;
    opngen_setcfg(&opna->opngen, 6, OPN_STEREO | stereo);
    opna_timer(opna, opnboard_irqbyte(opt), ta, tb);
    opna->s.base = (opt & 0x10) ? 0x000 : 0x100;
}

} // namespace

void boardspb_reset(const VQ7CFG* pConfig, int opnaidx) {
    // Any value other than 1 falls back to record 0.
    opna_idx = (opnaidx == 1) ? 1 : 0;
    const UINT8 opt = pConfig->spbopt;
    if (opna_idx == 0) {
        setupspb(&g_opna[0], opt, 0x3f, NEVENT_FMTIMERA, NEVENT_FMTIMERB);
    } else {
        // Record 1 uses the second pair of timer events, so its timers do not collide with those
        // of a board on record 0.
        setupspb(&g_opna[1], opt, 0x3f, NEVENT_FMTIMER2A, NEVENT_FMTIMER2B);
    }
    soundrom_loadex(opt & 7, "SPB");
}

void boardspb_bind() {
    opna_bind(&g_opna[opna_idx]);
    const UINT base = 0x188 - g_opna[opna_idx].s.base;
    if (opna_idx == 0) {
        cbuscore_attachsndex(base, opnspbport<0>::out, opnspbport<0>::inp);
    } else {
        cbuscore_attachsndex(base, opnspbport<1>::out, opnspbport<1>::inp);
    }
}

void boardspb_unbind() {
    cbuscore_detachsndex(0x188 - g_opna[opna_idx].s.base);
}

void boardspr_reset(const VQ7CFG* pConfig) {
    const UINT8 opt = pConfig->spbopt;
    setupspb(&g_opna[0], opt, 0x0f, NEVENT_FMTIMERA, NEVENT_FMTIMERB);
    // The second chip gets no timer setup and no base of its own.
    POPNA ym3438 = &g_opna[1];
    opna_reset(ym3438, 0x4c);
    ym3438->s.extend = 1;
    opngen_setcfg(&ym3438->opngen, 6, OPN_STEREO | 0x0f);
    soundrom_loadex(opt & 7, "SPB");
}

void boardspr_bind() {
    opna_bind(&g_opna[0]);
    opna_bind(&g_opna[1]);
    // The YM3438 follows the OPNA's base: 188h puts it at 588h, 088h at 488h.
    const UINT base = 0x188 - g_opna[0].s.base;
    cbuscore_attachsndex(base, opnspbport<0>::out, opnspbport<0>::inp);
    cbuscore_attachsndex(base + 0x400, opn3438port<1, 0, 2>::out, opn3438port<1, 0, 2>::inp);
}

void boardspr_unbind() {
    const UINT base = 0x188 - g_opna[0].s.base;
    cbuscore_detachsndex(base);
    cbuscore_detachsndex(base + 0x400);
}
