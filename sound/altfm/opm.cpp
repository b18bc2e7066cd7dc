// YM2151 (OPM): registers, LFO, noise, timers and stereo mixing.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <initializer_list>

#include "sound/altfm/opm.h"

namespace FM {

int OPM::amtable[4][512];
int OPM::pmtable[4][512];

namespace {
// Turns the slot bits of a register address into an index of op; the middle two are swapped.
constexpr uint8 slottable[4] = {0, 2, 1, 3};
// Sustain levels rise by 4 a step, but the last one jumps to 124, which Prepare turns into a level
// of 992.
constexpr uint8 sltable[16] = {0, 4, 8, 12, 16, 20, 24, 28, 32, 36, 40, 44, 48, 52, 56, 124};
// The result of SetVolume at its upper limit of 20, used to bound a loaded volume.
constexpr int FMVOLUME_MAX = 51810;

int platformrandom() {
    return std::rand();
}
} // namespace

OPM::OPM()
    : fmvolume(0), clock(0), rate(0), pcmrate(0), pmd(0), amd(0), lfocount(0), lfodcount(0), lfo_count_(0),
      lfo_count_diff_(0), lfo_step_(0), lfo_count_prev_(~0u), lfowaveform(0), rateratio(0), noise(12345),
      noisecount(0), noisedelta(0), interpolation(false), lfofreq(0), status(0), reg01(0), kc{}, kf{}, pan{} {
    BuildLFOTable();
    for (auto& c : ch) {
        c.SetChip(&chip);
        c.SetType(typeM);
    }
}

void OPM::BuildLFOTable() {
    // The tables are shared by all instances, so only the first constructor fills them.
    static bool made = false;
    if (made) {
        return;
    }
    for (int w = 0; w < 4; w++) {
        int r = 0;
        for (int c = 0; c < 512; c++) {
            int a = 0;
            int p = 0;
            switch (w) {
            case 0:
                a = 255 - c / 2;
                p = (((c + 256) & 0x1ff) / 2) - 128;
                break;
            case 1:
                a = c < 256 ? 255 : 0;
                p = c < 256 ? 127 : -128;
                break;
            case 2: {
                a = c < 256 ? 255 - c : c - 256;
                const int q = (c + 128) & 0x1ff;
                p = q < 256 ? q - 128 : 383 - q;
                break;
            }
            default:
                // The random shape holds each value for four entries.
                if ((c & 3) == 0) {
                    r = (platformrandom() / 17) & 0xff;
                }
                a = r;
                p = r - 128;
                break;
            }
            amtable[w][c] = a;
            // Mirrors the range -128 to 127 onto itself, so the value still fits in 8 signed bits.
            pmtable[w][c] = -p - 1;
        }
    }
    made = true;
}

bool OPM::Init(uint c, uint r, bool ipflag) {
    // The rate comes first because Reset writes the LFO frequency register, whose step depends on
    // rateratio.
    if (!SetRate(c, r, ipflag)) {
        return false;
    }
    Reset();
    SetVolume(0);
    SetChannelMask(0);
    return true;
}

bool OPM::SetRate(uint c, uint r, bool ipflag) {
    (void)ipflag;
    if (r == 0) {
        return false;
    }
    clock = c;
    pcmrate = r;
    rate = r;
    RebuildTimeTable();
    return true;
}

void OPM::RebuildTimeTable() {
    const uint fmclock = clock / 64;
    // The ratio of chip rate to output rate with 7 fraction bits, rounded to nearest. A clock of
    // 3579545 gives an fmclock of 55930; at 44100 samples a second the ratio is 162, and at 55930
    // it is exactly 128.
    rateratio = (uint)(((uint64_t)rate / 2 + (uint64_t)fmclock * 128) / rate);
    SetTimerBase(fmclock);
    chip.SetRatio(rateratio);
}

void OPM::SetVolume(int db) {
    db = std::min(db, 20);
    // One unit is half a decibel, and 16384 is unity: 0 gives 16384 and -40 a tenth of it, 1638.
    // Values of -192 and below are silent.
    fmvolume = db > -192 ? (int)(16384.0 * std::pow(10.0, db / 40.0)) : 0;
}

void OPM::SetChannelMask(uint mask) {
    for (int i = 0; i < 8; i++) {
        ch[i].Mute(!!(mask & (1u << i)));
    }
}

void OPM::Reset() {
    for (uint i = 0; i < 0x100; i++) {
        SetReg(i, 0);
    }
    // Register 0x19 holds two depths chosen by bit 7. The loop wrote 0 and cleared only amd, so
    // this write clears pmd.
    SetReg(0x19, 0x80);
    timera_count = 0;
    timerb_count = 0;
    status = 0;
    noise = 12345;
    noisecount = 0;
    // Runs after the register writes, which left each total level at 0, the loudest; the operators
    // go back to 127.
    for (auto& c : ch) {
        c.Reset();
    }
}

void OPM::SetStatus(uint bits) {
    if (!(status & bits)) {
        status |= (uint8)bits;
        Intr(true);
    }
}

void OPM::ResetStatus(uint bits) {
    if (status & bits) {
        status &= (uint8)~bits;
        // The interrupt line drops only once no flag is left.
        if (!status) {
            Intr(false);
        }
    }
}

void OPM::TimerA() {
    if (regtc & 0x80) {
        for (auto& c : ch) {
            // KeyOn ignores a key that is already down, so the release has to come first for the
            // note to start again.
            c.KeyControl(0x0);
            c.KeyControl(0xf);
        }
    }
}

void OPM::SetReg(uint addr, uint data) {
    if (addr >= 0x100) {
        return;
    }
    const int c = addr & 7;
    switch (addr & 0xff) {
    case 0x01:
        if (data & 2) {
            lfo_count_ = 0;
            // Makes the next comparison in Mix see a change, so the random waveform draws a new
            // value at once.
            lfo_count_prev_ = ~0u;
        }
        reg01 = (uint8)data;
        break;
    case 0x08:
        if (!(regtc & 0x80)) {
            ch[data & 7].KeyControl(data >> 3);
        } else {
            // In CSM mode timer A starts the notes, so a write here can only release operators.
            for (int i = 0; i < 4; i++) {
                if (!(data & (8u << i))) {
                    ch[data & 7].op[i].KeyOff();
                }
            }
        }
        break;
    case 0x0f:
        noisedelta = data;
        noisecount = 0;
        break;
    case 0x10: case 0x11:
        SetTimerA(addr, data);
        break;
    case 0x12:
        SetTimerB(data);
        break;
    case 0x14:
        SetTimerControl(data);
        break;
    case 0x18:
        lfofreq = (uint8)data;
        // The low four bits are a mantissa and the high four an exponent. With rateratio 128, 0xC0
        // gives 65536 >> 3 = 8192; a cycle is 2^24 counts and advances every eighth sample, so it
        // lasts 16384 samples.
        lfo_count_diff_ = (rateratio * (16 + (data & 15)) * 32) >> (15 - ((data >> 4) & 15));
        break;
    case 0x19:
        if (data & 0x80) {
            pmd = data & 0x7f;
        } else {
            amd = data & 0x7f;
        }
        break;
    case 0x1b:
        lfowaveform = data & 3;
        break;
    case 0x20: case 0x21: case 0x22: case 0x23: case 0x24: case 0x25: case 0x26: case 0x27:
        ch[c].SetFB((data >> 3) & 7);
        ch[c].SetAlgorithm(data & 7);
        pan[c] = (data >> 6) & 3;
        break;
    case 0x28: case 0x29: case 0x2a: case 0x2b: case 0x2c: case 0x2d: case 0x2e: case 0x2f:
        kc[c] = (uint8)data;
        // The pitch needs both key code and fraction, and each arrives in its own register, so the
        // last value of both is kept.
        ch[c].SetKCKF(kc[c], kf[c]);
        break;
    case 0x30: case 0x31: case 0x32: case 0x33: case 0x34: case 0x35: case 0x36: case 0x37:
        kf[c] = (uint8)(data >> 2);
        ch[c].SetKCKF(kc[c], kf[c]);
        break;
    case 0x38: case 0x39: case 0x3a: case 0x3b: case 0x3c: case 0x3d: case 0x3e: case 0x3f:
        // Swapping the halves puts the pitch sensitivity in bits 0 to 2 and the amplitude
        // sensitivity in bits 4 and 5, where Channel4 and Operator look for them.
        ch[c].SetMS(((data << 4) | (data >> 4)) & 0xff);
        break;
    default:
        if (addr >= 0x40) {
            SetParameter(addr, data);
        }
        break;
    }
}

void OPM::SetParameter(uint addr, uint data) {
    Operator* op = &ch[addr & 7].op[slottable[(addr >> 3) & 3]];
    switch ((addr >> 5) & 7) {
    case 2:
        op->SetDT((data >> 4) & 7);
        op->SetMULTI(data & 15);
        break;
    case 3:
        op->SetTL(data & 0x7f, (regtc & 0x80) != 0);
        break;
    case 4:
        op->SetKS((data >> 6) & 3);
        // Five-bit rates are doubled to the 0 to 63 scale the envelope uses.
        op->SetAR((data & 0x1f) * 2);
        break;
    case 5:
        op->SetDR((data & 0x1f) * 2);
        op->SetAMON((data & 0x80) != 0);
        break;
    case 6:
        op->SetSR((data & 0x1f) * 2);
        op->SetDT2((data >> 6) & 3);
        break;
    case 7:
        op->SetSL(sltable[(data >> 4) & 15]);
        // The four-bit release rate becomes 2 to 62, so it is never zero and a released note does
        // fade.
        op->SetRR((data & 0x0f) * 4 + 2);
        break;
    default:
        break;
    }
}

void OPM::Mix(Sample* buffer, int nsamples) {
    int act = 0;
    for (auto& c : ch) {
        // Two bits a channel, with channel 0 ending up in bits 14 and 15 and channel 7 in bits 0
        // and 1. The even bits mean sounding and the odd ones mean LFO.
        act = (act << 2) | c.Prepare();
    }
    if (reg01 & 2) {
        // While the LFO is held in reset, its request bits are dropped and the plain calculation
        // is used.
        act &= 0x5555;
    }
    if (!(act & 0x5555)) {
        return;
    }
    // One channel that needs the LFO switches all of them to the LFO variants for this call.
    const bool lfo = (act & 0xaaaa) != 0;
    for (int s = 0; s < nsamples; s++) {
        if (lfo) {
            if (lfowaveform != 3) {
                const uint c = (lfo_count_ >> 15) & 0x1fe;
                // The offset moves the signed value to 0 to 255 with 128 as the centre: at depth
                // 127, an entry of -128 becomes -127 and then index 1.
                chip.SetPML((uint)((int8)((pmtable[lfowaveform][c] * (int)pmd) >> 7) + 128));
                chip.SetAML((uint)((amtable[lfowaveform][c] * (int)amd) >> 7) & 0xff);
            } else if ((lfo_count_ ^ lfo_count_prev_) & ~((1u << 17) - 1)) {
                const int r = (platformrandom() / 17) & 0xff;
                chip.SetPML((uint)((int8)(((r - 128) * (int)pmd) >> 7) + 128));
                chip.SetAML((uint)((r * (int)amd) >> 7) & 0xff);
            }
            lfo_count_prev_ = lfo_count_;
            if ((lfo_step_++ & 7) == 7) {
                lfo_count_ += lfo_count_diff_;
            }
        }
        ISample ibuf[4] = {0, 0, 0, 0};   // none, left, right, both
        for (int i = 0; i < 7; i++) {
            if (act & (1 << ((7 - i) * 2))) {
                ibuf[pan[i]] += lfo ? ch[i].CalcL() : ch[i].Calc();
            }
        }
        if (act & 1) {
            if (noisedelta & 0x80) {
                // With rateratio 128 this adds 256 a sample. Noise frequency 0 takes off 32 * 128
                // = 4096 each time, so the noise register shifts once every 16 samples.
                noisecount += 2 * (int32)rateratio;
                if (noisecount > 4095) {
                    int n = 32 - (int)(noisedelta & 0x1f);
                    if (n == 1) {
                        n = 2;
                    }
                    noisecount -= n * 128;
                    if ((noisedelta & 0x1f) == 0x1f) {
                        noisecount -= 7;
                    }
                    noise = (noise >> 1) ^ ((noise & 1) ? 0x8408 : 0);
                }
                // Only the last operator of channel 7 is replaced by noise; the other three still
                // run.
                ibuf[pan[7]] += lfo ? ch[7].CalcLN(noise) : ch[7].CalcN(noise);
            } else {
                ibuf[pan[7]] += lfo ? ch[7].CalcL() : ch[7].Calc();
            }
        }
        const int l = std::clamp(ibuf[1] + ibuf[3], -0x10000, 0xffff);
        const int r = std::clamp(ibuf[2] + ibuf[3], -0x10000, 0xffff);
        // Added to what the buffer already holds, so several sources can share it and the caller
        // must clear it first. The product needs 64 bits, and the shift undoes the 16384 scale.
        buffer[0] += (int)(((int64_t)l * fmvolume) >> 14);
        buffer[1] += (int)(((int64_t)r * fmvolume) >> 14);
        buffer += 2;
    }
}

void OPM::DataSave(void* record) const {
    RecWriter w{static_cast<uint8_t*>(record)};
    Timer::DataSave(w);
    w.i32(fmvolume);
    for (uint v : {clock, rate, pcmrate, pmd, amd, lfocount, lfodcount, lfo_count_, lfo_count_diff_, lfo_step_,
                   lfo_count_prev_, lfowaveform, rateratio, noise}) {
        w.u32(v);
    }
    w.i32(noisecount);
    w.u32(noisedelta);
    w.u8(interpolation);
    w.u8(lfofreq);
    w.u8(status);
    w.u8(reg01);
    w.bytes(kc, 8);
    w.bytes(kf, 8);
    w.bytes(pan, 8);
    for (const auto& c : ch) {
        c.DataSave(w);
    }
    chip.DataSave(w);
}

// Reads in the exact order of DataSave. Values used as table indexes or scale factors are held to
// their ranges on the way in.
void OPM::DataLoad(const void* record) {
    RecReader r{static_cast<const uint8_t*>(record)};
    Timer::DataLoad(r);
    fmvolume = std::clamp(r.i32(), 0, FMVOLUME_MAX);
    clock = r.u32();
    rate = r.u32();
    pcmrate = r.u32();
    pmd = r.u32() & 0x7f;
    amd = r.u32() & 0x7f;
    lfocount = r.u32();
    lfodcount = r.u32();
    lfo_count_ = r.u32();
    lfo_count_diff_ = r.u32();
    lfo_step_ = r.u32();
    lfo_count_prev_ = r.u32();
    lfowaveform = r.u32() & 3;
    rateratio = std::min<uint>(r.u32(), 1u << 16);
    noise = r.u32() & 0xffff;
    noisecount = std::clamp(r.i32(), -0x10000, 0x10000);
    noisedelta = r.u32();
    interpolation = r.u8() != 0;
    lfofreq = r.u8();
    status = r.u8();
    reg01 = r.u8();
    r.bytes(kc, 8);
    r.bytes(kf, 8);
    r.bytes(pan, 8);
    for (auto& p : pan) {
        // Mix uses this as an index into its four sums.
        p &= 3;
    }
    for (auto& c : ch) {
        c.DataLoad(r);
    }
    // Brings back the ratio together with the rate table built from it, so no rebuild is needed
    // here.
    chip.DataLoad(r);
}

} // namespace FM
