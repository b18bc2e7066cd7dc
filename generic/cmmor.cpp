// Software-synthesizer port: complete messages go to the synthesizer at the
// emulated time they were written; its samples join the sound stream.
#include "generic/cmmor.h"

#include <cstring>
#include <new>

#include "sound/sound.h"

// Drives a software synthesizer as a MIDI port. midiwrite hands each guest byte to the shared
// parser, which passes whole messages through shortmsg and longmsg to the output, and
// morvelle_getpcm adds the output's samples to the sound stream. The ports made here play on the
// single module in cmmor. cmmorvelle_initialize must fill the controller index and cmmorvelle_load
// make the module before cmmorvelle_create can supply a working port.
CMMOR cmmor;

namespace {

UINT8 midictrlindex[128];

constexpr UINT8 EXCV_GMRESET[] = {0xf0, 0x7e, 0x7f, 0x09, 0x01, 0xf7};

CMMORPORT rec(COMMNG self)
{
    return reinterpret_cast<CMMORPORT>(self);
}

// A short message lands at the emulated time it was written.
void shortmsg(void *arg, UINT32 msg, UINT cnt)
{
    (void)cnt;
    sound_sync();
    midiout_shortmsg(static_cast<MIDIHDL>(arg), msg);
}

UINT midiread(COMMNG self, UINT8 *data)
{
    (void)self;
    (void)data;
    return 0;
}

void longmsg(void *arg, const UINT8 *msg, UINT size)
{
    midiout_longmsg(static_cast<MIDIHDL>(arg), msg, size);
}

UINT midiwrite(COMMNG self, UINT8 data)
{
    CMMORPORT m = rec(self);
    return midich_write(&m->parser, m->mch, midictrlindex, data, {shortmsg, longmsg, m->midihdl});
}

UINT8 midigetstat(COMMNG self)
{
    (void)self;
    return 0;
}

intptr_t midimsg(COMMNG self, UINT msg, intptr_t param)
{
    CMMORPORT m = rec(self);
    switch (msg) {
        case COMMSG_MIDIRESET:
            longmsg(m->midihdl, EXCV_GMRESET, sizeof(EXCV_GMRESET));
            for (UINT n = 0; n < 16; n++) {
                // 7Bh is all notes off, here with a value of 0; channel index 0 gets 7BB0h.
                shortmsg(m->midihdl, (0xb0 | n) | (0x7b << 8), 3);
            }
            return 1;
        default:
            return midich_flagmsg(m->mch, msg, param, {shortmsg, longmsg, m->midihdl});
    }
}

void midirelease(COMMNG self)
{
    CMMORPORT m = rec(self);
    // The stream must let go of the output before it is destroyed, or its callback would use a
    // dead handle.
    sound_streamunregist(m->midihdl, morvelle_getpcm);
    midiout_destroy(m->midihdl);
    delete m;
}

}  // namespace

void morvelle_getpcm(void *hdl, SINT32 *pcm, UINT count)
{
    MIDIHDL midi = static_cast<MIDIHDL>(hdl);
    while (count) {
        UINT n = count;
        // n goes in as the frames still wanted and comes back as the frames at src; no progress
        // ends the loop, and the remaining frames get nothing added.
        const SINT32 *src = midiout_get(midi, &n);
        if (src == nullptr || n == 0) {
            break;
        }
        for (UINT i = 0; i < n * 2; i++) {
            pcm[i] += src[i];
        }
        pcm += n * 2;
        count -= n;
    }
}

void cmmorvelle_initialize(void)
{
    midich_buildindex(midictrlindex);
}

void cmmorvelle_load(UINT rate)
{
    if (rate == 0 || rate == cmmor.rate) {
        return;
    }
    midimod_destroy(cmmor.morvelle);
    // Kept even when no module can be made, so the same rate is not tried again until another rate
    // or an unload replaces it.
    cmmor.rate = rate;
    cmmor.morvelle = midimod_create(rate);
    if (cmmor.morvelle != nullptr) {    // no timidity.cfg: no module
        midimod_loadall(cmmor.morvelle);
    }
}

void cmmorvelle_unload(void)
{
    midimod_destroy(cmmor.morvelle);
    cmmor.morvelle = nullptr;
    cmmor.rate = 0;
}

COMMNG cmmorvelle_create(void)
{
    if (cmmor.morvelle == nullptr) {
        return nullptr;
    }
    MIDIHDL midi = midiout_create(cmmor.morvelle, 512);
    if (midi == nullptr) {
        return nullptr;
    }
    CMMORPORT m = new (std::nothrow) CMMORREC{};
    if (m == nullptr) {
        midiout_destroy(midi);
        return nullptr;
    }
    m->cm = {COMCONNECT_MIDI, midiread, midiwrite, commng_ncready, commng_ncnone, commng_ncnone,
             commng_ncready, midigetstat, midimsg, midirelease, 0, 0, 0};
    m->midihdl = midi;
    midiparser_reset(&m->parser, false);
    // FFh marks a value as not yet received; the zeros from the initialiser would be replayed as
    // real values.
    std::memset(m->mch, 0xff, sizeof(m->mch));
    sound_streamregist(midi, morvelle_getpcm);
    return &m->cm;
}
