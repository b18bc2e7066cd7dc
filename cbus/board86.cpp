// PC-9801-86: the OPNA register ports at 188h-18Eh (or 288h-28Eh) and the
// mapping of the board option byte onto the chip records.
#include "cbus/board86.h"
#include "cbus/cbuscore.h"
#include "cbus/pcm86io.h"
#include "sound/fmboard.h"
#include "sound/fmtimer.h"
#include "sound/soundrom.h"

namespace {

POPNA opna0() { return &g_opna[0]; }

void opna_o188(UINT port, UINT8 dat) {
    (void)port;
    POPNA opna = opna0();
    opna->s.addrl = dat;
    opna->s.data = dat;
}

void opna_o18a(UINT port, UINT8 dat) {
    (void)port;
    POPNA opna = opna0();
    opna->s.data = dat;
    opna_writeRegister(opna, opna->s.addrl, dat);
}

void opna_o18c(UINT port, UINT8 dat) {
    (void)port;
    POPNA opna = opna0();
    if (opna->s.extend) {
        opna->s.addrh = dat;
        opna->s.data = dat;
    }
}

void opna_o18e(UINT port, UINT8 dat) {
    (void)port;
    POPNA opna = opna0();
    if (opna->s.extend) {
        opna->s.data = dat;
        opna_writeExtendedRegister(opna, opna->s.addrh, dat);
    }
}

UINT8 opna_i188(UINT port) {
    (void)port;
    return opna0()->s.status;
}

UINT8 opna_i18a(UINT port) {
    (void)port;
    POPNA opna = opna0();
    const UINT addr = opna->s.addrl;
    if (addr == 0x0e) {
        return fmboard_getjoy(opna);
    }
    if (addr < 0x10) {
        return opna_readRegister(opna, addr);
    }
    if (addr == 0xff) {
        return 0x01;
    }
    return opna->s.data;
}

UINT8 opna_i18c(UINT port) {
    (void)port;
    POPNA opna = opna0();
    return opna->s.extend ? opna_readExtendedStatus(opna) : 0xff;
}

UINT8 opna_i18e(UINT port) {
    (void)port;
    POPNA opna = opna0();
    if (!opna->s.extend) {
        return 0xff;
    }
    const UINT addr = opna->s.addrh;
    if (addr == 0x08 || addr == 0x0f) {
        return opna_readExtendedRegister(opna, addr);
    }
    return opna->s.data;
}

constexpr IOOUT opna_o[4] = {opna_o188, opna_o18a, opna_o18c, opna_o18e};
constexpr IOINP opna_i[4] = {opna_i188, opna_i18a, opna_i18c, opna_i18e};

void extendchannel(UINT enable) {
    POPNA opna = opna0();
    opna->s.extend = (UINT8)enable;
    if (enable) {
        opngen_setcfg(&opna->opngen, 6, OPN_STEREO | 0x07);
    } else {
        opngen_setcfg(&opna->opngen, 3, OPN_MONORAL | 0x07);
        rhythm_setreg(&opna->rhythm, 0x10, 0xff);
    }
}

} // namespace

void board86_reset(const VQ7CFG* pConfig, BOOL adpcm) {
    POPNA opna = opna0();
    const UINT8 opt = pConfig->snd86opt;
    const bool wavestar = (g_nSoundID == SOUNDID_WAVESTAR);
    opna_reset(opna, adpcm ? 0xbf : 0x9f);
    const UINT irq = wavestar ? 0xd0 : (((opt & 0x04) << 5) | ((opt & 0x08) << 3) | (opt & 0x10));
    opna_timer(opna, irq, NEVENT_FMTIMERA, NEVENT_FMTIMERB);
    opngen_setcfg(&opna->opngen, 3, OPN_STEREO | 0x38);
    if (opt & 0x02) {
        soundrom_load(0xcc000, "86");
    }
    opna->s.base = (wavestar || (opt & 0x01)) ? 0x000 : 0x100;
    fmboard_extreg(extendchannel);
    pcm86io_setopt(wavestar ? (UINT8)(opt | 0x1c) : opt);
}

void board86_bind() {
    POPNA opna = opna0();
    opna_bind(opna);
    pcm86io_bind();
    cbuscore_attachsndex(opna->s.base + 0x188, opna_o, opna_i);
}

void board86_unbind() {
    pcm86io_unbind();
    cbuscore_detachsndex(opna0()->s.base + 0x188);
}
