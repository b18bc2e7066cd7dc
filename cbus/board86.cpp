// PC-9801-86: the OPNA register ports at 188h-18Eh (or 288h-28Eh) and the
// mapping of the board option byte onto the chip records.
#include "cbus/board86.h"
#include "cbus/cbuscore.h"
#include "cbus/opnport.h"
#include "cbus/pcm86io.h"
#include "sound/fmboard.h"
#include "sound/fmtimer.h"
#include "sound/soundrom.h"

namespace {

// Sets up OPNA record 0 as the -86 board and routes its ports through opn86port. Reset turns the
// option byte into timer interrupt, ROM and port base; bind and unbind read that base back from
// the record, so reset has to come first and the base must not change while the board is bound.
POPNA opna0() { return &g_opna[0]; }

using port86 = opn86port<0>;

} // namespace

UINT board86_irqbyte(UINT8 opt) {
    // Bit 2 moves to bit 7, bit 3 to bit 6 and bit 4 stays: 1Ch gives 80h | 40h | 10h = D0h, the
    // byte reset uses for the WaveStar.
    return ((opt & 0x04) << 5) | ((opt & 0x08) << 3) | (opt & 0x10);
}

void board86_reset(const VQ7CFG* pConfig, BOOL adpcm) {
    POPNA opna = opna0();
    const UINT8 opt = pConfig->snd86opt;
    const bool wavestar = (g_nSoundID == SOUNDID_WAVESTAR);
    opna_reset(opna, adpcm ? 0xbf : 0x9f);
    const UINT irq = wavestar ? 0xd0 : board86_irqbyte(opt);
    opna_timer(opna, irq, NEVENT_FMTIMERA, NEVENT_FMTIMERB);
    opngen_setcfg(&opna->opngen, 3, OPN_STEREO | 0x38);
    if (opt & 0x02) {
        soundrom_load(0xcc000, "86");
    }
    // The base is added to 188h here, so 100h means 288h.
    opna->s.base = (wavestar || (opt & 0x01)) ? 0x000 : 0x100;
    fmboard_extreg(port86::extendchannel);
    pcm86io_setopt(wavestar ? (UINT8)(opt | 0x1c) : opt);
}

void board86_bind() {
    POPNA opna = opna0();
    opna_bind(opna);
    pcm86io_bind();
    cbuscore_attachsndex(opna->s.base + 0x188, port86::out, port86::inp);
}

void board86_unbind() {
    pcm86io_unbind();
    cbuscore_detachsndex(opna0()->s.base + 0x188);
}
