// CT1745 mixer of the Sound Blaster 16: index and data ports, the reset
// values and the gain table used by the board's sound paths.
#pragma once

#include "common/vq7types.h"

enum {
    MIXER_RESET = 0x00,
    MIXER_MASTER_LEFT = 0x30,
    MIXER_MASTER_RIGHT = 0x31,
    MIXER_VOC_LEFT = 0x32,
    MIXER_VOC_RIGHT = 0x33,
    MIXER_MIDI_LEFT = 0x34,
    MIXER_MIDI_RIGHT = 0x35,
    MIXER_CD_LEFT = 0x36,
    MIXER_CD_RIGHT = 0x37,
    MIXER_LINE_LEFT = 0x38,
    MIXER_LINE_RIGHT = 0x39,
    MIXER_MIC = 0x3a,
    MIXER_PCSPEAKER = 0x3b,
    MIXER_OUT_SW = 0x3c,
    MIXER_IN_SW_LEFT = 0x3d,
    MIXER_IN_SW_RIGHT = 0x3e,
    MIXER_IN_GAIN_LEFT = 0x3f,
    MIXER_IN_GAIN_RIGHT = 0x40,
    MIXER_OUT_GAIN_LEFT = 0x41,
    MIXER_OUT_GAIN_RIGHT = 0x42,
    MIXER_AGC = 0x43,
    MIXER_TREBLE_LEFT = 0x44,
    MIXER_TREBLE_RIGHT = 0x45,
    MIXER_BASS_LEFT = 0x46,
    MIXER_BASS_RIGHT = 0x47,
    MIXER_IRQ_SELECT = 0x80,
    MIXER_DMA_SELECT = 0x81,
    MIXER_IRQ_STATUS = 0x82
};

void ct1745_mixer_reset(void);
void ct1745io_bind(void);
void ct1745io_unbind(void);
