// FM generator: tables, register writes, key on and connections.
#include <cmath>

#include "sound/opngen.h"
#include "sound/opngen_slot.h"
#include "sound/opngen_tables.h"
#include "sound/sound.h"

// Turns register writes into increments, table pointers and masks that the sample generator uses
// as they stand. opngen_initialize must run first, because it fills opncfg and the rate tables
// whose entries the slots copy. opngen_reset then gives the slots usable table pointers before it
// writes any register, and opngen_setcfg follows because the reset clears the stereo flags. Later
// writes go through opngen_setreg to the slot, frequency or connection helpers, while opngen_keyon
// starts and releases the envelopes.
OPNCFG opncfg;

SINT32 opngen_detunetable[8][32];
// Indexed by twice the 5-bit rate plus envratio. The highest index is 31 * 2 + 31 = 93, hence 94
// entries.
SINT32 opngen_attacktable[94];
SINT32 opngen_decaytable[94];
// Used in place of a rate table when the rate is 0: any envratio from 0 to 31 reads increment 0,
// so the stage holds its level.
const SINT32 opngen_nulltable[32] = {};

namespace {

constexpr double OPNA_INTRATE = 3993600.0 / 72.0;

constexpr UINT8 dttable[4][32] = {
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 6, 6, 7, 8, 8, 8, 8},
    {1, 1, 1, 1, 2, 2, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 6, 6, 7, 8, 8, 9, 10, 11, 12, 13, 14, 16, 16, 16, 16},
    {2, 2, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 6, 6, 7, 8, 8, 9, 10, 11, 12, 13, 14, 16, 17, 19, 20, 22, 22, 22, 22},
};

// twice the multiple; MUL 0 is one half
constexpr UINT8 multipletable[16] = {1, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30};

// 0x200000 is 32 steps of envcurve, which is indexed by the counter >> 16. A step is 0.09375 dB,
// so one unit of n is 3 dB.
constexpr SINT32 decaylevel(int n) { return 0x4000000 + n * 0x200000; }
constexpr SINT32 decayleveltable[16] = {
    decaylevel(0), decaylevel(1), decaylevel(2), decaylevel(3), decaylevel(4), decaylevel(5),
    decaylevel(6), decaylevel(7), decaylevel(8), decaylevel(9), decaylevel(10), decaylevel(11),
    decaylevel(12), decaylevel(13), decaylevel(14), decaylevel(31)};

constexpr UINT8 kftable[16] = {0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 3, 3, 3, 3, 3, 3};

// register offset +0/+4/+8/+Ch to slot index
constexpr int fmslot[4] = {0, 2, 1, 3};
// frequency entry of each slot in the extended channel-3 mode
constexpr int extendslot[4] = {2, 3, 1, 0};

// Where slots 1-3 of each algorithm send their output, and its carriers.
enum { TO_NONE, TO_FB2, TO_FB3, TO_FB4, TO_OUT };

// c1 to c3 index to[] in set_algorithm. outslot has bit s set for each carrier s, laid out like
// the channel's playing mask, so the generator can AND the two to see whether the channel still
// sounds.
struct ALGORITHM {
    UINT8 c1;
    UINT8 c2;
    UINT8 c3;
    UINT8 outslot;
};

constexpr ALGORITHM algorithms[8] = {
    {TO_FB2, TO_FB3, TO_FB4, 0x08}, {TO_FB3, TO_FB3, TO_FB4, 0x08}, {TO_FB4, TO_FB3, TO_FB4, 0x08},
    {TO_FB2, TO_FB4, TO_FB4, 0x08}, {TO_FB2, TO_OUT, TO_FB4, 0x0a}, {TO_NONE, TO_OUT, TO_OUT, 0x0e},
    {TO_FB2, TO_OUT, TO_OUT, 0x0e}, {TO_OUT, TO_OUT, TO_OUT, 0x0f},
};

void set_algorithm(OPNGEN opngen, OPNCH* ch) {
    SINT32* outd = &opngen->outdc;
    if (ch->stereo) {
        switch (ch->pan & 0xc0) {
        case 0x80: outd = &opngen->outdl; break;
        case 0x40: outd = &opngen->outdr; break;
        default: break;
        }
    }
    SINT32* const to[5] = {nullptr, &opngen->feedback2, &opngen->feedback3, &opngen->feedback4, outd};
    const ALGORITHM& alg = algorithms[ch->algorithm & 7];
    ch->connect1 = to[alg.c1];
    ch->connect2 = to[alg.c2];
    ch->connect3 = to[alg.c3];
    // The generator compares this pointer with outdl and outdr to choose the side, so it must be
    // set again whenever pan or stereo changes.
    ch->connect4 = outd;
    ch->outslot = alg.outslot;
}

void channleupdate(OPNCH* ch) {
    for (int s = 0; s < 4; s++) {
        OPNSLOT* slot = ch->slot + s;
        // With extop set, each slot takes its own pitch entry; slot index 3 stays on entry 0, the
        // channel's normal frequency.
        const int e = ch->extop ? extendslot[s] : 0;
        const UINT kc = ch->kcode[e];
        // a negative detune larger than a tiny keynote stops at 0 instead of
        // wrapping to a huge increment
        const SINT32 dp = slot->detune1[kc] + (SINT32)ch->keynote[e];
        const UINT32 inc = (UINT32)(dp > 0 ? dp : 0) * (UINT32)slot->multiple;
        slot->freq_inc = (SINT32)(inc >> 1);
        const UINT r = kc >> slot->keyscalerate;
        // Only the stored rates are reloaded here; env_inc, the increment in use, is not touched.
        if (slot->envratio != r) {
            slot->envratio = (UINT8)r;
            slot->env_inc_attack = slot->attack[r];
            slot->env_inc_decay1 = slot->decay1[r];
            slot->env_inc_decay2 = slot->decay2[r];
            slot->env_inc_release = slot->release[r];
        }
    }
}

// The high bits come from keyfunc, so they must be written before the low byte. With keyfunc 24h
// and value 0Ah, fnum is 1034 and blk 4; kftable[8] is 2, so kcode is 18, and keynote is 1034 << 4
// = 16544 at ratebit 0.
void setfreq(OPNCH* ch, int k, UINT8 value) {
    const UINT fnum = ((ch->keyfunc[k] & 7) << 8) + value;
    const UINT blk = ch->keyfunc[k] >> 3;
    ch->kcode[k] = (UINT8)((blk << 2) | kftable[fnum >> 7]);
    ch->keynote[k] = (UINT32)fnum << (blk + opncfg.ratebit);
}

// The second decay rate after SR or SSG-EG changed: a holding shape stops it.
void setdecay2(OPNCH* ch, OPNSLOT* slot) {
    slot->env_inc_decay2 = slot->ssgeg1 ? 0 : slot->decay2[slot->envratio];
    if (slot->env_mode == EM_DECAY2) {
        slot->env_inc = slot->env_inc_decay2;
    }
    channleupdate(ch);
}

void setslotreg(OPNCH* ch, UINT reg, UINT8 value) {
    OPNSLOT* slot = ch->slot + fmslot[(reg >> 2) & 3];
    switch (reg & 0xf0) {
    case 0x30:   // DT, MUL
        slot->multiple = multipletable[value & 15];
        slot->detune1 = opngen_detunetable[(value >> 4) & 7];
        channleupdate(ch);
        break;

    case 0x40:   // TL
        // Inverted so that larger is louder: TL 0 gives 1016 and TL 127 gives 0, in steps of 0.75
        // dB.
        slot->totallevel = ((~value) << 3) & 0x3f8;
        break;

    case 0x50: { // KS, AR
        // KS becomes a right shift of the key code: for key code 31, KS 0 gives envratio 3 and KS
        // 3 gives 31.
        slot->keyscalerate = (UINT8)(3 - (value >> 6));
        const UINT ar = value & 31;
        slot->attack = ar ? opngen_attacktable + ar * 2 : opngen_nulltable;
        slot->env_inc_attack = slot->attack[slot->envratio];
        if (slot->env_mode == EM_ATTACK) {
            slot->env_inc = slot->env_inc_attack;
        }
        channleupdate(ch);
        break;
    }

    case 0x60: { // DR
        const UINT dr = value & 31;
        slot->decay1 = dr ? opngen_decaytable + dr * 2 : opngen_nulltable;
        slot->env_inc_decay1 = slot->decay1[slot->envratio];
        if (slot->env_mode == EM_DECAY1) {
            slot->env_inc = slot->env_inc_decay1;
        }
        break;
    }

    case 0x70: { // SR
        const UINT sr = value & 31;
        slot->decay2 = sr ? opngen_decaytable + sr * 2 : opngen_nulltable;
        setdecay2(ch, slot);
        break;
    }

    case 0x80:   // SL, RR
        slot->decaylevel = decayleveltable[value >> 4];
        // The 4-bit RR acts as the 5-bit rate 2 * RR + 1, doubled for the index: RR 15 starts at
        // 62, and envratio 31 then reaches the last entry, 93.
        slot->release = opngen_decaytable + (value & 15) * 4 + 2;
        fmslot_setrelease(slot, value);
        break;

    case 0x90: { // SSG-EG: only the two holding shapes are modelled
        const UINT shape = value & 15;
        slot->ssgeg1 = (shape == 11 || shape == 13) ? 1 : 0;
        setdecay2(ch, slot);
        break;
    }

    default:
        break;
    }
}

} // namespace

void opngen_initialize(UINT rate) {
    UINT ratebit;
    // Low output rates halve or quarter the internal rate, and ratebit scales the increments up to
    // match. 44100 Hz gives ratebit 0 and 22050 Hz gives 1; both make calc1024 814.
    if (rate > 27733) {
        ratebit = 0;
    } else if (rate > 13866) {
        ratebit = 1;
    } else {
        ratebit = 2;
    }
    opncfg.ratebit = ratebit;
    const UINT32 prod = (UINT32)((rate << ratebit) * 1024U);
    opncfg.calc1024 = (SINT32)((double)prod / OPNA_INTRATE + 0.5);

    for (int i = 0; i < 1024; i++) {
        opncfg.envtable[i] = (SINT32)(16384.0 / std::pow(10.0, 0.09375 * (1024 - i) / 20.0));
        opncfg.sintable[i] = (SINT32)(std::sin(2.0 * M_PI * i / 1024.0) * 32767.0);
        // The first half maps the attack counter to a curved attenuation that falls to 0; the
        // second half is linear for the decays and the release.
        opncfg.envcurve[i] = (SINT32)(std::pow((1023 - i) / 1024.0, 8.0) * 1024.0);
        opncfg.envcurve[1024 + i] = i;
    }
    // Attenuation 1024 exceeds the largest totallevel, 1016, so the generator's level goes
    // negative and the slot outputs 0.
    opncfg.envcurve[2048] = 1024;

    for (int d = 0; d < 4; d++) {
        for (int k = 0; k < 32; k++) {
            const SINT32 v = (SINT32)dttable[d][k] << (ratebit + 1);
            opngen_detunetable[d][k] = v;
            opngen_detunetable[d + 4][k] = -v;
        }
    }

    // Indexes below 4 never move the envelope.
    for (int r = 0; r < 4; r++) {
        opngen_attacktable[r] = 0;
        opngen_decaytable[r] = 0;
    }
    for (int r = 4; r < 64; r++) {
        double f = (double)(0x4000000U << ratebit) * 72.0 / 64.0;
        f *= std::pow(2.0, (r >> 2) - 1);
        // Each group of four doubles the speed, with quarter steps inside it: at ratebit 0, decay
        // entry 4 is 13 and entry 5 is 17. The last group has no quarter steps.
        if (r < 60) {
            f *= 1.0 + (r & 3) * 0.25;
        }
        opngen_attacktable[r] = (SINT32)(f / 399128.0);
        opngen_decaytable[r] = (SINT32)(f / 5514396.0);
    }
    // One step from 0 lands on envcurve index 1023, where the attenuation is 0, so the attack is
    // at full level on its first sample.
    opngen_attacktable[62] = 0x3ffffff;
    opngen_attacktable[63] = 0x3ffffff;
    for (int r = 64; r < 94; r++) {
        opngen_attacktable[r] = 0x3ffffff;
        opngen_decaytable[r] = opngen_decaytable[63];
    }
}

void opngen_setvol(UINT vol) {
    opncfg.fmvol = (SINT32)((vol * 5) >> 2);
}

void opngen_setVR(UINT8 channel, UINT8 value) {
    // Bit 0 of channel selects the left and bit 1 the right; a zero value or neither bit turns the
    // effect off.
    if (value && (channel & 3)) {
        opncfg.vr_en = 1;
        opncfg.vr_l = (channel & 1) ? value : 0;
        opncfg.vr_r = (channel & 2) ? value : 0;
    } else {
        opncfg.vr_en = 0;
    }
}

void opngen_setcfg(OPNGEN opngen, UINT8 maxch, UINT32 flag) {
    opngen->playchannels = maxch;
    const UINT8 stereo = (flag & OPN_STEREO) ? 1 : 0;
    for (int i = 0; i < OPNCH_MAX; i++) {
        // The low bits of flag select channels; those not selected keep their stereo setting.
        if (flag & (1U << i)) {
            OPNCH* ch = opngen->opnch + i;
            ch->stereo = stereo;
            set_algorithm(opngen, ch);
        }
    }
}

void opngen_setextch(OPNGEN opngen, UINT chnum, UINT8 data) {
    if (chnum < OPNCH_MAX) {
        // Pitches are not recomputed here; the new mode shows at the next channleupdate of the
        // channel.
        opngen->opnch[chnum].extop = data;
    }
}

void opngen_reset(OPNGEN opngen) {
    *opngen = _OPNGEN{};
    opngen->playchannels = 3;
    for (int i = 0; i < OPNCH_MAX; i++) {
        OPNCH* ch = opngen->opnch + i;
        for (int s = 0; s < 4; s++) {
            OPNSLOT* slot = ch->slot + s;
            slot->env_mode = EM_OFF;
            slot->env_cnt = ENV_OFF;
            slot->env_end = ENV_OFF + 1;
            slot->env_inc = 0;
            // setslotreg and channleupdate read through these pointers, so they must be set before
            // the register writes below.
            slot->detune1 = opngen_detunetable[0];
            slot->attack = opngen_nulltable;
            slot->decay1 = opngen_nulltable;
            slot->decay2 = opngen_nulltable;
            slot->release = opngen_decaytable;
        }
    }
    for (UINT reg = 0x30; reg < 0xc0; reg++) {
        opngen_setreg(opngen, 0, reg, 0xff);
        opngen_setreg(opngen, 3, reg, 0xff);
    }
}

void opngen_setreg(OPNGEN opngen, UINT8 chbase, UINT reg, UINT8 value) {
    const UINT chpos = reg & 3;
    if (chpos == 3 || reg < 0x30 || chbase > 3) {
        return;
    }
    // Runs while the channel still holds its old values, so it must stay ahead of the writes
    // below.
    sound_sync();
    OPNCH* ch = opngen->opnch + chbase + chpos;
    if (reg < 0xa0) {
        setslotreg(ch, reg, value);
        return;
    }
    switch (reg & 0xfc) {
    case 0xa0:
        setfreq(ch, 0, value);
        channleupdate(ch);
        break;

    case 0xa4:
        // Only latched: the pitch changes when the low byte is written.
        ch->keyfunc[0] = value & 0x3f;
        break;

    case 0xa8: {
        // These registers belong to the third channel of the group, whatever chpos is; chpos
        // selects pitch entry 1 to 3.
        OPNCH* ch3 = opngen->opnch + chbase + 2;
        setfreq(ch3, (int)chpos + 1, value);
        channleupdate(ch3);
        break;
    }

    case 0xac:
        opngen->opnch[chbase + 2].keyfunc[chpos + 1] = value & 0x3f;
        break;

    case 0xb0: {
        ch->algorithm = value & 7;
        const UINT fb = (value >> 3) & 7;
        // Stored as a right shift of the previous output, so a larger setting feeds back more: 7
        // shifts by 1, 1 shifts by 7, and 0 means none.
        ch->feedback = fb ? (UINT8)(8 - fb) : 0;
        set_algorithm(opngen, ch);
        break;
    }

    case 0xb4:
        ch->pan = value & 0xc0;
        set_algorithm(opngen, ch);
        break;

    default:
        break;
    }
}

void opngen_keyon(OPNGEN opngen, UINT chnum, UINT8 value) {
    if (chnum >= OPNCH_MAX) {
        return;
    }
    sound_sync();
    // Makes the count nonzero so that the generator does not return early; it recounts the
    // sounding channels itself.
    opngen->playing++;
    OPNCH* ch = opngen->opnch + chnum;
    // Bits are only added here. A released slot must go on sounding, and its bit is cleared when
    // its envelope ends.
    ch->playing |= value >> 4;
    for (int s = 0; s < 4; s++) {
        OPNSLOT* slot = ch->slot + s;
        if (value & (0x10 << s)) {
            if (fmslot_keyon(slot) && s == OPNSLOT1) {
                ch->op1fb = 0;
            }
        } else {
            fmslot_keyoff(slot, opncfg.envcurve);
        }
    }
}

// The key off has to come first, since fmslot_keyon ignores a slot that is still keyed.
void opngen_csm(OPNGEN opngen) {
    opngen_keyon(opngen, 2, 0x02);
    opngen_keyon(opngen, 2, 0xf2);
}
