// ADPCM unit: registers, sample memory access and status.
#include "sound/adpcm.h"
#include "sound/sound.h"

// Keeps the register, sample memory and status side of the ADPCM unit. Register writes are stored
// raw in reg and also turned into working values (addresses, step, level) that the playback code
// reads from the same record. Addresses count 8 per byte, or 1 per bit column when ctrl2 bit 1
// selects the plane layout. Rate and volume go into adpcmcfg first, because adpcm_reset and
// adpcm_update derive the step and level from them.
ADPCMCFG adpcmcfg;

namespace {

inline UINT reg16(const UINT8* r) { return r[0] | (r[1] << 8); }

void updatestep(ADPCM ad) {
    UINT32 step = (ad->base * reg16(ad->reg.delta)) >> 16;
    // The floor keeps the division below from meeting zero and caps pertim at 32768.
    if (step < 128) {
        step = 128;
    }
    ad->step = (SINT32)step;
    // The inverse of step in the same 1/2048 units: step 4096, two source samples per output,
    // gives 1024, half an output each.
    ad->pertim = (SINT32)(4194304U / step);
}

// Moves the memory position past one byte (or bit column) and applies the
// stop and limit addresses.
inline void advancepos(ADPCM ad, UINT32 p) {
    // Stop lies one past the last unit, so it can be 0x200000, which the mask turns into 0. Access
    // may continue past it; only the flag is raised.
    if (p == ad->stop) {
        ad->status |= 0x04;
        p &= 0x1fffff;
    }
    if (p >= ad->limit) {
        p = 0;
    }
    ad->pos = p;
}

} // namespace

void adpcm_initialize(UINT rate) {
    adpcmcfg.rate = rate;
}

void adpcm_setvol(UINT vol) {
    adpcmcfg.vol = vol;
}

void adpcm_update(ADPCM ad) {
    if (adpcmcfg.rate) {
        ad->base = 113594368U / adpcmcfg.rate;
    }
    updatestep(ad);
    ad->level = (SINT32)((ad->reg.level * adpcmcfg.vol) >> 4);
}

void adpcm_reset(ADPCM ad) {
    *ad = _ADPCM{};
    ad->reg.stop[0] = 0x02;
    ad->reg.limit[0] = 0xff;
    ad->reg.limit[1] = 0xff;
    ad->delta = 127;
    ad->stop = 0x60;
    ad->limit = 0x200000;
    adpcm_update(ad);
}

void adpcm_setreg(ADPCM ad, UINT reg, UINT8 value) {
    if (reg >= sizeof(ADPCMREG)) {
        return;
    }
    sound_sync();
    reinterpret_cast<UINT8*>(&ad->reg)[reg] = value;
    switch (reg) {
    case 0x00:
        if ((value & 0x80) && !ad->play) {
            ad->play = 0x20;
            ad->pos = ad->start;
            ad->samp = 0;
            ad->delta = 127;
            ad->remain = 0;
        }
        // Tested after the start bit, so a write of 0x81 ends up stopped.
        if (value & 0x01) {
            ad->play = 0;
        }
        break;

    case 0x02: case 0x03:
        ad->start = reg16(ad->reg.start) << 5;
        ad->pos = ad->start;
        break;

    case 0x04: case 0x05:
        ad->stop = (reg16(ad->reg.stop) + 1) << 5;
        break;

    case 0x08:
        if ((ad->reg.ctrl1 & 0x60) == 0x60) {
            adpcm_datawrite(ad, value);
        }
        break;

    case 0x09: case 0x0a:
        updatestep(ad);
        break;

    case 0x0b:
        ad->level = (SINT32)((value * adpcmcfg.vol) >> 4);
        break;

    case 0x0c: case 0x0d:
        ad->limit = (reg16(ad->reg.limit) + 1) << 5;
        break;

    case 0x0e:
        ad->status |= 0x04;
        break;

    case 0x10:
        if (value & 0x80) {
            ad->status = 0;
        } else {
            ad->mask = (UINT8)~(value & 0x1f);
        }
        break;

    default:
        break;
    }
}

UINT8 adpcm_status(ADPCM ad) {
    // Bit 3 reads as set unless masked; play is 0 or 0x20 and bypasses the mask.
    return (UINT8)(((ad->status | 0x08) & ad->mask) | ad->play);
}

void adpcm_datawrite(ADPCM ad, UINT8 data) {
    UINT32 p = ad->pos & 0x1fffff;
    if (!(ad->reg.ctrl2 & 2)) {
        ad->buf[p >> 3] = data;
        p += 8;
    } else {
        UINT8* ptr = ad->buf + ((p >> 3) & 0x7fff);
        const UINT8 bit = (UINT8)(1 << (p & 7));
        // Bit k of the byte goes to plane k; the planes lie 32 KB apart.
        for (int k = 0; k < 8; k++, ptr += 0x8000) {
            if (data & (1 << k)) {
                *ptr |= bit;
            } else {
                *ptr &= (UINT8)~bit;
            }
        }
        p += 1;
    }
    advancepos(ad, p);
}

UINT8 adpcm_readsample(ADPCM ad) {
    UINT8 data = 0;
    if ((ad->reg.ctrl1 & 0x60) == 0x20) {
        UINT32 p = ad->pos & 0x1fffff;
        if (!(ad->reg.ctrl2 & 2)) {
            data = ad->buf[p >> 3];
            p += 8;
        } else {
            const UINT8* ptr = ad->buf + ((p >> 3) & 0x7fff);
            const UINT shift = p & 7;
            for (int k = 0; k < 8; k++, ptr += 0x8000) {
                data |= (UINT8)(((*ptr >> shift) & 1) << k);
            }
            p += 1;
        }
        advancepos(ad, p);
    }
    // A two-entry delay line: a fetched byte is returned two calls later, so the first two reads
    // give older contents.
    const UINT i = ad->fifopos & 1;
    const UINT8 ret = ad->fifo[i];
    ad->fifo[i] = data;
    ad->fifopos = (UINT8)(i ^ 1);
    return ret;
}
