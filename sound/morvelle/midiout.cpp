// A MIDI output: channel messages, GM/GS resets and GS part parameters by
// system exclusive, voice allocation and the production of frames.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "common/qolstr.h"
#include "sound/morvelle/midictrl.h"

namespace {

constexpr char VERSTRING[] = "MORVELLE 1.16";
constexpr UINT MIDIOUT_VERSION = 0x11600;
constexpr int RELFRAMES = 20;   // fade-out of a cut voice

void channel_volupdate(MIDIHDL hdl, CHANNEL ch) {
    // Volume and expression reach 127 * 127 = 16129, just under the 16384 divided out, so a
    // channel stays slightly below the master level. The product is taken in 64 bits before the
    // shift.
    ch->level = (int)(((int64_t)hdl->level * ch->volume * ch->expression) >> 14);
    for (auto& v : hdl->voice) {
        // Voices in other phases keep the gains they have.
        if ((v.phase & (VOICE_ON | VOICE_SUSTAIN)) && v.channel == ch) {
            voice_volupdate(&v);
        }
    }
}

void master_volupdate(MIDIHDL hdl) {
    // Gains of -16 to 8 map to entries 0 to 24; midiout_setgain keeps the value in that range.
    hdl->level = hdl->master * (miditbl.gaintbl[hdl->gain + 16] >> 1);
    for (auto& ch : hdl->channel) {
        channel_volupdate(hdl, &ch);
    }
}

// Returns every channel to its defaults and silences the voices. The bank0 pointers must be set
// beforehand, as the channels take their first tones from them.
void allresetmidi(MIDIHDL hdl, bool gs) {
    hdl->master = 127;
    for (int i = 0; i < MIDI_CHANNELS; i++) {
        CHANNEL ch = &hdl->channel[i];
        std::memset(ch, 0, sizeof(*ch));
        // The low bits hold the channel's own number. Index 9 is MIDI channel 10, the drum
        // channel.
        ch->flag = (UINT)i | (i == 9 ? CHANNEL_RHYTHM : 0);
        ch->pitchsens = 2;
        ch->volume = 90;
        ch->expression = 127;
        ch->panpot = 64;
        ch->pitchbend = 8192;
        ch->pitchfactor = 1.0f;
        // 64 means no shift; gsparam accepts 40 to 88, which is 24 keys either way.
        ch->keyshift = 64;
        ch->noterange[0] = 0;
        ch->noterange[1] = 127;
        ch->inst = hdl->bank0[0][0];
        ch->rhythm = hdl->bank0[1];
        if (gs) {
            // These bytes are the receive switches that setgsrx changes bit by bit. GS mode starts
            // with them all on, the other mode with some off.
            ch->gsrx[0] = ch->gsrx[1] = ch->gsrx[2] = 0xff;
        } else {
            ch->gsrx[0] = 0x7f;
            ch->gsrx[1] = 0xff;
            ch->gsrx[2] = 0x02;
        }
    }
    for (auto& v : hdl->voice) {
        // Freed outright, without the short fade of a cut voice.
        v.phase = VOICE_FREE;
    }
    // Has to come last: the memset cleared the channel levels, and they are computed from the
    // volume and expression set above.
    master_volupdate(hdl);
}

// The bank number only takes effect here; a bank select merely stores it. Banks up to 127 give
// sets up to 255, the end of the module's tables.
void progchange(MIDIHDL hdl, CHANNEL ch, int val) {
    MIDIMOD mod = hdl->module;
    if (ch->bank & 0x80) {
        ch->inst = hdl->bank0[0][val];
        ch->rhythm = hdl->bank0[1];
    } else {
        INSTRUMENT* bank = mod->tone[ch->bank * 2];
        INSTRUMENT inst = bank ? bank[val] : nullptr;
        // A program missing from the bank comes from bank 0. Drums fall back as a whole set, only
        // when the bank has no drum array; single missing drums are not replaced here.
        ch->inst = inst ? inst : hdl->bank0[0][val];
        INSTRUMENT* drums = mod->tone[ch->bank * 2 + 1];
        ch->rhythm = drums ? drums : hdl->bank0[1];
    }
    ch->program = (UINT8)val;
}

void keyoff(MIDIHDL hdl, CHANNEL ch, int key) {
    for (auto& v : hdl->voice) {
        if (v.phase == VOICE_ON && v.channel == ch && v.note == key) {
            // With the pedal down the note keeps sounding in the sustain phase until controller 64
            // goes to 0 or another message ends it.
            if (ch->flag & CHANNEL_SUSTAIN) {
                v.phase = VOICE_SUSTAIN;
            } else {
                voice_off(&v);
            }
            // One note-off ends one voice, the first that matches.
            return;
        }
    }
}

void keyon(MIDIHDL hdl, CHANNEL ch, int key, int vel) {
    VOICE candidate = nullptr;
    // Scanning downwards leaves the lowest-numbered free voice as the candidate. The scan covers
    // all voices even after one is found, because the same key, or in mono mode the whole channel,
    // has to be cut.
    for (int i = MIDI_VOICES - 1; i >= 0; i--) {
        VOICE v = &hdl->voice[i];
        if (v->phase == VOICE_FREE) {
            candidate = v;
        } else if (v->channel == ch && (v->note == key || (ch->flag & CHANNEL_MONO))) {
            voice_cut(v);
        }
    }
    if (!candidate) {
        int quietest = 0x7fffffff;
        for (auto& v : hdl->voice) {
            // Held notes and voices already fading out are not stolen.
            if (v.phase & (VOICE_ON | VOICE_REL)) {
                continue;
            }
            int vol = v.envleft;
            // In this mode the two sides have separate gains, so the louder one counts.
            if ((v.flag & VOICE_MIXMASK) == VOICE_MIXNORMAL) {
                vol = std::max(vol, v.envright);
            }
            if (vol <= quietest) {
                quietest = vol;
                candidate = &v;
            }
        }
        if (!candidate) {
            // Nothing could be stolen, so the new note is dropped.
            return;
        }
        candidate->phase = VOICE_FREE;
    }
    voice_on(hdl, ch, candidate, key, vel);
}

void keytouch(MIDIHDL hdl, CHANNEL ch, int key, int vel, bool anykey) {
    for (auto& v : hdl->voice) {
        if (v.phase == VOICE_ON && v.channel == ch && (anykey || v.note == key)) {
            // Pressure is treated as a new velocity, from which the gains are computed again.
            v.velocity = (UINT8)vel;
            voice_volupdate(&v);
            return;
        }
    }
}

// The phases argument is a bit mask: lifting the pedal passes VOICE_SUSTAIN alone, so keys still
// held go on sounding.
void releasevoices(MIDIHDL hdl, CHANNEL ch, UINT8 phases) {
    for (auto& v : hdl->voice) {
        if ((v.phase & phases) && v.channel == ch) {
            voice_off(&v);
        }
    }
}

void pitchbend(MIDIHDL hdl, CHANNEL ch, int val) {
    ch->pitchbend = val;
    if (val == 8192) {
        ch->pitchfactor = 1.0f;
    } else {
        const int d = (val - 8192) * ch->pitchsens;
        // The top part of d is whole semitones, the next six bits are 64ths. With a sensitivity of
        // 2, val 12288 gives d = 8192, one semitone up at entry 25; val 0 gives entry 22. At the
        // largest sensitivity, 24, the entries run from 0 to 47.
        ch->pitchfactor = miditbl.bendhtbl[std::clamp((d >> 13) + 24, 0, 47)] * miditbl.bendltbl[(d >> 7) & 63];
    }
    for (auto& v : hdl->voice) {
        // Released voices are still audible, so they follow the bend too.
        if (v.phase != VOICE_FREE && v.channel == ch) {
            voice_setfreq(&v, ch->pitchfactor);
        }
    }
}

void ctrlchange(MIDIHDL hdl, CHANNEL ch, int ctrl, int val) {
    switch (ctrl) {
    case 0:
        if (ch->gsrx[2] & GSRX2_BANKSELECT) {
            ch->bank = (UINT8)val;
        }
        break;
    case 6:
        // RPN 0,0 is the pitch bend range. A reset zeroes both numbers, so data entry sets the
        // range even if no RPN was selected.
        if (ch->rpn_l == 0 && ch->rpn_m == 0) {
            // The cap matches the 24 semitones the bend table covers each way. The new range
            // applies from the next bend message.
            ch->pitchsens = std::min(val, 24);
        }
        break;
    case 7:
        ch->volume = (UINT8)val;
        channel_volupdate(hdl, ch);
        break;
    case 10:
        ch->panpot = (UINT8)val;
        break;
    case 11:
        ch->expression = (UINT8)val;
        channel_volupdate(hdl, ch);
        break;
    case 64:
        // Any nonzero value counts as pedal down, not just 64 and above.
        if (val) {
            ch->flag |= CHANNEL_SUSTAIN;
        } else {
            ch->flag &= ~(UINT)CHANNEL_SUSTAIN;
            releasevoices(hdl, ch, VOICE_SUSTAIN);
        }
        break;
    case 100:
        ch->rpn_l = (UINT8)val;
        break;
    case 101:
        ch->rpn_m = (UINT8)val;
        break;
    case 120:
        for (auto& v : hdl->voice) {
            // Unlike controller 123 this also reaches voices already released, and cuts them
            // instead of releasing them.
            if (v.phase != VOICE_FREE && v.channel == ch) {
                voice_cut(&v);
            }
        }
        break;
    case 121:
        // Keeps the channel number and drops sustain and mono. The rhythm flag returns to its
        // default, so a part made rhythmic through gsparam loses it unless it is channel index 9.
        ch->flag = (ch->flag & CHANNEL_MASK) | ((ch->flag & CHANNEL_MASK) == 9 ? CHANNEL_RHYTHM : 0);
        ch->volume = 90;
        ch->expression = 127;
        ch->pitchbend = 8192;
        ch->pitchfactor = 1.0f;
        releasevoices(hdl, ch, VOICE_ON | VOICE_SUSTAIN);
        break;
    case 123:
        // Notes held by the pedal are released as well.
        releasevoices(hdl, ch, VOICE_ON | VOICE_SUSTAIN);
        break;
    case 126:
        ch->flag |= CHANNEL_MONO;
        break;
    case 127:
        ch->flag &= ~(UINT)CHANNEL_MONO;
        break;
    default:
        break;
    }
}

// Values other than 0 and 1 leave the switch as it was.
void setgsrx(UINT8* rx, int bit, int val) {
    if (val == 1) {
        *rx |= (UINT8)(1 << bit);
    } else if (val == 0) {
        *rx &= (UINT8) ~(1 << bit);
    }
}

void gsparam(MIDIHDL hdl, UINT32 addr, int val) {
    if ((addr & 0xffffff) == 0x400004) {
        hdl->master = (UINT8)val;
        master_volupdate(hdl);
        return;
    }
    // Part parameters have the form 40 1x nn, with x the part block and nn the parameter.
    if ((addr & 0xfff000) != 0x401000) {
        return;
    }
    // Block 0 is MIDI channel 10, blocks 1 to 9 are channels 1 to 9, and the rest follow in order.
    // Address 0x401215 is thus parameter 0x15 of channel index 1.
    static const UINT8 parttbl[16] = {9, 0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14, 15};
    CHANNEL ch = &hdl->channel[parttbl[(addr >> 8) & 15]];
    const UINT xx = addr & 0xff;
    switch (xx) {
    case 0x00:
        ch->bank = (UINT8)val;
        break;
    case 0x01:
        // The program address follows the bank address, so a message carrying both bytes stores
        // the bank before the tone is looked up.
        progchange(hdl, ch, val);
        break;
    case 0x15:
        if (val == 0) {
            ch->flag &= ~(UINT)CHANNEL_RHYTHM;
        } else if (val <= 2) {
            ch->flag |= CHANNEL_RHYTHM;
        }
        break;
    case 0x16:
        if (val >= 40 && val <= 88) {
            ch->keyshift = (UINT8)val;
        }
        break;
    case 0x1d:
        ch->noterange[0] = (UINT8)val;
        break;
    case 0x1e:
        ch->noterange[1] = (UINT8)val;
        break;
    case 0x23:
    case 0x24:
        setgsrx(&ch->gsrx[2], (int)(xx - 0x23), val);
        break;
    default:
        // Sixteen consecutive addresses fill two bytes of switches: 0x03 is bit 0 of the first,
        // 0x0d bit 2 of the second.
        if (xx >= 0x03 && xx <= 0x0a) {
            setgsrx(&ch->gsrx[0], (int)(xx - 0x03), val);
        } else if (xx >= 0x0b && xx <= 0x12) {
            setgsrx(&ch->gsrx[1], (int)(xx - 0x0b), val);
        }
        break;
    }
}

// Mixes one block of at most MIDI_WORKSIZE frames, the capacity of the buffers; callers split
// longer requests. Returns 0 when no voice was in use, so that they can stop early.
UINT preparepcm(MIDIHDL hdl, UINT frames) {
    std::memset(hdl->sampbuf, 0, (size_t)frames * 2 * sizeof(SINT32));
    bool sounded = false;
    for (auto& vr : hdl->voice) {
        VOICE v = &vr;
        if (v->phase == VOICE_FREE) {
            continue;
        }
        sounded = true;
        UINT n = frames;
        if (v->phase & VOICE_REL) {
            // A cut voice gets one last block and is freed before it is rendered. Mixrel fits its
            // slope to the length received, so the fade reaches its end even if fewer than 20
            // frames are wanted.
            v->phase = VOICE_FREE;
            n = std::min<UINT>(n, RELFRAMES);
        }
        if (v->flag & VOICE_FIXPITCH) {
            const INSTLAYER l = v->sample;
            // Whole samples left: size 409600 and position 389120 leave 20480, or 5 samples. This
            // path mixes straight from the layer's data, without resampling or looping.
            const int avail = std::max(0, (l->datasize - v->samppos) >> 12);
            const UINT cnt = std::min<UINT>(n, (UINT)avail);
            const _SAMPLE* src = l->data + (v->samppos >> 12);
            v->mix(v, hdl->sampbuf, src, src + cnt);
            v->samppos += (int)(cnt << 12);
            // A voice that has used up its data is freed, whether in the middle of the block or
            // exactly at its end.
            if (cnt < n || v->samppos >= l->datasize) {
                v->phase = VOICE_FREE;
            }
        } else {
            const SAMPLE end = v->resamp(v, hdl->resampbuf, hdl->resampbuf + n);
            // Mixes just what the resampler delivered, as the sample may have ended early.
            v->mix(v, hdl->sampbuf, hdl->resampbuf, end);
        }
    }
    return sounded ? frames : 0;
}

} // namespace

UINT midiout_getver(char* string, int leng) {
    if (string && leng > 0) {
        // 14 is the length of the string with its terminator; a smaller buffer limits the copy.
        qolutf8_ncpy(string, VERSTRING, (UINT)std::min(leng, 14));
    }
    return MIDIOUT_VERSION;
}

MIDIHDL midiout_create(MIDIMOD mod, UINT worksize) {
    (void)worksize;
    if (!mod) {
        return nullptr;
    }
    // One allocation holds the control structure, the stereo 32-bit mix buffer and the mono 16-bit
    // resampling buffer. The wider type comes first, so both stay aligned.
    const size_t size = sizeof(_midictrl) + MIDI_WORKSIZE * 2 * sizeof(SINT32) + MIDI_WORKSIZE * sizeof(_SAMPLE);
    MIDIHDL hdl = static_cast<MIDIHDL>(std::calloc(1, size));
    if (!hdl) {
        return nullptr;
    }
    // Keeps the module alive while this output points into its tone arrays, even after
    // midimod_destroy.
    midimod_lock(mod);
    hdl->samprate = mod->samprate;
    hdl->worksize = MIDI_WORKSIZE;
    hdl->module = mod;
    hdl->bank0[0] = mod->tone[0];
    hdl->bank0[1] = mod->tone[1];
    hdl->sampbuf = reinterpret_cast<SINT32*>(hdl + 1);
    hdl->resampbuf = reinterpret_cast<SAMPLE>(hdl->sampbuf + MIDI_WORKSIZE * 2);
    allresetmidi(hdl, false);
    return hdl;
}

void midiout_destroy(MIDIHDL hdl) {
    if (hdl) {
        // Read before the free, since the handle is gone when the module is unlocked.
        MIDIMOD mod = hdl->module;
        std::free(hdl);
        midimod_unlock(mod);
    }
}

void midiout_shortmsg(MIDIHDL hdl, UINT32 msg) {
    if (!hdl) {
        return;
    }
    UINT cmd = msg & 0xff;
    if (cmd & 0x80) {
        hdl->status = (UINT8)cmd;
    } else {
        // Running status: the message holds data bytes only and is shifted to make room for the
        // last status. After 0x90, 0x643c becomes 0x643c90. Before the first status byte the
        // stored value is 0, and the message is ignored.
        msg = (msg << 8) | hdl->status;
        cmd = hdl->status;
    }
    CHANNEL ch = &hdl->channel[cmd & 0x0f];
    const int d1 = (int)((msg >> 8) & 0x7f);
    const int d2 = (int)((msg >> 16) & 0x7f);
    switch (cmd & 0xf0) {
    case 0x80:
        keyoff(hdl, ch, d1);
        break;
    case 0x90:
        if (d2) {
            keyon(hdl, ch, d1, d2);
        } else {
            // A note-on with velocity 0 is a note-off.
            keyoff(hdl, ch, d1);
        }
        break;
    case 0xa0:
        keytouch(hdl, ch, d1, d2, false);
        break;
    case 0xb0:
        ctrlchange(hdl, ch, d1, d2);
        break;
    case 0xc0:
        progchange(hdl, ch, d1);
        break;
    case 0xd0:
        keytouch(hdl, ch, 0, d1, true);
        break;
    case 0xe0:
        // The low 7 bits come first: data bytes 0 and 64 give 8192, the centre.
        pitchbend(hdl, ch, d1 + (d2 << 7));
        break;
    default:
        break;
    }
}

void midiout_longmsg(MIDIHDL hdl, const UINT8* msg, UINT size) {
    if (!hdl || !msg || size < 4) {
        return;
    }
    if (msg[1] == 0x7f) {
        // F0 7F 7F 04 01 ll mm: master volume
        if (msg[2] == 0x7f && msg[3] == 0x04 && size > 7 && msg[4] == 0x01) {
            // Only the upper 7 bits of the 14-bit volume are used.
            hdl->master = msg[6] & 0x7f;
            master_volupdate(hdl);
        }
    } else if (msg[1] == 0x7e) {
        // F0 7E 7F 09 01: GM; 02 or 03: GS
        if (msg[2] == 0x7f && msg[3] == 0x09 && size > 5) {
            if (msg[4] == 0x01) {
                allresetmidi(hdl, false);
            } else if (msg[4] == 0x02 || msg[4] == 0x03) {
                allresetmidi(hdl, true);
            }
        }
    } else if (msg[1] == 0x41 && size > 10 && msg[2] == 0x10 && msg[3] == 0x42 && msg[4] == 0x12) {
        const UINT32 base = ((UINT32)msg[5] << 16) | ((UINT32)msg[6] << 8) | msg[7];
        // The last two bytes, checksum and end mark, are not data. Each data byte goes to the next
        // address, so one message can set several parameters in a row.
        for (UINT i = 8; i < size - 2; i++) {
            const UINT32 addr = base + (i - 8);
            const int val = msg[i] & 0x7f;
            if ((addr & 0xffffff) == 0x00007f || (addr & 0xffffff) == 0x40007f) {
                allresetmidi(hdl, true);
            } else if ((addr & 0xff0000) == 0x400000) {
                gsparam(hdl, addr, val);
            } else if ((addr & 0xff0000) == 0x500000 && hdl->portb) {
                // Addresses under 50 belong to the second port: 0x501215 is handled there as
                // 0x401215.
                gsparam(hdl->portb, addr - 0x100000, val);
            }
        }
    }
}

// The result points to the output's own buffer and is overwritten by the next rendering call. The
// frame count is lowered to what was made; null means bad arguments or silence.
const SINT32* midiout_get(MIDIHDL hdl, UINT* samples) {
    if (!hdl || !samples || !*samples) {
        return nullptr;
    }
    const UINT n = std::min<UINT>(*samples, MIDI_WORKSIZE);
    if (!preparepcm(hdl, n)) {
        return nullptr;
    }
    for (UINT i = 0; i < n * 2; i++) {
        hdl->sampbuf[i] >>= 13;
    }
    *samples = n;
    return hdl->sampbuf;
}

// Adds to what pcm already holds, so the caller must fill it first. Sizes count frames of two
// values. When no voice is in use the rest of the buffer is left as it is.
UINT midiout_get16(MIDIHDL hdl, SINT16* pcm, UINT size) {
    while (hdl && size) {
        const UINT n = std::min<UINT>(size, MIDI_WORKSIZE);
        if (!preparepcm(hdl, n)) {
            break;
        }
        for (UINT i = 0; i < n * 2; i++) {
            // Limited after adding, so loud sums saturate instead of wrapping.
            pcm[i] = (SINT16)std::clamp(pcm[i] + (hdl->sampbuf[i] >> 13), -32768, 32767);
        }
        pcm += n * 2;
        size -= n;
    }
    return 0;
}

UINT midiout_get32(MIDIHDL hdl, SINT32* pcm, UINT size) {
    while (hdl && size) {
        const UINT n = std::min<UINT>(size, MIDI_WORKSIZE);
        if (!preparepcm(hdl, n)) {
            break;
        }
        for (UINT i = 0; i < n * 2; i++) {
            // No limiting here: the caller must leave headroom and bring the sum into range.
            pcm[i] += hdl->sampbuf[i] >> 13;
        }
        pcm += n * 2;
        size -= n;
    }
    return 0;
}

void midiout_setgain(MIDIHDL hdl, int gain) {
    if (hdl) {
        // The limits keep the index in master_volupdate between 0 and 24.
        hdl->gain = (SINT8)std::clamp(gain, -16, 8);
        master_volupdate(hdl);
    }
}

void midiout_setmoduleid(MIDIHDL hdl, UINT8 moduleid) {
    if (hdl) {
        hdl->moduleid = moduleid;
    }
}

void midiout_setportb(MIDIHDL hdl, MIDIHDL portb) {
    if (hdl) {
        // The second output is not owned: midiout_destroy does not free it, so it must stay valid
        // while set here. Null turns the forwarding off.
        hdl->portb = portb;
    }
}
