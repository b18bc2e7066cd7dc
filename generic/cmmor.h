// Software-synthesizer port: a MIDI port that plays only through the
// software synthesizer, on a synthesizer module of its own.
#pragma once

#include "generic/cmmidich.h"
#include "sound/morvelle/midiout.h"
#include "x/commng.h"

struct CMMOR {
    MIDIMOD morvelle;   // null when none
    UINT rate;          // the output rate it was made for, 0 when none
};
extern CMMOR cmmor;

struct CMMORREC {
    _COMMNG cm;
    MIDIHDL midihdl;
    MIDIPARSER parser;
    _MIDICH mch[16];
};
typedef CMMORREC *CMMORPORT;

// Sound-stream callback of a synthesizer output (hdl a MIDIHDL): adds its
// next count frames; the MIDI port's synthesizer output uses it too.
void morvelle_getpcm(void *hdl, SINT32 *pcm, UINT count);

void cmmorvelle_initialize(void);
// Makes a module for rate (with all its instruments) unless it has one for it.
void cmmorvelle_load(UINT rate);
void cmmorvelle_unload(void);
// Null without a module or when the synthesizer output cannot be made.
COMMNG cmmorvelle_create(void);
