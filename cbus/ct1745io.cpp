// CT1745 mixer: the paired SB Pro registers store a left and a right
// nibble into the SB16 registers; 30h-47h expand to gains 0-255.
#include "cbus/ct1745io.h"

#include <cmath>
#include <initializer_list>

#include "cbus/boardsb16.h"
#include "io/iocore.h"

namespace {

// Paired register -> its SB16 left register.
UINT pairbase(UINT reg) {
    switch (reg) {
    case 0x04:
        return MIXER_VOC_LEFT;
    case 0x22:
        return MIXER_MASTER_LEFT;
    case 0x26:
        return MIXER_MIDI_LEFT;
    case 0x28:
        return MIXER_CD_LEFT;
    case 0x2e:
        return MIXER_LINE_LEFT;
    default:
        // Zero means that the register isn't a paired one, which lets callers test and use the
        // result in one step.
        return 0;
    }
}

// The raw byte is kept beside the gain, so reads can return what was written while the sample
// mixing uses the expanded value.
void setreg(UINT reg, UINT8 v, UINT32 exp) {
    g_sb16.mixreg[reg] = v;
    g_sb16.mixregexp[reg] = exp;
}

void mixerwrite(UINT8 dat) {
    const UINT reg = g_sb16.mixsel;
    if (const UINT l = pairbase(reg)) {
        const UINT8 left = (UINT8)(dat << 4);
        const UINT8 right = dat & 0xf0;
        setreg(l, left, left);
        setreg(l + 1, right, right);
    } else if (reg == 0x0a) {
        // Just the low three bits count for the microphone level.
        setreg(MIXER_MIC, dat & 0x07, dat & 0x07);
    } else if (reg >= 0x30 && reg <= 0x47) {
        // The top five bits are the level, squared for a smoother curve: 80h gives (16/32)² * 255
        // = 63, and FFh gives 239.
        const double g = (double)(dat >> 3) / 32;
        setreg(reg, dat, (UINT32)(g * g * 255));
    } else if (reg == MIXER_IRQ_SELECT) {
        g_sb16.mixreg[reg] = dat;
        // Passed on at once, so the DSP uses the new line from its next interrupt.
        ct1741_set_dma_irq(dat);
    } else if (reg == MIXER_DMA_SELECT) {
        g_sb16.mixreg[reg] = dat;
        ct1741_set_dma_ch(dat);
    } else if (reg == MIXER_RESET) {
        ct1745_mixer_reset();
    }
}

UINT8 mixerread() {
    const UINT reg = g_sb16.mixsel;
    if (const UINT l = pairbase(reg)) {
        return (UINT8)((g_sb16.mixreg[l] + g_sb16.mixreg[l + 1]) * 2);
    }
    if (reg >= 0x30 && reg <= 0x47) {
        return g_sb16.mixreg[reg];
    }
    switch (reg) {
    case 0x0a:
        return g_sb16.mixreg[MIXER_MIC];
    case MIXER_IRQ_SELECT:
        // Built from the board's current setting rather than the stored byte, so it stays right
        // after a mixer reset has cleared the registers.
        return ct1741_get_dma_irq();
    case MIXER_DMA_SELECT:
        return ct1741_get_dma_ch();
    case MIXER_IRQ_STATUS:
        // The low bits are the pending flags set by the DSP, reported without the 40h that marks
        // the idle register.
        switch (g_sb16.mixreg[MIXER_IRQ_STATUS]) {
        case 0x41:
            return 0x01;
        case 0x42:
            return 0x02;
        case 0x43:
            return 0x03;
        default:
            return 0x40;
        }
    default:
        return 0x00;
    }
}

// The IBM-PC form swaps the select bits of lines 5 and 10.
UINT8 swapirqbits(UINT8 v) {
    // The swap is its own inverse, so one function serves both writes and reads.
    if (v == 0x02) {
        return 0x08;
    }
    if (v == 0x08) {
        return 0x02;
    }
    return v;
}

void sb16_o2400(UINT, UINT8 dat) { g_sb16.mixsel = dat; }
UINT8 sb16_i2400(UINT) { return g_sb16.mixsel; }
void sb16_o2500(UINT, UINT8 dat) { mixerwrite(dat); }
UINT8 sb16_i2500(UINT) { return mixerread(); }

void sb16_o2500_AT(UINT, UINT8 dat) {
    // The selected register decides the conversion, so the index port has to be written first.
    // Value 08h, channel 3 in the IBM-PC form, becomes the 02h that ct1741_set_dma_ch expects.
    if (g_sb16.mixsel == MIXER_IRQ_SELECT) {
        dat = swapirqbits(dat);
    } else if (g_sb16.mixsel == MIXER_DMA_SELECT && dat == 0x08) {
        dat = 0x02;
    }
    mixerwrite(dat);
}

UINT8 sb16_i2500_AT(UINT) {
    const UINT8 v = mixerread();
    return (g_sb16.mixsel == MIXER_IRQ_SELECT) ? swapirqbits(v) : v;
}

} // namespace

void ct1745_mixer_reset(void) {
    for (auto& r : g_sb16.mixreg) {
        r = 0;
    }
    // Full gain of 255, a little above the 239 that writing FFh would give. The loop relies on
    // these registers being numbered consecutively.
    for (UINT r = MIXER_MASTER_LEFT; r <= MIXER_MIDI_RIGHT; r++) {
        setreg(r, 0xff, 255);
    }
    setreg(MIXER_OUT_SW, 0x1f, 31);
    setreg(MIXER_IN_SW_LEFT, 0x15, 21);
    setreg(MIXER_IN_SW_RIGHT, 0x0b, 11);
    for (UINT r = MIXER_TREBLE_LEFT; r <= MIXER_BASS_RIGHT; r++) {
        setreg(r, 0x08, 8);
    }
    // Idle value, with no interrupt source pending.
    setreg(MIXER_IRQ_STATUS, 0x40, 64);
}

void ct1745io_bind(void) {
    iocore_attachout(sb16_port(0x2400), sb16_o2400);
    iocore_attachinp(sb16_port(0x2400), sb16_i2400);
    iocore_attachout(sb16_port(0x2500), sb16_o2500);
    iocore_attachinp(sb16_port(0x2500), sb16_i2500);
    if (vq7cfg.sndsb16at) {
        // The index handlers are shared; the data port has its own pair because the select bits
        // differ.
        iocore_attachout(0x224, sb16_o2400);
        iocore_attachinp(0x224, sb16_i2400);
        iocore_attachout(0x225, sb16_o2500_AT);
        iocore_attachinp(0x225, sb16_i2500_AT);
    }
}

void ct1745io_unbind(void) {
    for (UINT p : {sb16_port(0x2400), sb16_port(0x2500)}) {
        iocore_detachout(p);
        iocore_detachinp(p);
    }
    // Needs the same setting as at bind time, or these ports stay attached.
    if (vq7cfg.sndsb16at) {
        for (UINT p : {0x224u, 0x225u}) {
            iocore_detachout(p);
            iocore_detachinp(p);
        }
    }
}
