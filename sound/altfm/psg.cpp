// SSG unit: tone, noise and envelope counters in fixed point at the output rate.
#include <algorithm>
#include <initializer_list>
#include <cmath>

#include "sound/altfm/psg.h"

namespace FM {

namespace {

// Renders three tone channels, noise and an envelope by stepping fixed-point counters four times
// per output sample. SetClock derives the period bases, SetReg divides them by the register values
// into counter steps, and Mix adds those steps and reads levels from the tables. The level,
// envelope and noise tables are shared by all PSG objects, so SetVolume on one changes the tables
// for the others too. Each object also caches its fixed levels in olevel, which must be refreshed
// when the level table, the mask or a volume register changes.
int EmitTable[32];
uint enveloptable[16][64];
uint noisetable[2048];
bool noisemade = false;

// kind of each half-row: 0 low, 1 rising, 2 falling, 3 high
constexpr uint8 rowkind[32] = {2, 0, 2, 0, 2, 0, 2, 0, 1, 0, 1, 0, 1, 0, 1, 0,
                               2, 2, 2, 0, 2, 1, 2, 3, 1, 1, 1, 3, 1, 2, 1, 0};

} // namespace

PSG::PSG() : reg{}, envelop(enveloptable[0]), olevel{}, scount{}, speriod{}, ecount(0), eperiod(0), ncount(0),
             nperiod(0), tperiodbase(0), eperiodbase(0), nperiodbase(0), volume(0), mask(0x3f) {
    SetVolume(0);
    MakeNoiseTable();
    Reset();
    mask = 0x3f;
}

void PSG::SetClock(int clock, int rate) {
    if (rate <= 0) {
        return;
    }
    // Counter steps per sub-step for a period value of 1, computed in double because the product
    // exceeds an int. With clock 1800000 and rate 50000 the tone base is 150994944; period 100
    // gives a step of 1509949, and one cycle of 2^27 then takes about 22.2 samples, or 2250 Hz.
    tperiodbase = (uint32)(clock * 4194304.0 / rate);
    eperiodbase = (uint32)(clock * 1048576.0 / rate);
    nperiodbase = (uint32)(clock * 4096.0 / rate);
    for (int i = 0; i < 3; i++) {
        const int tmp = ((reg[i * 2] + reg[i * 2 + 1] * 256) & 0xfff);
        speriod[i] = tmp ? tperiodbase / tmp : tperiodbase;
    }
    const int np = reg[6] & 0x1f;
    nperiod = (np ? nperiodbase / np : nperiodbase) >> 1;
    const int ep = reg[11] + reg[12] * 256;
    eperiod = ep ? eperiodbase / ep : eperiodbase * 2;
}

void PSG::MakeNoiseTable() {
    if (noisemade) {
        return;
    }
    int noise = 14321;
    for (uint& word : noisetable) {
        uint n = 0;
        for (int j = 0; j < 32; j++) {
            n = n * 2 + (noise & 1);
            // A 17-bit shift register: the new top bit is bit 0 xor bit 2.
            noise = (((noise << 16) ^ (noise << 14)) & 0x10000) | (noise >> 1);
        }
        word = n;
    }
    noisemade = true;
}

void PSG::SetVolume(int db) {
    // A third of 0x4000 per channel, so three channels at full level stay within 0x4000 at db 0.
    // Each table step down divides by the fourth root of 2: entry 31 is 5461, entry 27 half of
    // that.
    double base = 0x4000 / 3.0 * std::pow(10.0, db / 40.0);
    for (int i = 31; i >= 2; i--) {
        EmitTable[i] = (int)base;
        base /= 1.189207115;
    }
    EmitTable[1] = 0;
    EmitTable[0] = 0;
    // The envelope rows are copies of EmitTable values, so they must be rebuilt after it.
    // SetChannelMask inverts its argument, so passing ~mask keeps the mask and just refreshes
    // olevel.
    MakeEnvelopTable();
    SetChannelMask(~mask);
}

void PSG::SetChannelMask(int c) {
    mask = ~c;
    for (int i = 0; i < 3; i++) {
        olevel[i] = (mask & (1 << i)) ? EmitTable[(reg[8 + i] & 15) * 2 + 1] : 0;
    }
}

void PSG::MakeEnvelopTable() {
    static const int start[4] = {0, 0, 31, 31};
    static const int step[4] = {0, 1, -1, 0};
    uint* p = &enveloptable[0][0];
    for (int row = 0; row < 32; row++) {
        // Rows 2s and 2s + 1 are the two halves of shape s: shape 10 uses entries 20 and 21,
        // falling then rising.
        const int k = rowkind[row];
        for (int j = 0; j < 32; j++) {
            *p++ = (uint)EmitTable[start[k] + j * step[k]];
        }
    }
}

void PSG::Reset() {
    for (uint i = 0; i < 14; i++) {
        SetReg(i, 0);
    }
    // Mixer bits are active low, so 0xff turns all tones and noise off; with the volumes at 0, Mix
    // then returns early.
    SetReg(7, 0xff);
    SetReg(14, 0xff);
    SetReg(15, 0xff);
}

void PSG::SetReg(uint regnum, uint8 data) {
    if (regnum >= 0x10) {
        return;
    }
    reg[regnum] = data;
    switch (regnum) {
    case 0: case 1: case 2: case 3: case 4: case 5: {
        const int ch = regnum >> 1;
        const int tmp = ((reg[ch * 2] + reg[ch * 2 + 1] * 256) & 0xfff);
        // Period 0 counts as 1, which also avoids a division by zero.
        speriod[ch] = tmp ? tperiodbase / tmp : tperiodbase;
        break;
    }
    case 6:
        nperiod = (data & 0x1f) ? nperiodbase / (data & 0x1f) : nperiodbase;
        break;
    case 8: case 9: case 10:
        // Spreads the four-bit level over the odd entries of the 32-step table: 15 reads entry 31,
        // 0 reads entry 1, which is silent.
        olevel[regnum - 8] = (mask & (1 << (regnum - 8))) ? EmitTable[(data & 15) * 2 + 1] : 0;
        break;
    case 11: case 12: {
        const int ep = reg[11] + reg[12] * 256;
        // Envelope period 0 runs twice as fast as period 1.
        eperiod = ep ? eperiodbase / ep : eperiodbase * 2;
        break;
    }
    case 13:
        // A write restarts the envelope even when the shape is unchanged.
        ecount = 0;
        envelop = enveloptable[data & 15];
        break;
    default:
        break;
    }
}

namespace {
// shapes 10 and 14 repeat both halves, the others stay in their second half
inline uint32 envwrap(uint32 count, uint8 shape, uint32 top, uint32 half) {
    if (count >= top) {
        // Setting the half bit before the mask sends a count of top + 5 to half + 5 instead of 5.
        if ((shape & 0x0b) != 0x0a) {
            count |= half;
        }
        count &= top - 1;
    }
    return count;
}
} // namespace

void PSG::Mix(Sample* dest, int nsamples) {
    const uint8 r7 = (uint8)~reg[7];
    // With tone and noise off and all level and envelope bits 0 there is nothing to add, and the
    // counters stand still.
    if (!((r7 & 0x3f) | ((reg[8] | reg[9] | reg[10]) & 0x1f))) {
        return;
    }
    uint32 chenable[3], nenable[3];
    uint32 env[3];
    bool useenv = false;
    for (int i = 0; i < 3; i++) {
        // A step above 2^24 would finish a cycle in under 8 sub-steps, or two output samples, so a
        // tone beyond half the output rate is held low.
        chenable[i] = ((r7 >> i) & 1) && speriod[i] <= (1u << 24) ? 1 : 0;
        nenable[i] = (r7 >> (i + 3)) & 1;
        env[i] = (mask & (1 << i)) && (reg[8 + i] & 0x10);
        useenv = useenv || env[i];
    }
    const bool usenoise = useenv || nenable[0] || nenable[1] || nenable[2];
    // the counters in locals, so that the sub-step loop keeps them in registers
    uint32 sc0 = scount[0], sc1 = scount[1], sc2 = scount[2];
    const uint32 sp0 = speriod[0], sp1 = speriod[1], sp2 = speriod[2];
    uint32 ec = ecount, nc = ncount;
    int lv0 = (int)olevel[0], lv1 = (int)olevel[1], lv2 = (int)olevel[2];
    for (int s = 0; s < nsamples; s++) {
        int sample = 0;
        for (int j = 0; j < 4; j++) {
            if (useenv) {
                const int e = (int)envelop[ec >> 24];
                ec = envwrap(ec + eperiod, reg[13], 1u << 30, 1u << 29);
                lv0 = env[0] ? e : lv0;
                lv1 = env[1] ? e : lv1;
                lv2 = env[2] ? e : lv2;
            }
            uint32 noise = 0;
            if (usenoise) {
                noise = (noisetable[(nc >> 22) & 2047] >> ((nc >> 17) & 31)) & 1;
                nc += nperiod;
            }
            // The gate bit minus 1 is 0 or -1, and (lv + x) ^ x then gives lv or -lv without a
            // branch: lv = 100 with x = -1 gives 99 ^ -1 = -100.
            const int x0 = (int)(((sc0 >> 26) & chenable[0]) | (noise & nenable[0])) - 1;
            const int x1 = (int)(((sc1 >> 26) & chenable[1]) | (noise & nenable[1])) - 1;
            const int x2 = (int)(((sc2 >> 26) & chenable[2]) | (noise & nenable[2])) - 1;
            sample += ((lv0 + x0) ^ x0) + ((lv1 + x1) ^ x1) + ((lv2 + x2) ^ x2);
            sc0 += sp0;
            sc1 += sp1;
            sc2 += sp2;
        }
        sample /= 4;
        dest[0] += sample;
        dest[1] += sample;
        dest += 2;
    }
    scount[0] = sc0;
    scount[1] = sc1;
    scount[2] = sc2;
    ecount = ec;
    ncount = nc;
    if (!useenv) {
        // No channel read the envelope, so it is advanced once for the block. Four sub-steps per
        // sample times eperiod, scaled down by 8 bits to leave headroom, is eperiod >> 6; top and
        // half are scaled alike.
        ecount = envwrap((ecount >> 8) + (eperiod >> 6) * (uint32)nsamples, reg[13], 1u << 22, 1u << 21) << 8;
    }
}

void PSG::DataSave(RecWriter& w) const {
    w.bytes(reg, 16);
    for (uint v : olevel) {
        w.u32(v);
    }
    for (uint32 v : scount) {
        w.u32(v);
    }
    for (uint32 v : speriod) {
        w.u32(v);
    }
    for (uint32 v : {ecount, eperiod, ncount, nperiod, tperiodbase, eperiodbase, nperiodbase}) {
        w.u32(v);
    }
    w.i32(volume);
    w.i32(mask);
}

void PSG::DataLoad(RecReader& r) {
    r.bytes(reg, 16);
    for (uint& v : olevel) {
        v = std::min<uint32>(r.u32(), 0xffff);
    }
    for (uint32& v : scount) {
        v = r.u32();
    }
    for (uint32& v : speriod) {
        v = r.u32();
    }
    // Keeps ecount >> 24 below 64, the length of an envelope row.
    ecount = r.u32() & ((1u << 30) - 1);
    eperiod = r.u32();
    ncount = r.u32();
    nperiod = r.u32();
    tperiodbase = r.u32();
    eperiodbase = r.u32();
    nperiodbase = r.u32();
    volume = r.i32();
    mask = r.i32();
    // The pointer is not in the record and is rebuilt from the shape register.
    envelop = enveloptable[reg[13] & 15];
}

} // namespace FM
