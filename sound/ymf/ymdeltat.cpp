// Delta-T ADPCM unit: registers, memory access and the decoder.
#include "sound/ymf/ymdeltat.h"

namespace {

// Decodes 4-bit samples from memory or from bytes fed by the processor, and also lets the
// processor read and write that memory. Register writes are stored in reg and turned into
// addresses, step and volume; control 1 sets portstate, which decides whether the decoder runs,
// whether register 8 feeds or records, and whether reads return data. Playback and processor
// access share now_addr, a nibble count whose lowest bit picks the half of a byte. Progress is
// reported through the status handlers.
const SINT32 ym_deltat_decode_tableB1[16] = {
    1, 3, 5, 7, 9, 11, 13, 15, -1, -3, -5, -7, -9, -11, -13, -15,
};
const SINT32 ym_deltat_decode_tableB2[16] = {
    57, 57, 57, 57, 77, 102, 128, 153, 57, 57, 57, 57, 77, 102, 128, 153,
};
// Indexed by the low two bits of control 2 and subtracted from portshift: with a portshift of 5,
// entry 0 gives address units of 4 bytes and the others units of 32.
const UINT8 dram_rightshift[4] = {3, 0, 0, 0};

constexpr SINT32 DECODE_RANGE = 32768;
constexpr SINT32 DECODE_MIN = -32768;
constexpr SINT32 DECODE_MAX = 32767;

void status_set(YM_DELTAT* d, UINT8 bits) {
    if (d->status_set_handler && bits) {
        d->status_set_handler(d->status_change_which_chip, bits);
    }
}

void status_reset(YM_DELTAT* d, UINT8 bits) {
    if (d->status_reset_handler && bits) {
        d->status_reset_handler(d->status_change_which_chip, bits);
    }
}

// Byte address from a register pair, scaled by the memory type.
UINT32 address(const YM_DELTAT* d, int lo) {
    const UINT32 v = ((UINT32)d->reg[lo + 1] << 8) | d->reg[lo];
    return v << (d->portshift - d->DRAMportshift);
}

UINT32 last_address(const YM_DELTAT* d, int lo) {
    const UINT32 v = ((UINT32)d->reg[lo + 1] << 8) | d->reg[lo];
    // Adding one unit before the shift and taking off one byte after it includes the whole last
    // unit: value 1 with a shift of 5 gives 63, not 32.
    return ((v + 1) << (d->portshift - d->DRAMportshift)) - 1;
}

void addresses(YM_DELTAT* d) {
    d->start = address(d, 2);
    d->end = last_address(d, 4);
    d->limit = last_address(d, 12);
}

// Memory outside the supplied buffer reads as zero.
inline UINT8 membyte(const YM_DELTAT* d, UINT32 a) {
    return (d->memory && a < d->memory_size) ? d->memory[a] : 0;
}

inline SINT32 clip(SINT32 v, SINT32 lo, SINT32 hi) { return (v < lo) ? lo : (v > hi) ? hi : v; }

void stop(YM_DELTAT* d) {
    d->portstate = 0;
    d->adpcml = 0;
    d->prev_acc = 0;
    d->acc = 0;
}

void control1(YM_DELTAT* d, UINT8 v) {
    d->portstate = v & (0x80 | 0x40 | 0x20 | 0x10 | 0x01);
    if (d->portstate & 0x80) {
        d->now_step = 0;
        d->acc = 0;
        d->prev_acc = 0;
        d->adpcml = 0;
        d->adpcmd = 127;
        d->now_data = 0;
    }
    if (d->portstate & 0x20) {
        d->now_addr = d->start << 1;
        d->memread = 2;
        // A start outside the buffer cancels the command, whether it was playback or processor
        // access.
        if (!d->memory || d->start >= d->memory_size) {
            d->portstate = 0;
        }
    } else {
        d->now_addr = 0;
    }
    // Tested last, so the reset bit overrides a play bit in the same write.
    if (d->portstate & 0x01) {
        d->portstate = 0;
        status_set(d, d->status_change_BRDY_bit);
    }
}

// After a byte of memory access: buffer ready again, end of sample once the
// end byte is done.
void next_byte(YM_DELTAT* d) {
    d->now_addr += 2;
    // Lowering the bit before raising it gives the handlers a transition for each byte.
    status_reset(d, d->status_change_BRDY_bit);
    status_set(d, d->status_change_BRDY_bit);
    if ((d->now_addr >> 1) > d->end) {
        status_set(d, d->status_change_EOS_bit);
    }
}

// Memory write (record with memory access, not started).
void memwrite(YM_DELTAT* d, UINT8 v) {
    const UINT32 a = d->now_addr >> 1;
    if (a > d->end) {
        status_set(d, d->status_change_EOS_bit);
        return;
    }
    // A byte outside the buffer is dropped, but the address still moves on.
    if (d->memory && a < d->memory_size) {
        d->memory[a] = v;
    }
    next_byte(d);
}

} // namespace

void YM_DELTAT_ADPCM_Write(YM_DELTAT* d, int r, int v) {
    if (r < 0 || r >= 16) {
        return;
    }
    const UINT8 b = (UINT8)v;
    d->reg[r] = b;
    switch (r) {
    case 0:
        control1(d, b);
        break;
    case 1:
        d->control2 = b;
        d->pan = (b >> 6) & 3;
        // The raw register bytes are kept, so all three addresses can be rescaled when the unit
        // changes.
        if (d->DRAMportshift != dram_rightshift[b & 3]) {
            d->DRAMportshift = dram_rightshift[b & 3];
            addresses(d);
        }
        break;
    case 2:
    case 3:
        d->start = address(d, 2);
        break;
    case 4:
    case 5:
        d->end = last_address(d, 4);
        break;
    case 8:
        // 0x60 is memory plus record without play; 0x80 is play without memory, where the ready
        // bit stays low until the decoder takes the byte.
        if ((d->portstate & 0xe0) == 0x60) {
            memwrite(d, b);
        } else if ((d->portstate & 0xe0) == 0x80) {
            d->CPU_data = b;
            status_reset(d, d->status_change_BRDY_bit);
        }
        break;
    case 9:
    case 10:
        d->delta = ((UINT32)d->reg[10] << 8) | d->reg[9];
        d->step = (UINT32)((double)d->delta * d->freqbase);
        break;
    case 11: {
        const SINT32 oldvol = d->volume;
        d->volume = b * (d->output_range / 256) / DECODE_RANGE;
        // Rescales the held output to the new volume, so 1000 at volume 100 becomes 500 at 50; an
        // old volume of 0 would divide by zero.
        if (oldvol != 0) {
            d->adpcml = (SINT32)((double)d->adpcml / oldvol * d->volume);
        }
        break;
    }
    case 12:
    case 13:
        d->limit = last_address(d, 12);
        break;
    default:
        break;
    }
}

UINT8 YM_DELTAT_ADPCM_Read(YM_DELTAT* d) {
    if ((d->portstate & 0xe0) != 0x20) {
        return 0;
    }
    // the first two reads after setting up the access only load the start
    if (d->memread) {
        // Loading start again here picks up a start address changed since control 1 was written.
        d->now_addr = d->start << 1;
        d->memread--;
        return 0;
    }
    const UINT32 a = d->now_addr >> 1;
    if (a > d->end) {
        status_set(d, d->status_change_EOS_bit);
        return 0;
    }
    const UINT8 v = membyte(d, a);
    next_byte(d);
    return v;
}

void YM_DELTAT_ADPCM_Reset(YM_DELTAT* d, int pan, int emulation_mode) {
    d->now_addr = 0;
    d->now_step = 0;
    d->step = 0;
    d->delta = 0;
    d->start = 0;
    d->end = 0;
    d->limit = ~0u;
    d->volume = 0;
    d->pan = (UINT8)(pan & 3);
    d->acc = 0;
    d->prev_acc = 0;
    d->adpcmd = 127;
    d->adpcml = 0;
    d->now_data = 0;
    d->CPU_data = 0;
    d->memread = 0;
    d->emulation_mode = (UINT8)emulation_mode;
    d->portstate = 0;
    d->control2 = 0;
    d->DRAMportshift = dram_rightshift[0];
    for (auto& r : d->reg) {
        r = 0;
    }
    // an all-ones limit: the address never wraps before the end
    d->reg[12] = 0xff;
    d->reg[13] = 0xff;
    status_set(d, d->status_change_BRDY_bit);
}

void YM_DELTAT_ADPCM_CALC(YM_DELTAT* d) {
    if (!(d->portstate & 0x80)) {
        return;
    }
    const bool memory = (d->portstate & 0x20) != 0;
    d->now_step += d->step;
    // The upper 16 bits count the nibbles due: a step of 0x18000 from 0 decodes one and keeps
    // 0x8000, and the next call decodes two.
    if (d->now_step >= (1u << 16)) {
        UINT count = d->now_step >> 16;
        d->now_step &= 0xffff;
        do {
            UINT data;
            if (memory) {
                if ((d->now_addr >> 1) > d->limit) {
                    d->now_addr = 0;
                }
                if ((d->now_addr >> 1) > d->end) {
                    // Repeat restarts with a fresh decoder but keeps the fraction in now_step.
                    if (d->portstate & 0x10) {
                        d->now_addr = d->start << 1;
                        d->acc = 0;
                        d->prev_acc = 0;
                        d->adpcmd = 127;
                    } else {
                        status_set(d, d->status_change_EOS_bit);
                        stop(d);
                        return;
                    }
                }
                if (d->now_addr & 1) {
                    data = d->now_data & 0x0f;
                } else {
                    d->now_data = membyte(d, d->now_addr >> 1);
                    data = d->now_data >> 4;
                }
            } else {
                // fed by the processor one byte at a time
                if (d->now_addr & 1) {
                    data = d->now_data & 0x0f;
                } else {
                    d->now_data = d->CPU_data;
                    data = d->now_data >> 4;
                    status_set(d, d->status_change_BRDY_bit);
                }
            }
            d->now_addr++;
            d->prev_acc = d->acc;
            // The old step size scales the change before it adapts: from acc 0 and adpcmd 127,
            // nibble 7 gives 238 and a new step size of 303.
            d->acc = clip(d->acc + (ym_deltat_decode_tableB1[data] * d->adpcmd / 8), DECODE_MIN, DECODE_MAX);
            d->adpcmd = clip(d->adpcmd * ym_deltat_decode_tableB2[data] / 64, 127, 24576);
        } while (--count);
    }
    // At now_step 0x4000 the result is three quarters prev_acc and one quarter acc, so the output
    // trails the decoder by up to one nibble.
    const SINT32 mixed = (SINT32)(((SINT64)d->prev_acc * (SINT32)((1 << 16) - d->now_step) +
                                   (SINT64)d->acc * (SINT32)d->now_step) >> 16);
    d->adpcml = mixed * d->volume;
    d->output_pointer[d->pan] += d->adpcml;
}

void YM_DELTAT_postload(YM_DELTAT* d, const UINT8* regs) {
    // Register 0 is skipped because writing it would restart or stop playback.
    for (int r = 1; r < 16; r++) {
        YM_DELTAT_ADPCM_Write(d, r, regs[r]);
    }
}
