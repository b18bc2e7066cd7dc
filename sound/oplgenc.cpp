// OPL generator: tables, register writes and key on.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "sound/oplgen.h"
#include "sound/opngen.h"
#include "sound/opngen_slot.h"

// Translates register writes into the state that the sample loop reads. oplgen_initialize builds
// the tables shared by every generator for one output rate and must run before oplgen_reset, which
// uses that rate and those tables. oplgen_setreg decodes an address into a channel and slot; pitch
// writes refresh the derived increments and attenuation, and key writes start or release
// envelopes. Levels are kept in steps of 0.09375 dB, where a larger number is louder.
OPLCFG oplcfg;

namespace {

// A rate row starts at 4 x the register nibble, plus 2 for release, and is indexed by a key code
// up to 15. The highest index used is 60 + 2 + 15 = 77, past the 64 real rates.
SINT32 attacktable[94];
SINT32 decaytable[94];
const SINT32 nulltable[32] = {};

// Counts from the start of decay; 0x200000 is 32 envelope steps, or 3 dB. The last entry jumps to
// 31, which is 93 dB.
constexpr SINT32 decaylevel(int n) { return 0x4000000 + n * 0x200000; }
constexpr SINT32 decayleveltable[16] = {
    decaylevel(0), decaylevel(1), decaylevel(2), decaylevel(3), decaylevel(4), decaylevel(5),
    decaylevel(6), decaylevel(7), decaylevel(8), decaylevel(9), decaylevel(10), decaylevel(11),
    decaylevel(12), decaylevel(13), decaylevel(14), decaylevel(31)};

// twice the multiple; MUL 0 is one half
constexpr UINT8 multipletable[16] = {1, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 20, 24, 24, 30, 30};

constexpr UINT32 ksl_top[16] = {0, 96, 128, 148, 160, 172, 180, 188, 192, 200, 204, 208, 212, 216, 220, 224};

constexpr UINT32 kslentry(int i) {
    const int b = i >> 4;
    const int f = i & 15;
    // The row holds block 7 and each lower block loses 32: block 5 with index 10 gives 204 - 64 =
    // 140. Negative results become 0.
    const int v = (int)ksl_top[f] - 32 * (7 - b);
    return (f == 0 || v < 0) ? 0 : (UINT32)v;
}

struct KSLTAB {
    UINT32 v[128];
    constexpr KSLTAB() : v() {
        for (int i = 0; i < 128; i++) {
            v[i] = kslentry(i);
        }
    }
};
// Built at compile time, so no initialization order applies to it.
constexpr KSLTAB ksl_tab;

void channelupdate(OPLCH* ch) {
    for (auto& slot : ch->slot) {
        slot.totallevel2 = slot.totallevel - (SINT32)(ch->kslbase >> slot.keyscalelevel);
        // The shift undoes the doubled multiple, which lets MUL 0 halve the pitch in integers.
        slot.freq_inc = (SINT32)((ch->keynote * slot.multiple) >> 1);
        const UINT r = ch->kcode >> slot.keyscalerate;
        // The increments are reloaded only when the ratio changes, so code that swaps a rate table
        // has to refresh them itself.
        if (slot.envratio != r) {
            slot.envratio = (UINT8)r;
            slot.env_inc_attack = slot.attack[r];
            slot.env_inc_decay1 = slot.decay1[r];
            slot.env_inc_release = slot.release[r];
        }
    }
}

void frequpdate(OPLCH* ch) {
    const UINT b = ch->blkfnum;
    ch->kcode = (UINT8)(b >> 9);
    // One period is 2^21 counts. F-number 580 in block 4 gives 580 << 5 = 18560 per sample at
    // ratebit 0, about 440 Hz at 49716 samples a second. ratebit doubles the step whenever it
    // halves the internal rate.
    ch->keynote = ((UINT32)(b & 0x3ff) << (b >> 10)) << (1 + oplcfg.ratebit);
    // Indexed by the block and the top four F-number bits. Doubling turns 32 per block into 64
    // steps, or 6 dB per octave before the slot's shift.
    ch->kslbase = 2 * ksl_tab.v[b >> 6];
    channelupdate(ch);
}

void keyon(OPLGEN oplgen, OPLCH* ch, UINT8 slots, bool on) {
    if (on) {
        // Wakes oplgen_getpcm, which returns at once while this is 0; calcsample later replaces it
        // with a count.
        oplgen->playing = 1;
        ch->playing |= slots;
    }
    for (int s = 0; s < 2; s++) {
        if (!(slots & (1 << s))) {
            continue;
        }
        OPLSLOT* slot = ch->slot + s;
        if (on) {
            if (fmslot_keyon(slot) && s == 0) {
                ch->op1fb = 0;
            }
        } else {
            fmslot_keyoff(slot, oplcfg.envcurve);
        }
    }
}

void setslotreg(OPLCH* ch, OPLSLOT* slot, UINT reg, UINT8 value) {
    switch (reg & 0xe0) {
    case 0x20:
        slot->multiple = multipletable[value & 15];
        // Kept whole because the envelope step tests bit 5 for a sustaining tone.
        slot->mode = value;
        slot->keyscalerate = (value & 0x10) ? 0 : 2;
        channelupdate(ch);
        break;

    case 0x40: {
        const UINT ksl = value >> 6;
        // KSL 3, 2 and 1 shift by 0, 1 and 2, giving 6, 3 and 1.5 dB per octave. A shift of 31
        // reduces the base to 0.
        slot->keyscalelevel = (UINT8)(ksl ? 3 - ksl : 31);
        slot->totallevel = (127 - (value & 0x3f)) * 8;
        channelupdate(ch);
        break;
    }

    case 0x60:
        if (value == 0) {
            slot->attack = nulltable;
            slot->decay1 = nulltable;
        } else {
            slot->attack = attacktable + 4 * (value >> 4);
            slot->decay1 = (value & 15) ? decaytable + 4 * (value & 15) : nulltable;
        }
        // The key code has not changed, so channelupdate would not reload these. A slot already in
        // attack or decay also takes its new rate at once.
        slot->env_inc_attack = slot->attack[slot->envratio];
        slot->env_inc_decay1 = slot->decay1[slot->envratio];
        if (slot->env_mode == EM_ATTACK) {
            slot->env_inc = slot->env_inc_attack;
        } else if (slot->env_mode == EM_DECAY1) {
            slot->env_inc = slot->env_inc_decay1;
        }
        break;

    case 0x80:
        slot->decaylevel = decayleveltable[value >> 4];
        // With the offset of 2, release rate 0 reaches nonzero entries once the key ratio is 2 or
        // more.
        slot->release = decaytable + 4 * (value & 15) + 2;
        fmslot_setrelease(slot, value);
        break;

    case 0xe0:
        slot->sintable = oplcfg.sintable[value & 7];
        break;
    }
}

void setrhythm(OPLGEN oplgen, UINT8 value) {
    oplgen->rhythm = value;
    OPLCH* ch = oplgen->oplch;
    // In rhythm mode channel 6 is keyed as a pair, while the slots of channels 7 and 8 are four
    // separate voices. A value of 0x28 keys on only the second slot of channel 7 and keys off the
    // rest.
    if (value & 0x20) {
        keyon(oplgen, ch + 6, 3, (value & 0x10) != 0);
        keyon(oplgen, ch + 7, 1, (value & 0x01) != 0);
        keyon(oplgen, ch + 7, 2, (value & 0x08) != 0);
        keyon(oplgen, ch + 8, 1, (value & 0x04) != 0);
        keyon(oplgen, ch + 8, 2, (value & 0x02) != 0);
    } else {
        keyon(oplgen, ch + 6, 3, false);
        keyon(oplgen, ch + 7, 3, false);
        keyon(oplgen, ch + 8, 3, false);
    }
}

} // namespace

void oplgen_initialize(UINT rate) {
    UINT ratebit;
    // 24857 is half the chip's 49716 Hz and 12428 a quarter. Output rates that low get by with a
    // halved or quartered internal rate.
    if (rate > 24857) {
        ratebit = 0;
    } else if (rate > 12428) {
        ratebit = 1;
    } else {
        ratebit = 2;
    }
    oplcfg.ratebit = ratebit;
    oplcfg.rate = rate;

    std::memset(oplcfg.sintable, 0, sizeof(oplcfg.sintable));
    for (int i = 0; i < 1024; i++) {
        oplcfg.envtable[i] = (SINT32)(16384.0 / std::pow(10.0, 0.09375 * (1024 - i) / 20.0));
        oplcfg.sintable[0][i] = (SINT32)(std::sin(2.0 * M_PI * i / 1024.0) * 32767.0);
        // The first half of the curve is the attack, falling from 1016 to 0 by an eighth power;
        // the second half is the linear decay.
        oplcfg.envcurve[i] = (SINT32)(std::pow((1023 - i) / 1024.0, 8.0) * 1024.0);
        oplcfg.envcurve[1024 + i] = i;
    }
    // Entry for a counter at ENV_OFF. The loudest total level is 1016, so subtracting 1024 makes
    // any slot negative, that is, inaudible.
    oplcfg.envcurve[2048] = 1024;
    std::memcpy(oplcfg.sintable[2], oplcfg.sintable[0], sizeof(oplcfg.sintable[0]));

    for (int r = 0; r < 4; r++) {
        attacktable[r] = 0;
        decaytable[r] = 0;
    }
    for (int r = 4; r < 64; r++) {
        double f = (double)(0x4000000U << ratebit) * 72.0 / 64.0;
        // Four rates make an octave of speed, with quarter steps between them except in the top
        // group. At ratebit 0, rate 4 gives an attack of 567 and a decay of 27 per sample.
        f *= std::pow(2.0, (r >> 2) - 1);
        if (r < 60) {
            f *= 1.0 + (r & 3) * 0.25;
        }
        attacktable[r] = (SINT32)(3.0 * f / 399128.0);
        decaytable[r] = (SINT32)(2.0 * f / 5514396.0);
        if (attacktable[r] > 0x3ffffff) {
            std::printf("attacktable %d %d %ld\n", r, (int)attacktable[r], (long)0x4000000);
        }
        if (decaytable[r] > 0x3ffffff) {
            std::printf("decaytable %d %d %ld\n", r, (int)decaytable[r], (long)0x4000000);
        }
    }
    attacktable[62] = 0x3ffffff;
    attacktable[63] = 0x3ffffff;
    // Fills the indexes that high rates with a high key code can reach beyond 63.
    for (int r = 64; r < 94; r++) {
        attacktable[r] = 0x3ffffff;
        decaytable[r] = decaytable[63];
    }
}

void oplgen_setvol(UINT vol) {
    oplcfg.fmvol = (SINT32)((vol * 5) >> 2);
}

void oplgen_reset(OPLGEN oplgen, UINT nBaseClock) {
    std::memset(oplgen, 0, sizeof(*oplgen));
    // The shift register must not start at 0, since it would then stay 0.
    oplgen->noise = 1;
    // Length of an internal sample in 1/1024 of an output sample: 908 for 44100 Hz at the 3579545
    // Hz clock.
    oplgen->calc1024 = (SINT32)((double)((oplcfg.rate << oplcfg.ratebit) * 1024U) / (nBaseClock / 72.0) + 0.5);
    for (auto& ch : oplgen->oplch) {
        for (auto& slot : ch.slot) {
            slot.env_mode = EM_OFF;
            slot.env_cnt = ENV_OFF;
            slot.env_end = ENV_OFF + 1;
            slot.env_inc = 0;
            // Valid tables go in before the register writes below, which may index them.
            slot.attack = nulltable;
            slot.decay1 = nulltable;
            slot.release = decaytable;
            slot.sintable = oplcfg.sintable[0];
        }
    }
    for (UINT r = 0x20; r < 0xa0; r++) {
        oplgen_setreg(oplgen, r, 0xff);
    }
    // These writes also set the connect pointers through C0h to C8h, which the sample loop
    // dereferences.
    for (UINT r = 0xa0; r < 0x100; r++) {
        oplgen_setreg(oplgen, r, 0x00);
    }
}

void oplgen_setreg(OPLGEN oplgen, UINT reg, UINT8 value) {
    reg &= 0xff;
    switch (reg & 0xe0) {
    case 0x20:
    case 0x40:
    case 0x60:
    case 0x80:
    case 0xe0: {
        // Each group of eight addresses serves three channels, first the modulators, then the
        // carriers: 4Bh has g = 1 and n = 3, so channel 3, slot 1. The gaps are ignored.
        const UINT g = (reg >> 3) & 3;
        const UINT n = reg & 7;
        if (g == 3 || n > 5) {
            return;
        }
        OPLCH* ch = oplgen->oplch + g * 3 + n % 3;
        setslotreg(ch, ch->slot + n / 3, reg, value);
        return;
    }
    case 0xa0:
        if (reg == 0xbd) {
            setrhythm(oplgen, value);
            return;
        }
        if ((reg & 0x0f) > 8) {
            return;
        }
        {
            OPLCH* ch = oplgen->oplch + (reg & 0x0f);
            if ((reg & 0xf0) == 0xa0) {
                ch->blkfnum = (ch->blkfnum & 0x1f00) | value;
                frequpdate(ch);
            } else {
                ch->blkfnum = (ch->blkfnum & 0xff) | ((UINT)(value & 0x1f) << 8);
                // Pitch first, so that the key-on sees the envelope rates of the new key code.
                frequpdate(ch);
                keyon(oplgen, ch, 3, (value & 0x20) != 0);
            }
        }
        return;
    case 0xc0:
        if ((reg & 0xf0) != 0xc0 || (reg & 0x0f) > 8) {
            return;
        }
        {
            OPLCH* ch = oplgen->oplch + (reg & 0x0f);
            const UINT fb = (value >> 1) & 7;
            // Stored as a right shift, so FB 7 shifts by 1 and FB 1 by 7.
            ch->feedback = (UINT8)(fb ? 8 - fb : 0);
            ch->algorithm = value & 1;
            // The modulator feeds the carrier through feedback2, or goes straight to the output.
            // These pointers lead into this same object, so a plain copy of the structure would
            // still write to the old one.
            ch->connect1 = ch->algorithm ? &oplgen->outdc : &oplgen->feedback2;
            ch->connect2 = &oplgen->outdc;
        }
        return;
    default:
        return;
    }
}
