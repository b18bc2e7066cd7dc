// SSG unit of the OPN-family chips: three square-wave channels, noise and the
// envelope generator, mixed at the output rate in four sub-steps per sample.
#pragma once

#include "sound/altfm/fmtypes.h"
#include "sound/altfm/recio.h"

namespace FM {

constexpr int PSGDATA_SIZE = 88;

class PSG {
public:
    PSG();
    void Mix(Sample* dest, int nsamples);
    void SetClock(int clock, int rate);
    void SetVolume(int db);
    void SetChannelMask(int c);
    void Reset();
    void SetReg(uint regnum, uint8 data);
    uint GetReg(uint regnum) const { return reg[regnum & 0x0f]; }

    void DataSave(RecWriter& w) const;
    void DataLoad(RecReader& r);

private:
    void MakeEnvelopTable();
    static void MakeNoiseTable();

    uint8 reg[16];
    const uint* envelop;
    uint olevel[3];
    uint32 scount[3], speriod[3];
    uint32 ecount, eperiod;
    uint32 ncount, nperiod;
    uint32 tperiodbase;
    uint32 eperiodbase;
    uint32 nperiodbase;
    int volume;
    int mask;
};

} // namespace FM
