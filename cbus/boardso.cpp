// Sound Orchestra: the OPN on B/B + 2 and an OPL (YM3812, or Y8950 with
// ADPCM on the V model) on B + 4/B + 6.
#include "cbus/boardso.h"
#include "cbus/opnport.h"
#include "sound/fmtimer.h"
#include "sound/soundrom.h"

namespace {

// Puts an OPN and an OPL side by side in one four-port group. The first two ports go to opnport,
// the last two latch an OPL register number and then read or write that register in record 2.
// Reset picks the OPL type and stores the base, which bind and unbind subtract from 188h, so it
// has to run before them.
POPL3 opl() { return &g_opl3[2]; }

void so_o18c(UINT, UINT8 dat) { opl()->s.addrl = dat; }
void so_o18e(UINT, UINT8 dat) { opl3_writeRegister(opl(), opl()->s.addrl, dat); }
UINT8 so_i18c(UINT) { return opl3_readStatus(opl()); }
UINT8 so_i18e(UINT) { return opl3_readRegister(opl(), opl()->s.addrl); }

constexpr IOOUT so_o[4] = {opnport<0>::o0, opnport<0>::o2, so_o18c, so_o18e};
constexpr IOINP so_i[4] = {opnport<0>::i0, opnport<0>::i2, so_i18c, so_i18e};

} // namespace

void boardso_reset(const VQ7CFG* pConfig, BOOL vmodel) {
    POPNA opna = &g_opna[0];
    const UINT8 opt = pConfig->snd26opt;
    opna_reset(opna, 0x87);
    opna_timer(opna, opnboard_irqbyte(opt), NEVENT_FMTIMERA, NEVENT_FMTIMERB);
    opngen_setcfg(&opna->opngen, 3, 0);
    opl3_reset(opl(), vmodel ? OPL3_MODE_8950 : OPL3_MODE_3812);
    soundrom_loadex(opt & 7, "26");
    // Option bit 4 set gives 188h; clear gives 188h - 100h = 088h, and the OPL moves along with
    // the OPN.
    opna->s.base = (opt & 0x10) ? 0x000 : 0x100;
}

void boardso_bind() {
    opna_bind(&g_opna[0]);
    opl3_bind(opl());
    cbuscore_attachsndex(0x188 - g_opna[0].s.base, so_o, so_i);
}

void boardso_unbind() {
    cbuscore_detachsndex(0x188 - g_opna[0].s.base);
}
