// MIDI back end: assembles the guest's MIDI byte stream into messages, keeps
// each channel's state for save states, and sends the messages to a host
// MIDI device.
#pragma once

#include "x/commng.h"

enum {
    MIDI_BUFFER = 1024,
    MIDI_CTRLSLOTS = 28
};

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
    MIDICTRL_READY = 0,
    MIDICTRL_2BYTES,
    MIDICTRL_3BYTES,
    MIDICTRL_EXCLUSIVE,
    MIDICTRL_TIMECODE,
    MIDICTRL_SYSTEM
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

// One channel's last values (a file format: part of the saved state).
// 0xff (0xffff for bend) means none yet.
struct _MIDICH {
    UINT8 prog;
    UINT8 press;
    UINT16 bend;                    // first data byte low, second high
    UINT8 ctrl[MIDI_CTRLSLOTS];     // slots 1-18: the controllers of midictrltbl
};
static_assert(sizeof(_MIDICH) == 32);

enum { CMMIDI_FLAGSIZE = 16 + 16 * 32 };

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
    UINT midictrl;
    UINT midisyscnt;
    UINT mpos;
    UINT8 midilast;         // running status
    UINT8 midimodule;
    UINT8 buffer[MIDI_BUFFER];
    _MIDICH mch[16];
};

extern const UINT8 midictrltbl[18];
extern UINT8 midictrlindex[128];

// Builds midictrlindex; once at start-up.
void cmmidi_initailize(void);

// device is the port identifier (its device paths); null when neither an
// output nor an input could be opened.
COMMNG cmmidi_create(UINT device, const char *midiout, const char *midiin, const char *module);
