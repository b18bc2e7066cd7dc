// Host sound manager: the machine's stream through SDL_mixer's music hook,
// three effect sounds on SDL_mixer's own channels, and the software
// synthesizer's module while the output is open.
#include "x/soundmng.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

#include <SDL.h>
#include <SDL_mixer.h>

#include "common/parts.h"
#include "pccore.h"
#include "sound/sound.h"
#include "x/oscfg.h"
#include "x/sndbuf.h"

namespace {

// Routes all output through snddrv, a table of driver operations that is either SDL_mixer's or one
// that does nothing. On the main side soundmng_sync converts a block from sound_pcmlock to 16 bits
// and queues it in sndq; on the audio side sdlaudio_callback drains that queue.
// soundmng_initialize must run first, since it gives the queue its lock functions. Effect paths
// and volumes are kept per channel across closing and reopening, while the loaded samples last
// only from soundmng_create to soundmng_destroy.
constexpr UINT PCM_CHANNELS = 3;
constexpr int pcm_volume_default = 25;

// The two tables below are filled by position, so a member added or moved here must be added or
// moved in both.
struct SNDDRV {
    // Returns 0 on success; any other value makes soundmng_create fall back to no sound.
    int (*drvinit)(UINT rate, UINT samples);
    void (*drvterm)(void);
    void (*drvlock)(void);
    void (*drvunlock)(void);
    void (*sndplay)(void);
    void (*sndstop)(void);
    // Returns the driver's handle for the loaded sample, or null when there is none; the other pcm
    // calls get it back as chunk.
    void *(*pcmload)(UINT num, const char *path);
    void (*pcmdestroy)(void *chunk, UINT num);
    void (*pcmplay)(void *chunk, UINT num, BOOL loop);
    void (*pcmstop)(void *chunk, UINT num);
    void (*pcmvolume)(void *chunk, UINT num, int volume);
};

struct pcm_channel_t {
    // Driver handle, non-null only while a sample is loaded.
    void *cookie;
    // Owned copy of the file name, from strdup.
    char *path;
    // In percent; kept here so that it can be applied again after each load.
    int volume;
};

SNDBUFQ sndq;
SDL_mutex *audio_lock;
// Also TRUE when the output was opened with the no-sound table.
BOOL opened;
// Converts the machine's 32-bit samples into a host buffer; size is the buffer's length in bytes.
void (*fnmix)(SINT16 *dst, const SINT32 *src, UINT size) = satuation_s16;
// An entry stays null until soundmng_pcmload first names a file for it.
pcm_channel_t *pcm_channel[PCM_CHANNELS];

// ---- no sound ---------------------------------------------------------------------

int nosound_drvinit(UINT rate, UINT samples)
{
    (void)rate;
    (void)samples;
    // Reports success, so the manager counts as open without a device. Nothing drains the queue
    // then: once the four buffers are filled, soundmng_sync finds none free and returns early.
    return 0;
}

void nosound_none(void)
{
}

void *nosound_pcmload(UINT num, const char *path)
{
    (void)num;
    (void)path;
    return nullptr;
}

void nosound_pcmchunk(void *chunk, UINT num)
{
    (void)chunk;
    (void)num;
}

void nosound_pcmplay(void *chunk, UINT num, BOOL loop)
{
    (void)chunk;
    (void)num;
    (void)loop;
}

void nosound_pcmvolume(void *chunk, UINT num, int volume)
{
    (void)chunk;
    (void)num;
    (void)volume;
}

const SNDDRV nosound_driver = {
    nosound_drvinit, nosound_none, nosound_none, nosound_none, nosound_none, nosound_none,
    nosound_pcmload, nosound_pcmchunk, nosound_pcmplay, nosound_pcmchunk, nosound_pcmvolume,
};

// Until the manager starts, every operation does nothing.
SNDDRV snddrv = nosound_driver;

// ---- SDL --------------------------------------------------------------------------

void sdl_mix(UINT8 *dst, const UINT8 *src, UINT len, int volume)
{
    SDL_MixAudio(dst, src, len, volume);
}

void sdlaudio_callback(void *userdata, Uint8 *stream, int len)
{
    (void)userdata;
    if (len <= 0) {
        return;
    }
    // Scales percent to SDL's range of 0 to 128: 50 gives 64.
    const int master = vq7cfg.vol_master * 128 / 100;
    sndbufq_drain(&sndq, stream, (UINT)len, master, sdl_mix);
}

void destroy_lock(void)
{
    if (audio_lock != nullptr) {
        SDL_DestroyMutex(audio_lock);
        audio_lock = nullptr;
    }
}

// The mutex is made before the device opens and the hook is set last, so the callback never runs
// ahead of the lock it uses. Each failure path removes the mutex again and returns 1.
int sdlmixer_init(UINT rate, UINT samples)
{
    destroy_lock();
    audio_lock = SDL_CreateMutex();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) < 0) {
        std::fprintf(stderr, "sdlmixer_init: SDL_InitSubSystem(): %s\n", SDL_GetError());
        destroy_lock();
        return 1;
    }
    if (Mix_OpenAudio((int)rate, AUDIO_S16LSB, 2, (int)samples) < 0) {
        std::fprintf(stderr, "sdlmixer_init: Mix_OpenAudio(): %s\n", SDL_GetError());
        Mix_CloseAudio();
        destroy_lock();
        return 1;
    }
    // Effect numbers are used directly as mixer channel numbers, so all three must exist.
    if (Mix_AllocateChannels(PCM_CHANNELS) != (int)PCM_CHANNELS) {
        std::fprintf(stderr, "sdlmixer_init: Mix_AllocateChannels(): %s\n", SDL_GetError());
        Mix_CloseAudio();
        destroy_lock();
        return 1;
    }
    // Four bytes per sample: 16 bits for each of two channels. The callback ignores this value and
    // goes by its len argument.
    Mix_HookMusic(sdlaudio_callback, (void *)(uintptr_t)(samples * 4));
    return 0;
}

// The device closes before the mutex goes, because a running callback may still take the lock.
void sdlmixer_term(void)
{
    Mix_Pause(-1);
    Mix_CloseAudio();
    destroy_lock();
}

void sdlmixer_lock(void)
{
    // Without a mutex this does nothing, so the queue can be used while the output is closed.
    if (audio_lock != nullptr) {
        SDL_mutexP(audio_lock);
    }
}

void sdlmixer_unlock(void)
{
    if (audio_lock != nullptr) {
        SDL_mutexV(audio_lock);
    }
}

void sdlmixer_play(void)
{
    Mix_Resume(-1);
}

void sdlmixer_stop(void)
{
    // Pauses the effect channels only; the music hook is not a mixer channel.
    Mix_Pause(-1);
}

void *sdlmixer_pcmload(UINT num, const char *path)
{
    (void)num;
    // The 1 makes SDL_mixer close the file handle itself. A file that cannot be opened or decoded
    // gives null.
    return Mix_LoadWAV_RW(SDL_RWFromFile(path, "rb"), 1);
}

void sdlmixer_pcmdestroy(void *chunk, UINT num)
{
    (void)num;
    Mix_FreeChunk(static_cast<Mix_Chunk *>(chunk));
}

void sdlmixer_pcmplay(void *chunk, UINT num, BOOL loop)
{
    Mix_PlayChannelTimed((int)num, static_cast<Mix_Chunk *>(chunk), loop ? -1 : 1, -1);
}

void sdlmixer_pcmstop(void *chunk, UINT num)
{
    (void)chunk;
    Mix_HaltChannel((int)num);
}

void sdlmixer_pcmvolume(void *chunk, UINT num, int volume)
{
    (void)chunk;
    // Percent to 0-128 again: the default 25 becomes 32.
    Mix_Volume((int)num, volume * 128 / 100);
}

const SNDDRV sdlmixer_driver = {
    sdlmixer_init, sdlmixer_term, sdlmixer_lock, sdlmixer_unlock, sdlmixer_play, sdlmixer_stop,
    sdlmixer_pcmload, sdlmixer_pcmdestroy, sdlmixer_pcmplay, sdlmixer_pcmstop, sdlmixer_pcmvolume,
};

// ---- common -----------------------------------------------------------------------

void snddrv_setup(void)
{
    if (vq7oscfg.snddrv == 1) {
        snddrv = sdlmixer_driver;
    } else if (vq7oscfg.snddrv > 1) {
        snddrv = sdlmixer_driver;
        vq7oscfg.snddrv = 1;
        sys_updates |= SYS_UPDATEOSCFG;
    } else {
        snddrv = nosound_driver;
        vq7oscfg.snddrv = 0;
        sys_updates |= SYS_UPDATEOSCFG;
    }
}

// The queue keeps pointers to these two wrappers, not to a driver's functions, so its locking
// follows snddrv when the table is replaced.
void buflock(void)
{
    snddrv.drvlock();
}

void bufunlock(void)
{
    snddrv.drvunlock();
}

// Stops the channel before freeing the sample it may be playing. Path and volume stay, so
// soundmng_create can load the sample again.
void releasechunk(pcm_channel_t *ch, UINT num)
{
    if (ch->cookie != nullptr) {
        snddrv.pcmstop(ch->cookie, num);
        snddrv.pcmdestroy(ch->cookie, num);
        ch->cookie = nullptr;
    }
}

}  // namespace

MIDIMOD morvelle_module;

UINT soundmng_initialize(void)
{
    snddrv_setup();
    sndbufq_init(&sndq, buflock, bufunlock);
    for (pcm_channel_t *&ch : pcm_channel) {
        ch = nullptr;
    }
    return 0;
}

void soundmng_deinitialize(void)
{
    for (UINT num = 0; num < PCM_CHANNELS; num++) {
        pcm_channel_t *ch = pcm_channel[num];
        if (ch != nullptr) {
            releasechunk(ch, num);
            std::free(ch->path);
            std::free(ch);
            pcm_channel[num] = nullptr;
        }
    }
    // Closes the output before the queue's memory is freed, since the callback reads from those
    // buffers.
    soundmng_destroy();
    sndbufq_free(&sndq);
}

// Opens the output, then builds what depends on the rate or the device: the synthesizer module,
// the buffers and the effect samples. Returns 0 if already open, so a new rate needs
// soundmng_destroy first.
UINT soundmng_create(UINT rate, UINT bufmsec)
{
    if (opened) {
        return 0;
    }
    const UINT samples = soundmng_samples(rate, bufmsec);
    if (samples == 0) {
        return 0;
    }
    // Must precede snddrv_setup: a handle has to be freed through the table that loaded it.
    for (UINT num = 0; num < PCM_CHANNELS; num++) {
        if (pcm_channel[num] != nullptr) {
            releasechunk(pcm_channel[num], num);
        }
    }
    snddrv_setup();
    if (snddrv.drvinit(rate, samples) != 0) {
        // The setting is turned off too, so later calls stay silent until it is changed.
        snddrv = nosound_driver;
        vq7oscfg.snddrv = 0;
        sys_updates |= SYS_UPDATEOSCFG;
        return 0;
    }
    morvelle_module = midimod_create(rate);
    if (morvelle_module != nullptr) {
        midimod_loadall(morvelle_module);
    }
    // Each opening returns to the plain conversion; soundmng_setreverse has to be called again
    // afterwards.
    fnmix = satuation_s16;
    // For example, 1024 samples need buffers of 4096 bytes.
    if (sndbufq_alloc(&sndq, samples * 4) != SUCCESS) {
        std::fprintf(stderr, "buffer_init: can't alloc memory\n");
    }
    for (UINT num = 0; num < PCM_CHANNELS; num++) {
        pcm_channel_t *ch = pcm_channel[num];
        if (ch != nullptr && ch->path != nullptr) {
            ch->cookie = snddrv.pcmload(num, ch->path);
            if (ch->cookie != nullptr) {
                snddrv.pcmvolume(ch->cookie, num, ch->volume);
            }
        }
    }
    opened = TRUE;
    return samples;
}

void soundmng_destroy(void)
{
    if (!opened) {
        return;
    }
    // MIDI ports still playing keep their own hold on it
    midimod_destroy(morvelle_module);
    morvelle_module = nullptr;
    // Samples are freed while the driver's table and device are still in place.
    for (UINT num = 0; num < PCM_CHANNELS; num++) {
        if (pcm_channel[num] != nullptr) {
            releasechunk(pcm_channel[num], num);
        }
    }
    snddrv.sndstop();
    snddrv.drvterm();
    // From here on play, stop and lock calls do nothing until the next soundmng_create.
    snddrv = nosound_driver;
    opened = FALSE;
}

void soundmng_reset(void)
{
    // Keeps the audio thread off the lists while they are rebuilt.
    sndq.lock();
    sndbufq_clear(&sndq);
    sndq.unlock();
}

void soundmng_play(void)
{
    snddrv.sndplay();
}

void soundmng_stop(void)
{
    snddrv.sndstop();
}

// Fills and queues at most one buffer per call. With none free it returns before sound_pcmlock, so
// no block is fetched. Between taking and queueing, the buffer belongs to this side alone, so the
// conversion runs without the lock.
void soundmng_sync(void)
{
    if (!opened) {
        return;
    }
    sndbuf_t *sb = sndbufq_takefree(&sndq);
    if (sb == nullptr) {
        return;
    }
    const SINT32 *pcm = sound_pcmlock();
    if (pcm != nullptr) {
        fnmix(reinterpret_cast<SINT16 *>(sb->buf), pcm, sb->size);
        sound_pcmunlock(pcm);
    }
    // Reached even when there was no block, since a buffer not queued here would be lost to both
    // lists.
    sndbufq_queue(&sndq, sb);
}

void soundmng_setreverse(BOOL reverse)
{
    fnmix = reverse ? satuation_s16x : satuation_s16;
}

// Only records the file name; the sample itself is loaded by the next soundmng_create. A file that
// does not exist is refused, and naming the same file again changes nothing.
int soundmng_pcmload(UINT num, const char *filename)
{
    if (num >= PCM_CHANNELS || filename == nullptr) {
        return FAILURE;
    }
    struct stat sb;
    if (stat(filename, &sb) != 0) {
        return FAILURE;
    }
    pcm_channel_t *ch = pcm_channel[num];
    if (ch != nullptr && ch->path != nullptr && std::strcmp(ch->path, filename) == 0) {
        return SUCCESS;
    }
    // Copied before the channel is touched, so running out of memory leaves the old path in place.
    char *path = strdup(filename);
    if (path == nullptr) {
        return FAILURE;
    }
    if (ch == nullptr) {
        ch = static_cast<pcm_channel_t *>(std::calloc(1, sizeof(pcm_channel_t)));
        if (ch == nullptr) {
            std::free(path);
            return FAILURE;
        }
        ch->volume = pcm_volume_default;
        pcm_channel[num] = ch;
    }
    std::free(ch->path);
    ch->path = path;
    return SUCCESS;
}

void soundmng_pcmvolume(UINT num, int volume)
{
    if (num >= PCM_CHANNELS || pcm_channel[num] == nullptr) {
        return;
    }
    pcm_channel_t *ch = pcm_channel[num];
    // Remembered even with no sample loaded; soundmng_create applies it after loading.
    ch->volume = volume;
    if (ch->cookie != nullptr) {
        snddrv.pcmvolume(ch->cookie, num, volume);
    }
}

int soundmng_pcmplay(UINT num, BOOL loop)
{
    if (num >= PCM_CHANNELS) {
        return FAILURE;
    }
    pcm_channel_t *ch = pcm_channel[num];
    if (ch != nullptr && ch->cookie != nullptr) {
        snddrv.pcmplay(ch->cookie, num, loop);
    }
    // A channel with nothing loaded also counts as success; only a number out of range fails.
    return SUCCESS;
}

void soundmng_pcmstop(UINT num)
{
    if (num >= PCM_CHANNELS) {
        return;
    }
    pcm_channel_t *ch = pcm_channel[num];
    if (ch != nullptr && ch->cookie != nullptr) {
        snddrv.pcmstop(ch->cookie, num);
    }
}
