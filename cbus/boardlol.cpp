// Little Orchestra L: OPNA record 0 as a plain OPN with built-in generators
// only; the pan registers are the board's wiring, so guest pan writes are
// ignored.
#include "cbus/boardlol.h"
#include "cbus/opnport.h"
#include "sound/fmtimer.h"
#include "sound/sound.h"
#include "sound/soundrom.h"

namespace {

// Plays record 0 through the built-in FM and SSG generators with a fixed pan. The two opnboard
// helpers do the common reset and bind work and are shared with boardmo, which passes other pans.
// A guest data write is filtered here, logged to S98 and handed to opnport. Reset stores the port
// base that bind and unbind subtract from 188h.
void lol_o18a(UINT port, UINT8 dat) {
    POPNA opna = &g_opna[0];
    const UINT addr = opna->s.addrl;
    // The mask leaves bits 6, 3, 1 and 0 free, so B4h-B7h match, and so do BCh-BFh, F4h-F7h and
    // FCh-FFh.
    if ((addr & 0xb4) == 0xb4) {
        return;
    }
    S98_put(0, addr, dat);
    opnport<0>::o2(port, dat);
}

constexpr IOOUT lol_o[4] = {opnport<0>::o0, lol_o18a, nullptr, nullptr};

} // namespace

void opnboard_bindbuiltin(POPNA opna, UINT8 ssgpan, UINT8 fmpan) {
    for (UINT ch = 0; ch < 3; ch++) {
        psggen_setpan(&opna->psg, ch, ssgpan);
    }
    psggen_restore(&opna->psg);
    opnboard_setfmpan(opna, fmpan);
    sound_streamregist(&opna->opngen, opngen_getpcm);
    sound_streamregist(&opna->psg, psggen_getpcm);
}

void opnboard_resetbuiltin(POPNA opna, UINT8 opt) {
    opna_reset(opna, 0x07);
    opna_timer(opna, opnboard_irqbyte(opt), NEVENT_FMTIMERA, NEVENT_FMTIMERB);
    opngen_setcfg(&opna->opngen, 3, OPN_STEREO | 0x07);
    opnboard_setfmpan(opna, 0x40);
}

void boardlol_reset(const VQ7CFG* pConfig) {
    POPNA opna = &g_opna[0];
    const UINT8 opt = pConfig->snd26opt;
    opnboard_resetbuiltin(opna, opt);
    soundrom_loadex(opt & 7, "26");
    // Option bit 4 selects 188h; without it 188h - 100h puts the group at 088h.
    opna->s.base = (opt & 0x10) ? 0x000 : 0x100;
}

void boardlol_bind() {
    POPNA opna = &g_opna[0];
    opnboard_bindbuiltin(opna, 1, 0x80);
    cbuscore_attachsndex(0x188 - opna->s.base, lol_o, opnport<0>::inp);
}

void boardlol_unbind() {
    cbuscore_detachsndex(0x188 - g_opna[0].s.base);
}
