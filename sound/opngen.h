// FM part of the YM2203/YM2608: six four-operator channels in integer
// arithmetic at the chip's internal rate, averaged down to the output rate.
#pragma once

#include "common/vq7types.h"

// Lays out the state of the four-operator generator and its entry points. Tables and volume sit in
// one global configuration shared by all generators, while each generator object holds its own
// channels and resampling remainder. The envelope phases, counter limits and resampling constants
// are used by the OPL generator as well, so changing them affects both.
enum {
    OPNCH_MAX = 6,
    FMDIV_BITS = 10,
    FMDIV_ENT = 1 << FMDIV_BITS,   // one output sample
    FMVOL_SFTBIT = 4
};

constexpr UINT32 OPNA_CLOCK = 3993600;
constexpr UINT32 OPN_STEREO = 0x80000000;
constexpr UINT32 OPN_CHMASK = 0x80000000;
constexpr UINT32 OPN_MONORAL = 0x00000000;

enum { OPNSLOT1 = 0, OPNSLOT2 = 1, OPNSLOT3 = 2, OPNSLOT4 = 3 };

// Numbered downwards through the life of a note, from attack at 4 to silence at 0.
enum {
    EM_OFF = 0,
    EM_RELEASE = 1,
    EM_DECAY2 = 2,
    EM_DECAY1 = 3,
    EM_ATTACK = 4
};

// The counter shifted right by 16 indexes envcurve: attack covers entries 0 to 1023, and decay
// starts at 1024.
constexpr SINT32 ENV_DECAY_START = 0x4000000;
// Gives index 2048, which is why envcurve has one entry more than 2048.
constexpr SINT32 ENV_OFF = 0x8000000;

typedef struct {
    const SINT32* detune1;
    SINT32 totallevel;
    SINT32 decaylevel;
    const SINT32* attack;
    const SINT32* decay1;
    const SINT32* decay2;
    const SINT32* release;
    SINT32 freq_cnt;
    SINT32 freq_inc;
    SINT32 multiple;
    UINT8 keyscalerate;
    UINT8 env_mode;
    UINT8 envratio;
    UINT8 ssgeg1;
    SINT32 env_cnt;
    SINT32 env_end;
    SINT32 env_inc;
    SINT32 env_inc_attack;
    SINT32 env_inc_decay1;
    SINT32 env_inc_decay2;
    SINT32 env_inc_release;
} OPNSLOT;

typedef struct {
    OPNSLOT slot[4];
    UINT8 algorithm;
    UINT8 feedback;
    UINT8 playing;
    UINT8 outslot;
    SINT32 op1fb;
    SINT32* connect1;
    SINT32* connect3;
    SINT32* connect2;
    SINT32* connect4;
    UINT32 keynote[4];
    UINT8 keyfunc[4];
    UINT8 kcode[4];
    UINT8 pan;
    UINT8 extop;
    UINT8 stereo;
    UINT8 padding;
} OPNCH;

typedef struct {
    UINT playchannels;
    UINT playing;
    SINT32 feedback2;
    SINT32 feedback3;
    SINT32 feedback4;
    SINT32 outdl;
    SINT32 outdc;
    SINT32 outdr;
    SINT32 calcremain;
    OPNCH opnch[OPNCH_MAX];
} _OPNGEN, *OPNGEN;

typedef struct {
    // Kept in the shared configuration, unlike the OPL generator, whose reset takes a clock and
    // stores a value per object.
    SINT32 calc1024;
    SINT32 fmvol;
    UINT ratebit;
    UINT vr_en;
    SINT32 vr_l;
    SINT32 vr_r;
    SINT32 sintable[1024];
    SINT32 envtable[1024];
    SINT32 envcurve[2048 + 1];
} OPNCFG;

extern OPNCFG opncfg;

void opngen_initialize(UINT rate);
void opngen_setvol(UINT vol);
void opngen_setVR(UINT8 channel, UINT8 value);

void opngen_reset(OPNGEN opngen);
void opngen_setcfg(OPNGEN opngen, UINT8 maxch, UINT32 flag);
void opngen_setextch(OPNGEN opngen, UINT chnum, UINT8 data);
void opngen_setreg(OPNGEN opngen, UINT8 chbase, UINT reg, UINT8 value);
void opngen_keyon(OPNGEN opngen, UINT chnum, UINT8 value);
void opngen_csm(OPNGEN opngen);

// The untyped handle gives this the same signature as oplgen_getpcm, so one function pointer type
// fits both.
void opngen_getpcm(void* hdl, SINT32* pcm, UINT count);
void opngen_getpcmvr(void* hdl, SINT32* pcm, UINT count);
