// Operator and channel engine of the alternative FM generator: log-domain
// operators, the envelope generator with SSG-EG, detune and multiple through a
// per-chip rate table, feedback, the eight connections and the LFO.
#pragma once

#include <algorithm>

#include "sound/altfm/fmtypes.h"
#include "sound/altfm/recio.h"

namespace FM {

// Shared tables (built once by the first Operator).
namespace tables {
// Turns a logarithmic attenuation into a linear output; an index of 8192 or more counts as silence
// in LogToLin.
extern int32 cltable[8192];
extern uint sinetable[1024];
extern uint8 notetable[128];
extern int8 dttable[256];
extern int8 decaytable1[64][8];
extern int8 attacktable[64][8];
extern const int decaytable2[16];
extern const int ssgenvtable[8][2][3][2];
extern int pmtable[2][8][256];
extern uint amtable[2][4][256];
extern const uint fbtable[8];
extern int kftable[64];
void Make();
} // namespace tables

// The chip record is 5 words and the 64 table entries, 69 words of 4 bytes. An operator takes 35
// words and 4 flag bytes, and a channel 6 words and four operators, so a new saved field means
// changing these too.
constexpr int CHIPDATA_SIZE = 276;
constexpr int OPERATORDATA_SIZE = 144;
constexpr int CHANNEL4DATA_SIZE = 600;

// Shared by the operators of one chip: the clock-to-rate ratio and the LFO values.
class Chip {
public:
    Chip();
    void SetRatio(uint ratio);
    // Masked to 8 bits because the channels use the LFO values as indexes into 256-entry tables.
    void SetAML(uint l) { aml_ = l & 0xff; }
    void SetPML(uint l) { pml_ = l & 0xff; }
    void SetPMV(int pmv) { pmv_ = pmv; }
    uint GetRatio() const { return ratio_; }
    uint32 GetMulValue(uint dt2, uint mul) const { return multable_[dt2 & 3][mul & 15]; }
    uint GetAML() const { return aml_; }
    uint GetPML() const { return pml_; }
    int GetPMV() const { return pmv_; }
    void DataSave(RecWriter& w) const;
    void DataLoad(RecReader& r);

private:
    void MakeTable();

    uint ratio_;
    uint aml_;
    uint pml_;
    int pmv_;
    OpType optype_;
    uint32 multable_[4][16];
};

// Sound comes from three parts: a phase counter, an envelope and table lookups that add
// attenuations instead of multiplying. Settings go in through the setters, Prepare derives the
// working values, and then one of the Calc methods is called once for each sample.
class Operator {
public:
    // The order matters: EGCalc moves on by adding 1, and DataLoad treats numbers above off as
    // invalid.
    enum EGPhase { next = 0, attack, decay, sustain, release, off };

    Operator();
    void SetChip(Chip* chip) { chip_ = chip; }

    ISample Calc(ISample in);
    ISample CalcL(ISample in, int pmv, uint aml);
    ISample CalcFB(uint fb);
    ISample CalcFBL(uint fb, int pmv, uint aml);
    ISample CalcN(uint noise);
    void Prepare();
    void KeyOn();
    void KeyOff();
    void Reset();
    void ResetFB() { out_ = out2_ = 0; }
    int IsOn() const { return eg_phase_ != off; }

    // dttable holds eight rows of 32 notes, so the stored value is the start of a row and Prepare
    // just adds the note.
    void SetDT(uint dt) { detune_ = (dt & 7) * 32; param_changed_ = true; }
    void SetDT2(uint dt2) { detune2_ = dt2 & 3; param_changed_ = true; }
    void SetMULTI(uint mul) { multiple_ = mul & 15; param_changed_ = true; }
    void SetTL(uint tl, bool csm);
    void SetKS(uint ks) { ks_ = ks & 3; param_changed_ = true; }
    // Rates are stored unmasked, in steps of the 0 to 63 scale; SetRate caps the sum with key
    // scaling at 63.
    void SetAR(uint ar) { ar_ = ar; param_changed_ = true; }
    void SetDR(uint dr) { dr_ = dr; param_changed_ = true; }
    void SetSR(uint sr) { sr_ = sr; param_changed_ = true; }
    void SetRR(uint rr) { rr_ = rr; param_changed_ = true; }
    void SetSL(uint sl) { sl_ = sl; param_changed_ = true; }
    void SetSSGEC(uint ssgec);
    void SetFNum(uint fnum);
    void SetDPBN(uint dp, uint bn) { dp_ = dp; bn_ = bn & 31; param_changed_ = true; }
    void SetAMON(bool on) { amon_ = on; param_changed_ = true; }
    void SetMS(uint ms) { ms_ = ms & 0xff; param_changed_ = true; }
    void Mute(bool mute) { mute_ = mute; param_changed_ = true; }
    void SetType(OpType type) { type_ = type; param_changed_ = true; }
    void Changed() { param_changed_ = true; }

    int Out() const { return out_; }
    int dbgGetIn2() const { return in2_; }
    int dbgopout() const { return out_; }
    int dbgpgout() const { return (int)(pg_count_ >> 19); }
    uint ms() const { return ms_; }
    bool amon() const { return amon_; }
    EGPhase phase() const { return eg_phase_; }
    uint32 pgdiff() const { return pg_diff_; }
    int eglevel() const { return eg_level_; }
    uint tlout() const { return tl_out_; }

    void DataSave(RecWriter& w) const;
    void DataLoad(RecReader& r);

    static void MakeTable();

private:
    // Channel4 reads the type, sensitivity, AM flag and last output directly.
    friend class Channel4;

    void EGCalc();
    void EGStep();
    void ShiftPhase(EGPhase nextphase);
    void EGUpdate();
    void SSGEnvelope();
    void SetRate(uint rate);
    ISample LogToLin(uint a) const;
    uint SineIndex(uint32 pg, ISample in) const;
    uint32 LFOStep(int pmv) const;

    Chip* chip_;
    // The last output and the one before it; their sum drives the feedback.
    ISample out_, out2_;
    ISample in2_;

    uint dp_;
    uint detune_;
    uint detune2_;
    uint multiple_;
    uint32 pg_count_;
    uint32 pg_diff_;
    int32 pg_diff_lfo_;

    OpType type_;
    uint bn_;
    int eg_level_;
    // When the level reaches this value in decay, sustain or release, EGCalc changes phase.
    int eg_level_on_next_phase_;
    int eg_count_;
    int eg_count_diff_;
    int eg_out_;
    int tl_out_;
    int eg_rate_;
    int eg_curve_count_;
    int ssg_offset_;
    // Multiplies the level before ssg_offset_ is added, so -1 turns a falling shape into a rising
    // one.
    int ssg_vector_;
    int ssg_phase_;

    uint key_scale_rate_;
    EGPhase eg_phase_;
    // Row of the AM table for the current sensitivity; the row for 0 is used while amon_ is off.
    const uint* ams_;
    uint ms_;

    uint tl_;
    uint tl_latch_;
    uint ar_;
    uint dr_;
    uint sr_;
    uint sl_;
    uint rr_;
    uint ks_;
    uint ssg_type_;

    bool keyon_;
    bool amon_;
    bool param_changed_;
    bool mute_;
};

// Owns four operators and shares a Chip that it only points to, so the chip must outlive it.
// Prepare goes before each run of samples, and its result tells the caller whether the LFO
// variants are needed.
class Channel4 {
public:
    Channel4();
    void SetChip(Chip* chip);
    void SetType(OpType type);

    ISample Calc();
    ISample CalcL();
    ISample CalcN(uint noise);
    ISample CalcLN(uint noise);
    void SetFNum(uint fnum);
    void SetFB(uint fb);
    void SetKCKF(uint kc, uint kf);
    void SetAlgorithm(uint algo);
    int Prepare();
    void KeyControl(uint key);
    void Reset();
    void SetMS(uint ms);
    void Mute(bool mute);
    void Refresh();

    void DataSave(RecWriter& w) const;
    void DataLoad(RecReader& r);

    Operator op[4];

private:
    void LoadPMS();
    template <int ALG, bool LFO, bool NOISE>
    ISample CalcAlg(uint noise);
    template <bool LFO, bool NOISE>
    ISample CalcAny(uint noise);

    // Shift count for the feedback, where a larger number means weaker feedback and 31 means none.
    uint fb;
    int buf[4];
    const int* pms;
    int algo_;
    Chip* chip_;
};


// The per-sample operations, inline for the channel loop.

inline void Operator::EGStep() {
    eg_count_ -= eg_count_diff_;
    if (eg_count_ <= 0) {
        EGCalc();
    }
}

inline ISample Operator::LogToLin(uint a) const {
    return a < 8192 ? tables::cltable[a] : 0;
}

inline uint32 Operator::LFOStep(int pmv) const {
    // The product needs 64 bits. A negative result becomes a large unsigned number, which lowers
    // the step when the phase sum wraps.
    return (uint32)(int32)(((int64_t)pg_diff_lfo_ * pmv) >> 5);
}

inline uint Operator::SineIndex(uint32 pg, ISample in) const {
    // Wrapping makes negative modulation work: phase 10 with input -100 gives -40, which the mask
    // turns into 984.
    return ((pg >> 19) + (uint)(in >> 1)) & 1023;
}

inline ISample Operator::Calc(ISample in) {
    EGStep();
    out2_ = out_;
    pg_count_ += pg_diff_;
    // Adding logarithms multiplies the sine by the envelope level, with a single lookup back to
    // linear.
    out_ = LogToLin(eg_out_ + tables::sinetable[SineIndex(pg_count_, in)]);
    return out_;
}

inline ISample Operator::CalcL(ISample in, int pmv, uint aml) {
    EGStep();
    out2_ = out_;
    pg_count_ += pg_diff_ + LFOStep(pmv);
    out_ = LogToLin(eg_out_ + tables::sinetable[SineIndex(pg_count_, in)] + ams_[aml]);
    return out_;
}

inline ISample Operator::CalcN(uint noise) {
    EGStep();
    // Noise skips the sine and the exponential table, so its volume is linear in the level: a sum
    // of 23 gives 1000 << 1 = 2000.
    const int lv = std::max(0, 1023 - (tl_out_ + eg_level_)) << 1;
    // noise bit 0 gives +lv, bit 1 gives -lv
    const int n = (int)(noise & 1) * -1;
    // With n at -1 this negates without a branch: 2000 becomes 1999, and inverting its bits gives
    // -2000.
    out_ = (lv + n) ^ n;
    return out_;
}

// Operator 1's own modulation from its last two outputs.
inline int32 feedback_input(ISample a, ISample b, uint fb) {
    const int32 x = (int32)((uint32)(a + b) << 17);
    // The net effect is a shift right by fb + 2: a sum of 8000 with fb 5 gives 62.
    return (x >> fb) >> 19;
}

inline ISample Operator::CalcFB(uint fb) {
    EGStep();
    // Must be read before out2_ is overwritten, since it needs both earlier outputs.
    const ISample in = fb < 31 ? feedback_input(out_, out2_, fb) : 0;
    out2_ = out_;
    pg_count_ += pg_diff_;
    out_ = LogToLin(eg_out_ + tables::sinetable[((pg_count_ >> 19) + (uint)in) & 1023]);
    // Hands on the previous output, so operator 0 reaches the others one sample late.
    return out2_;
}

inline ISample Operator::CalcFBL(uint fb, int pmv, uint aml) {
    EGStep();
    const ISample in = fb < 31 ? feedback_input(out_, out2_, fb) : 0;
    out2_ = out_;
    pg_count_ += pg_diff_ + LFOStep(pmv);
    out_ = LogToLin(eg_out_ + tables::sinetable[((pg_count_ >> 19) + (uint)in) & 1023] + ams_[aml]);
    return out2_;
}

} // namespace FM
