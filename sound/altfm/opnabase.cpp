// Six-channel OPNA base: registers, stereo FM mixing with the LFO, status.
#include <algorithm>
#include <initializer_list>
#include <cmath>
#include <cstdlib>

#include "sound/altfm/opna.h"

namespace FM {

// Turns register writes into channel, LFO, timer and ADPCM state, and mixes six FM channels from
// it. FMMix asks the channels which of them sound and packs the answers into a bit mask, which
// Mix6 follows frame by frame. The level and LFO tables are static, filled by the first object
// built and shared afterwards. SetRate has to come before Init, which relies on the rates being
// set. DataSave and DataLoad must handle their fields in one order.
int OPNABase::amtable[256];
int OPNABase::pmtable[256];
int32 OPNABase::tltable[160];
bool OPNABase::tablehasmade = false;

OPNABase::OPNABase()
    : pan{}, fnum2{}, reg22(0), reg29(0), stmask(~0x1cu), statusnext(0), lfocount(0), lfodcount(0), fnum{},
      fnum3{}, adpcmbuf(nullptr), adpcmmask(ADPCM_MEMSIZE - 1), adpcmnotice(4), startaddr(0), stopaddr(0),
      memaddr(0), limitaddr(0x3ffff), adpcmlevel(0), adpcmvolume(0), adpcmvol(0), deltan(256), adplc(0),
      adpld(0x100), adplbase(0), adpcmx(0), adpcmd(127), adpcmout(0), apout0(0), apout1(0), adpcmreadbuf(0),
      adpcmplay(false), granuality(4), adpcmmask_(false), control1(0), control2(0), adpcmreg{}, rhythmmask_(0) {
    if (!tablehasmade) {
        for (int i = -32; i < 128; i++) {
            // Eight steps halve the value: attenuation 0 gives 65535 at index 32, and 8 gives
            // 32767 at index 40.
            tltable[i + 32] = (int32)(65536.0 * std::pow(2.0, i * -1.0 / 8.0)) - 1;
        }
        for (int c = 0; c < 256; c++) {
            pmtable[c] = c;
            // A triangle in multiples of 4: 252 at c = 0, down to 0 at 127 and 128, and back up to
            // 252 at 255.
            amtable[c] = (c > 127 ? 2 * c - 256 : 255 - 2 * c) & ~3;
        }
        tablehasmade = true;
    }
    for (auto& c : ch) {
        c.SetChip(&chip);
        c.SetType(typeN);
    }
    csmch = &ch[2];
}

OPNABase::~OPNABase() {
    std::free(adpcmbuf);
}

bool OPNABase::Init(uint c, uint r, bool ipflag) {
    (void)c;
    (void)r;
    (void)ipflag;
    // The arguments are not used; the clock and rate must already have been set through SetRate.
    RebuildTimeTable();
    Reset();
    SetVolumeFM(0);
    SetVolumePSG(0);
    SetChannelMask(0);
    return true;
}

bool OPNABase::SetRate(uint c, uint r, bool ipflag) {
    (void)ipflag;
    // Stops here because r is a divisor below.
    if (r == 0) {
        return false;
    }
    OPNBase::Init(c / 2, r);
    // The ADPCM position step before deltan scales it. A clock of 3600000 at r = 50000 gives 8192,
    // and deltan 256 then makes adpld 8192 * 256 >> 16 = 32.
    adplbase = (uint)(clock / 72.0 * 8192.0 / r);
    adpld = (int)((uint64_t)adplbase * deltan >> 16);
    SetPrescaler(prescale, true);
    // Takes the LFO step from the table again, so an LFO that is switched on carries on after a
    // rate change.
    lfodcount = (reg22 & 0x08) ? lfotable[reg22 & 7] : 0;
    return true;
}

void OPNABase::Reset() {
    OPNBase::Reset();
    // Clearing goes through SetReg so that the state derived from the registers follows. The range
    // stops before 0x28, the key-on register.
    for (uint i = 0x20; i < 0x28; i++) {
        SetReg(i, 0);
    }
    for (uint i = 0x30; i < 0xc0; i++) {
        SetReg(i, 0);
    }
    for (uint i = 0x130; i < 0x1c0; i++) {
        SetReg(i, 0);
    }
    for (uint i = 0x100; i < 0x110; i++) {
        SetReg(i, 0);
    }
    for (uint i = 0x10; i < 0x20; i++) {
        SetReg(i, 0);
    }
    for (int i = 0; i < 6; i++) {
        // Has to follow the loops above: their zero writes to 0xb4 and up set the pan to 0, which
        // Mix6 does not output. 3 is centre.
        pan[i] = 3;
        ch[i].Reset();
    }
    stmask = ~0x1cu;
    statusnext = 0;
    memaddr = 0;
    adpcmd = 127;
    adpcmx = 0;
    lfocount = 0;
    adpcmplay = false;
    adplc = 0;
    adpld = 0x100;
    // Status is cleared directly, without ResetStatus, so the interrupt line is lowered by hand.
    status = 0;
    Intr(false);
}

void OPNABase::SetChannelMask(uint mask) {
    // A set bit mutes. Bits 0 to 5 are the FM channels, bits from 6 up go to the PSG, bit 9 is
    // ADPCM and bits 10 to 15 are the drums; 0x0401 mutes the first FM channel and the first drum.
    for (int i = 0; i < 6; i++) {
        ch[i].Mute(!!(mask & (1u << i)));
    }
    psg.SetChannelMask((int)(mask >> 6));
    adpcmmask_ = (mask & (1u << 9)) != 0;
    rhythmmask_ = (int)((mask >> 10) & 0x3f);
}

void OPNABase::SetVolumeADPCM(int db) {
    db = std::min(db, 20);
    // Dividing by 40 makes one unit half a decibel of amplitude. The cap of 20 gives 207243, 0
    // gives 65536, and -192 or less is silence.
    adpcmvol = db > -192 ? (int)(65536.0 * std::pow(10.0, db / 40.0)) : 0;
    adpcmvolume = (adpcmvol * adpcmlevel) >> 12;
}

void OPNABase::SetReg(uint addr, uint data) {
    // The low two bits choose a channel within a bank of three; the 0x1xx cases add 3 for the
    // upper bank.
    int c = addr & 3;
    switch (addr) {
    case 0x00: case 0x01: case 0x02: case 0x03: case 0x04: case 0x05: case 0x06: case 0x07:
    case 0x08: case 0x09: case 0x0a: case 0x0b: case 0x0c: case 0x0d: case 0x0e: case 0x0f:
        psg.SetReg(addr, (uint8)data);
        break;
    case 0x22:
        // The LFO phase restarts only when the enable bit changes; a new speed alone keeps it.
        if ((data ^ reg22) & 0x08) {
            lfocount = 0;
        }
        lfodcount = (data & 0x08) ? lfotable[data & 7] : 0;
        reg22 = (uint8)data;
        break;
    case 0x24: case 0x25:
        SetTimerA(addr, data);
        break;
    case 0x26:
        SetTimerB(data);
        break;
    case 0x27:
        SetTimerControl(data);
        break;
    case 0x28:
        // The value 3 names no channel. 0xf5 has channel bits 1 and bank bit 4, so c is 4 and
        // KeyControl gets 0xf, the four operator bits.
        if ((data & 3) < 3) {
            c = (data & 3) + ((data & 4) ? 3 : 0);
            ch[c].KeyControl(data >> 4);
        }
        break;
    case 0x2d: case 0x2e: case 0x2f:
        SetPrescaler(addr - 0x2d);
        break;
    case 0x1a0: case 0x1a1: case 0x1a2:
        c += 3;
        [[fallthrough]];
    case 0xa0: case 0xa1: case 0xa2:
        // The low byte makes the new number take effect, joined with the stored high part, so the
        // high register must be written first: 0x22 to 0xa4, then 0x69 to 0xa0, gives 0x2269.
        fnum[c] = data + fnum2[c] * 0x100;
        ch[c].SetFNum(fnum[c]);
        break;
    case 0x1a4: case 0x1a5: case 0x1a6:
        c += 3;
        [[fallthrough]];
    case 0xa4: case 0xa5: case 0xa6:
        fnum2[c] = (uint8)data;
        break;
    case 0xa8: case 0xa9: case 0xaa:
        // Only stored here; FMMix hands these numbers to the operators at the start of its next
        // block. Their high parts sit in fnum2 from index 6.
        fnum3[c] = data + fnum2[c + 6] * 0x100;
        break;
    case 0xac: case 0xad: case 0xae:
        fnum2[c + 6] = (uint8)data;
        break;
    case 0x1b0: case 0x1b1: case 0x1b2:
        c += 3;
        [[fallthrough]];
    case 0xb0: case 0xb1: case 0xb2:
        ch[c].SetFB((data >> 3) & 7);
        ch[c].SetAlgorithm(data & 7);
        break;
    case 0x1b4: case 0x1b5: case 0x1b6:
        c += 3;
        [[fallthrough]];
    case 0xb4: case 0xb5: case 0xb6:
        pan[c] = (data >> 6) & 3;
        ch[c].SetMS(data);
        break;
    case 0x100: case 0x101: case 0x102: case 0x103: case 0x104: case 0x105:
    case 0x108: case 0x109: case 0x10a: case 0x10b: case 0x10c: case 0x10d:
    case 0x110:
        SetADPCMBReg(addr - 0x100, data);
        break;
    default:
        // Addresses with low bits 3 belong to no channel and are dropped.
        if (c < 3) {
            if (addr >= 0x30 && addr < 0xa0) {
                SetParameter(&ch[c], addr, data);
            } else if (addr >= 0x130 && addr < 0x1a0) {
                SetParameter(&ch[c + 3], addr, data);
            }
        }
        break;
    }
}

uint OPNABase::ReadStatusEx() {
    // Bit 3 is reported whenever stmask lets it through. The pending bits are merged after this
    // value is formed, so they appear one read later.
    const uint r = ((status | 8) & stmask) | (adpcmplay ? 0x20 : 0);
    status |= statusnext;
    statusnext = 0;
    return r;
}

void OPNABase::SetStatus(uint bits) {
    // Acts only if none of the bits is set yet. Masked bits are not stored, and reg29 decides
    // which stored bits raise the interrupt.
    if (!(status & bits)) {
        status |= bits & stmask;
        Intr((status & stmask & reg29) != 0);
    }
}

void OPNABase::ResetStatus(uint bits) {
    if (status & bits) {
        status &= ~bits;
        Intr((status & stmask & reg29) != 0);
    }
}

void OPNABase::FMMix(Sample* buffer, int nsamples) {
    if (fmvolume <= 0) {
        return;
    }
    // channel-3 special and CSM modes give each operator its own F-number
    if (regtc & 0xc0) {
        // fnum3 is indexed by register 0xa8 to 0xaa, so the first three operators take 0xa9, 0xaa
        // and 0xa8. The fourth uses the channel's own number.
        csmch->op[0].SetFNum(fnum3[1]);
        csmch->op[1].SetFNum(fnum3[2]);
        csmch->op[2].SetFNum(fnum3[0]);
        csmch->op[3].SetFNum(fnum[2]);
    } else {
        // Set again for each block, so operators that had separate numbers return to the common
        // one when the mode ends.
        csmch->SetFNum(fnum[2]);
    }
    // Two bits per channel, channel 0 lowest: the even bit says it sounds, the odd bit that it
    // needs the LFO. Results 1, 0 and 3 for channels 0 to 2 give 0x31.
    int act = (((ch[2].Prepare() << 2) | ch[1].Prepare()) << 2) | ch[0].Prepare();
    // The upper three channels are prepared and mixed only in six-channel mode.
    if (reg29 & 0x80) {
        act |= (ch[3].Prepare() | ((ch[4].Prepare() | (ch[5].Prepare() << 2)) << 2)) << 6;
    }
    // With the LFO off the odd bits go, and Mix6 takes the path without modulation.
    if (!(reg22 & 0x08)) {
        act &= 0x555;
    }
    if (act & 0x555) {
        Mix6(buffer, nsamples, act);
    }
}

void OPNABase::Mix6(Sample* buffer, int nsamples, int activech) {
    const bool lfo = (activech & 0xaaa) != 0;
    for (int s = 0; s < nsamples; s++) {
        ISample ibuf[4] = {0, 0, 0, 0};   // none, right, left, centre
        if (lfo) {
            // One table entry lasts 0x8000 counts, so a full LFO cycle is 0x800000 counts. The
            // levels are set once per frame for the whole chip.
            const uint c = (lfocount >> 15) & 0xff;
            chip.SetPML(pmtable[c]);
            chip.SetAML(amtable[c]);
            lfocount += lfodcount;
            for (int i = 0; i < 6; i++) {
                if (activech & (1 << (i * 2))) {
                    // Pan 0 lands in a slot that is not output, yet the channel is still
                    // calculated and its state moves on.
                    ibuf[pan[i]] += ch[i].CalcL();
                }
            }
        } else {
            for (int i = 0; i < 6; i++) {
                if (activech & (1 << (i * 2))) {
                    ibuf[pan[i]] += ch[i].Calc();
                }
            }
        }
        // Centre counts for both sides. Limiting to 16 bits comes before the volume: 30000 + 10000
        // becomes 32767, and fmvolume 16384 would leave it unchanged.
        const int l = std::clamp(ibuf[2] + ibuf[3], -32768, 32767);
        const int r = std::clamp(ibuf[1] + ibuf[3], -32768, 32767);
        buffer[0] += (l * fmvolume) >> 14;
        buffer[1] += (r * fmvolume) >> 14;
        buffer += 2;
    }
}

void OPNABase::DataSave(RecWriter& w) const {
    OPNBase::DataSave(w);
    w.bytes(pan, 6);
    w.bytes(fnum2, 9);
    w.u8(reg22);
    w.u8(reg29);
    w.pad(3);
    for (uint v : {stmask, statusnext, lfocount, lfodcount}) {
        w.u32(v);
    }
    for (uint v : fnum) {
        w.u32(v);
    }
    for (uint v : fnum3) {
        w.u32(v);
    }
    w.u8(adpcmbuf ? 1 : 0);
    if (adpcmbuf) {
        w.bytes(adpcmbuf, ADPCM_MEMSIZE);
    } else {
        // Without a buffer the same number of bytes is padded, so later fields keep their offsets.
        w.pad(ADPCM_MEMSIZE);
    }
    w.pad(3);
    for (uint v : {adpcmmask, adpcmnotice, startaddr, stopaddr, memaddr, limitaddr}) {
        w.u32(v);
    }
    for (int v : {adpcmlevel, adpcmvolume, adpcmvol}) {
        w.i32(v);
    }
    w.u32(deltan);
    w.i32(adplc);
    w.i32(adpld);
    w.u32(adplbase);
    for (int v : {adpcmx, adpcmd, adpcmout, apout0, apout1}) {
        w.i32(v);
    }
    w.u32(adpcmreadbuf);
    w.u8(adpcmplay);
    w.u8((uint8)granuality);
    w.u8(adpcmmask_);
    w.u8(control1);
    w.u8(control2);
    w.bytes(adpcmreg, 8);
    w.pad(3);
    w.i32(rhythmmask_);
    for (const auto& c : ch) {
        c.DataSave(w);
    }
}

// Values from the record that index memory or tables, or scale samples, are
// held to the ranges the chip itself produces.
void OPNABase::DataLoad(RecReader& r) {
    OPNBase::DataLoad(r);
    r.bytes(pan, 6);
    // Pan indexes the four mixing slots in Mix6, so it must stay within 0 to 3.
    for (auto& p : pan) {
        p &= 3;
    }
    r.bytes(fnum2, 9);
    reg22 = r.u8();
    reg29 = r.u8();
    r.skip(3);
    stmask = r.u32();
    statusnext = r.u32();
    lfocount = r.u32();
    lfodcount = r.u32();
    for (uint& v : fnum) {
        v = r.u32();
    }
    for (uint& v : fnum3) {
        v = r.u32();
    }
    const bool hasbuf = r.u8() != 0;
    // Memory is copied only if both the record and this chip have it; otherwise the bytes are
    // skipped to keep the reader in step.
    if (hasbuf && adpcmbuf) {
        r.bytes(adpcmbuf, ADPCM_MEMSIZE);
    } else {
        r.skip(ADPCM_MEMSIZE);
    }
    r.skip(3);
    r.u32();   // the memory size is fixed
    adpcmnotice = r.u32() & 0xff;
    // every memory access masks the address
    startaddr = r.u32();
    stopaddr = r.u32();
    memaddr = r.u32();
    limitaddr = r.u32();
    adpcmlevel = r.i32() & 0xff;
    adpcmvolume = std::clamp(r.i32(), 0, 12901);
    // The upper limit is what SetVolumeADPCM gives for its cap of 20.
    adpcmvol = std::clamp(r.i32(), 0, 207243);
    deltan = std::clamp<uint>(r.u32(), 256, 65535);
    adplc = std::clamp(r.i32(), -8192, 8192);
    adpld = std::clamp(r.i32(), 0, 1 << 24);
    adplbase = std::min<uint>(r.u32(), 1u << 20);
    adpcmx = std::clamp(r.i32(), -32768, 32767);
    adpcmd = std::clamp(r.i32(), 127, 24576);
    adpcmout = std::clamp(r.i32(), -65536, 65536);
    apout0 = std::clamp(r.i32(), -65536, 65536);
    apout1 = std::clamp(r.i32(), -65536, 65536);
    adpcmreadbuf = r.u32() & 0xffff;
    adpcmplay = r.u8() != 0;
    // Only 1 and 4 are accepted; any other stored value becomes 4.
    granuality = r.u8() == 1 ? 1 : 4;
    adpcmmask_ = r.u8() != 0;
    control1 = r.u8();
    control2 = r.u8();
    r.bytes(adpcmreg, 8);
    r.skip(3);
    rhythmmask_ = r.i32() & 0x3f;
    for (auto& c : ch) {
        c.DataLoad(r);
    }
    // A pointer cannot come from a record, so it is set to this object's own third channel.
    csmch = &ch[2];
}

} // namespace FM
