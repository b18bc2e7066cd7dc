// What the two MIDI back ends share: the message parser, the per-channel
// records and their saved block.
#pragma once

#include "common/vq7types.h"

enum {
    MIDI_BUFFER = 1024,
    MIDI_CTRLSLOTS = 28,
    CMMIDI_FLAGSIZE = 16 + 16 * 32
};

enum {
    MIDICTRL_READY = 0,
    MIDICTRL_2BYTES,
    MIDICTRL_3BYTES,
    MIDICTRL_EXCLUSIVE,
    MIDICTRL_TIMECODE,
    MIDICTRL_SYSTEM
};

// What a byte completed.
enum {
    MIDIDONE_NONE = 0,
    MIDIDONE_SHORT,         // buffer: a channel message of mpos bytes, data masked
    MIDIDONE_EXCLUSIVE      // buffer: F0h (or F1h 7Eh/7Fh) ... F7h, mpos bytes
};

struct MIDIPARSER {
    UINT midictrl;
    UINT midisyscnt;
    UINT mpos;
    UINT8 midilast;         // running status, 80h at the start
    bool shortrunning;      // C0h-DFh also become the running status
    UINT8 buffer[MIDI_BUFFER];
};

// One channel's last values (a file format: part of the saved block).
// FFh (FFFFh for bend) means none yet.
struct _MIDICH {
    UINT8 prog;
    UINT8 press;
    UINT16 bend;                    // first data byte low, second high
    UINT8 ctrl[MIDI_CTRLSLOTS];     // slots 1-18: the controllers of midictrltbl
};
static_assert(sizeof(_MIDICH) == 32);

// The controllers each channel keeps, in slot order from slot 1.
extern const UINT8 midictrltbl[18];

void midiparser_reset(MIDIPARSER *p, bool shortrunning);
// The result is the length of the message this byte completed, 0 while one
// is incomplete, 1 for a byte dropped; *done says what is in the buffer.
UINT midiparser_write(MIDIPARSER *p, UINT8 data, UINT *done);

// Where a MIDI back end sends complete messages; short ones packed first
// byte lowest.
struct MIDISINK {
    void (*shortmsg)(void *arg, UINT32 msg, UINT cnt);
    void (*longmsg)(void *arg, const UINT8 *msg, UINT size);
    void *arg;
};

// A byte of the guest's stream: parsed, recorded in the channel records and,
// when it completes a message, sent. The result is midiparser_write's.
UINT midich_write(MIDIPARSER *p, _MIDICH mch[16], const UINT8 index[128], UINT8 data, const MIDISINK &sink);

// Controller number to slot: the table's controllers to slots 1-18, 20h
// (bank select LSB) to slot 1, every other to slot 0.
void midich_buildindex(UINT8 index[128]);
// Keeps what a completed short message says about its channel.
void midich_record(_MIDICH mch[16], const UINT8 index[128], const UINT8 *msg);

// COMMSG_GETFLAG: a newly allocated saved block (the caller frees it), or 0.
// COMMSG_SETFLAG: takes the records of a saved block of ours and plays them
// to the output (1); any other block changes nothing (0). Other messages: 0.
intptr_t midich_flagmsg(_MIDICH mch[16], UINT msg, intptr_t param, const MIDISINK &sink);
// Plays the records to an output: pressure, bend, the controllers, program.
void midich_replay(const _MIDICH mch[16], const MIDISINK &sink);
