// OPL3 chip front end: the two register banks of one Y8950/YM3812/YMF262-
// family chip and the routing of its writes to a real chip or the built-in
// OPL generator (first bank only).
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/vq7types.h"
#include "sound/oplgen.h"

enum {
    OPL3_HAS_TIMER = 0x01,
    OPL3_HAS_OPL = 0x02,
    OPL3_HAS_OPL2 = 0x04,        // wave select
    OPL3_HAS_OPL3 = 0x08,        // second bank
    OPL3_HAS_OPL3L = 0x10,
    OPL3_HAS_8950ADPCM = 0x20,

    OPL3_MODE_8950 = OPL3_HAS_OPL | OPL3_HAS_8950ADPCM,
    OPL3_MODE_3812 = OPL3_HAS_OPL | OPL3_HAS_OPL2,
    OPL3_MODE_262 = OPL3_HAS_OPL | OPL3_HAS_OPL2 | OPL3_HAS_OPL3
};

// Saved raw in state files: field order and widths are file format.
struct tagOpl3State {
    UINT8 addrl;
    UINT8 addrh;
    UINT8 data;
    UINT8 cCaps;
    UINT8 reg[0x200];
};
static_assert(sizeof(tagOpl3State) == 516);

struct tagOpl3 {
    tagOpl3State s;
    intptr_t userdata;   // IExternalChip of a real chip, 0 when none
    _OPLGEN oplgen;
};
typedef tagOpl3 OPL3;
typedef tagOpl3* POPL3;

void opl3_construct(POPL3 opl3);
void opl3_destruct(POPL3 opl3);
void opl3_reset(POPL3 opl3, UINT8 cCaps);
void opl3_bind(POPL3 opl3);

UINT8 opl3_readStatus(POPL3 opl3);
UINT8 opl3_readRegister(POPL3 opl3, UINT nAddress);
UINT8 opl3_readExtendedRegister(POPL3 opl3, UINT nAddress);
void opl3_writeRegister(POPL3 opl3, UINT nAddress, UINT8 cData);
void opl3_writeExtendedRegister(POPL3 opl3, UINT nAddress, UINT8 cData);
