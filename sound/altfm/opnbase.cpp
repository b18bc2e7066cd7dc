// Common part of the OPN family: prescaler and rates, FM volume, operator
// parameter registers and the CSM key-on of timer A.
#include <algorithm>
#include <cmath>

#include "sound/altfm/opna.h"

namespace FM {

// Turns the master clock and output rate into the timing of an OPN chip and passes register data
// on to its operators. Init only stores the two rates, so it must run before Reset, whose
// SetPrescaler call derives the timer step, FM ratio, SSG clock and LFO rates from them. With an
// output rate of 0 RebuildTimeTable derives nothing. lfotable is static, so all instances share
// the values of the latest rebuild.
uint32 OPNBase::lfotable[8];

namespace {
constexpr uint8 slottable[4] = {0, 2, 1, 3};
constexpr uint8 sltable[16] = {0, 4, 8, 12, 16, 20, 24, 28, 32, 36, 40, 44, 48, 52, 56, 124};
constexpr uint8 prescalers[3][2] = {{6, 4}, {3, 2}, {2, 1}};
constexpr int FMVOLUME_MAX = 51810;   // +20 dB
} // namespace

OPNBase::OPNBase() : fmvolume(0), clock(0), rate(0), psgrate(0), status(0), csmch(nullptr), prescale(0xff) {}

bool OPNBase::Init(uint c, uint r) {
    clock = c;
    psgrate = r;
    return true;
}

void OPNBase::SetVolumeFM(int db) {
    db = std::min(db, 20);
    fmvolume = db > -192 ? (int)(16384.0 * std::pow(10.0, db / 40.0)) : 0;
}

void OPNBase::TimerA() {
    if ((regtc & 0xc0) == 0x80 && csmch) {
        csmch->KeyControl(0x00);
        csmch->KeyControl(0x0f);
    }
}

void OPNBase::Reset() {
    status = 0;
    SetPrescaler(0);
    Timer::Reset();
    psg.Reset();
}

void OPNBase::SetPrescaler(uint p, bool force) {
    if (p > 2 || (prescale == p && !force)) {
        return;
    }
    prescale = (uint8)p;
    RebuildTimeTable();
}

void OPNBase::RebuildTimeTable() {
    if (prescale > 2 || psgrate == 0) {
        return;
    }
    rate = psgrate;
    const uint fmclock = clock / prescalers[prescale][0];
    SetTimerBase(fmclock / 12);
    // Ratio of chip rate to output rate with 128 as 1.0, rounded by adding half of psgrate. With
    // clock 7200000, prescale 0 and psgrate 50000, fmclock is 1200000, the chip rate 100000 and
    // ratio 256; lfotable[0] then becomes 256 * 512 / 108 = 1213.
    const uint ratio = (uint)(((uint64_t)psgrate / 2 + (uint64_t)(fmclock / 12) * 128) / psgrate);
    chip.SetRatio(ratio);
    psg.SetClock((int)(clock / prescalers[prescale][1]), (int)psgrate);
    static const int divs[8] = {108, 77, 71, 67, 62, 44, 8, 5};
    for (int i = 0; i < 8; i++) {
        lfotable[i] = ratio * 512 / divs[i];
    }
}

void OPNBase::SetParameter(Channel4* ch, uint addr, uint data) {
    if ((addr & 3) >= 3) {
        return;
    }
    // Address bits 2-3 hold the slot in register order, which slottable maps to op order: 0x44 has
    // 1 there and reaches op[2].
    Operator* op = &ch->op[slottable[(addr >> 2) & 3]];
    switch ((addr >> 4) & 15) {
    case 3:
        op->SetDT((data >> 4) & 7);
        op->SetMULTI(data & 15);
        break;
    case 4:
        op->SetTL(data & 0x7f, (regtc & 0xc0) == 0x80 && csmch == ch);
        break;
    case 5:
        op->SetKS((data >> 6) & 3);
        op->SetAR((data & 0x1f) * 2);
        break;
    case 6:
        op->SetDR((data & 0x1f) * 2);
        op->SetAMON((data & 0x80) != 0);
        break;
    case 7:
        op->SetSR((data & 0x1f) * 2);
        break;
    case 8:
        op->SetSL(sltable[(data >> 4) & 15]);
        // Puts the four-bit rate on the scale of the doubled five-bit rates: 15 gives 62, and 0
        // still gives 2.
        op->SetRR((data & 0x0f) * 4 + 2);
        break;
    case 9:
        op->SetSSGEC(data & 0x0f);
        break;
    default:
        break;
    }
}

void OPNBase::DataSave(RecWriter& w) const {
    Timer::DataSave(w);
    w.i32(fmvolume);
    w.u32(clock);
    w.u32(rate);
    w.u32(psgrate);
    w.u32(status);
    w.u8(prescale);
    w.pad(3);
    chip.DataSave(w);
    psg.DataSave(w);
}

void OPNBase::DataLoad(RecReader& r) {
    Timer::DataLoad(r);
    fmvolume = std::clamp(r.i32(), 0, FMVOLUME_MAX);
    clock = r.u32();
    rate = r.u32();
    psgrate = r.u32();
    status = r.u32();
    prescale = r.u8();
    r.skip(3);
    chip.DataLoad(r);
    psg.DataLoad(r);
}

} // namespace FM
