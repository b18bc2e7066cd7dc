// ADPCM-B unit of the OPNA: sample memory, 4-bit decoding and playback.
#include <algorithm>

#include "sound/altfm/opna.h"

namespace FM {

namespace {
// Runs the sample memory unit: register writes set addresses, step and volume, WriteRAM and
// ReadRAM move bytes, and ADPCMBMix adds decoded sound to a stereo buffer. Mixing pulls nibbles
// through DecodeADPCMB, which calls ReadRAMN and then DecodeADPCMBSample. Data access and playback
// share memaddr, so each moves the other's position. The phase adplc counts 8192 per source
// sample, and adpld is the amount used per output. Playback ends inside ReadRAMN, which is why
// ADPCMBMix tests adpcmplay after each decode.
constexpr int decode_tableB1[16] = {1, 3, 5, 7, 9, 11, 13, 15, -1, -3, -5, -7, -9, -11, -13, -15};
// Step factors in 64ths: 57 shrinks the step, 77 and above enlarge it. The sign bit has no effect,
// so both halves are equal.
constexpr int decode_tableB2[16] = {57, 57, 57, 57, 77, 102, 128, 153, 57, 57, 57, 57, 77, 102, 128, 153};
} // namespace

// Registers 00h-10h of port group 1; memaddr counts 16 per byte (byte layout)
// or 2 per bit column (plane layout).
void OPNABase::SetADPCMBReg(uint addr, uint data) {
    switch (addr) {
    case 0x00:
        // A start during playback is ignored, and the stop bit below wins when both are set.
        if ((data & 0x80) && !adpcmplay) {
            adpcmplay = true;
            memaddr = startaddr;
            adpcmx = 0;
            adpcmd = 127;
            adplc = 0;
        }
        if (data & 1) {
            adpcmplay = false;
        }
        control1 = (uint8)data;
        break;
    case 0x01:
        control2 = (uint8)data;
        granuality = (data & 2) ? 1 : 4;
        break;
    case 0x02: case 0x03:
        adpcmreg[addr - 0x02 + 0] = (uint8)data;
        startaddr = (adpcmreg[1] * 256 + adpcmreg[0]) << 6;
        // Takes effect at once, even during playback.
        memaddr = startaddr;
        break;
    case 0x04: case 0x05:
        adpcmreg[addr - 0x04 + 2] = (uint8)data;
        // The register names the last unit, hence the added 1: 0x0002 gives 0xc0, the first
        // address past 12 bytes in the byte layout.
        stopaddr = (adpcmreg[3] * 256 + adpcmreg[2] + 1) << 6;
        break;
    case 0x08:
        if ((control1 & 0x60) == 0x60) {
            WriteRAM(data);
        }
        break;
    case 0x09: case 0x0a:
        adpcmreg[addr - 0x09 + 4] = (uint8)data;
        deltan = std::max(adpcmreg[5] * 256 + adpcmreg[4], 0x100);
        adpld = (int)((uint64_t)deltan * adplbase >> 16);
        break;
    case 0x0b:
        adpcmlevel = (int)(data & 0xff);
        adpcmvolume = (adpcmvol * adpcmlevel) >> 12;
        break;
    case 0x0c: case 0x0d:
        adpcmreg[addr - 0x0c + 6] = (uint8)data;
        limitaddr = (adpcmreg[7] * 256 + adpcmreg[6] + 1) << 6;
        break;
    case 0x10:
        if (data & 0x80) {
            status = 0;
            Intr(false);
        } else {
            stmask = ~(data & 0x1f);
        }
        break;
    default:
        break;
    }
}

// Common end of a memory access: the end flag at the stop address, the wrap
// at the limit, and the ready flag.
void OPNABase::WriteRAM(uint data) {
    if (granuality == 1) {
        const uint col = (memaddr >> 1) & 7;
        uint8* p = adpcmbuf + ((memaddr >> 4) & 0x7fff);
        const uint bit = 1u << col;
        for (int k = 0; k < 8; k++, data >>= 1) {
            p[k * 0x8000] = (uint8)((p[k * 0x8000] & ~bit) | ((data & 1) << col));
        }
        memaddr += 2;
    } else {
        adpcmbuf[(memaddr >> 4) & adpcmmask] = (uint8)data;
        memaddr += 16;
    }
    if (memaddr == stopaddr) {
        SetStatus(4);
        statusnext = 0x04;
        // stopaddr can be 0x400000, one past the 256 KB; the mask brings that to 0.
        memaddr &= 0x3fffff;
    }
    if (memaddr == limitaddr) {
        memaddr = 0;
    }
    SetStatus(8);
}

uint OPNABase::ReadRAM() {
    uint data = 0;
    if (granuality == 1) {
        const uint col = (memaddr >> 1) & 7;
        const uint8* p = adpcmbuf + ((memaddr >> 4) & 0x7fff);
        for (int k = 7; k >= 0; k--) {
            data = (data << 1) | ((p[k * 0x8000] >> col) & 1);
        }
        memaddr += 2;
    } else {
        data = adpcmbuf[(memaddr >> 4) & adpcmmask];
        memaddr += 16;
    }
    if (memaddr == stopaddr) {
        SetStatus(4);
        statusnext = 0x04;
        memaddr &= 0x3fffff;
    }
    if (memaddr == limitaddr) {
        memaddr = 0;
    }
    // Unlike a write, a read raises the ready flag only while the position is still below the stop
    // address.
    if (memaddr < stopaddr) {
        SetStatus(8);
    }
    return data;
}

// One nibble, the high half of a byte or column first.
int OPNABase::ReadRAMN() {
    uint data;
    bool whole;
    if (granuality == 1) {
        const uint col = (memaddr >> 1) & 7;
        const uint8* p = adpcmbuf + ((memaddr >> 4) & 0x7fff);
        // Bit 0 of memaddr selects the nibble; planes 4 to 7 hold the high one, which is read
        // first.
        const int base = (memaddr & 1) ? 0 : 4;
        data = 0;
        for (int k = 3; k >= 0; k--) {
            data = (data << 1) | ((p[(base + k) * 0x8000] >> col) & 1);
        }
        memaddr += 1;
        whole = !(memaddr & 1);
    } else {
        const uint b = adpcmbuf[(memaddr >> 4) & adpcmmask];
        data = (memaddr & 8) ? (b & 0x0f) : (b >> 4);
        memaddr += 8;
        whole = !(memaddr & 8);
    }
    // Stop and limit are tested only when both nibbles of a byte or column are used up.
    if (whole) {
        if (memaddr == stopaddr) {
            if (control1 & 0x10) {
                memaddr = startaddr;
                adpcmx = 0;
                adpcmd = 127;
            } else {
                // The shift binds first, then the OR: the mask keeps the byte address within
                // memory together with the 4 bits below it.
                memaddr &= adpcmmask << 4 | 15;
                SetStatus(adpcmnotice);
                adpcmplay = false;
            }
        }
        if (memaddr == limitaddr) {
            memaddr = 0;
        }
    }
    return (int)data;
}

int OPNABase::DecodeADPCMBSample(uint data) {
    // Must come before the step update, as it needs the old step: adpcmd 127 with nibble 7 adds
    // 238, and only then does the step become 303.
    adpcmx = std::clamp(adpcmx + decode_tableB1[data & 15] * adpcmd / 8, -32768, 32767);
    adpcmd = std::clamp(adpcmd * decode_tableB2[data & 15] / 64, 127, 24576);
    return adpcmx;
}

void OPNABase::DecodeADPCMB() {
    apout0 = apout1;
    const int n = ReadRAMN();
    apout1 = (DecodeADPCMBSample((uint)n) * adpcmvolume) >> 13;
    adpcmout = apout1;
}

void OPNABase::ADPCMBMix(Sample* dest, uint count) {
    if (!adpcmplay || !adpcmbuf) {
        return;
    }
    // A zero mask silences a side but decoding still runs, so position and status advance while
    // muted.
    const int maskl = (control2 & 0x80) && !adpcmmask_ ? -1 : 0;
    const int maskr = (control2 & 0x40) && !adpcmmask_ ? -1 : 0;
    if (adpld <= 8192) {
        // at most one new sample per output: linear interpolation
        for (; count && adpcmplay; count--) {
            // With adpld 2048, adplc runs 6144, 4096, 2048, 0 between decodes; it weights apout0,
            // and the rest of 8192 weights apout1.
            if (adplc < 0) {
                adplc += 8192;
                DecodeADPCMB();
                if (!adpcmplay) {
                    break;
                }
            }
            const int s = (int)(((int64_t)adplc * apout0 + (int64_t)(8192 - adplc) * apout1) >> 13);
            dest[0] += s & maskl;
            dest[1] += s & maskr;
            dest += 2;
            adplc -= adpld;
        }
    } else {
        // several samples per output: their weighted average
        for (; count && adpcmplay; count--) {
            int64_t acc = 0;
            // With adpld 12288, the first output takes 8192 of one sample and 4096 of the next,
            // leaving 4096 in adplc for the following output.
            int need = adpld;
            while (need > 0) {
                if (adplc <= 0) {
                    DecodeADPCMB();
                    adplc = 8192;
                    if (!adpcmplay) {
                        break;
                    }
                }
                const int take = std::min(need, adplc);
                acc += (int64_t)apout1 * take;
                need -= take;
                adplc -= take;
            }
            // If playback ended partway, the divisor is still the full adpld, so the missing share
            // counts as silence.
            const int s = (int)(acc / adpld);
            dest[0] += s & maskl;
            dest[1] += s & maskr;
            dest += 2;
        }
    }
    if (!adpcmplay) {
        // Clears the old values and phase so that they do not leak into the next start.
        apout0 = apout1 = adpcmout = 0;
        adplc = 0;
    }
}

} // namespace FM
