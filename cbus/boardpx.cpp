// Otomi-chanx2: two Speak-type OPNAs at 088h and 188h, two YM3438 at 488h
// and 588h, at fixed ports whatever the option says; PX2 adds a -86 type
// OPNA at 288h and the 86-PCM.
#include "cbus/boardpx.h"
#include "cbus/opnport.h"
#include "cbus/pcm86io.h"
#include "sound/fmtimer.h"
#include "sound/soundrom.h"

namespace {

// Resets and binds records 0 to 3 for both models through one pair of helpers; PX2 then adds
// record 4 and the 86-PCM on top. The option byte picks only interrupts and ROM, so no port base
// is stored and unbind repeats the literal addresses used by bind. An address changed in one place
// must be changed in the other.
void resetchips(const VQ7CFG* pConfig) {
    const UINT8 opt = pConfig->spbopt;
    // Indexed by record: 0 and 1 are the OPNAs, 2 and 3 the YM3438s.
    constexpr UINT8 caps[4] = {0xff, 0x7f, 0x4c, 0x4c};
    for (UINT i = 0; i < 4; i++) {
        opna_reset(&g_opna[i], caps[i]);
        opngen_setcfg(&g_opna[i].opngen, 6, OPN_STEREO | 0x3f);
    }
    opna_timer(&g_opna[0], opnboard_irqbyte(opt), NEVENT_FMTIMERA, NEVENT_FMTIMERB);
    // The second chip has its own timer events. It takes D0h (IRQ 12) unless option bits 7 and 6
    // are both set, when it moves to 90h (IRQ 10).
    opna_timer(&g_opna[1], ((opt & 0xc0) == 0xc0) ? 0x90 : 0xd0, NEVENT_FMTIMER2A,
               NEVENT_FMTIMER2B);
    soundrom_loadex(opt & 7, "SPB");
}

void bindchips() {
    for (UINT i = 0; i < 4; i++) {
        opna_bind(&g_opna[i]);
    }
    cbuscore_attachsndex(0x188, opnspbport<1>::out, opnspbport<1>::inp);
    cbuscore_attachsndex(0x588, opn3438port<3, 1>::out, opn3438port<3, 1>::inp);
    cbuscore_attachsndex(0x088, opnspbport<0>::out, opnspbport<0>::inp);
    cbuscore_attachsndex(0x488, opn3438port<2, 0>::out, opn3438port<2, 0>::inp);
}

void unbindchips() {
    cbuscore_detachsndex(0x188);
    cbuscore_detachsndex(0x588);
    cbuscore_detachsndex(0x088);
    cbuscore_detachsndex(0x488);
}

using port86 = opn86port<4, true>;

} // namespace

void boardpx1_reset(const VQ7CFG* pConfig) { resetchips(pConfig); }

void boardpx1_bind() { bindchips(); }

void boardpx1_unbind() { unbindchips(); }

void boardpx2_reset(const VQ7CFG* pConfig) {
    resetchips(pConfig);
    // Record 4 follows the four chips above and gets no timer setup here.
    POPNA opna = &g_opna[4];
    opna_reset(opna, 0x3e);
    opngen_setcfg(&opna->opngen, 3, OPN_STEREO | 0x38);
    fmboard_extreg(port86::extendchannel);
    pcm86io_setopt(0);
}

void boardpx2_bind() {
    bindchips();
    opna_bind(&g_opna[4]);
    pcm86io_bind();
    cbuscore_attachsndex(0x288, port86::out, port86::inp);
}

void boardpx2_unbind() {
    unbindchips();
    pcm86io_unbind();
    cbuscore_detachsndex(0x288);
}
