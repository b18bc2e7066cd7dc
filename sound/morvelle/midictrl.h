// A MIDI output of the synthesizer: 16 channels, 24 voices, work buffers.
#pragma once

#include "sound/morvelle/midimod.h"

// The flags start above the low four bits, so a channel number from 0 to 15 and the flags fit in
// one value without touching each other.
enum {
    CHANNEL_MASK = 0x0f,
    CHANNEL_RHYTHM = 0x10,
    CHANNEL_SUSTAIN = 0x20,
    CHANNEL_MONO = 0x40
};

// Bit values start again at 0x01 in each of the three groups, so bits of different groups must not
// be combined in one byte.
enum {
    GSRX0_PITCHBEND = 0x01, GSRX0_CHPRESSURE = 0x02, GSRX0_PROGRAMCHANGE = 0x04, GSRX0_CONTROLCHANGE = 0x08,
    GSRX0_POLYPRESSURE = 0x10, GSRX0_NOTEMESSAGE = 0x20, GSRX0_RPN = 0x40, GSRX0_NRPN = 0x80,
    GSRX1_MODULATION = 0x01, GSRX1_VOLUE = 0x02, GSRX1_PANPOT = 0x04, GSRX1_EXPRESSION = 0x08,
    GSRX1_HOLD1 = 0x10, GSRX1_PORTAMENTO = 0x20, GSRX1_SOSTENUTO = 0x40, GSRX1_SOFT = 0x80,
    GSRX2_BANKSELECT = 0x01, GSRX2_BANKSELECTLSB = 0x02
};

struct _midichannel {
    UINT flag;
    int level;
    int pitchbend;
    int pitchsens;
    float pitchfactor;
    INSTRUMENT inst;
    // Has the type of the 128-slot arrays built by the set loaders, where a tone that is not
    // loaded is null. inst_bankfree releases such an array for sets from 2 up, so a pointer to one
    // must not be used after that.
    INSTRUMENT* rhythm;
    UINT8 bank;
    UINT8 program;
    UINT8 volume;
    UINT8 expression;
    UINT8 panpot;
    UINT8 rpn_l;
    UINT8 rpn_m;
    UINT8 keyshift;
    UINT8 noterange[2];
    UINT8 gsrx[4];
};
typedef _midichannel _CHANNEL;
typedef _CHANNEL* CHANNEL;

// The states are separate bits, so one mask can test for several at once. Free is 0, which makes a
// zeroed voice a free one.
enum {
    VOICE_FREE = 0,
    VOICE_ON = 1,
    VOICE_SUSTAIN = 2,
    VOICE_OFF = 4,
    VOICE_REL = 8
};

// The low two bits are one choice and VOICE_FIXPITCH is an independent flag above them. Centre
// equals left and right together, so the masked value must be compared as a whole; a test of the
// left bit alone would match centre too.
enum {
    VOICE_MIXNORMAL = 0,
    VOICE_MIXLEFT = 1,
    VOICE_MIXRIGHT = 2,
    VOICE_MIXCENTRE = 3,
    VOICE_MIXMASK = 3,
    VOICE_FIXPITCH = 4
};

struct VOICETRE {
    int sweepstep;
    int sweepcount;
    int count;
    int step;
    int volume;
};

struct VOICEVIB {
    int sweepstep;
    int sweepcount;
    int phase;
    int rate;
    int count;
};

typedef struct _midivoice _VOICE;
typedef _VOICE* VOICE;
typedef SAMPLE (*RESPROC)(VOICE v, SAMPLE dst, SAMPLE dstterm);
typedef void (*MIXPROC)(VOICE v, SINT32* dst, const _SAMPLE* src, const _SAMPLE* srcterm);

struct _midivoice {
    UINT8 phase;
    UINT8 flag;
    UINT8 note;
    UINT8 velocity;
    CHANNEL channel;
    int frequency;
    float freq;
    int panpot;
    MIXPROC mix;
    RESPROC resamp;
    INSTLAYER sample;
    int samppos;
    int sampstep;
    int envvol;
    int envterm;
    int envstep;
    int envleft;
    int envright;
    int envphase;
    int envcount;
    int volleft;
    int volright;
    VOICETRE tremolo;
    float freqnow;
    VOICEVIB vibrate;
};

constexpr int MIDI_CHANNELS = 16;
constexpr int MIDI_VOICES = 24;
constexpr UINT MIDI_WORKSIZE = 16384;
constexpr int ENV_RATE = 22;   // output samples between envelope updates

struct _midictrl {
    UINT samprate;
    UINT worksize;
    int level;
    UINT8 status;
    SINT8 gain;
    UINT8 master;
    UINT8 moduleid;
    MIDIMOD module;
    INSTRUMENT* bank0[2];
    SINT32* sampbuf;
    SAMPLE resampbuf;
    MIDIHDL portb;
    _CHANNEL channel[MIDI_CHANNELS];
    _VOICE voice[MIDI_VOICES];
};

// The tables are filled by the constructor. Initializers of static objects in other source files
// must not count on them, as C++ sets no order between source files.
struct MIDITABLES {
    MIDITABLES();
    int gaintbl[25];
    float bendhtbl[48];
    float bendltbl[64];
    UINT16 voltbl12[128];
    UINT16 envsin12q[128];
    SINT16 vibsin12[64];
};
extern const MIDITABLES miditbl;
extern const UINT8 revacurve[128];

// midivoice.cpp
void voice_on(MIDIHDL hdl, CHANNEL ch, VOICE v, int key, int vel);
void voice_off(VOICE v);
void voice_cut(VOICE v);
void voice_volupdate(VOICE v);
void voice_setfreq(VOICE v, float factor);
void voice_setresamp(VOICE v);
void voice_setmix(VOICE v);
bool envelope_update(VOICE v);

// midimix.cpp
extern const RESPROC resproc[6];
extern const MIXPROC mixproc[12];
void voice_envcalc(VOICE v);
