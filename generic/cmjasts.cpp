// Printer-port sound adapter: written bytes are time-stamped with the
// processor clock and turned into a step waveform when the sound core asks.
#include "generic/cmjasts.h"

#include <new>

#include "sound/sound.h"

namespace {

// Turns bytes written to the port into a stereo step waveform. jswrite queues each level with its
// clock, and js_getpcm empties the queue, adding the levels to the mix buffer from one event's
// sample position to the next. Both work on one CMJASTREC, which rec recovers from the port
// pointer because cm is its first member.
CMJAST rec(COMMNG self)
{
    return reinterpret_cast<CMJAST>(self);
}

void fill(SINT32 *pcm, UINT from, UINT to, SINT32 level)
{
    if (level == 0) {
        return;
    }
    for (UINT i = from; i < to; i++) {
        pcm[i * 2 + 0] += level;
        pcm[i * 2 + 1] += level;
    }
}

void js_getpcm(void *hdl, SINT32 *pcm, UINT count)
{
    CMJAST js = static_cast<CMJAST>(hdl);
    const UINT events = js->events;
    js->events = 0;
    SINT32 level = js->lastpcm;
    js->lastpcm = js->pcm;
    UINT pos = 0;
    for (UINT i = 0; i < events; i++) {
        // 64 bits: clocks times the reduced rate overflows 32 bits within a frame
        const UINT64 p = (UINT64)(UINT32)js->event[i].clock * soundcfg.hzbase / soundcfg.clockbase;
        if (p >= count) {
            fill(pcm, pos, count, level);
            return;
        }
        if (p > pos) {
            fill(pcm, pos, (UINT)p, level);
            pos = (UINT)p;
        }
        level = js->event[i].pcm;
    }
    // js->pcm is used rather than level, because a write that finds the queue full changes only
    // js->pcm.
    fill(pcm, pos, count, js->pcm);
}

UINT jsread(COMMNG self, UINT8 *data)
{
    (void)self;
    (void)data;
    return 0;
}

UINT jswrite(COMMNG self, UINT8 data)
{
    CMJAST js = rec(self);
    js->pcm = (SINT32)data * 32;
    if (js->events < CMJAST_EVENTS) {
        JSEVT &ev = js->event[js->events++];
        ev.clock = (SINT32)(sound_getclock() - soundcfg.lastclock);
        ev.pcm = js->pcm;
        // A full queue requests a synchronisation, so that js_getpcm can empty it before the next
        // write.
        if (js->events == CMJAST_EVENTS) {
            sound_sync();
        }
    }
    return 1;
}

UINT8 jsgetstat(COMMNG self)
{
    (void)self;
    return 0;
}

void jsrelease(COMMNG self)
{
    // Unregistered first, or the stream could call js_getpcm on a freed record.
    sound_streamunregist(rec(self), js_getpcm);
    delete rec(self);
}

}  // namespace

COMMNG cmjasts_create(void)
{
    CMJAST js = new (std::nothrow) CMJASTREC{};
    if (js == nullptr) {
        return nullptr;
    }
    js->cm = {COMCONNECT_PARALLEL, jsread, jswrite, commng_ncready, commng_ncnone, commng_ncnone,
              commng_ncready, jsgetstat, commng_ncmsg, jsrelease, 0, 0, 0};
    sound_streamregist(js, js_getpcm);
    return &js->cm;
}
