// PC-9801-26K: OPNA record 0 as an OPN (no second bank) on two ports.
#include "cbus/board26k.h"
#include "cbus/opnport.h"
#include "sound/fmtimer.h"
#include "sound/soundrom.h"

// Sets up, attaches and detaches an OPN board whose option byte fixes IRQ, ROM and port base at
// reset, so reset must precede bind.
void board26k_reset(const VQ7CFG* pConfig) {
    POPNA opna = &g_opna[0];
    const UINT8 opt = pConfig->snd26opt;
    opna_reset(opna, 0x87);
    opna_timer(opna, opnboard_irqbyte(opt), NEVENT_FMTIMERA, NEVENT_FMTIMERB);
    opngen_setcfg(&opna->opngen, 3, 0);
    soundrom_loadex(opt & 7, "26");
    // Subtracted from 0x188: option bit 4 set gives port 0x188, clear gives 0x088.
    opna->s.base = (opt & 0x10) ? 0x000 : 0x100;
}

void board26k_bind() {
    POPNA opna = &g_opna[0];
    opna_bind(opna);
    cbuscore_attachsndex(0x188 - opna->s.base, opnport<0>::out, opnport<0>::inp);
}

void board26k_unbind() {
    cbuscore_detachsndex(0x188 - g_opna[0].s.base);
}
