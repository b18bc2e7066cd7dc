// OPNA chip front end: the register file of one YM2203/YM2608-family chip and
// the routing of its writes to a real chip or the built-in generators.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/vq7types.h"
#include "sound/adpcm.h"
#include "sound/opngen.h"
#include "sound/psggen.h"
#include "sound/rhythm.h"

enum {
    OPNA_HAS_TIMER = 0x01,
    OPNA_HAS_PSG = 0x02,
    OPNA_HAS_FM = 0x04,
    OPNA_HAS_EXTENDEDFM = 0x08,
    OPNA_HAS_RHYTHM = 0x10,
    OPNA_HAS_ADPCM = 0x20,
    OPNA_HAS_VR = 0x40,
    OPNA_S98 = 0x80,

    OPNA_MODE_2203 = OPNA_HAS_PSG | OPNA_HAS_FM,
    OPNA_MODE_3438 = OPNA_HAS_FM | OPNA_HAS_EXTENDEDFM,
    OPNA_MODE_2608 = OPNA_HAS_PSG | OPNA_HAS_FM | OPNA_HAS_EXTENDEDFM | OPNA_HAS_RHYTHM
};

// Saved raw in state files: field order and widths are file format.
struct tagOpnaState {
    UINT8 addrl;
    UINT8 addrh;
    UINT8 data;
    UINT8 extend;
    UINT16 base;
    UINT8 adpcmmask;
    UINT8 cCaps;
    UINT8 status;
    UINT8 irq;
    UINT8 intr;
    UINT8 keyreg[8];
    UINT8 reg[0x200];
};
static_assert(sizeof(tagOpnaState) == 532);
static_assert(offsetof(tagOpnaState, reg) == 19);

struct tagOpna {
    tagOpnaState s;
    intptr_t userdata;   // IExternalChip of a real chip, 0 when none
    _OPNGEN opngen;
    _PSGGEN psg;
    _RHYTHM rhythm;
    _ADPCM adpcm;
    void* altfm;         // alternative FM generator, null until created
    bool altfmloaded;    // the generator holds a loaded state: the next bind leaves it as it is
};
typedef tagOpna OPNA;
typedef tagOpna* POPNA;
typedef const tagOpna* PCOPNA;

extern UINT8 enable_altfm;
constexpr UINT altfm_opnadata_size = 266508;

void opna_construct(POPNA opna);
void opna_destruct(POPNA opna);
void opna_reset(POPNA opna, UINT8 cCaps);
void opna_bind(POPNA opna);

UINT8 opna_readStatus(POPNA opna);
UINT8 opna_readExtendedStatus(POPNA opna);
void opna_writeRegister(POPNA opna, UINT nAddress, UINT8 cData);
void opna_writeExtendedRegister(POPNA opna, UINT nAddress, UINT8 cData);
UINT8 opna_readRegister(POPNA opna, UINT nAddress);
UINT8 opna_readExtendedRegister(POPNA opna, UINT nAddress);
UINT8 opna_read3438ExtRegister(POPNA opna, UINT nAddress);

void opna_altfm_setallvolumeFM_linear(int lvol);
void opna_altfm_setallvolumePSG_linear(int lvol);
void opna_altfm_setallvolumeADPCM_linear(int lvol);
void opna_altfm_setallvolumeRhythmTotal_linear(int lvol);

void opnalist_push(POPNA opna);
void opnalist_remove(POPNA opna);
void opnalist_clear();
