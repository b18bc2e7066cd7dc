// SSG part (three square-wave channels, noise and envelope) of the OPN family.
#pragma once

#include "common/vq7types.h"

// Defines the state shared by register writes and sample output. A register write stores the raw
// byte in PSGREG and derives the step sizes, volume pointers and envelope settings that
// psggen_getpcm then reads. psggencfg holds the tables and rate factors common to the generators,
// so psggen_initialize must run before registers are written.
enum {
    PSGFREQPADBIT = 12,
    PSGADDEDBIT = 3
};

enum {
    PSGENV_INC = 0x0f,
    PSGENV_ONESHOT = 0x10,
    PSGENV_LASTON = 0x20,
    PSGENV_ONECYCLE = 0x40
};

typedef struct {
    SINT32 freq;
    SINT32 count;
    // Points into psggencfg.volume or at the generator's own evol, so a copied _PSGGEN needs its
    // pointers rebuilt.
    SINT32* pvol;
    UINT16 puchi;
    UINT8 pan;      // bit 0: off the left output, bit 1: off the right
    UINT8 padding;
} PSGTONE;

typedef struct {
    UINT32 freq;
    UINT32 count;
    UINT lfsr;
} PSGNOISE;

typedef struct {
    UINT8 tune[3][2];
    UINT8 noise;
    UINT8 mixer;
    UINT8 vol[3];
    UINT8 envtime[2];
    UINT8 env;
    UINT8 io1;
    UINT8 io2;
} PSGREG;
// Register numbers index this struct as bytes, so it must have no padding.
static_assert(sizeof(PSGREG) == 16);

typedef struct {
    PSGTONE tone[3];
    PSGNOISE noise;
    PSGREG reg;
    UINT16 envcnt;
    UINT16 envmax;
    UINT8 mixer;
    UINT8 envmode;
    UINT8 envvol;
    SINT8 envvolcnt;
    SINT32 evol;
    UINT puchicount;
} _PSGGEN, *PSGGEN;

typedef struct {
    SINT32 volume[16];
    SINT32 voltbl[16];
    UINT rate;
    UINT32 base;
    UINT16 puchidec;
} PSGGENCFG;

extern PSGGENCFG psggencfg;

void psggen_initialize(UINT rate);
void psggen_setvol(UINT vol);

void psggen_reset(PSGGEN psg);
void psggen_restore(PSGGEN psg);
void psggen_setreg(PSGGEN psg, UINT reg, UINT8 value);
UINT8 psggen_getreg(PSGGEN psg, UINT reg);
void psggen_setpan(PSGGEN psg, UINT ch, UINT8 pan);

void psggen_getpcm(void* hdl, SINT32* pcm, UINT count);
