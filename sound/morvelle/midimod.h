// The synthesizer's instrument store: search paths, tone configuration and
// the loaded instruments of 256 tone sets (2n bank n, 2n + 1 drum set n).
#pragma once

#include "common/lstarray.h"
#include "sound/morvelle/midiout.h"

typedef SINT16 _SAMPLE;
typedef _SAMPLE* SAMPLE;

enum {
    MODE_16BIT = 0x01,
    MODE_UNSIGNED = 0x02,
    MODE_LOOPING = 0x04,
    MODE_PINGPONG = 0x08,
    MODE_REVERSE = 0x10,
    MODE_SUSTAIN = 0x20,
    MODE_ENVELOPE = 0x40
};

struct _instlayer {
    SAMPLE data;        // one extra 0 sample at the end
    int loopstart;      // positions in 1/4096 sample
    int loopend;
    int datasize;
    int samprate;       // 0: already pitched for the output rate
    int freqlow;        // Hz x 1000
    int freqhigh;
    int freqroot;
    int envratetbl[6];
    int envpostbl[6];
    int volume;
    int tremolo_sweep;
    int tremolo_step;
    int vibrate_sweep;
    int vibrate_rate;
    UINT8 tremolo_depth;
    UINT8 vibrate_depth;
    UINT8 mode;
    UINT8 panpot;
};
typedef _instlayer INSTLAYER_REC;
typedef INSTLAYER_REC* INSTLAYER;

// A header followed by `layers` layers in one allocation.
struct _instrument {
    int layers;
    int freq;           // fixed note frequency, Hz x 1000, or 0
};
typedef _instrument* INSTRUMENT;

constexpr size_t INST_HEADSIZE = 16;   // the layers start 16-byte aligned

inline INSTLAYER inst_layer(INSTRUMENT inst) {
    return reinterpret_cast<INSTLAYER>(reinterpret_cast<UINT8*>(inst) + INST_HEADSIZE);
}

enum {
    TONECFG_EXIST = 0x01,
    TONECFG_NOLOOP = 0x02,
    TONECFG_NOENV = 0x04,
    TONECFG_KEEPENV = 0x08,
    TONECFG_NOTAIL = 0x10,

    TONECFG_AUTOAMP = -1,
    TONECFG_VARIABLE = 0xff
};

struct _tonecfg {
    char* name;         // a 64-byte slot of the name list, or null
    int amp;
    UINT8 flag;
    UINT8 pan;
    UINT8 note;
};
typedef _tonecfg* TONECFG;

typedef struct _pathlist* PATHLIST;
struct _pathlist {
    PATHLIST next;
    char path[MAX_PATH];
};

struct _midimodule {
    UINT samprate;
    UINT lockcount;
    INSTRUMENT* tone[256];
    TONECFG tonecfg[256];
    PATHLIST pathlist;
    LISTARRAY pathtbl;
    LISTARRAY namelist;
};

constexpr UINT MIDIMOD_NAMESIZE = 64;

extern const int ver_freq_table[128];

// midimod.cpp
UINT midimod_addpath(MIDIMOD mod, const char* path);
TONECFG midimod_tonecfg(MIDIMOD mod, UINT set);

// midicfg.cpp
UINT cfgfile_load(MIDIMOD mod, const char* filename, int depth);

// midiinst.cpp
INSTRUMENT inst_create(MIDIMOD mod, const _tonecfg* cfg);
void inst_destroy(INSTRUMENT inst);
int inst_singleload(MIDIMOD mod, UINT set, UINT num);
int inst_bankload(MIDIMOD mod, UINT set);
int inst_bankloadex(MIDIMOD mod, UINT set, FNMIDIOUTLAEXCB cb, MIDIMODLOADPARAM* param);
void inst_bankfree(MIDIMOD mod, UINT set);
UINT inst_gettones(MIDIMOD mod, UINT set);
