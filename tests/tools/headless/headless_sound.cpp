// Host sound stand-in: takes the stream's buffers at the real pace and drops
// them; holds the synthesizer module while open, as the real one does.
#include "cpucore.h"
#include "headless.h"
#include "pccore.h"
#include "sound/sound.h"
#include "x/sndbuf.h"
#include "x/soundmng.h"

namespace {

bool s_opened;
UINT s_rate;
UINT s_samples;     // frames per host buffer
UINT32 s_lastclk;   // processor clock of the last buffer taken

void closemodule(void)
{
    midimod_destroy(morvelle_module);
    morvelle_module = nullptr;
}

}  // namespace

MIDIMOD morvelle_module;

UINT soundmng_initialize(void)
{
    return 0;
}

void soundmng_deinitialize(void)
{
    closemodule();
    s_opened = false;
}

UINT soundmng_create(UINT rate, UINT bufmsec)
{
    const UINT samples = soundmng_samples(rate, bufmsec);
    if (samples == 0) {
        return 0;
    }
    // opened again without a close: the new rate's module replaces the old
    closemodule();
    morvelle_module = midimod_create(rate);
    if (morvelle_module != nullptr) {
        midimod_loadall(morvelle_module);
    }
    s_opened = true;
    s_rate = rate;
    s_samples = samples;
    s_lastclk = CPU_CLOCKCOUNT;
    return samples;
}

void soundmng_destroy(void)
{
    closemodule();
    s_opened = false;
}

void soundmng_reset(void)
{
    s_lastclk = CPU_CLOCKCOUNT;
}

void soundmng_play(void)
{
    headless.soundplay++;
}

void soundmng_stop(void)
{
    headless.soundstop++;
}

void soundmng_sync(void)
{
    if (!s_opened || s_rate == 0) {
        return;
    }
    // a host buffer frees up once per buffer length of emulated time
    const UINT64 buflen = (UINT64)s_samples * pccore_realclock64() / s_rate;
    const UINT32 now = CPU_CLOCKCOUNT;
    if ((UINT64)(UINT32)(now - s_lastclk) < buflen) {
        return;
    }
    s_lastclk = now;
    const SINT32 *pcm = sound_pcmlock();
    if (pcm != nullptr) {
        headless.soundsyncs++;
        if (headless.soundsamples == 0) {
            headless.soundhash = 0xcbf29ce484222325ull;
        }
        for (UINT i = 0; i < s_samples * 2; i++) {
            headless.soundhash = (headless.soundhash ^ (UINT32)pcm[i]) * 0x100000001b3ull;
        }
        headless.soundsamples += s_samples;
        sound_pcmunlock(pcm);
    }
}

void soundmng_setreverse(BOOL reverse)
{
    (void)reverse;
}

int soundmng_pcmload(UINT num, const char *filename)
{
    (void)filename;
    return (num > 2) ? FAILURE : SUCCESS;
}

void soundmng_pcmvolume(UINT num, int volume)
{
    (void)num;
    (void)volume;
}

int soundmng_pcmplay(UINT num, BOOL loop)
{
    (void)loop;
    if (num > 2) {
        return FAILURE;
    }
    headless.pcmplays[num]++;
    return SUCCESS;
}

void soundmng_pcmstop(UINT num)
{
    (void)num;
}
