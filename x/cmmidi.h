// MIDI back end: assembles the guest's MIDI byte stream into messages, keeps
// each channel's state for save states, and sends the messages to a host
// MIDI device or the software synthesizer.
#pragma once

#include "generic/cmmidich.h"
#include "sound/morvelle/midiout.h"
#include "x/commng.h"

// Names of the choices in the port settings (compared ignoring case).
extern const char cmmidi_midiout_device[];
extern const char cmmidi_midiin_device[];
extern const char cmmidi_morvelle[];

enum {
    CMMIDI_MIDIOUT = 0x01,
    CMMIDI_MIDIIN = 0x02,
    CMMIDI_MORVELLE = 0x08
};

enum {
    MIDI_MT32 = 0,
    MIDI_CM32L,
    MIDI_CM64,
    MIDI_CM300,
    MIDI_CM500LA,
    MIDI_CM500GS,
    MIDI_SC55,
    MIDI_SC88,
    MIDI_LA,
    MIDI_GM,
    MIDI_GS,
    MIDI_XG,
    MIDI_OTHER
};

// The module names, in the order of the module numbers.
extern const char *const cmmidi_mdlname[MIDI_OTHER];

struct CMMIDIREC;
typedef CMMIDIREC *CMMIDI;
typedef void (*MIDIOUTFN)(CMMIDI midi, UINT32 msg, UINT cnt);

struct CMMIDIREC {
    _COMMNG cm;
    int opened;
    MIDIOUTFN outfn;
    int hmidiin;
    int hmidiout;           // -1 when none
    SINT64 nextstart;       // monotonic ns before which the next output waits
    MIDIHDL morvelle;       // the synthesizer output, null when none
    UINT8 midimodule;
    MIDIPARSER parser;
    _MIDICH mch[16];
};

extern UINT8 midictrlindex[128];

// Builds midictrlindex; once at start-up.
void cmmidi_initailize(void);

// device is the port identifier (its device paths); null when neither an
// output nor an input could be opened.
COMMNG cmmidi_create(UINT device, const char *midiout, const char *midiin, const char *module);
