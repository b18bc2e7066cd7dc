// SSG generator: volume tables and register writes.
#include <cmath>

#include "sound/psggen.h"
#include "sound/sound.h"

// Turns register writes into the values the sample loop reads. psggen_initialize derives
// rate-dependent constants and a relative volume table; psggen_setvol scales that table into the
// one used for output. psggen_reset and psggen_restore both go through psggen_setreg, so derived
// state is built in one place.
PSGGENCFG psggencfg;

namespace {

constexpr UINT8 psggen_deftbl[16] = {0, 0, 0, 0, 0, 0, 0, 0xbf, 0, 0, 0, 0, 0, 0, 0xff, 0xff};

constexpr UINT8 psgenv_pat[16] = {
    PSGENV_ONESHOT, PSGENV_ONESHOT, PSGENV_ONESHOT, PSGENV_ONESHOT,
    PSGENV_ONESHOT | PSGENV_INC, PSGENV_ONESHOT | PSGENV_INC,
    PSGENV_ONESHOT | PSGENV_INC, PSGENV_ONESHOT | PSGENV_INC,
    PSGENV_ONECYCLE, PSGENV_ONESHOT, 0, PSGENV_ONESHOT | PSGENV_LASTON,
    PSGENV_ONECYCLE | PSGENV_INC, PSGENV_ONESHOT | PSGENV_LASTON | PSGENV_INC,
    PSGENV_INC, PSGENV_ONESHOT | PSGENV_INC};

} // namespace

void psggen_initialize(UINT rate) {
    psggencfg = PSGGENCFG{};
    psggencfg.rate = rate;
    for (int i = 1; i < 16; i++) {
        // Level 15 gives 3072 and level 14 gives 2171; level 0 is skipped and stays 0.
        psggencfg.voltbl[i] = (SINT32)(3072.0 / std::pow(1.41492, 15 - i));
    }
    psggencfg.puchidec = (UINT16)(2 * (rate / 11025));
    if (psggencfg.puchidec == 0) {
        psggencfg.puchidec = 1;
    }
    if (rate / 25) {
        // At 44100 this is 655360000 / 1764 = 371519.
        psggencfg.base = 655360000U / (rate / 25);
    }
}

void psggen_setvol(UINT vol) {
    for (int i = 1; i < 16; i++) {
        // Rewritten in place, so tones pointing into the table follow at once, while evol keeps
        // its copy until the next envelope step.
        psggencfg.volume[i] = (SINT32)((vol * (UINT)psggencfg.voltbl[i]) >> 9);
    }
}

void psggen_reset(PSGGEN psg) {
    *psg = _PSGGEN{};
    for (int i = 0; i < 3; i++) {
        // pvol must be valid before the writes below, because sound_sync may run this generator
        // between them.
        psg->tone[i].pvol = psggencfg.volume;
    }
    // A zero register would stay zero and give no noise.
    psg->noise.lfsr = 1;
    for (UINT i = 0; i < 16; i++) {
        psggen_setreg(psg, i, psggen_deftbl[i]);
    }
}

void psggen_restore(PSGGEN psg) {
    const UINT8* reg = reinterpret_cast<const UINT8*>(&psg->reg);
    // Registers 14 and 15 have no derived state. Writing 13 restarts the envelope.
    for (UINT i = 0; i < 14; i++) {
        psggen_setreg(psg, i, reg[i]);
    }
}

void psggen_setreg(PSGGEN psg, UINT reg, UINT8 value) {
    reg &= 15;
    UINT8* image = reinterpret_cast<UINT8*>(&psg->reg);
    if (reg >= 14) {
        image[reg] = value;
        return;
    }
    // Sound up to now must be rendered with the old values before they change.
    sound_sync();
    image[reg] = value;
    switch (reg) {
    case 0: case 1: case 2: case 3: case 4: case 5: {
        const UINT ch = reg >> 1;
        const UINT period = (psg->reg.tune[ch][0] | (psg->reg.tune[ch][1] << 8)) & 0xfff;
        // Period 100 at 44100 gives 3715 << 12, about 1250 Hz over eight steps a sample; periods
        // up to 9 stop the counter.
        psg->tone[ch].freq = (period > 9) ? (SINT32)((psggencfg.base / period) << PSGFREQPADBIT) : 0;
        break;
    }

    case 6: {
        UINT n = value & 0x1f;
        if (n == 0) {
            n = 1;
        }
        psg->noise.freq = (psggencfg.base / n) << PSGFREQPADBIT;
        break;
    }

    case 7:
        psg->mixer = (UINT8)~value;
        psg->puchicount = psggencfg.puchidec;
        break;

    case 8: case 9: case 10: {
        PSGTONE* tone = psg->tone + (reg - 8);
        tone->pvol = (value & 0x10) ? &psg->evol : psggencfg.volume + (value & 15);
        tone->puchi = psggencfg.puchidec;
        psg->puchicount = psggencfg.puchidec;
        break;
    }

    case 11: case 12: {
        // 64-bit product: rate x period passes 32 bits above 65535 x 65535 Hz-units
        const UINT64 t = psg->reg.envtime[0] | (psg->reg.envtime[1] << 8);
        const UINT64 prod = (UINT64)psggencfg.rate * t;
        UINT64 m = (prod >= 125000) ? prod / 125000 : 1;
        // Reached only at rates above 125000: 192000 with period 65535 gives 100661.
        if (m > 0xffff) {
            m = 0xffff;
        }
        psg->envmax = (UINT16)m;
        break;
    }

    case 13:
        psg->envmode = psgenv_pat[value & 15];
        psg->envvolcnt = 16;
        // A count of 1 makes the next envelope call step at once, from 16 to 15.
        psg->envcnt = 1;
        break;

    default:
        break;
    }
}

UINT8 psggen_getreg(PSGGEN psg, UINT reg) {
    return reinterpret_cast<const UINT8*>(&psg->reg)[reg & 15];
}

void psggen_setpan(PSGGEN psg, UINT ch, UINT8 pan) {
    if (psg && ch < 3) {
        psg->tone[ch].pan = pan;
    }
}
