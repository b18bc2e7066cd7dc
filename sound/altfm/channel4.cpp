// A four-operator channel: connection of the operators by algorithm, feedback,
// LFO sensitivity and the OPM key code.
#include <algorithm>

#include "sound/altfm/operator.h"

namespace FM {

using namespace tables;

namespace {
// buf index of in[0], out[0], in[1], out[1], in[2], out[2]
constexpr uint8 iotable[8][6] = {
    {0, 1, 1, 2, 2, 3}, {1, 0, 0, 1, 1, 2}, {1, 1, 1, 0, 0, 2}, {0, 1, 2, 1, 1, 2},
    {0, 1, 2, 2, 2, 1}, {0, 1, 0, 1, 0, 1}, {0, 1, 2, 1, 2, 1}, {1, 0, 1, 0, 1, 0},
};
// Entries 3 and 4, 7 and 8, and 11 and 12 are equal, so note codes 3, 7 and 11 sound the same as
// the code that follows them.
constexpr int kctable[16] = {5197, 5506, 5833, 6180, 6180, 6547, 6937, 7349,
                             7349, 7786, 8249, 8740, 8740, 9259, 9810, 10394};
} // namespace

Channel4::Channel4() : fb(31), buf{}, pms(pmtable[0][0]), algo_(0), chip_(nullptr) {
    SetAlgorithm(0);
}

void Channel4::SetChip(Chip* chip) {
    chip_ = chip;
    for (auto& o : op) {
        o.SetChip(chip);
    }
}

void Channel4::SetType(OpType type) {
    for (auto& o : op) {
        o.SetType(type);
    }
    LoadPMS();
}

// Operator 0 stands for all four here, because SetType and SetMS give each operator the same
// values. pms must be looked up again whenever either value changes.
void Channel4::LoadPMS() {
    pms = pmtable[op[0].type_][op[0].ms_ & 7];
}

void Channel4::Reset() {
    for (auto& o : op) {
        o.Reset();
    }
}

void Channel4::SetFNum(uint f) {
    for (auto& o : op) {
        o.SetFNum(f);
    }
}

// The table step is rounded to a multiple of 4 and scaled by the fraction, then shifted by the
// octave last, so each octave exactly doubles the one below. Code 0x4A is octave 4, note 10: 8249
// becomes 8248, and the key scaling note is 0x4A >> 2 = 18.
void Channel4::SetKCKF(uint kc, uint kf) {
    const uint oct = (kc >> 4) & 7;
    const uint64_t x = (uint64_t)((kctable[kc & 15] + 2) & ~3) * (uint32)kftable[kf & 63];
    const uint dp = (uint)(x >> 19) << oct;
    for (auto& o : op) {
        o.SetDPBN(dp, (kc >> 2) & 31);
    }
}

void Channel4::KeyControl(uint key) {
    for (int i = 0; i < 4; i++) {
        if (key & (1u << i)) {
            op[i].KeyOn();
        } else {
            op[i].KeyOff();
        }
    }
}

void Channel4::SetFB(uint feedback) {
    fb = fbtable[feedback & 7];
}

void Channel4::SetAlgorithm(uint algo) {
    algo_ = (int)(algo & 7);
}

void Channel4::SetMS(uint ms) {
    for (auto& o : op) {
        o.SetMS(ms);
    }
    LoadPMS();
}

void Channel4::Mute(bool m) {
    for (auto& o : op) {
        o.Mute(m);
    }
}

void Channel4::Refresh() {
    for (auto& o : op) {
        o.Changed();
    }
}

// Must run before the samples are calculated, as it brings the operators up to date. Bit 0 of the
// result says some operator is still sounding; bit 1 says the LFO matters, either through pitch
// sensitivity or through amplitude sensitivity with at least one operator enabled for it.
int Channel4::Prepare() {
    for (auto& o : op) {
        o.Prepare();
    }
    LoadPMS();
    const int key = (op[0].IsOn() | op[1].IsOn() | op[2].IsOn() | op[3].IsOn()) ? 1 : 0;
    const uint ms = op[0].ms_;
    const bool am = (ms & 0x30) && (op[0].amon_ || op[1].amon_ || op[2].amon_ || op[3].amon_);
    const int lfo = ((ms & 7) || am) ? 2 : 0;
    return key | lfo;
}

// One algorithm's connection with its buffer slots as constants, so that the
// operator outputs stay in registers; buf keeps them for the state record.
template <int ALG, bool LFO, bool NOISE>
ISample Channel4::CalcAlg(uint noise) {
    // Algorithm 0 is a chain: each operator reads the slot the one before it wrote, and out2 is
    // the empty slot 3, so operator 3 alone is heard. Algorithm 7 reads the empty slot 1
    // everywhere and sums all four.
    constexpr uint in0 = iotable[ALG][0], out0 = iotable[ALG][1];
    constexpr uint in1 = iotable[ALG][2], out1 = iotable[ALG][3];
    constexpr uint in2 = iotable[ALG][4], out2 = iotable[ALG][5];
    int pmv = 0;
    uint aml = 0;
    if constexpr (LFO) {
        pmv = pms[chip_->GetPML()];
        aml = chip_->GetAML();
        chip_->SetPMV(pmv);
    }
    int b[4] = {0, 0, 0, 0};
    b[0] = LFO ? op[0].CalcFBL(fb, pmv, aml) : op[0].CalcFB(fb);
    // Outputs are added because operators can share a slot, which is why b must start at zero.
    b[out0] += LFO ? op[1].CalcL(b[in0], pmv, aml) : op[1].Calc(b[in0]);
    b[out1] += LFO ? op[2].CalcL(b[in1], pmv, aml) : op[2].Calc(b[in1]);
    ISample last;
    if constexpr (NOISE) {
        // The noise output is taken before CalcN replaces it, so it is heard one sample late.
        last = op[3].out_;
        op[3].CalcN(noise);
    } else {
        last = LFO ? op[3].CalcL(b[in2], pmv, aml) : op[3].Calc(b[in2]);
    }
    for (int i = 0; i < 4; i++) {
        buf[i] = b[i];
    }
    return b[out2] + last;
}

template <bool LFO, bool NOISE>
ISample Channel4::CalcAny(uint noise) {
    switch (algo_) {
    case 0: return CalcAlg<0, LFO, NOISE>(noise);
    case 1: return CalcAlg<1, LFO, NOISE>(noise);
    case 2: return CalcAlg<2, LFO, NOISE>(noise);
    case 3: return CalcAlg<3, LFO, NOISE>(noise);
    case 4: return CalcAlg<4, LFO, NOISE>(noise);
    case 5: return CalcAlg<5, LFO, NOISE>(noise);
    case 6: return CalcAlg<6, LFO, NOISE>(noise);
    default: return CalcAlg<7, LFO, NOISE>(noise);
    }
}

ISample Channel4::Calc() { return CalcAny<false, false>(0); }
ISample Channel4::CalcL() { return CalcAny<true, false>(0); }
ISample Channel4::CalcN(uint noise) { return CalcAny<false, true>(noise); }
ISample Channel4::CalcLN(uint noise) { return CalcAny<true, true>(noise); }

void Channel4::DataSave(RecWriter& w) const {
    w.u32(fb);
    for (int v : buf) {
        w.i32(v);
    }
    w.i32(algo_);
    for (const auto& o : op) {
        o.DataSave(w);
    }
}

void Channel4::DataLoad(RecReader& r) {
    // 31 means no feedback and is also the largest valid shift count for a 32-bit value.
    fb = std::min<uint>(r.u32(), 31);
    for (int& v : buf) {
        v = std::clamp(r.i32(), -65536, 65536);
    }
    const int algo = r.i32();
    for (auto& o : op) {
        o.DataLoad(r);
    }
    // pms is a pointer and not part of the record; it can be found again only after operator 0 has
    // its type and sensitivity back.
    SetAlgorithm((uint)algo);
    LoadPMS();
}

} // namespace FM
