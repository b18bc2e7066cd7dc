// The MIDI back ends' message parser (running status, exclusive and system
// messages) and their per-channel records.
#include "generic/cmmidich.h"

#include <cstdlib>
#include <cstring>

#include "generic/keydisp.h"
#include "sound/sound.h"
#include "x/commng.h"

// Turns a byte stream into whole MIDI messages and remembers each channel's controller, bend and
// program values. midich_write feeds a byte to midiparser_write; a finished channel message is
// recorded, shown on the key display and sent to the sink, an exclusive one only sent.
// midich_flagmsg saves the records as a block, or restores them and has midich_replay send them
// out. The parser needs midiparser_reset first, and the records need an index from
// midich_buildindex. This table ties the parts together: entry i belongs to slot i + 1, for
// recording and replay alike.
const UINT8 midictrltbl[18] = {0x00, 0x01, 0x05, 0x07, 0x0a, 0x0b, 0x40, 0x41, 0x42,
                               0x43, 0x54, 0x5b, 0x5d, 0x5e, 0x47, 0x48, 0x49, 0x4a};

namespace {

// Completes a channel message: byte 0 keeps its status, the rest lose bit 7, and the parser is
// ready for the next message.
UINT shortdone(MIDIPARSER *p, UINT *done)
{
    for (UINT i = 1; i < p->mpos; i++) {
        p->buffer[i] &= 0x7f;
    }
    p->midictrl = MIDICTRL_READY;
    *done = MIDIDONE_SHORT;
    return p->mpos;
}

UINT32 le32(const UINT8 *p)
{
    return (UINT32)p[0] | ((UINT32)p[1] << 8) | ((UINT32)p[2] << 16) | ((UINT32)p[3] << 24);
}

void putle32(UINT8 *p, UINT32 v)
{
    for (int i = 0; i < 4; i++) {
        p[i] = (UINT8)(v >> (i * 8));
    }
}

// The block is a 16-byte header (size, signature, two zero words) and 16 records of 32 bytes, 528
// bytes in all. Writing the header byte by byte keeps it little-endian on any host.
intptr_t getflag(const _MIDICH mch[16])
{
    UINT8 *blk = static_cast<UINT8 *>(std::malloc(CMMIDI_FLAGSIZE));
    if (blk == nullptr) {
        return 0;
    }
    putle32(blk + 0, CMMIDI_FLAGSIZE);
    putle32(blk + 4, COMSIG_MIDI);
    putle32(blk + 8, 0);
    putle32(blk + 12, 0);
    std::memcpy(blk + 16, mch, 16 * sizeof(_MIDICH));
    return reinterpret_cast<intptr_t>(blk);
}

bool setflag(_MIDICH mch[16], const UINT8 *blk)
{
    if (blk == nullptr || le32(blk) != CMMIDI_FLAGSIZE || le32(blk + 4) != COMSIG_MIDI) {
        return false;
    }
    std::memcpy(mch, blk + 16, 16 * sizeof(_MIDICH));
    return true;
}

}  // namespace

void midiparser_reset(MIDIPARSER *p, bool shortrunning)
{
    p->midictrl = MIDICTRL_READY;
    p->midisyscnt = 0;
    p->mpos = 0;
    // Data bytes that arrive before any status byte are thus read as three-byte 80h messages.
    p->midilast = 0x80;
    p->shortrunning = shortrunning;
}

// A state machine: the first byte picks the state, and that state decides when the message is
// complete. Real-time bytes return before any state is touched, so F8h between the data bytes of a
// note does not break it.
UINT midiparser_write(MIDIPARSER *p, UINT8 data, UINT *done)
{
    *done = MIDIDONE_NONE;
    switch (data) {
        case 0xf8:
        case 0xfa:
        case 0xfb:
        case 0xfc:
        case 0xfe:
        case 0xff:
            return 1;   // real time, in any state
    }
    if (p->midictrl == MIDICTRL_READY) {
        if (!(data & 0x80)) {
            // running status
            p->buffer[0] = p->midilast;
            p->buffer[1] = data;
            p->mpos = 2;
            // Matches C0h-DFh, whose messages have one data byte: C5h & E0h = C0h.
            if ((p->midilast & 0xe0) == 0xc0) {
                return shortdone(p, done);
            }
            p->midictrl = MIDICTRL_3BYTES;
            return 0;
        }
        switch (data & 0xf0) {
            case 0xc0:
            case 0xd0:
                p->midictrl = MIDICTRL_2BYTES;
                // Without shortrunning, 90h 3Ch 40h, C0h 05h, 3Eh 40h ends in a second 90h
                // message, as the program change leaves midilast alone.
                if (p->shortrunning) {
                    p->midilast = data;
                }
                break;
            case 0xf0:
                switch (data) {
                    case 0xf0:
                        p->midictrl = MIDICTRL_EXCLUSIVE;
                        break;
                    case 0xf1:
                        p->midictrl = MIDICTRL_TIMECODE;
                        break;
                    case 0xf2:
                        p->midictrl = MIDICTRL_SYSTEM;
                        p->midisyscnt = 3;
                        break;
                    case 0xf3:
                        p->midictrl = MIDICTRL_SYSTEM;
                        p->midisyscnt = 2;
                        break;
                    default:    // F6h is complete at once; F4h, F5h, F7h, F9h, FDh are dropped
                        return 1;
                }
                break;
            default:
                p->midictrl = MIDICTRL_3BYTES;
                p->midilast = data;
                break;
        }
        p->buffer[0] = data;
        p->mpos = 1;
        return 0;
    }
    // every byte is collected, status bytes too (as data they lose bit 7)
    p->buffer[p->mpos++] = data;
    switch (p->midictrl) {
        case MIDICTRL_2BYTES:
            return (p->mpos >= 2) ? shortdone(p, done) : 0;
        case MIDICTRL_3BYTES:
            return (p->mpos >= 3) ? shortdone(p, done) : 0;
        case MIDICTRL_EXCLUSIVE:
            if (data == 0xf7) {
                p->midictrl = MIDICTRL_READY;
                *done = MIDIDONE_EXCLUSIVE;
                return p->mpos;
            }
            // F7h is tested first, so a message of exactly 1024 bytes still counts; otherwise
            // leaving the state here stops the next byte from being stored past the buffer.
            if (p->mpos >= MIDI_BUFFER) {
                p->midictrl = MIDICTRL_READY;   // too long: dropped
            }
            return 0;
        case MIDICTRL_TIMECODE:
            // F1h 7Eh and F1h 7Fh go on as an exclusive message; F1h with another byte ends here
            // with length 2 and is not sent, as done stays MIDIDONE_NONE.
            if (data == 0x7e || data == 0x7f) {
                p->midictrl = MIDICTRL_EXCLUSIVE;
                return 0;
            }
            p->midictrl = MIDICTRL_READY;
            return 2;
        case MIDICTRL_SYSTEM:
            if (p->mpos >= p->midisyscnt) {
                p->midictrl = MIDICTRL_READY;
                return p->midisyscnt;
            }
            return 0;
    }
    p->midictrl = MIDICTRL_READY;
    return 0;
}

UINT midich_write(MIDIPARSER *p, _MIDICH mch[16], const UINT8 index[128], UINT8 data, const MIDISINK &sink)
{
    UINT done;
    const UINT ret = midiparser_write(p, data, &done);
    if (done == MIDIDONE_SHORT) {
        midich_record(mch, index, p->buffer);
        keydisp_midi(p->buffer);
        // 90h 3Ch 40h becomes 403C90h.
        UINT32 packed = 0;
        for (UINT i = 0; i < ret; i++) {
            packed |= (UINT32)p->buffer[i] << (i * 8);
        }
        sink.shortmsg(sink.arg, packed, ret);
    } else if (done == MIDIDONE_EXCLUSIVE) {
        sink.longmsg(sink.arg, p->buffer, ret);
    }
    return ret;
}

void midich_buildindex(UINT8 index[128])
{
    std::memset(index, 0, 128);
    for (UINT i = 0; i < NELEMENTS(midictrltbl); i++) {
        // Slots count from 1, so that slot 0 can collect the controllers outside the table;
        // midich_replay never sends it.
        index[midictrltbl[i]] = (UINT8)(i + 1);
    }
    index[0x20] = 1;
}

void midich_record(_MIDICH mch[16], const UINT8 index[128], const UINT8 *msg)
{
    _MIDICH &ch = mch[msg[0] & 0x0f];
    switch (msg[0] & 0xf0) {
        case 0xc0:
            ch.prog = msg[1];
            break;
        case 0xb0:
            if (msg[1] == 0x7b) {
                // all notes off also puts the performance controllers back
                ch.press = 0;
                // Low byte 00h and high byte 40h, the bend centre as an E0h message carries it: 0
                // + 40h * 256 = 4000h.
                ch.bend = 0x4000;
                ch.ctrl[index[0x01]] = 0;
                ch.ctrl[index[0x0b]] = 127;
                ch.ctrl[index[0x40]] = 0;
                ch.ctrl[index[0x41]] = 0;
                ch.ctrl[index[0x42]] = 0;
                ch.ctrl[index[0x43]] = 0;
            } else {
                ch.ctrl[index[msg[1] & 0x7f]] = msg[2];
            }
            break;
        case 0xe0:
            ch.bend = (UINT16)(msg[1] + msg[2] * 256);
            break;
    }
}

void midich_replay(const _MIDICH mch[16], const MIDISINK &sink)
{
    for (UINT n = 0; n < 16; n++) {
        const _MIDICH &ch = mch[n];
        // the values come from a file: data bytes only, never a status byte
        if (ch.press != 0xff) {
            sink.shortmsg(sink.arg, (0xa0 | n) | ((UINT32)(ch.press & 0x7f) << 8), 3);
        }
        if (ch.bend != 0xffff) {
            sink.shortmsg(sink.arg, (0xe0 | n) | ((UINT32)(ch.bend & 0x7f) << 8) | ((UINT32)((ch.bend >> 8) & 0x7f) << 16), 3);
        }
        // Controller 07h is entry 3, slot 4: the value 100 on channel index 2 is sent as 6407B2h.
        for (UINT i = 1; i <= NELEMENTS(midictrltbl); i++) {
            if (ch.ctrl[i] != 0xff) {
                sink.shortmsg(sink.arg, (0xb0 | n) | ((UINT32)midictrltbl[i - 1] << 8) | ((UINT32)(ch.ctrl[i] & 0x7f) << 16), 3);
            }
        }
        // The program goes last because a MIDI bank select takes effect only with the program
        // change after it.
        if (ch.prog != 0xff) {
            sink.shortmsg(sink.arg, (0xc0 | n) | ((UINT32)(ch.prog & 0x7f) << 8), 2);
        }
    }
}

intptr_t midich_flagmsg(_MIDICH mch[16], UINT msg, intptr_t param, const MIDISINK &sink)
{
    switch (msg) {
        case COMMSG_SETFLAG:
            if (!setflag(mch, reinterpret_cast<const UINT8 *>(param))) {
                return 0;
            }
            sound_sync();   // the output renders up to now before the replay
            midich_replay(mch, sink);
            return 1;
        case COMMSG_GETFLAG:
            return getflag(mch);
        default:
            return 0;
    }
}
