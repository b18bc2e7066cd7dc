// Software MIDI synthesizer: wavetable instruments in the GUS patch format,
// configured by a timidity.cfg-style file, played on 16 channels with 24
// voices into 32-bit stereo frames.
#pragma once

#include "common/vq7types.h"

// The interface divides the work between two opaque handles. A module is created for one output
// sample rate and is the target of the configuration and instrument loading calls. An output
// handle is created from a module, takes MIDI messages and hands back samples.
enum {
    MIDIOUT_SUCCESS = 0,
    MIDIOUT_FAILURE = -1,
    MIDIOUT_ABORT = -2
};

// Both handles point to types left incomplete here, so a caller can only pass them back to these
// functions.
typedef struct _midimodule _MIDIMOD;
typedef _MIDIMOD* MIDIMOD;
typedef struct _midictrl _MIDIHDL;
typedef _MIDIHDL* MIDIHDL;

struct MIDIMODLOADPARAM {
    void* userdata;
    UINT totaltones;
    UINT progress;
    UINT bank;
    UINT num;
};
typedef int (*FNMIDIOUTLAEXCB)(MIDIMODLOADPARAM* param);

MIDIMOD midimod_create(UINT samprate);
void midimod_destroy(MIDIMOD mod);
void midimod_lock(MIDIMOD mod);
void midimod_unlock(MIDIMOD mod);
UINT midimod_cfgload(MIDIMOD mod, const char* filename);
UINT midimod_getfile(MIDIMOD mod, const char* filename, char* path, int size);
void midimod_loadall(MIDIMOD mod);
int midimod_loadallex(MIDIMOD mod, FNMIDIOUTLAEXCB cb, void* userdata);
void midimod_loadgm(MIDIMOD mod);
void midimod_loadprogram(MIDIMOD mod, UINT num);
void midimod_loadrhythm(MIDIMOD mod, UINT num);

UINT midiout_getver(char* string, int leng);
MIDIHDL midiout_create(MIDIMOD mod, UINT worksize);
void midiout_destroy(MIDIHDL hdl);
void midiout_shortmsg(MIDIHDL hdl, UINT32 msg);
void midiout_longmsg(MIDIHDL hdl, const UINT8* msg, UINT size);
// Returns a read-only pointer with the count in samples, whereas the get16 and get32 forms take
// the caller's buffer.
const SINT32* midiout_get(MIDIHDL hdl, UINT* samples);
UINT midiout_get16(MIDIHDL hdl, SINT16* pcm, UINT size);
UINT midiout_get32(MIDIHDL hdl, SINT32* pcm, UINT size);
void midiout_setgain(MIDIHDL hdl, int gain);
void midiout_setmoduleid(MIDIHDL hdl, UINT8 moduleid);
void midiout_setportb(MIDIHDL hdl, MIDIHDL portb);
