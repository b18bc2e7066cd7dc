// YM2151 (OPM) of the alternative FM generator: eight channels, a
// four-waveform LFO, noise on channel 8, timers with CSM key-on, stereo.
#pragma once

#include "sound/altfm/operator.h"
#include "sound/altfm/timer.h"

namespace FM {

// Declares an FM sound chip driven by register writes. It derives from Timer and overrides its
// status and timer hooks, so time counted through the base can change the chip's state. Eight
// Channel4 objects and one Chip are held by value, and Mix writes their sound to a caller's Sample
// buffer.
constexpr int OPMDATA_SIZE = 5196;

class OPM final : public Timer {
public:
    OPM();
    bool Init(uint c, uint r, bool ipflag = false);
    bool SetRate(uint c, uint r, bool ipflag = false);
    void Reset();
    void SetReg(uint addr, uint data);
    // Bits above the lowest two stay internal to status and do not reach the caller.
    uint ReadStatus() const { return status & 0x03; }
    void Mix(Sample* buffer, int nsamples);
    void SetVolume(int db);
    void SetChannelMask(uint mask);

    void DataSave(void* record) const;
    void DataLoad(const void* record);

private:
    void SetStatus(uint bit) override;
    void ResetStatus(uint bit) override;
    void TimerA() override;
    virtual void Intr(bool) {}
    void SetParameter(uint addr, uint data);
    void RebuildTimeTable();
    static void BuildLFOTable();

    int fmvolume;
    uint clock;
    uint rate;
    uint pcmrate;
    uint pmd;
    uint amd;
    uint lfocount;
    uint lfodcount;
    uint lfo_count_;
    uint lfo_count_diff_;
    uint lfo_step_;
    uint lfo_count_prev_;
    uint lfowaveform;
    uint rateratio;
    uint noise;
    int32 noisecount;
    uint32 noisedelta;
    bool interpolation;
    uint8 lfofreq;
    uint8 status;
    uint8 reg01;
    uint8 kc[8];
    uint8 kf[8];
    uint8 pan[8];
    Channel4 ch[8];
    Chip chip;

    // Static, so the LFO tables are shared between chip objects.
    static int amtable[4][512];
    static int pmtable[4][512];
};

} // namespace FM
