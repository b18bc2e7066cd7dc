// Sound stream core: brings the stream up to the processor clock and hands
// full buffers to the host sound manager.
#include <cstdlib>
#include <cstring>

#include "common/wavefile.h"
#include "cpucore.h"
#include "pccore.h"
#include "sound/beep.h"
#include "sound/sound.h"
#include "x/soundmng.h"

// Renders sound on demand as the processor clock advances. Code about to change a sound register
// calls sound_sync, which turns the clocks since soundcfg.lastclock into samples and has the
// registered callbacks add them to a stereo buffer of 32-bit values. The host side takes that
// buffer with sound_pcmlock, which completes it first, and gives it back with sound_pcmunlock.
// sound_create and sound_changeclock come first, because sound_sync does nothing without a buffer
// and a clock ratio. While a recording runs, rendered samples also go to a wave file.
SOUNDCFG soundcfg;

namespace {

constexpr UINT STREAM_CBMAX = SOUND_MAXCALLBACKS;
constexpr UINT RECCHUNK = 512;

struct CBTBL {
    void* hdl;
    SOUNDCB cbfn;
};

struct SNDSTREAM {
    SINT32* buffer;
    // Next frame to write; remain counts the free frames from here, reserve included.
    SINT32* ptr;
    UINT samples;
    UINT reserve;
    UINT remain;
    WAVEFILEH rec;
    CBTBL* cbreg;
    CBTBL cb[STREAM_CBMAX];
};

SNDSTREAM sndstream;
int locks;

constexpr UINT acceptedrates[] = {11025, 22050, 44100, 48000, 88200, 96000, 176400, 192000};

// Also drops the registered callbacks, so streams must register again after sound_reset.
void streamreset() {
    sndstream.ptr = sndstream.buffer;
    sndstream.remain = sndstream.samples + sndstream.reserve;
    sndstream.cbreg = sndstream.cb;
}

void callstreams(SINT32* pcm, UINT count) {
    for (const CBTBL* cb = sndstream.cb; cb < sndstream.cbreg; cb++) {
        cb->cbfn(cb->hdl, pcm, count);
    }
}

void streamprepare(UINT samples) {
    // Samples beyond the free space are dropped, and the callbacks do not advance for them.
    const UINT count = (samples < sndstream.remain) ? samples : sndstream.remain;
    if (count == 0) {
        return;
    }
    std::memset(sndstream.ptr, 0, count * 2 * sizeof(SINT32));
    callstreams(sndstream.ptr, count);
    sndstream.ptr += count * 2;
    sndstream.remain -= count;
}

// Renders all samples asked for, in chunks such as 512 + 188 for 700, so the file has no gap when
// the stream buffer is full; only what fits is copied there.
void streamfilewrite(UINT samples) {
    SINT32 work[RECCHUNK * 2];
    SINT16 out[RECCHUNK * 2];
    while (samples) {
        const UINT count = (samples < RECCHUNK) ? samples : RECCHUNK;
        std::memset(work, 0, count * 2 * sizeof(SINT32));
        callstreams(work, count);
        const UINT keep = (count < sndstream.remain) ? count : sndstream.remain;
        if (keep) {
            std::memcpy(sndstream.ptr, work, keep * 2 * sizeof(SINT32));
            sndstream.ptr += keep * 2;
            sndstream.remain -= keep;
        }
        for (UINT i = 0; i < count * 2; i++) {
            // Only the file copy is clipped; the stream buffer keeps the full 32-bit sums.
            SINT32 v = work[i];
            if (v > 32767) {
                v = 32767;
            } else if (v < -32768) {
                v = -32768;
            }
            out[i] = (SINT16)v;   // little-endian host
        }
        wavefile_write(sndstream.rec, out, count * 4);
        samples -= count;
    }
}

// Frames not yet produced are filled with the last produced frame.
void filltail() {
    SINT32 l = 0;
    SINT32 r = 0;
    // Nothing produced yet means silence; the test also keeps ptr[-2] inside the buffer.
    if (sndstream.ptr > sndstream.buffer) {
        l = sndstream.ptr[-2];
        r = sndstream.ptr[-1];
    }
    while (sndstream.remain > sndstream.reserve) {
        sndstream.ptr[0] = l;
        sndstream.ptr[1] = r;
        sndstream.ptr += 2;
        sndstream.remain--;
    }
}

} // namespace

UINT32 sound_getclock() {
    return CPU_CLOCKCOUNT;
}

UINT sound_create(UINT rate, UINT ms) {
    // This forgets any earlier buffer, so sound_destroy must come before a second create.
    std::memset(&sndstream, 0, sizeof(sndstream));
    bool accepted = false;
    for (UINT r : acceptedrates) {
        accepted = accepted || (r == rate);
    }
    if (!accepted) {
        return FAILURE;
    }
    const UINT samples = soundmng_create(rate, ms);
    if (samples == 0) {
        return FAILURE;
    }
    soundmng_reset();
    soundcfg.rate = rate;
    SINT32* buffer = static_cast<SINT32*>(std::calloc((size_t)samples * 2, sizeof(SINT32)));
    if (buffer == nullptr) {
        soundmng_destroy();
        return FAILURE;
    }
    sndstream.buffer = buffer;
    sndstream.samples = samples;
    sndstream.reserve = 0;
    streamreset();
    return SUCCESS;
}

void sound_destroy() {
    if (sndstream.buffer == nullptr) {
        return;
    }
    sound_recstop();
    soundmng_stop();
    streamreset();
    soundmng_destroy();
    std::free(sndstream.buffer);
    sndstream.buffer = nullptr;
}

void sound_reset() {
    if (sndstream.buffer == nullptr) {
        return;
    }
    soundmng_reset();
    streamreset();
    soundcfg.lastclock = CPU_CLOCK;
    beep_eventreset();
}

void sound_changeclock() {
    if (sndstream.buffer == nullptr) {
        return;
    }
    const UINT64 realclock = pccore_realclock64();
    UINT32 hz = soundcfg.rate / 25;
    UINT32 clk = (UINT32)(realclock / 25);
    const UINT64 per = realclock / 6400;
    const UINT32 hzmax = per ? (UINT32)(16777216 / per) : 16777216;
    // Halving both keeps their ratio nearly the same: at 100 MHz and 44100, hzmax is 1073, so 1764
    // : 4000000 becomes 882 : 2000000.
    while (hz > hzmax) {
        hz = (hz + 1) >> 1;
        clk = (clk + 1) >> 1;
    }
    soundcfg.hzbase = hz;
    soundcfg.clockbase = clk;
    // The clocks of about two samples, 453 at 10 MHz and 44100.
    soundcfg.minclock = hz ? 2 * clk / hz : 0;
    soundcfg.lastclock = CPU_CLOCK;
}

void sound_streamregist(void* hdl, SOUNDCB cbfn) {
    if (sndstream.buffer == nullptr || cbfn == nullptr) {
        return;
    }
    if (sndstream.cbreg < sndstream.cb + STREAM_CBMAX) {
        sndstream.cbreg->hdl = hdl;
        sndstream.cbreg->cbfn = cbfn;
        sndstream.cbreg++;
    }
}

void sound_streamunregist(void* hdl, SOUNDCB cbfn) {
    if (sndstream.cbreg == nullptr) {
        return;
    }
    CBTBL* out = sndstream.cb;
    for (const CBTBL* cb = sndstream.cb; cb < sndstream.cbreg; cb++) {
        // Compacts in place and keeps the order; out never passes cb.
        if (cb->hdl != hdl || cb->cbfn != cbfn) {
            *out++ = *cb;
        }
    }
    sndstream.cbreg = out;
}

void sound_sync() {
    if (sndstream.buffer == nullptr || soundcfg.hzbase == 0) {
        return;
    }
    const UINT32 span = CPU_CLOCKCOUNT - soundcfg.lastclock;
    if (span < soundcfg.minclock) {
        return;
    }
    // 64-bit: a span longer than the reduction allows must not wrap
    const UINT64 t = (UINT64)span * soundcfg.hzbase;
    if (t < soundcfg.clockbase) {
        return;
    }
    // At 10 MHz and 44100, span 1000 gives 1000 x 1764 / 400000 = 4 samples.
    const UINT32 n = (UINT32)(t / soundcfg.clockbase);
    if (sndstream.rec) {
        streamfilewrite(n);
    } else {
        streamprepare(n);
    }
    // Advances by the clocks of whole samples, 907 in that case, so the other 93 count next time.
    soundcfg.lastclock += (UINT32)((UINT64)n * soundcfg.clockbase / soundcfg.hzbase);
    beep_eventreset();
    soundcfg.writecount += n;
    if (soundcfg.writecount >= 100) {
        soundcfg.writecount = 0;
        soundmng_sync();
    }
}

void sound_resume(UINT32 clock) {
    if (sndstream.buffer == nullptr) {
        return;
    }
    const UINT32 now = CPU_CLOCKCOUNT;
    // A saved clock is used only if at most minclock old; one ahead of now wraps to a large
    // difference and is replaced.
    soundcfg.lastclock = (now - clock <= soundcfg.minclock) ? clock : now;
}

// Returns null while another lock is held or without a stream. A non-null result must be released
// through sound_pcmunlock, or no later lock succeeds.
const SINT32* sound_pcmlock() {
    if (locks) {
        return nullptr;
    }
    locks++;
    if (sndstream.buffer == nullptr) {
        locks--;
        return nullptr;
    }
    if (sndstream.remain > sndstream.reserve) {
        // While recording, rendering here would advance the callbacks without the file receiving
        // those samples, so the tail is padded and lastclock left alone.
        if (sndstream.rec == nullptr) {
            streamprepare(sndstream.remain - sndstream.reserve);
            soundcfg.lastclock = CPU_CLOCKCOUNT;
            beep_eventreset();
        } else {
            filltail();
        }
    }
    return sndstream.buffer;
}

void sound_pcmunlock(const SINT32* hdl) {
    if (hdl == nullptr) {
        return;
    }
    // Frames already made in the reserve area belong to the next buffer and move to its start.
    if (sndstream.reserve > sndstream.remain) {
        const UINT over = sndstream.reserve - sndstream.remain;
        std::memmove(sndstream.buffer, sndstream.buffer + sndstream.samples * 2,
                     over * 2 * sizeof(SINT32));
        sndstream.ptr = sndstream.buffer + over * 2;
    } else {
        sndstream.ptr = sndstream.buffer;
    }
    sndstream.remain = sndstream.samples + sndstream.remain;
    locks--;
}

UINT sound_recstart(const char* filename) {
    sound_recstop();
    if (sndstream.buffer == nullptr) {
        return FAILURE;
    }
    sndstream.rec = wavefile_create(filename, soundcfg.rate, 16, 2);
    return sndstream.rec ? SUCCESS : FAILURE;
}

BOOL sound_recstop() {
    // SUCCESS when nothing was being recorded, else the result of closing the file.
    BOOL r = SUCCESS;
    if (sndstream.rec) {
        r = wavefile_close(sndstream.rec);
        sndstream.rec = nullptr;
    }
    return r;
}

BOOL sound_isrecording() {
    return sndstream.rec ? TRUE : FALSE;
}
