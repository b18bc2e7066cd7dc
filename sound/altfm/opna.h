// OPN-family chips of the alternative FM generator: the common OPN part, the
// six-channel OPNA base with LFO and ADPCM-B, and the YM2608 with its rhythm.
#pragma once

#include "sound/altfm/operator.h"
#include "sound/altfm/psg.h"
#include "sound/altfm/timer.h"

namespace FM {

// Declares three layers of one sound chip, each built on the one before. OPNBase holds clock,
// prescaler, timers and PSG; OPNABase adds six FM channels, LFO, ADPCM memory and status masking;
// OPNA adds the drums and opens Init, SetRate and SetReg to callers. Saving and loading pass one
// record writer or reader down the layers, so their order fixes the layout.
constexpr int OPNBASEDATA_SIZE = 412;
constexpr int OPNADATA_SIZE = 266508;
// A power of two, so that the size minus one serves as an address mask.
constexpr uint ADPCM_MEMSIZE = 0x40000;

class OPNBase : public Timer {
public:
    OPNBase();
    bool Init(uint c, uint r);
    virtual void Reset();
    void SetVolumeFM(int db);
    void SetVolumePSG(int db) { psg.SetVolume(db); }

protected:
    void SetParameter(Channel4* ch, uint addr, uint data);
    void SetPrescaler(uint p, bool force = false);
    void RebuildTimeTable();
    void TimerA() override;

    void DataSave(RecWriter& w) const;
    void DataLoad(RecReader& r);

    int fmvolume;
    uint clock;
    uint rate;
    uint psgrate;
    uint status;
    // Points into the derived object's own channel array; OPNABase sets it when built and again
    // after a load.
    Channel4* csmch;
    uint8 prescale;
    Chip chip;
    PSG psg;

    static uint32 lfotable[8];
};

class OPNABase : public OPNBase {
public:
    OPNABase();
    ~OPNABase();
    // Copying is barred because the destructor frees adpcmbuf, and csmch and the channels hold
    // pointers into their own object.
    OPNABase(const OPNABase&) = delete;
    OPNABase& operator=(const OPNABase&) = delete;

    uint ReadStatus() const { return status & 3; }
    uint ReadStatusEx();
    void SetChannelMask(uint mask);
    void SetVolumeADPCM(int db);
    // Null until OPNA::Init has allocated it; the chip keeps ownership.
    uint8* GetADPCMBuffer() { return adpcmbuf; }
    Channel4* dbgGetCh(int c) { return &ch[(uint)c % 6]; }

protected:
    bool Init(uint c, uint r, bool ipflag);
    bool SetRate(uint c, uint r, bool ipflag);
    void Reset() override;
    // Not virtual: the register writes in OPNABase::Reset reach this version and not the one in
    // OPNA.
    void SetReg(uint addr, uint data);
    void SetADPCMBReg(uint reg, uint data);
    void FMMix(Sample* buffer, int nsamples);
    void Mix6(Sample* buffer, int nsamples, int activech);
    void ADPCMBMix(Sample* dest, uint count);
    void WriteRAM(uint data);
    uint ReadRAM();
    int ReadRAMN();
    int DecodeADPCMBSample(uint data);
    void DecodeADPCMB();
    void SetStatus(uint bit) override;
    void ResetStatus(uint bit) override;
    virtual void Intr(bool) {}

    void DataSave(RecWriter& w) const;
    void DataLoad(RecReader& r);

    uint8 pan[6];
    uint8 fnum2[9];
    uint8 reg22;
    uint reg29;
    // Status bits that are 0 here are neither stored by SetStatus nor reported by ReadStatusEx.
    uint stmask;
    // Bits that ReadStatusEx moves into status after forming its result, so they show at the next
    // read.
    uint statusnext;
    uint32 lfocount;
    uint32 lfodcount;
    uint fnum[6];
    uint fnum3[3];

    uint8* adpcmbuf;
    uint adpcmmask;
    uint adpcmnotice;
    uint startaddr;
    uint stopaddr;
    uint memaddr;
    uint limitaddr;
    int adpcmlevel;
    int adpcmvolume;
    int adpcmvol;
    uint deltan;
    int adplc;
    int adpld;
    uint adplbase;
    int adpcmx;
    int adpcmd;
    int adpcmout;
    int apout0;
    int apout1;
    uint adpcmreadbuf;
    bool adpcmplay;
    int8 granuality;
    bool adpcmmask_;
    uint8 control1;
    uint8 control2;
    uint8 adpcmreg[8];
    int rhythmmask_;

    Channel4 ch[6];

    static int amtable[256];
    static int pmtable[256];
    // Attenuation -32 to 127 in steps of 1/8 octave, stored at an offset of 32.
    static int32 tltable[160];
    static bool tablehasmade;
};

class OPNA final : public OPNABase {
public:
    OPNA();
    ~OPNA();

    bool Init(uint c, uint r, bool ipflag = false, const char* rhythmpath = nullptr);
    bool LoadRhythmSample(const char* path);
    bool SetRate(uint c, uint r, bool ipflag = false);
    void Mix(Sample* buffer, int nsamples);
    void Reset() override;
    void SetReg(uint addr, uint data);
    uint GetReg(uint addr);
    void SetVolumeRhythmTotal(int db);
    void SetVolumeRhythm(int index, int db);

    void DataSave(void* record) const;
    void DataLoad(const void* record);

private:
    // One drum. Size, pos and step count in 1/1024 of a sample, and the sample memory comes from
    // malloc and is released by FreeRhythm.
    struct Rhythm {
        uint8 pan;
        int8 level;
        int volume;
        int16* sample;
        uint size;
        uint pos;
        uint step;
        uint rate;
    };

    void RhythmMix(Sample* buffer, uint count);
    void FreeRhythm();

    Rhythm rhythm[6];
    int8 rhythmtl;
    int rhythmtvol;
    // Bit i is set while drum i is keyed on; it stays set after the sample has run out.
    uint8 rhythmkey;
};

} // namespace FM
