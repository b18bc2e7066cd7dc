// Sound Blaster 16 in its PC-98 form: OPL3, CT1741 DSP, CT1745 mixer and
// the MPU-401 port served by one of the MIDI boards.
#pragma once

#include <cstddef>

#include "cbus/ct1741io.h"
#include "common/vq7types.h"
#include "pccore.h"

// Saved whole in the sound-board state section: layout is file format.
struct SB16 {
    UINT8 dmairq;
    UINT8 dmach;
    UINT16 base;
    UINT8 mixsel;
    UINT8 mixreg[256];
    UINT8 reserved[3];
    UINT32 mixregexp[256];
    DSP_INFO dsp_info;
};
static_assert(sizeof(SB16) == 4680);
static_assert(offsetof(SB16, mixregexp) == 264 && offsetof(SB16, dsp_info) == 1288);

extern SB16 g_sb16;

// The board's interrupt line and DMA channel, FFh for none.
enum { SB16_NONE = 0xff };

void boardsb16_reset(const VQ7CFG *pConfig);
void boardsb16_bind(void);
void boardsb16_unbind(void);
void boardsb16_finalize(void);
// A record from a state file: false when its values cannot be used.
bool boardsb16_validstate(const SB16 &rec);
// After a state load: positions the DSP's channel and forces the ring size.
void boardsb16_loaded(void);

// The board's port at base + offset (offset in the high byte).
inline UINT sb16_port(UINT offset) { return offset | (g_sb16.base & 0xff); }
