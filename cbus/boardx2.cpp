// PC-9801-86 + -26K: the -86 half on record 0 at 188h, the -26K half on
// record 1 at 088h, and the 86-PCM.
#include "cbus/board86.h"
#include "cbus/boardx2.h"
#include "cbus/opnport.h"
#include "cbus/pcm86io.h"
#include "sound/fmtimer.h"
#include "sound/soundrom.h"

namespace {

// The -26K half also logs its data writes as S98 device 2.
void opn_o08a(UINT port, UINT8 dat) {
    S98_put(2, g_opna[1].s.addrl, dat);
    opnport<1>::o2(port, dat);
}

constexpr IOOUT opn26_o[4] = {opnport<1>::o0, opn_o08a, nullptr, nullptr};

// The -26K half gives way to IRQ 12, or to IRQ 10 when the -86 has 12.
UINT irqbyte26(UINT irq86, UINT8 opt26) {
    UINT irq = opnboard_irqbyte(opt26);
    if (irq == irq86) {
        irq = (irq86 == 0xd0) ? 0x90 : 0xd0;
    }
    return irq;
}

} // namespace

void boardx2_reset(const VQ7CFG* pConfig) {
    POPNA opna86 = &g_opna[0];
    POPNA opna26 = &g_opna[1];
    const UINT8 opt86 = pConfig->snd86opt;
    opna_reset(opna86, 0x9f);
    opna_reset(opna26, 0x06);
    const UINT irq86 = board86_irqbyte(opt86);
    opna_timer(opna86, irq86, NEVENT_FMTIMERA, NEVENT_FMTIMERB);
    opna_timer(opna26, irqbyte26(irq86, pConfig->snd26opt), NEVENT_FMTIMER2A,
               NEVENT_FMTIMER2B);
    opngen_setcfg(&opna86->opngen, 3, OPN_STEREO | 0x38);
    opngen_setcfg(&opna26->opngen, 3, 0);
    if (opt86 & 0x02) {
        soundrom_load(0xcc000, "86");
    }
    fmboard_extreg(opn86port<0>::extendchannel);
    pcm86io_setopt(opt86);
}

void boardx2_bind() {
    opna_bind(&g_opna[0]);
    opna_bind(&g_opna[1]);
    pcm86io_bind();
    cbuscore_attachsndex(0x188, opn86port<0>::out, opn86port<0>::inp);
    cbuscore_attachsndex(0x088, opn26_o, opnport<1>::inp);
}

void boardx2_unbind() {
    pcm86io_unbind();
    cbuscore_detachsndex(0x088);
    cbuscore_detachsndex(0x188);
}
