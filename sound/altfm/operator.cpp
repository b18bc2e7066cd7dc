// One FM operator: phase generator, envelope generator with SSG-EG, output
// through the log-sine and exponential tables.
#include <algorithm>
#include <initializer_list>

#include "sound/altfm/operator.h"

namespace FM {

using namespace tables;

namespace {
// The counter is set to this value and not increased by it, so a sample causes at most one
// envelope step and any remainder is dropped.
constexpr int EG_TICK = (2047 * 3) << 7;   // envelope counter after each tick
// Levels are attenuation: 0 is loudest and 1023 quietest.
constexpr int EG_BOTTOM = 955;             // level of an operator that is off
// Caps the decrement far above EG_TICK, which already means a step on every sample, while keeping
// the subtraction well inside int.
constexpr int EG_COUNT_MAX = 1 << 24;
} // namespace

// ---- Chip

Chip::Chip() : ratio_(0), aml_(0), pml_(0), pmv_(0), optype_(typeN) {
    MakeTable();
}

void Chip::SetRatio(uint ratio) {
    if (ratio_ != ratio) {
        ratio_ = ratio;
        MakeTable();
    }
}

void Chip::MakeTable() {
    static const float dt2lv[4] = {1.f, 1.414f, 1.581f, 1.732f};
    for (int h = 0; h < 4; h++) {
        for (int m = 0; m < 16; m++) {
            // Multiple 0 counts as one half, so the factors are doubled to stay whole: 0 gives 1,
            // 1 gives 2 and 3 gives 6. With a ratio of 162 and no second detune, multiple 1 stores
            // 324.
            const double mul = m ? 2 * m : 1;
            multable_[h][m] = (uint32)(mul * (double)dt2lv[h] * ratio_);
        }
    }
}

void Chip::DataSave(RecWriter& w) const {
    w.u32(ratio_);
    w.u32(aml_);
    w.u32(pml_);
    w.i32(pmv_);
    w.u32(optype_);
    for (const auto& row : multable_) {
        for (uint32 v : row) {
            w.u32(v);
        }
    }
}

void Chip::DataLoad(RecReader& r) {
    ratio_ = r.u32();
    aml_ = r.u32() & 0xff;
    pml_ = r.u32() & 0xff;
    pmv_ = std::clamp(r.i32(), -65536, 65536);
    r.u32();   // the type belongs to the chip that owns this record
    for (auto& row : multable_) {
        for (uint32& v : row) {
            v = r.u32();
        }
    }
}

// ---- Operator

Operator::Operator()
    : chip_(nullptr), out_(0), out2_(0), in2_(0), dp_(0), detune_(0), detune2_(0), multiple_(0), pg_count_(0),
      pg_diff_(0), pg_diff_lfo_(0), type_(typeN), bn_(0), eg_level_(EG_BOTTOM), eg_level_on_next_phase_(EG_BOTTOM),
      eg_count_(0), eg_count_diff_(0), eg_out_(0), tl_out_(0), eg_rate_(0), eg_curve_count_(0), ssg_offset_(0),
      ssg_vector_(0), ssg_phase_(0), key_scale_rate_(0), eg_phase_(off), ams_(amtable[0][0]), ms_(0), tl_(127),
      tl_latch_(127), ar_(0), dr_(0), sr_(0), sl_(0), rr_(0), ks_(0), ssg_type_(0), keyon_(false), amon_(false),
      param_changed_(true), mute_(false) {
    MakeTable();
    Reset();
}

void Operator::MakeTable() {
    tables::Make();
}

// Returns the sounding state to silence but leaves rates, detune and the other settings alone. It
// also runs from the constructor, before a chip is attached.
void Operator::Reset() {
    tl_ = tl_latch_ = 127;
    ShiftPhase(off);
    eg_count_ = 0;
    eg_curve_count_ = 0;
    ssg_phase_ = 0;
    pg_count_ = 0;
    out_ = out2_ = 0;
    param_changed_ = true;
}

void Operator::SetTL(uint tl, bool csm) {
    // In CSM mode the new level waits in tl_latch_ until ShiftPhase(attack) copies it to tl_.
    if (!csm) {
        tl_ = tl;
        param_changed_ = true;
    }
    tl_latch_ = tl;
}

void Operator::SetSSGEC(uint ssgec) {
    // Bit 3 is the enable bit. Without it the type becomes 0, which the envelope code takes as the
    // plain envelope: 10 stays 10, but 5 becomes 0.
    ssg_type_ = (ssgec & 8) ? (ssgec & 15) : 0;
    param_changed_ = true;
}

void Operator::SetFNum(uint f) {
    // The low 11 bits are the F-number and the next three the block. For 0x2269 that is 617 in
    // block 4, giving 617 << 4 = 9872, and the note is looked up at index 68, made of the block
    // and the top four F-number bits.
    dp_ = (f & 2047) << ((f >> 11) & 7);
    bn_ = notetable[(f >> 7) & 127];
    param_changed_ = true;
}

void Operator::SetRate(uint rate) {
    eg_rate_ = (int)std::min<uint>(rate, 63);
    // An operator without a chip gets ratio 0, so its envelope counter stands still. The product
    // is formed in 64 bits and capped before it is narrowed to int.
    const uint64_t ratio = chip_ ? chip_->GetRatio() : 0;
    eg_count_diff_ = (int)std::min<uint64_t>(decaytable2[eg_rate_ / 4] * ratio, EG_COUNT_MAX);
}

// Setters only store values and raise param_changed_; the derived steps and rates are worked out
// here, once for a whole group of changes. The chip must be attached by now.
void Operator::Prepare() {
    if (!param_changed_) {
        return;
    }
    param_changed_ = false;
    // a negative detune larger than a tiny F-number stops at 0 instead of
    // wrapping to a huge phase step
    const int64_t dp = std::max<int64_t>(0, (int64_t)dp_ + dttable[(detune_ + bn_) & 255]);
    // One sine cycle is 2^29 phase units. A dp of 9872 times 324 is a step of 3198528, or about
    // 168 samples a cycle, which is roughly 262.7 Hz at 44100 samples a second.
    pg_diff_ = (uint32)dp * chip_->GetMulValue(detune2_, multiple_);
    // Together with the shift by 5 in LFOStep this divides by 65536, so a pmv of 655 changes the
    // step by about one percent.
    pg_diff_lfo_ = (int32)(pg_diff_ >> 11);
    // Note 18 adds 2 to the rates at ks_ 0 and the full 18 at ks_ 3.
    key_scale_rate_ = bn_ >> (3 - ks_);
    tl_out_ = mute_ ? 0x3ff : (int)tl_ * 8;

    // The current phase has its rate computed again so that a register write takes effect in the
    // middle of a note. A zero attack, decay or sustain rate stays zero whatever the key scaling,
    // which holds the level.
    switch (eg_phase_) {
    case attack:
        SetRate(ar_ ? ar_ + key_scale_rate_ : 0);
        break;
    case decay:
        SetRate(dr_ ? dr_ + key_scale_rate_ : 0);
        eg_level_on_next_phase_ = (int)sl_ * 8;
        if (ssg_type_) {
            // The SSG shapes work within levels 0 to 512, so decay must not aim beyond that.
            eg_level_on_next_phase_ = std::min(eg_level_on_next_phase_, 512);
        }
        break;
    case sustain:
        SetRate(sr_ ? sr_ + key_scale_rate_ : 0);
        break;
    case release:
        SetRate(rr_ + key_scale_rate_);
        break;
    default:
        break;
    }
    // Release is left out because ShiftPhase has already folded the shape into the level.
    if (ssg_type_ && eg_phase_ != release) {
        SSGEnvelope();
    }
    ams_ = amtable[type_][amon_ ? (ms_ >> 4) & 3 : 0];
    // Comes last, as it combines the new tl_out_ with the SSG offset and direction.
    EGUpdate();
}

void Operator::SSGEnvelope() {
    const uint t = ssg_type_;
    const int high = ar_ >= ((t == 8 || t == 12) ? 56u : 60u) ? 1 : 0;
    // Bit 3 is dropped to index the eight shapes, and the clamp covers the -1 that KeyOn leaves
    // before the first attack. With direction -1 and offset 512, a level of 100 is heard as 412.
    const int* e = ssgenvtable[t & 7][high][std::clamp(ssg_phase_, 0, 2)];
    ssg_offset_ = e[0] * 512;
    ssg_vector_ = e[1];
}

// A phase that has nothing to do falls through to the next, so the phase reached can be later than
// the one asked for.
void Operator::ShiftPhase(EGPhase nextphase) {
    switch (nextphase) {
    case attack:
        tl_ = tl_latch_;
        if (ssg_type_) {
            // From -1 the first attack gives 0, and later ones give 1, 2, 1, 2, so the first pass
            // has its own shape and the repeats alternate.
            ssg_phase_ = ssg_phase_ + 1 > 2 ? 1 : ssg_phase_ + 1;
            SSGEnvelope();
        }
        // Combined rates of 62 and above skip the attack and start at full level.
        if (ar_ + key_scale_rate_ < 62) {
            SetRate(ar_ ? ar_ + key_scale_rate_ : 0);
            eg_phase_ = attack;
            break;
        }
        eg_level_ = 0;
        [[fallthrough]];
    case decay:
        // The last attack step can take the level below zero.
        eg_level_ = std::max(eg_level_, 0);
        if (sl_) {
            eg_level_on_next_phase_ = (int)sl_ * 8;
            if (ssg_type_) {
                eg_level_on_next_phase_ = std::min(eg_level_on_next_phase_, 512);
            }
            SetRate(dr_ ? dr_ + key_scale_rate_ : 0);
            eg_phase_ = decay;
            break;
        }
        [[fallthrough]];
    case sustain:
        // 1024 lies past EG_BOTTOM, so a plain sustain that runs out goes through release straight
        // to off. With SSG, reaching 512 makes EGCalc start another attack.
        eg_level_on_next_phase_ = ssg_type_ ? 512 : 1024;
        SetRate(sr_ ? sr_ + key_scale_rate_ : 0);
        eg_phase_ = sustain;
        break;
    case release:
        if (ssg_type_) {
            // release continues from the level heard, without the SSG shape
            eg_level_ = std::clamp(eg_level_ * ssg_vector_ + ssg_offset_, 0, 1023);
            ssg_vector_ = 1;
            ssg_offset_ = 0;
        }
        // An attack may still be at a very quiet level, so it is let into release without the
        // level test.
        if (eg_phase_ == attack || eg_level_ < EG_BOTTOM) {
            eg_level_on_next_phase_ = 1024;
            SetRate(rr_ + key_scale_rate_);
            eg_phase_ = release;
            break;
        }
        [[fallthrough]];
    default:
        eg_level_ = EG_BOTTOM;
        eg_level_on_next_phase_ = EG_BOTTOM;
        EGUpdate();
        SetRate(0);
        eg_phase_ = off;
        break;
    }
}

void Operator::EGUpdate() {
    int level = eg_level_;
    if (ssg_type_) {
        level = level * ssg_vector_ + ssg_offset_;
    }
    // The sum is held to 10 bits, then scaled by 8 to the units of the sine and exponential
    // tables. A tl_out_ of 80 and a level of 100 give 180 << 3 = 1440.
    eg_out_ = std::clamp(tl_out_ + level, 0, 1023) << 3;
}

void Operator::EGCalc() {
    eg_count_ = EG_TICK;
    const int k = eg_curve_count_ & 7;
    if (eg_phase_ == attack) {
        const int c = attacktable[eg_rate_][k];
        // A negative entry means no change on this step of the eight-step pattern.
        if (c >= 0) {
            // Each step removes a share of what is left, so the curve flattens near the top: with
            // c = 4, level 400 drops by 26 to 374. The extra 1 makes sure it gets to zero.
            eg_level_ -= 1 + (eg_level_ >> c);
            if (eg_level_ <= 0) {
                ShiftPhase(decay);
            }
        }
        EGUpdate();
    } else if (!ssg_type_) {
        eg_level_ += decaytable1[eg_rate_][k];
        if (eg_level_ >= eg_level_on_next_phase_) {
            // Relies on EGPhase listing the phases in playing order.
            ShiftPhase(EGPhase(eg_phase_ + 1));
        }
        EGUpdate();
    } else {
        eg_level_ += 4 * decaytable1[eg_rate_][k];
        if (eg_level_ >= eg_level_on_next_phase_) {
            EGUpdate();
            switch (eg_phase_) {
            case decay:
                ShiftPhase(sustain);
                break;
            case sustain:
                ShiftPhase(attack);
                break;
            case release:
                ShiftPhase(off);
                break;
            default:
                break;
            }
        }
    }
    // Counted as unsigned so that wrapping is well defined; the pattern uses just the low three
    // bits.
    eg_curve_count_ = (int)((uint)eg_curve_count_ + 1);
}

void Operator::KeyOn() {
    // A repeated key-on is ignored, so a held note restarts only after KeyOff.
    if (!keyon_) {
        keyon_ = true;
        if (eg_phase_ == off || eg_phase_ == release) {
            ssg_phase_ = -1;
            ShiftPhase(attack);
            EGUpdate();
            in2_ = out_ = out2_ = 0;
            pg_count_ = 0;
        }
    }
}

void Operator::KeyOff() {
    if (keyon_) {
        keyon_ = false;
        ShiftPhase(release);
    }
}

// Field order and widths are the record format and must match DataLoad. The pointers chip_ and
// ams_ are left out.
void Operator::DataSave(RecWriter& w) const {
    w.i32(out_);
    w.i32(out2_);
    w.i32(in2_);
    w.u32(dp_);
    w.u32(detune_);
    w.u32(detune2_);
    w.u32(multiple_);
    w.u32(pg_count_);
    w.u32(pg_diff_);
    w.i32(pg_diff_lfo_);
    w.u32(type_);
    w.u32(bn_);
    for (int v : {eg_level_, eg_level_on_next_phase_, eg_count_, eg_count_diff_, eg_out_, tl_out_, eg_rate_,
                  eg_curve_count_, ssg_offset_, ssg_vector_, ssg_phase_}) {
        w.i32(v);
    }
    w.u32(key_scale_rate_);
    w.u32(eg_phase_);
    for (uint v : {ms_, tl_, tl_latch_, ar_, dr_, sr_, sl_, rr_, ks_, ssg_type_}) {
        w.u32(v);
    }
    w.u8(keyon_);
    w.u8(amon_);
    w.u8(param_changed_);
    w.u8(mute_);
}

// Every field that indexes a table or feeds a shift is held to its range.
void Operator::DataLoad(RecReader& r) {
    out_ = std::clamp(r.i32(), -8192, 8192);
    out2_ = std::clamp(r.i32(), -8192, 8192);
    in2_ = r.i32();
    dp_ = r.u32() & 0x3ffffff;
    // Brings the value back to a multiple of 32 from 0 to 224, the form SetDT stores: 100 becomes
    // 96.
    detune_ = (r.u32() / 32 & 7) * 32;
    detune2_ = r.u32() & 3;
    multiple_ = r.u32() & 15;
    pg_count_ = r.u32();
    pg_diff_ = r.u32();
    pg_diff_lfo_ = (int32)(pg_diff_ >> 11);
    // The stored LFO step is read only to keep the position; the value was just derived from
    // pg_diff_.
    r.u32();
    type_ = (r.u32() & 1) ? typeM : typeN;
    bn_ = r.u32() & 31;
    eg_level_ = std::clamp(r.i32(), -1024, 2048);
    eg_level_on_next_phase_ = std::clamp(r.i32(), 0, 1024);
    eg_count_ = std::clamp(r.i32(), -EG_COUNT_MAX, EG_TICK);
    eg_count_diff_ = std::clamp(r.i32(), 0, EG_COUNT_MAX);
    eg_out_ = std::clamp(r.i32(), 0, 1023 << 3);
    tl_out_ = std::clamp(r.i32(), 0, 1023);
    eg_rate_ = std::clamp(r.i32(), 0, 63);
    eg_curve_count_ = r.i32();
    ssg_offset_ = std::clamp(r.i32(), 0, 1024);
    ssg_vector_ = std::clamp(r.i32(), -1, 1);
    ssg_phase_ = std::clamp(r.i32(), -1, 2);
    key_scale_rate_ = r.u32() & 31;
    const uint phase = r.u32();
    // An unknown phase number becomes off.
    eg_phase_ = phase <= off ? EGPhase(phase) : off;
    ms_ = r.u32() & 0xff;
    tl_ = r.u32() & 127;
    tl_latch_ = r.u32() & 127;
    ar_ = std::min<uint>(r.u32(), 63);
    dr_ = std::min<uint>(r.u32(), 63);
    sr_ = std::min<uint>(r.u32(), 63);
    sl_ = std::min<uint>(r.u32(), 124);
    rr_ = std::min<uint>(r.u32(), 63);
    ks_ = r.u32() & 3;
    const uint ssg = r.u32();
    ssg_type_ = (ssg & 8) ? (ssg & 15) : 0;
    keyon_ = r.u8() != 0;
    amon_ = r.u8() != 0;
    param_changed_ = r.u8() != 0;
    mute_ = r.u8() != 0;
    // The pointer is rebuilt from the restored type, sensitivity and enable flag, so it must come
    // after them.
    ams_ = amtable[type_][amon_ ? (ms_ >> 4) & 3 : 0];
}

} // namespace FM
